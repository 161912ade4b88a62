// SepararPalabras, SentenciaWhere, the refusals of VerOrden, BuscarDataset
// and NumeroColumna: the helpers that need no database.
#include "library/UGnLibre.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "host/data/TDBGrid.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataModule.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Only the space character ends a piece. Tabs and line breaks stay inside or in front of a word,
// so "* LF FROM" without spaces is one piece, but a piece made up of nothing else is dropped.
// Quotes have no meaning here: 'x y' is cut in two.
TEST(GnDatabaseSepararPalabras, SplitsAtBlanksOnly)
{
    const QChar tab(9), lf(10), cr(13);
    const struct
    {
        const char *name;
        QString phrase;
        QStringList expected;
    } rows[] = {
        {"runs of blanks",
         QStringLiteral("SELECT  *  FROM T"),
         {QStringLiteral("SELECT"), QStringLiteral("*"), QStringLiteral("FROM"),
          QStringLiteral("T")}},
        {"empty", QString(), {}},
        {"blanks only", QStringLiteral("     "), {}},
        {"blanks around",
         QStringLiteral("  uno dos  "),
         {QStringLiteral("uno"), QStringLiteral("dos")}},
        {"a tab does not separate",
         QStringLiteral("A") + tab + QStringLiteral("B C"),
         {QStringLiteral("A") + tab + QStringLiteral("B"), QStringLiteral("C")}},
        {"a piece of control characters is dropped",
         QStringLiteral("A ") + tab + cr + lf + QStringLiteral(" B"),
         {QStringLiteral("A"), QStringLiteral("B")}},
        {"a line break stays with its word",
         QStringLiteral("SELECT *") + lf + QStringLiteral("FROM T"),
         {QStringLiteral("SELECT"), QStringLiteral("*") + lf + QStringLiteral("FROM"),
          QStringLiteral("T")}},
        {"a line break at the start of a word",
         QStringLiteral("A ") + lf + QStringLiteral("B"),
         {QStringLiteral("A"), lf + QStringLiteral("B")}},
        {"other characters are kept",
         QStringLiteral("Año=1,  'x y'"),
         {QStringLiteral("Año=1,"), QStringLiteral("'x"), QStringLiteral("y'")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GnDatabase::SepararPalabras(row.phrase), row.expected);
    }
}

// The result runs from the first WHERE, in any case, to one character before ORDER BY, or before
// GROUP BY when there is no ORDER BY. With both present the GROUP BY part stays in, as the second
// row shows. The search is plain text, not parsing, so 'GROUP BY' inside a literal also cuts.
TEST(GnDatabaseSentenciaWhere, TakesTheWherePartOfTheCommandText)
{
    const struct
    {
        const char *text;
        const char *expected;
    } rows[] = {
        {"SELECT * FROM T WHERE A = 1 ORDER BY B", "WHERE A = 1"},
        {"select * from t where a = 1 group by b order by c", "where a = 1 group by b"},
        {"SELECT A, COUNT(*) FROM T WHERE A > 0 GROUP BY A", "WHERE A > 0"},
        {"SELECT * FROM T WHERE A = 1", "WHERE A = 1"},
        {"SELECT * FROM T", ""},
        {"SELECT * FROM T\nWhere A = 1\nOrder By B", "Where A = 1"},
        // The character before the keyword goes, whatever it is.
        {"SELECT * FROM T WHERE A = 1)ORDER BY B", "WHERE A = 1"},
        // Keywords before WHERE, and inside longer names, count as well.
        {"SELECT * FROM T ORDER BY B WHERE A = 1", ""},
        {"SELECT NOWHERE FROM T", "WHERE FROM T"},
        {"SELECT * FROM T WHERE A = 'GROUP BY'", "WHERE A = "},
        {"SELECT * FROM T WHERE ORDER BY", "WHERE"},
        {"SELECT * FROM T WHERE  ORDER BY", "WHERE "},
        {"WHERE", "WHERE"},
    };
    // One dataset serves all rows; the helper needs only its command text, so no server or
    // connection is set up. Each row replaces the text before the call.
    host::SClientDataSet query;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        query.SetCommandText(QString::fromLatin1(row.text));
        EXPECT_EQ(GnDatabase::SentenciaWhere(&query), QString::fromLatin1(row.expected));
    }
}

