#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/data/SqlConnection.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace data {
// Engine parameters print as their driver ids in test output.
inline void PrintTo(Engine engine, std::ostream *os)
{
    *os << DriverIdOf(engine).toStdString();
}
} // namespace data

// Databases for tests, on either engine.
//
//   class MyTest : public testing::TestWithParam<data::Engine> {};
//   TEST_P(MyTest, Something)
//   {
//       znmtest::TestDatabase db(GetParam(), znmtest::Content::Demo);
//       ... db.Params() ... db.Connection().Database() ...
//   }
//   INSTANTIATE_TEST_SUITE_P(Engines, MyTest, testing::ValuesIn(znmtest::AllEngines()),
//                            znmtest::EngineName);
//
// SQLite: a new file in ZNM_TEST_TMP. PostgreSQL: a new database with a
// unique name on the server of the CTest fixture "pg" (tests/fixtures/pg),
// copied from a template that holds the schema (and the demo data); a test
// that uses it carries LABELS pg and FIXTURES pg. Both are removed when the
// TestDatabase goes.
//
// The PostgreSQL server is taken from the environment variables
// ZNM_PG_HOST (host or socket directory), ZNM_PG_PORT and ZNM_PG_USER when
// ZNM_PG_HOST is set, otherwise from the file <build>/pg/cluster.env that
// the fixture writes. When neither says where a server is, or the server
// does not answer, creating the database throws: the test fails, it is
// never skipped.
namespace znmtest {

enum class Content
{
    Empty,  // no tables
    Schema, // every table, no rows
    Demo    // the schema and the small demonstration data set
};

struct PgServer
{
    QString Host;
    int Port = 0;
    QString User;
};

// The fixture's PostgreSQL server; throws std::runtime_error with the
// reason when it is not configured.
PgServer FixturePgServer();

class TestDatabase
{
public:
    explicit TestDatabase(data::Engine engine, Content content = Content::Schema);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    data::Engine Engine() const { return m_engine; }
    // What a connection to this database needs (DriverID "SQLite" or "PG").
    const data::ConnectionParams &Params() const { return m_params; }
    // The test's own connection, opened on first use and closed before the
    // database is removed.
    data::SqlConnection &Connection();

private:
    data::Engine m_engine;
    data::ConnectionParams m_params;
    std::unique_ptr<data::SqlConnection> m_connection;
};

// Both engines, SQLite first: the values of an engine-parameterised suite.
std::vector<data::Engine> AllEngines();
// "SQLite" or "PG", for test names.
std::string EngineName(const testing::TestParamInfo<data::Engine> &info);

} // namespace znmtest
