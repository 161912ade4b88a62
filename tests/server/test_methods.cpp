// The late-bound methods: EjecutarSQL runs the library's clean-up
// statements and nothing else; DiviPol turns codes into names.

#include "ServerTest.h"

namespace {

using rtl::Variant;

// The clean-up statements as the library sends them.
const QString kDeleteDetail = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)  "
    "  AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) "
    "= UPPER(RTRIM(:PST_COD_PROG))) ");
// Filters like the detail statement but on the header table. The odd blanks belong to the text:
// the server refuses a known statement whose spacing has changed.
const QString kDeleteHeader = QStringLiteral(
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)  "
    "  AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) "
    "= UPPER(RTRIM(:PST_COD_PROG))) ");
// The registry keeps its number in RMT_IPRO, and this text is spaced differently from the two
// above. It must not be tidied to match them.
const QString kDeleteRegistry = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
    ":PIN_RMT_IPRO) AND        (UPPER (RTRIM (COD_USUA)) = UPPER (RTRIM (:PST_COD_USUA))) AND  "
    "      (UPPER (RTRIM (COD_PROG)) = UPPER (RTRIM (:PST_COD_PROG))) ");

// The calls go through Invoke, whose results the helpers gather, while the log and registry rows
// are written and read directly in the database.
class MethodsTest : public servertest::ServerTest
{
protected:
    // Result is 0 when the method did its work and not 0 when it refused, with the reason in
    // Message. An unknown method gives no answer at all but an exception.
    struct Answer
    {
        Variant Result;
        Variant Output;
        QString Message;
    };

    Answer Call(const QString &method, QList<Variant> inputs)
    {
        Answer a;
        // Invoke takes its inputs by a reference it may write to, so they need a variable of their
        // own.
        Variant in(inputs);
        a.Result = Server().Invoke(method, in, a.Output, a.Message);
        return a;
    }
    // The values after the statement go by position, in the order its parameters appear: company,
    // log or process number, user, program.
    Answer Cleanup(const QString &statement, int16_t company, int32_t session, const QString &user,
                   const QString &program)
    {
        return Call(QStringLiteral("EjecutarSQL"),
                    {Variant(statement), Variant(company), Variant(session), Variant(user),
                     Variant(program)});
    }

    // Log lines, log headers and registry rows of two sessions, two
    // programs and two companies.
    void InsertRuns()
    {
        // The first row is the run to be deleted. Each of the others differs from it in one thing,
        // the program, the session or the company, so a condition that was ignored would delete
        // one row too many.
        const char *rows[][3] = {{"1", "700", "ZNMPRGSE"},
                                 {"1", "700", "ZNMLIQUI"},
                                 {"1", "701", "ZNMPRGSE"},
                                 {"2", "700", "ZNMPRGSE"}};
        for (const auto &r : rows) {
            // The eight leading values are the same for the three tables, and each INSERT adds its
            // own last columns. The user is stored in lower case, which the clean-up has to match
            // against PADM.
            const QString values =
                QStringLiteral("'ADMIN', '2026-01-05T10:00:00.000', 'A', %1, "
                               "%2, 'padm', '%3', '2026-01-05T00:00:00.000'")
                    .arg(QLatin1String(r[0]), QLatin1String(r[1]), QLatin1String(r[2]));
            Exec(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                                "VALUES (%1, 0, 'error')")
                     .arg(values));
            Exec(QStringLiteral("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, EST_PROC) VALUES (%1, "
                                "'T')")
                     .arg(values));
            Exec(QStringLiteral("INSERT INTO GN_RGPRO (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                "RMT_IPRO, COD_USUA, COD_PROG, FEC_PROC, EST_PROC) VALUES (%1, "
                                "'T')")
                     .arg(values));
        }
    }

    // The session column is a parameter because the registry calls it RMT_IPRO and the log tables
    // RMT_LOGP. Sorting by the three columns gives a fixed order to compare.
    QList<QVariantList> Remaining(const QString &table, const QString &session)
    {
        return Rows(QStringLiteral("SELECT COD_EMPR, %1, COD_PROG FROM %2 ORDER BY COD_EMPR, %1, "
                                   "COD_PROG")
                        .arg(session, table));
    }
};