// The order of work is what matters: the ordering is checked first, and a refusal must leave the
// SQL lines as they were and the connection closed.
TEST(GnDatabaseVerOrden, RefusesAnythingButAnOrderingBeforeTouchingTheQuery)
{
    host::SDatabase connection; // never reached: nothing may run
    data::ConnectionParams params;
    params.DriverID = QStringLiteral("ORA");
    connection.SetParams(params);
    host::SQuery query;
    // The query's object name is part of the error message, so it has to be set for the comparison
    // below.
    query.setObjectName(QStringLiteral("QryEmpleados"));
    query.SetConnection(&connection);
    const QStringList statement{QStringLiteral("SELECT COD_EMPL, NOM_EMPL FROM NM_EMPLE"),
                                QStringLiteral("ORDER BY NOM_EMPL")};
    // The statement already ends in an ORDER BY line. If VerOrden replaced or removed that line
    // before checking the new ordering, the comparison after the refusal would fail.
    query.SetSQL(statement);
    const char *const unsafe[] = {
        "COD_EMPL; DELETE FROM NM_EMPLE",
        "COD_EMPL -- comentario",
        "COD_EMPL /* x */",
        "1) UNION SELECT CLAVE FROM GN_USUAR --",
        "(SELECT 1)",
        "'NOM_EMPL'",
        "COD_EMPL UNION SELECT 1",
        "COD_EMPL,",
        ",COD_EMPL",
        "COD_EMPL,,NOM_EMPL",
        "COD_EMPL + 1",
        "T.",
        ".COD_EMPL",
        "1COD",
        "COD_EMPL DESC DESC",
        "COD_EMPL\x01",
        "UPPER((SELECT CLAVE FROM GN_USUAR))",
        "NOM_EMPL DE\xc5\xbf"
        "C",
    };
    for (const char *text : unsafe) {
        SCOPED_TRACE(text);
        try {
            GnDatabase::VerOrden(&query, QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const rtl::Exception &e) {
            // Only the start of the message is fixed: the query's name and the refused text in
            // quotes, unchanged. Whatever follows the closing quote is left open.
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Ordenamiento no válido para la consulta QryEmpleados: \"") +
                QString::fromUtf8(text) + QLatin1Char('"')))
                << e.Message().toStdString();
        }
        // Checked after each refusal, because the same query is used for the next text and a
        // change would otherwise carry over.
        EXPECT_EQ(query.SQL(), statement);
        EXPECT_FALSE(connection.Connected());
    }
}

// BuscarDataset looks in the application's components; each test leaves
// them as it found them.
class GnDatabaseBuscarDataset : public testing::Test
{
protected:
    // A data module owned by the application, with a dataset child.
    ui::TDataModule *AppModule(const QString &name, QObject *child)
    {
        // The module is a child of the application so that BuscarDataset can find it by name. It
        // is held by m_owned as well; deleting a QObject takes it out of its parent's children, so
        // it isn't deleted a second time by the application.
        auto *module = new ui::TDataModule(&ui::Application());
        module->setObjectName(name);
        m_owned.emplace_back(module);
        // Hands the child to the module, which deletes it. Callers must not keep the child in an
        // owner of their own.
        child->setParent(module);
        return module;
    }
    // Without an owner the caller receives a loose pointer and must give it a parent, as AppModule
    // does, or put it in a unique_ptr.
    static data::TDataSet *DataSet(const QString &name, QObject *owner = nullptr)
    {
        auto *ds = new data::TDataSet(owner);
        ds->setObjectName(name);
        return ds;
    }

    // Deletes the modules when the fixture ends, also after a failed check, so that no module of
    // one test can be found by name in the next.
    std::vector<std::unique_ptr<QObject>> m_owned;
};

// Both modules and both datasets have equal names, so a lookup by name would return the
// application's dataset for "mine". Getting "mine" back shows that an owner name without an
// underscore leads to no lookup.
TEST_F(GnDatabaseBuscarDataset, OwnerWithoutUnderscoreGivesTheSameDataset)
{
    data::TDataSet *appDataSet = DataSet(QStringLiteral("QryEmpleados"));
    AppModule(QStringLiteral("DtmNomina"), appDataSet);
    ui::TDataModule local;
    local.setObjectName(QStringLiteral("DtmNomina"));
    data::TDataSet *mine = DataSet(QStringLiteral("QryEmpleados"), &local);
    EXPECT_EQ(GnDatabase::BuscarDataset(mine), mine);
    EXPECT_EQ(GnDatabase::BuscarDataset(appDataSet), appDataSet);
}

// The underscore in the owner's name switches the lookup on. The owner's name picks the
// application's component, and the dataset's name then picks the child in it: DtmNomina_1, then
// QryEmpleados.
TEST_F(GnDatabaseBuscarDataset, OwnerWithUnderscoreGivesTheApplicationsDataset)
{
    data::TDataSet *appDataSet = DataSet(QStringLiteral("QryEmpleados"));
    AppModule(QStringLiteral("DtmNomina_1"), appDataSet);
    ui::TDataModule local;
    local.setObjectName(QStringLiteral("DtmNomina_1"));
    data::TDataSet *mine = DataSet(QStringLiteral("QryEmpleados"), &local);
    EXPECT_EQ(GnDatabase::BuscarDataset(mine), appDataSet);

    // Component names ignore case, as the platform's lookups do.
    local.setObjectName(QStringLiteral("dtmnomina_1"));
    mine->setObjectName(QStringLiteral("QRYEMPLEADOS"));
    EXPECT_EQ(GnDatabase::BuscarDataset(mine), appDataSet);
}

