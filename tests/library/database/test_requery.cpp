// ReConsultar on a direct query and on a client dataset, on a real
// database: the query through the statement log of its connection, the
// client dataset through the requests that reach the application server.
#include "library/UGnLibre.h"
#include "tests/library/database/LibDbSupport.h"
#include "tests/support/TestDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"

#include <QSqlQuery>
#include <gtest/gtest.h>
#include <memory>

namespace {

using rtl::Variant;

// Selects the dataset a test runs on, and with it the overload of ReConsultar that is called.
enum class Kind
{
    Query,
    Client
};

struct Param
{
    data::Engine engine;
    Kind kind;
};

// Joins the driver's identifier and the dataset class. GoogleTest uses the result as part of the
// test name, so it must be unique and consist of letters, digits and underscores.
std::string Name(const Param &p)
{
    return data::DriverIdOf(p.engine).toStdString() +
           (p.kind == Kind::Query ? "_SQuery" : "_SClientDataSet");
}

std::string ParamName(const testing::TestParamInfo<Param> &info)
{
    return Name(info.param);
}

// GoogleTest finds this by argument-dependent lookup and uses it wherever it prints the parameter;
// without it the bytes of the struct would be shown.
void PrintTo(const Param &p, std::ostream *os)
{
    *os << Name(p);
}

// Pairs each engine with both kinds, so two engines give four parameters and every test below runs
// on each pair.
std::vector<Param> AllParams()
{
    std::vector<Param> all;
    for (data::Engine e : libdb_test::Engines())
        all.insert(all.end(), {{e, Kind::Query}, {e, Kind::Client}});
    return all;
}

// Error lines of two runs: company 1 run 3 has 2, company 1 run 7 has 3,
// company 3 run 7 has 4.
const struct
{
    // The counts per pair of company and run are all different, so the number of records alone
    // tells which values a statement ran with.
    int company, run;
    const char *text;
} kLines[] = {
    {1, 3, "a"}, {1, 3, "b"}, {1, 7, "c"}, {1, 7, "d"}, {1, 7, "e"},
    {3, 7, "f"}, {3, 7, "g"}, {3, 7, "h"}, {3, 7, "i"},
};

// Gives both kinds of dataset the same two parameters over the same rows, so that one test body
// serves both. Pointers to the common base and to the parameter list hide which one is in use.
class GnDatabaseReConsultar : public testing::TestWithParam<Param>
{
protected:
    void SetUp() override
    {
        m_db = std::make_unique<znmtest::TestDatabase>(GetParam().engine);
        for (const auto &line : kLines) {
            QSqlQuery insert(m_db->Connection().Database());
            // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs on
            // incomplete rows.
            ASSERT_TRUE(insert.exec(
                QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                               "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                               "VALUES ('PRUEBA', '2026-01-15T10:00:00.000', 'A', %1, %2, "
                               "'PRUEBA', 'ZNMPRGSE', '2026-01-15T00:00:00.000', 0, '%3')")
                    .arg(line.company)
                    .arg(line.run)
                    .arg(QLatin1String(line.text))));
        }

        if (GetParam().kind == Kind::Query) {
            m_connection.SetParams(m_db->Params());
            m_connection.SetStatementLog(
                [this](const host::LoggedStatement &s) { m_statements << s; });
            auto *query = new host::SQuery(&m_owner);
            query->SetConnection(&m_connection);
            query->SetSQL({QStringLiteral("SELECT RMT_ERRO, TXT_ERRO FROM GN_DLOGE"),
                           QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"),
                           QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
                           QStringLiteral("ORDER BY RMT_ERRO")});
            // The parameters come from the names in the statement, so their types can be set only
            // after SetSQL. They match those given to the client dataset in the other branch.
            query->Params().Items(0)->SetDataType(data::ftSmallint);
            query->Params().Items(1)->SetDataType(data::ftInteger);
            m_query = query;
            m_dataSet = query;
            m_params = &query->Params();
        } else {
            m_server.SetServerName(m_recorder.ProgId());
            m_server.SetConnectionParams(m_db->Params());
            auto *client = new host::SClientDataSet(&m_owner);
            client->SetRemoteServer(&m_server);
            client->SetProviderName(QStringLiteral("DtsPGnDloge"));
            // The client dataset has no statement here to take parameters from. They are created
            // by hand, in the order in which ReConsultar assigns its values.
            client->Params().CreateParam(data::ftSmallint, QStringLiteral("PSM_COD_EMPR"),
                                         data::ptInput);
            client->Params().CreateParam(data::ftInteger, QStringLiteral("PIN_RMT_LOGP"),
                                         data::ptInput);
            m_client = client;
            m_dataSet = client;
            m_params = &client->Params();
        }
        // ReConsultar puts this name into its message about an unassigned parameter.
        m_dataSet->setObjectName(QStringLiteral("QryErrores"));
    }

