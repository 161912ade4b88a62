// GenerarDatos copies one budget table's rows of a sequence to a new
// sequence, whole or not at all, and refuses what it must not do.

#include "ServerTest.h"

#include "server/Catalog.h"

#include <QDateTime>

namespace {

using rtl::Variant;

// Each test runs once per engine. The helpers make the call and read tables back directly, so
// results are checked against stored rows and not only against what the server reports.
class GenerarDatosTest : public servertest::ServerTest
{
protected:
    // One call's results kept together: 0 for a copy made, with the number of rows in Output, or 1
    // for a refusal, with its reason in Text.
    struct Answer
    {
        int32_t Result;
        QString Text;
        Variant Output;
    };

    // Takes the parameters as they are, so a test can send a list of the wrong length or with
    // values out of range.
    Answer Generate(const Variant &params)
    {
        Answer a;
        a.Result =
            Server().ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, a.Output, a.Text);
        return a;
    }
    // Packs the five values in the order the server reads them. The company is passed in 32 bits
    // and the year in 16.
    Answer Generate(const QString &table, int32_t company, int16_t year, int32_t previous,
                    int32_t next)
    {
        return Generate(Variant(QList<Variant>{Variant(table), Variant(company), Variant(year),
                                               Variant(previous), Variant(next)}));
    }

    // The rows of one budget in a table, every column but the sequence and
    // the audit columns, in key order.
    QList<QVariantList> BudgetRows(const QString &table, int company, int year, int sequence)
    {
        // The table has to be one the catalog knows, since its definition is used straight away.
        const server::TableDef *def = server::FindTable(table);
        QStringList columns;
        // SEC_PRES and the audit columns are what a copy changes. Without them a source row and
        // its copy must be equal cell by cell. The remaining columns keep the catalog's order, on
        // which positions in the result depend.
        for (const server::ColumnDef &c : def->Columns)
            if (c.Name != QLatin1String("SEC_PRES") && !server::AuditColumns().contains(c.Name))
                columns << c.Name;
        // Ordering by the table's key gives both sequences the same row order, so two results can
        // be compared as whole lists.
        return Rows(QStringLiteral("SELECT %1 FROM %2 WHERE COD_EMPR = %3 AND ANO_PRES = %4 AND "
                                   "SEC_PRES = %5 ORDER BY %6")
                        .arg(columns.join(u", "), table)
                        .arg(company)
                        .arg(year)
                        .arg(sequence)
                        .arg(def->Key.join(u", ")));
    }

    // Counts the whole table, across companies, years and sequences, so rows written in the wrong
    // place show up too.
    qlonglong Count(const QString &table)
    {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    }
};

TEST_P(GenerarDatosTest, CopiesEveryTableRowForRowWithFreshAuditColumns)
{
    // A second of slack here and at the upper bound lets a stamp stored with less precision than
    // this clock still fall in range.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The tables are copied in the list's order, so NM_PREPA has to come before the detail tables,
    // which are refused until their new header exists.
    for (const QString &table : server::BudgetTableNames()) {
        SCOPED_TRACE(table.toStdString());
        const QList<QVariantList> source = BudgetRows(table, 1, 2026, 1);
        // With an empty source the comparisons below would hold even if nothing were copied.
        ASSERT_FALSE(source.isEmpty());
        const qlonglong total = Count(table);

        const Answer a = Generate(table, 1, 2026, 1, 2);
        ASSERT_EQ(a.Result, 0) << a.Text.toStdString();
        EXPECT_EQ(a.Output.ToInt32(), source.size());

        EXPECT_EQ(BudgetRows(table, 1, 2026, 2), source);
        EXPECT_EQ(BudgetRows(table, 1, 2026, 1), source);
        // Together with the two comparisons above, this shows that no row went anywhere else: a
        // table of 10 rows with 3 in the source must end with 13.
        EXPECT_EQ(Count(table), total + source.size());

        // DISTINCT must leave a single row, which means that the copied rows share one user, one
        // state and one time.
        const QList<QVariantList> audit = Rows(
            QStringLiteral("SELECT DISTINCT ACT_USUA, ACT_ESTA, ACT_HORA FROM %1 WHERE COD_EMPR = "
                           "1 AND ANO_PRES = 2026 AND SEC_PRES = 2")
                .arg(table));
        ASSERT_EQ(audit.size(), 1);
        // The audit user is the connection's user cut to eight characters.
        EXPECT_EQ(audit[0][0].toString(), Params().UserName.left(8));
        EXPECT_EQ(audit[0][1].toString(), QStringLiteral("A"));
        const QDateTime stamp = audit[0][2].toDateTime();
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, QDateTime::currentDateTime().addSecs(1));
    }
    // Other companies and years are left alone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM NM_PREPA WHERE SEC_PRES = 2")), 1);
}