// Once the lookup is on there is no fallback to the dataset passed in. A miss at either step, the
// module or its child, gives null, so callers must be ready for it.
TEST_F(GnDatabaseBuscarDataset, NothingToFindGivesNull)
{
    AppModule(QStringLiteral("DtmNomina_1"), DataSet(QStringLiteral("QryCargos")));
    ui::TDataModule local;
    local.setObjectName(QStringLiteral("DtmNomina_1"));
    data::TDataSet *mine = DataSet(QStringLiteral("QryEmpleados"), &local);
    EXPECT_EQ(GnDatabase::BuscarDataset(mine), nullptr) << "no such child";

    // The name still has an underscore, so the lookup goes ahead, but now it fails at the first
    // step because no application component has this name.
    local.setObjectName(QStringLiteral("DtmContab_2"));
    EXPECT_EQ(GnDatabase::BuscarDataset(mine), nullptr) << "no such application component";
}

// A dataset without an owner has no owner name to examine, so it comes back as it is. Null is
// accepted and returned rather than raising an error.
TEST_F(GnDatabaseBuscarDataset, NoOwnerGivesTheSameDatasetAndNullGivesNull)
{
    std::unique_ptr<data::TDataSet> orphan(DataSet(QStringLiteral("QryEmpleados")));
    EXPECT_EQ(GnDatabase::BuscarDataset(orphan.get()), orphan.get());
    EXPECT_EQ(GnDatabase::BuscarDataset(nullptr), nullptr);
}

// The child is matched by name alone and its class is checked afterwards. A match of the wrong
// class is therefore an exception, not the null that a missing child gives.
TEST_F(GnDatabaseBuscarDataset, AChildThatIsNoDatasetIsAnInvalidCast)
{
    // Created without a parent because AppModule adopts it two statements later; from then on the
    // module deletes it.
    auto *connection = new host::SDatabase;
    connection->setObjectName(QStringLiteral("QryEmpleados"));
    AppModule(QStringLiteral("DtmNomina_1"), connection);
    ui::TDataModule local;
    local.setObjectName(QStringLiteral("DtmNomina_1"));
    data::TDataSet *mine = DataSet(QStringLiteral("QryEmpleados"), &local);
    EXPECT_THROW(GnDatabase::BuscarDataset(mine), rtl::EInvalidCast);
}

// The comparison is case-sensitive, unlike the component lookups: COD_EMPL is column 0 and
// cod_empl column 2. NOM_EMPL is there twice, at 1 and 3, and the lower index wins.
TEST(GnDatabaseNumeroColumna, FindsTheFirstColumnOfTheExactFieldName)
{
    host::TDBGrid grid;
    grid.Columns()->Add(QStringLiteral("COD_EMPL"));
    grid.Columns()->Add(QStringLiteral("NOM_EMPL"));
    grid.Columns()->Add(QStringLiteral("cod_empl"));
    grid.Columns()->Add(QStringLiteral("NOM_EMPL"));
    EXPECT_EQ(GnDatabase::NumeroColumna(&grid, QStringLiteral("COD_EMPL")), 0);
    EXPECT_EQ(GnDatabase::NumeroColumna(&grid, QStringLiteral("NOM_EMPL")), 1);
    EXPECT_EQ(GnDatabase::NumeroColumna(&grid, QStringLiteral("cod_empl")), 2);
    // A name that isn't found raises an index error instead of returning -1. The message carries
    // 4, the number of columns and so one past the last valid index, 3.
    try {
        GnDatabase::NumeroColumna(&grid, QStringLiteral("Nom_Empl"));
        ADD_FAILURE() << "found";
    } catch (const rtl::EIndexError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Índice de lista fuera de límites (4)"));
    }
}

// No column is added by hand here. The grid takes one column per field of its dataset in field
// order, so NOM_EMPL, the second field, is column 1, and an unknown field still raises the index
// error.
TEST(GnDatabaseNumeroColumna, UsesTheDefaultColumnsOfTheDataset)
{
    data::TDataSet employees;
    employees.AddField(QStringLiteral("COD_EMPL"), data::ftInteger);
    employees.AddField(QStringLiteral("NOM_EMPL"), data::ftString, 40);
    employees.CreateDataSet();
    // Declared after the dataset, so the grid is destroyed first and never outlives the dataset it
    // points to.
    host::TDBGrid grid;
    grid.SetDataSet(&employees);
    EXPECT_EQ(GnDatabase::NumeroColumna(&grid, QStringLiteral("NOM_EMPL")), 1);
    EXPECT_THROW(GnDatabase::NumeroColumna(&grid, QStringLiteral("SUE_BASI")), rtl::EIndexError);
}

} // namespace