TEST_P(MethodsTest, EjecutarSqlDeletesOnlyTheRunsRows)
{
    InsertRuns();
    // The library trims and upper-cases user and program for the log.
    EXPECT_EQ(Cleanup(kDeleteDetail, 1, 700, QStringLiteral("PADM"), QStringLiteral("ZNMPRGSE"))
                  .Result.ToInt32(),
              0);
    EXPECT_EQ(Cleanup(kDeleteHeader, 1, 700, QStringLiteral("PADM"), QStringLiteral("ZNMPRGSE"))
                  .Result.ToInt32(),
              0);
    // Here the case is turned round: the program is stored as ZNMPRGSE and sent in lower case, and
    // the row must still be found.
    EXPECT_EQ(Cleanup(kDeleteRegistry, 1, 700, QStringLiteral("padm"), QStringLiteral("znmprgse"))
                  .Result.ToInt32(),
              0);

    // What is left after deleting company 1, session 700, ZNMPRGSE, in the order that Remaining
    // sorts by.
    const QList<QVariantList> others{{1, 700, QStringLiteral("ZNMLIQUI")},
                                     {1, 701, QStringLiteral("ZNMPRGSE")},
                                     {2, 700, QStringLiteral("ZNMPRGSE")}};
    for (const auto &[table, session] :
         {std::pair{"GN_DLOGE", "RMT_LOGP"}, {"GN_LOGPR", "RMT_LOGP"}, {"GN_RGPRO", "RMT_IPRO"}}) {
        SCOPED_TRACE(table);
        // The cells are then brought to plain integers and trimmed text, so the rows compare equal
        // whatever types and padding the engine returns.
        QList<QVariantList> rows = Remaining(QLatin1String(table), QLatin1String(session));
        for (QVariantList &r : rows) // PostgreSQL pads CHAR(8)
            r = {r[0].toInt(), r[1].toInt(), r[2].toString().trimmed()};
        EXPECT_EQ(rows, others);
    }
}