TEST_P(GenerarDatosTest, AConnectionWithoutAUserWritesAnEmptyAuditUser)
{
    if (GetParam() != data::Engine::SQLite)
        GTEST_SKIP() << "a PostgreSQL connection always has a user";
    // Works on a copy of the fixture's parameters, and a server of its own is created from it, so
    // the fixture's connection keeps its user.
    data::ConnectionParams anonymous = Params();
    anonymous.UserName = QString();
    const auto server = appserver::CreateServer(server::kNmPrgseProgId, anonymous);
    Variant output;
    QString text;
    const Variant params(QList<Variant>{Variant(QStringLiteral("NM_PREPA")), Variant(int32_t(1)),
                                        Variant(int16_t(2026)), Variant(int32_t(1)),
                                        Variant(int32_t(2))});
    ASSERT_EQ(server->ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, text), 0)
        << text.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ACT_USUA FROM NM_PREPA WHERE SEC_PRES = 2")),
              QList<QVariantList>{{QVariant(QStringLiteral(""))}});
}

TEST_P(GenerarDatosTest, RefusesASecondCopyAndLeavesTheFirst)
{
    // The header goes first; without it the copy of NM_PREEM would be refused for another reason.
    ASSERT_EQ(Generate(QStringLiteral("NM_PREPA"), 1, 2026, 1, 2).Result, 0);
    ASSERT_EQ(Generate(QStringLiteral("NM_PREEM"), 1, 2026, 1, 2).Result, 0);
    // Taken before the repeated calls, to show afterwards that a refusal neither adds to nor
    // alters the first copy.
    const QList<QVariantList> copied = BudgetRows(QStringLiteral("NM_PREEM"), 1, 2026, 2);

    // The header table and a detail table must give the same refusal, differing only in the
    // table's name.
    for (const char *table : {"NM_PREPA", "NM_PREEM"}) {
        SCOPED_TRACE(table);
        const Answer again = Generate(QString::fromLatin1(table), 1, 2026, 1, 2);
        EXPECT_NE(again.Result, 0);
        EXPECT_EQ(again.Text,
                  QStringLiteral("La tabla %1 ya tiene datos del secuencial 2 del presupuesto 2026")
                      .arg(QString::fromLatin1(table)));
    }
    EXPECT_EQ(BudgetRows(QStringLiteral("NM_PREEM"), 1, 2026, 2), copied);
}

TEST_P(GenerarDatosTest, RefusesWhatItMustNotCopy)
{
    // A case's name for the failure trace, the parameters as sent, and the exact text expected
    // back.
    struct Row
    {
        const char *name;
        QList<Variant> params;
        const char *text;
    };
    // Each case spoils a copy that would otherwise be asked correctly. The order of the checks
    // shows too: for 2024 neither the previous sequence nor the new header exists, and the message
    // is about the previous one. Company 70000 exceeds 32767, the most a signed 16-bit value
    // holds; cut to 16 bits it would become 4464, so it has to be refused before any conversion.
    const Row rows[] = {
        {"a table that is not a budget table",
         {Variant("GN_EMPRE"), Variant(int32_t(1)), Variant(int16_t(2026)), Variant(int32_t(1)),
          Variant(int32_t(2))},
         "La tabla \"GN_EMPRE\" no es una tabla del presupuesto"},
        {"a table name with SQL after it",
         {Variant("NM_PREPA; DELETE FROM GN_EMPRE"), Variant(int32_t(1)), Variant(int16_t(2026)),
          Variant(int32_t(1)), Variant(int32_t(2))},
         "La tabla \"NM_PREPA; DELETE FROM GN_EMPRE\" no es una tabla del presupuesto"},
        {"a previous sequence without header",
         {Variant("NM_PREPA"), Variant(int32_t(1)), Variant(int16_t(2026)), Variant(int32_t(9)),
          Variant(int32_t(2))},
         "Tabla NM_PREPA: no existe el secuencial 9 del presupuesto 2026 de la empresa 1"},
        {"a year without budget",
         {Variant("NM_PREIN"), Variant(int32_t(1)), Variant(int16_t(2024)), Variant(int32_t(1)),
          Variant(int32_t(2))},
         "Tabla NM_PREIN: no existe el secuencial 1 del presupuesto 2024 de la empresa 1"},
        {"a target sequence that already has rows",
         {Variant("NM_PREPA"), Variant(int32_t(1)), Variant(int16_t(2026)), Variant(int32_t(1)),
          Variant(int32_t(1))},
         "La tabla NM_PREPA ya tiene datos del secuencial 1 del presupuesto 2026"},
        {"a detail table before the new header",
         {Variant("NM_PREAU"), Variant(int32_t(1)), Variant(int16_t(2026)), Variant(int32_t(1)),
          Variant(int32_t(2))},
         "Tabla NM_PREAU: no existe el encabezado del secuencial 2 del presupuesto 2026 en "
         "NM_PREPA; genere "
         "primero esa tabla"},
        {"four parameters",
         {Variant("NM_PREPA"), Variant(int32_t(1)), Variant(int16_t(2026)), Variant(int32_t(1))},
         "GenerarDatos espera cinco parámetros: tabla, empresa, año, secuencial anterior y nuevo "
         "secuencial"},
        {"a company outside 16 bits",
         {Variant("NM_PREPA"), Variant(int32_t(70000)), Variant(int16_t(2026)), Variant(int32_t(1)),
          Variant(int32_t(2))},
         "Tabla NM_PREPA: código de empresa fuera de rango: 70000"},
    };
    // GN_EMPRE is counted because one case carries a DELETE on it inside the table name.
    const qlonglong companies = Count(QStringLiteral("GN_EMPRE"));
    QList<qlonglong> before;
    // Both passes walk the same list of names, so the counts before and after line up and can be
    // compared as lists.
    for (const QString &t : server::BudgetTableNames())
        before << Count(t);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Uses the overload that takes the raw list, the only way to send the case with four
        // parameters.
        const Answer a = Generate(Variant(row.params));
        EXPECT_EQ(a.Result, 1);
        // The expected texts are UTF-8 literals with accents, so they are decoded as such before
        // comparing.
        EXPECT_EQ(a.Text, QString::fromUtf8(row.text));
    }
    QList<qlonglong> after;
    for (const QString &t : server::BudgetTableNames())
        after << Count(t);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Count(QStringLiteral("GN_EMPRE")), companies);
}

