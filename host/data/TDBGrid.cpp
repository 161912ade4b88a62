/*
 * Fills a table widget with the text of a dataset's records. SetDataSet stores the dataset and
 * calls Refresh, which rebuilds the default columns if the caller has added none, then the
 * headers, then the cells. Nothing here listens to the dataset, so later changes show only after
 * another Refresh.
 */
#include "host/data/TDBGrid.h"

#include "platform/rtl/Exception.h"

#include <QStringList>
#include <QTableWidgetItem>

namespace host {

TColumn *TDBGridColumns::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw rtl::EIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
    return m_items[index].get();
}

// The first call drops the default columns, so pointers to them become invalid. The returned
// column stays owned by the list.
TColumn *TDBGridColumns::Add(const QString &fieldName)
{
    if (m_default) {
        m_items.clear();
        m_default = false;
    }
    m_items.push_back(std::make_unique<TColumn>(fieldName));
    return m_items.back().get();
}

void TDBGridColumns::Clear()
{
    m_items.clear();
    m_default = true;
}

// Runs on each Refresh of a browsing dataset while the columns are default, so a title set on a
// default column does not outlast it.
void TDBGridColumns::SetDefault(const QList<data::TField *> &fields)
{
    m_items.clear();
    for (const data::TField *f : fields)
        m_items.push_back(std::make_unique<TColumn>(f->FieldName()));
    m_default = true;
}

TDBGrid::TDBGrid(QWidget *parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

TDBGrid::~TDBGrid() = default;

void TDBGrid::SetDataSet(data::TDataSet *dataSet)
{
    m_dataSet = dataSet;
    Refresh();
}

void TDBGrid::Refresh()
{
    if (!m_dataSet || m_dataSet->State() != data::dsBrowse) {
        setRowCount(0);
        return;
    }
    data::TDataSet &ds = *m_dataSet;
    if (m_columns.IsDefault())
        m_columns.SetDefault(ds.Fields());

    // The caption is the column's own title, else the field's label, else the field name. A name
    // the dataset lacks leaves a null field, whose cells are blank.
    QStringList titles;
    std::vector<data::TField *> fields;
    for (int c = 0; c < m_columns.Count(); ++c) {
        const TColumn *column = m_columns.Items(c);
        data::TField *f = ds.FindField(column->FieldName());
        fields.push_back(f);
        titles << (!column->Title().isEmpty() ? column->Title()
                   : f                        ? f->DisplayLabel()
                                              : column->FieldName());
    }
    // The column count must be set before the labels, and both counts before the cells, because
    // the table accepts only positions inside its size.
    setColumnCount(m_columns.Count());
    setHorizontalHeaderLabels(titles);
    setRowCount(ds.RecordCount());

    // Filling the cells moves the dataset's cursor, so the record number is remembered here and
    // restored afterwards.
    const int current = ds.RecNo();
    int row = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row)
        for (int c = 0; c < static_cast<int>(fields.size()); ++c)
            setItem(row, c, new QTableWidgetItem(fields[c] ? fields[c]->AsString() : QString()));
    if (current > 0)
        ds.SetRecNo(current);
}

} // namespace host