TEST_P(MethodsTest, EjecutarSqlRefusesEveryOtherStatement)
{
    // Fills the log so that a statement run by mistake would have rows to delete.
    InsertRuns();
    struct Row
    {
        const char *name;
        QList<Variant> inputs;
        const char *message;
    };
    // Shared by the cases in which the statement itself is not accepted; the last two cases fail
    // on the shape of the input and have texts of their own.
    const char *refused = "EjecutarSQL: sentencia no permitida; el servidor solo ejecuta las "
                          "sentencias de limpieza del log y del registro de procesos";
    // The match is exact: simplified() only trims and collapses blanks, which leaves the SQL's
    // meaning alone, and the statement is still refused. The message on values leaves out the
    // statement itself, so three inputs are counted as 2 values against 4 parameters.
    const Row rows[] = {
        {"another statement",
         {Variant("DELETE FROM GN_EMPRE"), Variant(int16_t(1)), Variant(int32_t(700)),
          Variant("PADM"), Variant("ZNMPRGSE")},
         refused},
        {"a known statement with its blanks changed",
         {Variant(kDeleteDetail.simplified()), Variant(int16_t(1)), Variant(int32_t(700)),
          Variant("PADM"), Variant("ZNMPRGSE")},
         refused},
        {"a known statement with more after it",
         {Variant(kDeleteDetail + QStringLiteral("OR 1 = 1")), Variant(int16_t(1)),
          Variant(int32_t(700)), Variant("PADM"), Variant("ZNMPRGSE")},
         refused},
        {"too few values",
         {Variant(kDeleteDetail), Variant(int16_t(1)), Variant(int32_t(700))},
         "EjecutarSQL: la sentencia tiene 4 parámetros y llegaron 2 valores"},
        {"no statement",
         {},
         "EjecutarSQL: se esperaba un arreglo con la sentencia y los valores de sus parámetros"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Answer a = Call(QStringLiteral("EjecutarSQL"), row.inputs);
        EXPECT_EQ(a.Result.ToInt32(), 1);
        EXPECT_EQ(a.Message, QString::fromUtf8(row.message));
    }
    // The two companies of the test data and the four log lines from InsertRuns must still be
    // there.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")), 4);
}

TEST_P(MethodsTest, EjecutarSqlReturnsTheDatabasesTextOnFailure)
{
    // The statement is a permitted one, so without its table it fails in the database and not in
    // the server's check.
    Exec(QStringLiteral("DROP TABLE GN_RGPRO"));
    const Answer a =
        Cleanup(kDeleteRegistry, 1, 700, QStringLiteral("PADM"), QStringLiteral("ZNMPRGSE"));
    EXPECT_EQ(a.Result.ToInt32(), 1);
    // PostgreSQL folds the unquoted name to lower case and SQLite keeps it as written, hence the
    // comparison without case.
    EXPECT_TRUE(a.Message.contains(QStringLiteral("gn_rgpro"), Qt::CaseInsensitive))
        << a.Message.toStdString();
}

TEST_P(MethodsTest, DiviPolNamesEachLevel)
{
    // Codes run from country down to locality, and each is looked up under the ones before it: 5
    // is ANTIOQUIA under 169 but NO EXISTE under 862. A locality of 0 gives a blank name, while 0
    // as municipality or country gives NO EXISTE. The text 604 is read as a number.
    struct Row
    {
        QList<Variant> codes;
        QStringList names;
    } rows[] = {
        {{Variant(int16_t(169)), Variant(int16_t(11)), Variant(int16_t(1)), Variant(int16_t(2))},
         {"COLOMBIA", "BOGOTÁ D.C.", "BOGOTÁ D.C.", "CHAPINERO"}},
        {{Variant(int16_t(169)), Variant(int16_t(5)), Variant(int16_t(1)), Variant(uint8_t(0))},
         {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", ""}},
        {{Variant(int16_t(169)), Variant(int16_t(5)), Variant(int16_t(1)), Variant(int16_t(7))},
         {"COLOMBIA", "ANTIOQUIA", "MEDELLÍN", "NO EXISTE"}},
        {{Variant(int16_t(169)), Variant(int16_t(5)), Variant(int16_t(0))},
         {"COLOMBIA", "ANTIOQUIA", "NO EXISTE"}},
        {{Variant(int16_t(862)), Variant(int16_t(5))}, {"VENEZUELA", "NO EXISTE"}},
        {{Variant(uint8_t(0))}, {"NO EXISTE"}},
        {{Variant("604")}, {"PERÚ"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.names.join(u", ").toStdString());
        const Answer a = Call(QStringLiteral("DiviPol"), row.codes);
        // A code that is not found is still a successful call; it shows only in the name returned.
        ASSERT_EQ(a.Result.ToInt32(), 0) << a.Message.toStdString();
        QStringList names;
        for (const Variant &v : a.Output.Elements())
            names << v.ToString();
        // Comparing whole lists also checks that there is one name for each code sent.
        EXPECT_EQ(names, row.names);
    }
}

TEST_P(MethodsTest, DiviPolRefusesCodesItCannotRead)
{
    // One code more than the four levels there are, so the call is refused as a whole and not
    // answered for the first four.
    const Answer five = Call(QStringLiteral("DiviPol"),
                             {Variant(int16_t(169)), Variant(int16_t(5)), Variant(int16_t(1)),
                              Variant(int16_t(1)), Variant(int16_t(1))});
    EXPECT_NE(five.Result.ToInt32(), 0);
    EXPECT_EQ(five.Message, QStringLiteral("DiviPol: se esperaban de uno a cuatro códigos (país, "
                                           "departamento, municipio, localidad)"));
    EXPECT_TRUE(five.Output.IsEmpty());

    // Text is accepted only if it reads as a number, so 604 passed above and Colombia does not.
    const Answer text = Call(QStringLiteral("DiviPol"), {Variant("Colombia")});
    EXPECT_NE(text.Result.ToInt32(), 0);
    EXPECT_TRUE(text.Message.startsWith(QStringLiteral("DiviPol: código no válido: ")))
        << text.Message.toStdString();
}

// An unknown name is a mistake in the call and raises an exception, unlike a refusal, which comes
// back as a result and a message. Both ways into the server must behave so.
TEST_P(MethodsTest, UnknownNamesAreErrors)
{
    Variant in(QList<Variant>{}), out;
    QString message;
    EXPECT_THROW(Server().Invoke(QStringLiteral("BorrarTodo"), in, out, message), rtl::Exception);
    EXPECT_THROW(Server().ExecRemoteFunction(QStringLiteral("BorrarTodo"), in, out, message),
                 rtl::Exception);
}

// Differences between the engines, such as padded text or the case of names in errors, are settled
// inside the tests, so both run the same cases.
INSTANTIATE_TEST_SUITE_P(Engines, MethodsTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

} // namespace