// A row that the database refuses halfway through the copy: the statement
// and its transaction are undone, and the database's text comes back.
TEST_P(GenerarDatosTest, AFailureHalfwayCopiesNothing)
{
    // Copied before the trigger exists, because NM_PREEM needs the new header; otherwise the call
    // would be refused before inserting anything.
    ASSERT_EQ(Generate(QStringLiteral("NM_PREPA"), 1, 2026, 1, 2).Result, 0);
    const QList<QVariantList> employees = BudgetRows(QStringLiteral("NM_PREEM"), 1, 2026, 1);
    // With at least three employees, a copy made in key order has already inserted two or more
    // rows when the last is refused, so there is something to undo.
    ASSERT_GE(employees.size(), 3);
    const int last = employees.last()[2].toInt(); // COD_EMPL of the last row copied
    // SQLite can raise the error in the trigger itself, while PostgreSQL needs a trigger function.
    // Both raise the same words, which lets the checks below serve the two engines.
    if (GetParam() == data::Engine::SQLite) {
        Exec(QStringLiteral("CREATE TRIGGER TR_PRUEBA BEFORE INSERT ON NM_PREEM WHEN "
                            "NEW.COD_EMPL = %1 BEGIN SELECT RAISE(ABORT, 'empleado bloqueado'); "
                            "END")
                 .arg(last));
    } else {
        // RETURN NEW lets the other employees through; a BEFORE trigger that returned null would
        // silently skip their rows.
        Exec(QStringLiteral("CREATE FUNCTION fn_prueba() RETURNS trigger LANGUAGE plpgsql AS $$ "
                            "BEGIN IF NEW.cod_empl = %1 THEN RAISE EXCEPTION 'empleado "
                            "bloqueado'; END IF; RETURN NEW; END $$")
                 .arg(last));
        // Has to follow the function, which PostgreSQL looks up when the trigger is created.
        Exec(QStringLiteral("CREATE TRIGGER tr_prueba BEFORE INSERT ON NM_PREEM FOR EACH ROW "
                            "EXECUTE FUNCTION fn_prueba()"));
    }

    const Answer a = Generate(QStringLiteral("NM_PREEM"), 1, 2026, 1, 2);
    EXPECT_EQ(a.Result, 1);
    // Only the server's prefix and the trigger's words are checked, because each engine's driver
    // adds its own wording around them.
    EXPECT_TRUE(
        a.Text.startsWith(QStringLiteral("Error al generar los datos de la tabla NM_PREEM: ")))
        << a.Text.toStdString();
    EXPECT_TRUE(a.Text.contains(QStringLiteral("empleado bloqueado"))) << a.Text.toStdString();
    // Rows accepted before the refused one must be gone as well.
    EXPECT_TRUE(BudgetRows(QStringLiteral("NM_PREEM"), 1, 2026, 2).isEmpty());
}

// Each engine runs the whole fixture, including the halfway failure with its own kind of trigger.
INSTANTIATE_TEST_SUITE_P(Engines, GenerarDatosTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