    void TearDown() override
    {
        // Deleted by hand because m_owner is declared before the connections and would otherwise
        // destroy the dataset after they are gone. Deleting a child takes it off its parent's
        // list, so it is not deleted twice. If SetUp stopped early the pointer is null, which
        // delete accepts.
        delete m_dataSet;
        m_server.Close();
    }

    // After SetUp exactly one of m_query and m_client is set. This form leaves the force argument
    // out, so the two-argument overloads are tested as well.
    void ReConsultar(QList<Variant> values)
    {
        if (m_query)
            GnDatabase::ReConsultar(m_query, std::move(values));
        else
            GnDatabase::ReConsultar(m_client, std::move(values));
    }
    void ReConsultar(QList<Variant> values, bool force)
    {
        if (m_query)
            GnDatabase::ReConsultar(m_query, std::move(values), force);
        else
            GnDatabase::ReConsultar(m_client, std::move(values), force);
    }

    // How often the statement ran, and with what values the last time.
    int Runs() const
    {
        // Each statement logged or each request recorded counts as one run. Rows inserted in SetUp
        // do not count, as they go through the connection of m_db.
        return int(m_query ? m_statements.size() : m_recorder.Traffic().Requests.size());
    }
    // Needs at least one run, because it reads the last entry. The statement log holds pairs of
    // name and value, of which only the value is kept, to match the plain list of the client's
    // request.
    QList<Variant> LastSent() const
    {
        QList<Variant> values;
        if (m_query) {
            for (const auto &[name, value] : m_statements.last().Values)
                values << value;
        } else {
            values = m_recorder.Traffic().Requests.last().Values;
        }
        return values;
    }
    QList<Variant> CurrentParams() const
    {
        QList<Variant> values;
        for (int i = 0; i < m_params->Count(); ++i)
            values << m_params->Items(i)->Value();
        return values;
    }
    // Leaves the cursor past the first record.
    void MoveToLast()
    {
        // Last stops on the last record, and only the following Next passes the end and sets Eof.
        // A cursor left there by mistake would then fail the checks in ExpectOnFirstRecord.
        m_dataSet->Last();
        m_dataSet->Next();
        ASSERT_TRUE(m_dataSet->Eof());
    }
    void ExpectOnFirstRecord(int records)
    {
        // Works only for results with at least one record, as an empty one has no record 1. The
        // ASSERT returns from this helper only; the calling test goes on.
        ASSERT_TRUE(m_dataSet->Active());
        EXPECT_EQ(m_dataSet->RecordCount(), records);
        EXPECT_EQ(m_dataSet->RecNo(), 1);
        EXPECT_TRUE(m_dataSet->Bof());
        EXPECT_FALSE(m_dataSet->Eof());
    }

