#pragma once

#include "platform/data/DataSet.h"

#include <QPointer>
#include <QString>
#include <QTableWidget>
#include <memory>
#include <vector>

namespace host {

// One column of a data grid: the field it shows and its caption.
class TColumn
{
public:
    explicit TColumn(QString fieldName) : m_fieldName(std::move(fieldName)) {}

    const QString &FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // Empty: the field's display label.
    const QString &Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }

private:
    QString m_fieldName;
    QString m_title;
};

// The grid's columns, in display order. Until a column is added, the grid
// keeps one default column per field of its dataset; adding the first
// column of one's own replaces them.
class TDBGridColumns
{
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    // rtl::EIndexError "Índice de lista fuera de límites (n)" outside
    // 0..Count()-1.
    TColumn *Items(int index) const;
    TColumn *operator[](int index) const { return Items(index); }
    TColumn *Add(const QString &fieldName = QString());
    void Clear();
    bool IsDefault() const { return m_default; }

private:
    friend class TDBGrid;
    void SetDefault(const QList<data::TField *> &fields);

    std::vector<std::unique_ptr<TColumn>> m_items;
    bool m_default = true;
};

// A data-aware grid: one row per visible record of its dataset, one column
// per entry of Columns, each cell the field's text. Refresh re-reads the
// records (the dataset's current record is kept); it does nothing while the
// dataset is inactive or being edited.
class TDBGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    data::TDataSet *DataSet() const { return m_dataSet; }
    // Refreshes at once.
    void SetDataSet(data::TDataSet *dataSet);
    TDBGridColumns *Columns() { return &m_columns; }
    const TDBGridColumns *Columns() const { return &m_columns; }
    void Refresh();

private:
    QPointer<data::TDataSet> m_dataSet;
    TDBGridColumns m_columns;
};

} // namespace host
