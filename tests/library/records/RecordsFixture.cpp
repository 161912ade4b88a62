/*
 * Gives each record test a fresh database and a library module that works on it. The constructor
 * hands the module the connection parameters of that database, so the library uses its own
 * connection while the helpers run SQL on the test's connection. Tests can therefore prepare rows
 * before calling the library and check its results without going through it.
 */
#include "tests/library/records/RecordsFixture.h"

#include "platform/data/SqlConnection.h"

#include <QSqlQuery>
#include <ostream>

namespace recordstest {

std::vector<data::Engine> Engines()
{
#if defined(RECORDS_TEST_PG)
    return {data::Engine::PG};
#else
    return {data::Engine::SQLite};
#endif
}

// GoogleTest finds this by argument-dependent lookup, so a failed comparison shows a row as (5,
// GN_DLOGF, 1600).
void PrintTo(const CounterRow &row, std::ostream *os)
{
    *os << "(" << row.Company << ", " << row.Table.toStdString() << ", ";
    if (row.Value)
        *os << *row.Value;
    else
        *os << "NULL";
    *os << ")";
}

RecordsTest::RecordsTest() : m_db(GetParam(), znmtest::Content::Schema)
{
    m_module = std::make_unique<TDtmGnLibre>();
    m_module->DBGnLibre->SetParams(m_db.Params());
}

RecordsTest::~RecordsTest()
{
    m_module.reset();
}

void RecordsTest::Exec(const QString &sql)
{
    data::ExecChecked(m_db.Connection().Database(), sql, QStringLiteral("prueba"));
}

// A failed statement is recorded without ending the test; like an empty result, it then gives an
// invalid QVariant.
QVariant RecordsTest::Scalar(const QString &sql)
{
    QSqlQuery q(m_db.Connection().Database());
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q.next() ? q.value(0) : QVariant();
}

QSqlQuery RecordsTest::Select(const QString &sql)
{
    QSqlQuery q(m_db.Connection().Database());
    // Has to be set before exec() to take effect.
    q.setForwardOnly(true);
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q;
}

// An empty value is written as an unquoted NULL, which leaves a row without a number rather than
// no row.
void RecordsTest::InsertCounter(int company, const QString &table, std::optional<int> value)
{
    Exec(QStringLiteral("INSERT INTO GN_CORMT VALUES (%1, '%2', %3)")
             .arg(company)
             .arg(table, value ? QString::number(*value) : QStringLiteral("NULL")));
}

void RecordsTest::InsertFlagRow(int company, int number)
{
    Exec(QStringLiteral("INSERT INTO GN_DLOGF (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                        "COD_USUA, COD_PROG, FEC_PROC, RMT_FLAG, TXT_FLAG) VALUES ('OTRO', "
                        "'2024-03-15 08:00:00', 'A', %1, 1, 'OTRO', 'OTRO', '2024-03-15 00:00:00', "
                        "%2, 'escrita sin contador')")
             .arg(company)
             .arg(number));
}

std::vector<CounterRow> RecordsTest::Counters()
{
    QSqlQuery q(m_db.Connection().Database());
    EXPECT_TRUE(
        q.exec(QStringLiteral("SELECT COD_EMPR, NOM_TABL, RMT_MAXI FROM GN_CORMT ORDER BY 1, 2")));
    std::vector<CounterRow> rows;
    while (q.next()) {
        CounterRow row{q.value(0).toInt(), q.value(1).toString(), std::nullopt};
        // toInt() would turn NULL into 0, so the check keeps an empty counter apart from one at 0.
        if (!q.value(2).isNull())
            row.Value = q.value(2).toInt();
        rows.push_back(row);
    }
    return rows;
}

rtl::Variant RecordsTest::Request(const rtl::Variant &company, const QString &table,
                                  const QString &column)
{
    return rtl::Variant(QList<rtl::Variant>{company, rtl::Variant(table), rtl::Variant(column)});
}

} // namespace recordstest
