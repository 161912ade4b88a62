#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/rtl/Exception.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace data {

// The engines that have a driver here. "MSSQL" and "ORA" are known driver
// ids but cannot connect on this platform.
enum class Engine
{
    SQLite,
    PG
};

// The engine of a driver id ("SQLite", "PG", any case). An id without a
// driver here ("MSSQL", "ORA") or an unknown id raises rtl::EDatabaseError.
Engine EngineOf(const QString &driverId);
// The driver id of an engine, as the suite writes it.
QString DriverIdOf(Engine engine);

// A statement that failed. The message reads
//   <operation>: <driver text>
//   Sentencia: <statement>
// and each part stays available on its own, so a caller can hand the
// driver's text alone to its client.
class ESqlError : public rtl::EDatabaseError
{
public:
    ESqlError(const QString &operation, const QString &driverText, const QString &statement);

    const QString &Operation() const { return m_operation; }
    const QString &DriverText() const { return m_driverText; }
    const QString &Statement() const { return m_statement; }

private:
    QString m_operation;
    QString m_driverText;
    QString m_statement;
};

// An open Qt SQL connection for one set of connection parameters, under a
// name of its own so that any number of them can live side by side.
//
// SQLite: the file is created when missing; foreign keys are enforced,
// writers wait up to 10 s for a lock, the journal is write-ahead (readers
// never block the other connections of the process that write), and the
// SQL functions that the suite's statements use and SQLite lacks are
// registered: CHR(n), the character with code n.
//
// PostgreSQL: tables are created unquoted, so upper-case names in the
// suite's statements fold to the same lower-case names; nothing quotes an
// identifier. The session's time zone is the process's, so that local
// date-times written to TIMESTAMP columns read back unchanged. Notices
// below warnings are not sent to the client.
//
// The password never appears in an error text. Every query on the
// connection must be gone before the connection is destroyed.
class SqlConnection
{
public:
    explicit SqlConnection(const ConnectionParams &params);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QSqlDatabase &Database() const { return m_db; }
    const ConnectionParams &Params() const { return m_params; }
    Engine GetEngine() const { return m_engine; }
    const QString &Name() const { return m_name; }

private:
    void SetUpSQLite();
    void SetUpPG();

    ConnectionParams m_params;
    Engine m_engine;
    QString m_name;
    QSqlDatabase m_db;
};

// Checked execution: a failure raises ESqlError with the operation, the
// driver's text and the statement.
//
// Prepares `sql` on `db` (values are bound afterwards, never spliced).
QSqlQuery PrepareChecked(const QSqlDatabase &db, const QString &sql, const QString &operation);
// Executes a prepared query with the values bound to it.
void ExecChecked(QSqlQuery &query, const QString &operation);
// Executes a statement without parameters.
void ExecChecked(const QSqlDatabase &db, const QString &sql, const QString &operation);

// One transaction, committed when the scope is left normally and rolled
// back when an exception leaves it. A failed commit rolls back and raises
// ESqlError from the destructor, which is safe because no other exception
// is in flight then. Commit() ends the transaction early.
class TransactionScope
{
public:
    TransactionScope(const QSqlDatabase &db, Engine engine, QString operation);
    TransactionScope(const SqlConnection &connection, QString operation)
        : TransactionScope(connection.Database(), connection.GetEngine(), std::move(operation))
    {
    }
    ~TransactionScope() noexcept(false);
    TransactionScope(const TransactionScope &) = delete;
    TransactionScope &operator=(const TransactionScope &) = delete;

    void Commit();

private:
    void Rollback() noexcept;

    QSqlDatabase m_db;
    QString m_operation;
    int m_uncaught;
    bool m_open = true;
};

} // namespace data
