#pragma once

// A library data module whose own connection DBGnLibre goes to a fresh
// database with the suite's schema, on the engine of the test program.

#include "tests/support/TestDatabase.h"

#include "host/data/SDatabase.h"
#include "library/UGnLibre.h"
#include "platform/rtl/Variant.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace recordstest {

// The engine of this test program: the same sources make one program per
// engine, so each carries its engine's label.
std::vector<data::Engine> Engines();

// A row of GN_CORMT; a null RMT_MAXI is an empty value.
struct CounterRow
{
    int Company;
    QString Table;
    std::optional<int> Value;
    bool operator==(const CounterRow &) const = default;
};
void PrintTo(const CounterRow &row, std::ostream *os);

class RecordsTest : public testing::TestWithParam<data::Engine>
{
protected:
    RecordsTest();
    // The module goes first: it may still hold queries on its connection.
    ~RecordsTest() override;

    TDtmGnLibre &Lib() { return *m_module; }
    host::SDatabase &LibDatabase() { return *m_module->DBGnLibre; }
    const data::ConnectionParams &Params() const { return m_db.Params(); }
    data::Engine Engine() const { return GetParam(); }

    // Statements on the test's own connection, outside the library.
    void Exec(const QString &sql);
    QVariant Scalar(const QString &sql);
    QSqlQuery Select(const QString &sql);
    void InsertCounter(int company, const QString &table, std::optional<int> value);
    // A flag row numbered `number`, written without the counter.
    void InsertFlagRow(int company, int number);
    // Every row of GN_CORMT, by company and table.
    std::vector<CounterRow> Counters();

    // The request GenerarRMT takes.
    static rtl::Variant Request(const rtl::Variant &company, const QString &table,
                                const QString &column = QStringLiteral("RMT_FLAG"));

private:
    znmtest::TestDatabase m_db;
    std::unique_ptr<TDtmGnLibre> m_module;
};

} // namespace recordstest