    std::unique_ptr<znmtest::TestDatabase> m_db;
    QObject m_owner;
    host::SDatabase m_connection;
    QList<host::LoggedStatement> m_statements;
    libdb_test::ScopedRecordingServer m_recorder;
    host::SDCOMConnection m_server;
    // One of these two stays null; m_dataSet and m_params refer to whichever is set.
    host::SQuery *m_query = nullptr;
    host::SClientDataSet *m_client = nullptr;
    data::TDataSet *m_dataSet = nullptr;
    data::TParams *m_params = nullptr;
};

// Compares position by position with the variant's own equality, which goes by number and not by
// width, so 7 equals 7.0.
bool SameValues(const QList<Variant> &a, const QList<Variant> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Readable text for failure messages, with nulls written out.
std::string Text(const QList<Variant> &values)
{
    QStringList parts;
    for (const Variant &v : values)
        parts << (v.IsNull() ? QStringLiteral("null") : v.ToString());
    return parts.join(QStringLiteral(", ")).toStdString();
}

TEST_P(GnDatabaseReConsultar, AClosedDatasetAlwaysRuns)
{
    ReConsultar({int16_t(1), int32_t(3)});
    EXPECT_EQ(Runs(), 1);
    ExpectOnFirstRecord(2);
    // The parameters still hold 1 and 3 after closing. Equal values save a run only while the
    // dataset is open.
    m_dataSet->Close();
    ReConsultar({int16_t(1), int32_t(3)});
    EXPECT_EQ(Runs(), 2);
    ExpectOnFirstRecord(2);
}

// Each row starts from a dataset opened with `before`, its cursor moved past
// the first record, and calls ReConsultar with `values`.
TEST_P(GnDatabaseReConsultar, RerunsOnlyWhenTheValuesChangeOrWhenForced)
{
    const Variant null = Variant::Null();
    const struct
    {
        const char *name;
        QList<Variant> before;
        QList<Variant> values;
        // True runs the statement even if nothing has changed.
        bool force;
        // True when the call must run the statement once, false when it must leave the open result
        // in place.
        bool rerun;
        // A null or empty value leaves its parameter as it was: {3, 3} followed by {null, 7} gives
        // {3, 7}. Such a value also counts as a change, so {1, null} over {1, 7} runs again with
        // the same parameters.
        QList<Variant> sent; // the parameters afterwards, and what ran
        // Follows from the rows of kLines; {3, 7}, for instance, has four.
        int records;
    } rows[] = {
        {"same values", {1, 7}, {1, 7}, false, false, {1, 7}, 3},
        {"same numbers of other widths", {1, 7}, {int64_t(1), 7.0}, false, false, {1, 7}, 3},
        {"a number as text", {1, 7}, {QStringLiteral("1"), 7}, false, false, {1, 7}, 3},
        {"same values, forced", {1, 7}, {1, 7}, true, true, {1, 7}, 3},
        {"a shorter list of same values", {1, 7}, {1}, false, false, {1, 7}, 3},
        {"empty list", {1, 7}, {}, false, true, {1, 7}, 3},
        {"null keeps a parameter", {3, 3}, {null, 7}, false, true, {3, 7}, 4},
        {"empty keeps a parameter", {1, 3}, {Variant(), 7}, false, true, {1, 7}, 3},
        {"a null is never unchanged", {1, 7}, {1, null}, false, true, {1, 7}, 3},
        {"the second value differs", {1, 9}, {1, 3}, false, true, {1, 3}, 2},
        {"the first value differs", {3, 7}, {1, 7}, false, true, {1, 7}, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Closing first guarantees that the opening call runs, whatever the previous row left
        // behind.
        m_dataSet->Close();
        ReConsultar(row.before);
        // Some opening values, such as {1, 9}, match no line, and an empty result has no record to
        // move past.
        if (!m_dataSet->IsEmpty())
            MoveToLast();
        // Taken after the opening run, so the difference counts the tested call alone.
        const int runs = Runs();

        ReConsultar(row.values, row.force);
        EXPECT_EQ(Runs() - runs, row.rerun ? 1 : 0);
        EXPECT_TRUE(SameValues(CurrentParams(), row.sent)) << Text(CurrentParams());
        // When nothing ran again, the last values sent are those of the opening call, and they
        // must equal the parameters too.
        EXPECT_TRUE(SameValues(LastSent(), row.sent)) << Text(LastSent());
        // The cursor is back on the first record even when the statement did not run, so
        // ReConsultar has to move it itself in that case.
        ExpectOnFirstRecord(row.records);
    }
}

TEST_P(GnDatabaseReConsultar, TheThreeArgumentFormWithoutForceIsTheTwoArgumentForm)
{
    // The dataset is closed, so this call runs even without force; the next one finds equal values
    // and does not.
    ReConsultar({1, 7}, false);
    MoveToLast();
    ReConsultar({1, 7}, false);
    EXPECT_EQ(Runs(), 1);
    ExpectOnFirstRecord(3);
}

TEST_P(GnDatabaseReConsultar, AnEmptyResultStaysOpenWithoutRecords)
{
    ReConsultar({2, 99});
    EXPECT_TRUE(m_dataSet->Active());
    EXPECT_TRUE(m_dataSet->IsEmpty());
    // An open dataset without records counts as open, so equal values do not run the statement
    // again.
    ReConsultar({2, 99});
    EXPECT_EQ(Runs(), 1);
}

TEST_P(GnDatabaseReConsultar, AnInputParameterLeftNullStopsBeforeOpening)
{
    try {
        // One value for two parameters: the second was never assigned and is still null. The
        // message counts from 1 and names the dataset.
        ReConsultar({1});
        ADD_FAILURE() << "ran with a null parameter";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryErrores"));
    }
    EXPECT_EQ(Runs(), 0);
    EXPECT_FALSE(m_dataSet->Active());
    // The check for nulls comes after the assignment, so the first parameter keeps its new value
    // although nothing was opened.
    EXPECT_TRUE(m_params->Items(0)->Value() == Variant(1));
}

TEST_P(GnDatabaseReConsultar, AValueThatDoesNotConvertLeavesTheDatasetClosed)
{
    ReConsultar({1, 7});
    // The dataset is closed first, and then the values are assigned one by one. 3 is stored,
    // "siete" fails to convert, and the second parameter keeps its 7.
    EXPECT_THROW(ReConsultar({3, QStringLiteral("siete")}), rtl::EVariantError);
    EXPECT_FALSE(m_dataSet->Active());
    EXPECT_TRUE(SameValues(CurrentParams(), {3, 7})) << Text(CurrentParams());
    EXPECT_EQ(Runs(), 1);
}

TEST_P(GnDatabaseReConsultar, AValueBeyondTheLastParameterIsAnIndexErrorAfterClosing)
{
    ReConsultar({1, 7});
    // Both parameters match, but the third value has none to go to. Because that is noticed during
    // assignment, the dataset has already been closed.
    EXPECT_THROW(ReConsultar({1, 7, 5}), rtl::EIndexError);
    EXPECT_FALSE(m_dataSet->Active());
    // Unassigned values beyond the list are no error.
    ReConsultar({1, 3, Variant::Null(), Variant()});
    ExpectOnFirstRecord(2);
}

TEST_P(GnDatabaseReConsultar, AFailingOpenPropagatesUnchanged)
{
    // Both variants get as far as opening and fail there, one on a column that does not exist, the
    // other on an unknown provider. The parameter names stay the same, so the assignment is not
    // what fails.
    if (m_query)
        m_query->SetSQL({QStringLiteral("SELECT NO_EXISTE FROM GN_DLOGE WHERE COD_EMPR = "
                                        ":PSM_COD_EMPR AND RMT_LOGP = :PIN_RMT_LOGP")});
    else
        m_client->SetProviderName(QStringLiteral("DtsPNoExiste"));
    EXPECT_THROW(ReConsultar({1, 7}), rtl::EDatabaseError);
    EXPECT_FALSE(m_dataSet->Active());
}

INSTANTIATE_TEST_SUITE_P(Engines, GnDatabaseReConsultar, testing::ValuesIn(AllParams()), ParamName);

} // namespace
