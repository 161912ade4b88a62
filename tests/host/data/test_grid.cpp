/*
 * Checks that host::TDBGrid mirrors a dataset in its cells and that host::TZSDBQbe lets go of a
 * dataset that is destroyed. Employees builds the in-memory records, the grid receives them as a
 * raw pointer, and the expectations read the cells back. The tests own the dataset and declare it
 * before the grid, so it outlives the grid.
 */
#include "host/data/TDBGrid.h"
#include "host/data/TZSDBQbe.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <QHeaderView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Three employees in an in-memory dataset.
std::unique_ptr<data::TDataSet> Employees()
{
    // Fields come first, because CreateDataSet builds the dataset from them and the records are
    // appended to the result.
    auto ds = std::make_unique<data::TDataSet>();
    ds->AddField(QStringLiteral("COD_EMPL"), data::ftInteger);
    ds->AddField(QStringLiteral("NOM_EMPL"), data::ftString, 30)
        ->SetDisplayLabel(QStringLiteral("Nombre"));
    ds->CreateDataSet();
    ds->AppendRecord({rtl::Variant(10), rtl::Variant("Ana")});
    ds->AppendRecord({rtl::Variant(20), rtl::Variant("Luis")});
    ds->AppendRecord({rtl::Variant(30), rtl::Variant("Marta")});
    return ds;
}

QString Header(const host::TDBGrid &grid, int column)
{
    return grid.horizontalHeaderItem(column)->text();
}

TEST(TDBGrid, DefaultColumnsShowEveryFieldOfTheDataset)
{
    auto ds = Employees();
    // Moves off the last appended record so that filling the grid, which reads all three, would
    // show if it left the cursor elsewhere.
    ds->SetRecNo(2);
    host::TDBGrid grid;
    grid.SetDataSet(ds.get());
    ASSERT_EQ(grid.Columns()->Count(), 2);
    EXPECT_EQ(grid.Columns()->Items(1)->FieldName(), QStringLiteral("NOM_EMPL"));
    EXPECT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(Header(grid, 1), QStringLiteral("Nombre"));
    EXPECT_EQ(grid.item(2, 1)->text(), QStringLiteral("Marta"));
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("10"));
    EXPECT_EQ(ds->RecNo(), 2); // the current record is kept
}

TEST(TDBGrid, OwnColumnsReplaceTheDefaultOnesAndFollowTheFilter)
{
    auto ds = Employees();
    host::TDBGrid grid;
    grid.SetDataSet(ds.get());
    // One column of its own is enough to replace both default columns, so the count below is 1 and
    // not 3.
    grid.Columns()->Add(QStringLiteral("NOM_EMPL"))->SetTitle(QStringLiteral("Empleado"));
    // The filter drops Ana (10) and keeps 20 and 30, which makes Luis the first row after Refresh.
    ds->SetFilter(QStringLiteral("COD_EMPL > 10"));
    ds->SetFiltered(true);
    grid.Refresh();
    ASSERT_EQ(grid.Columns()->Count(), 1);
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(Header(grid, 0), QStringLiteral("Empleado"));
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("Luis"));

    // An edit in progress is never posted by the grid.
    ds->Edit();
    // While the dataset is in dsEdit the refreshed grid shows no rows at all, and the edit stays
    // open.
    grid.Refresh();
    EXPECT_EQ(ds->State(), data::dsEdit);
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST(TDBGrid, ColumnIndexOutsideTheListIsTheListIndexError)
{
    host::TDBGrid grid;
    grid.Columns()->Add(QStringLiteral("COD_EMPL"));
    EXPECT_EQ(grid.Columns()->Items(0)->FieldName(), QStringLiteral("COD_EMPL"));
    // With one column, 1 is just past the end and -1 just before the start; the message carries
    // the index asked for.
    for (int index : {1, -1}) {
        SCOPED_TRACE(index);
        try {
            grid.Columns()->Items(index);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EIndexError &e) {
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
        }
    }
}

TEST(TZSDBQbe, KnowsItsDatasetUntilTheDatasetGoes)
{
    host::TZSDBQbe qbe;
    EXPECT_EQ(qbe.Dataset(), nullptr);
    auto ds = Employees();
    qbe.SetDataset(ds.get());
    EXPECT_EQ(qbe.Dataset(), ds.get());
    // Destroys the dataset while qbe still refers to it; Dataset() must then give null and not a
    // dangling pointer.
    ds.reset();
    EXPECT_EQ(qbe.Dataset(), nullptr);
}

} // namespace
