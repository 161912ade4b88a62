#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/rtl/Exception.h"

#include <QSqlDatabase>
#include <QSqlError>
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

// Whether opening a SQLite connection may create its file. A session's
// database is only ever opened (a mistyped path must not leave an empty
// database behind); only the program that builds a database, and tests,
// create one.
enum class OpenMode
{
    Existing, // a missing file raises "No existe la base de datos <path>"
    CreateIfMissing
};

// An open Qt SQL connection for one set of connection parameters, under a
// name of its own so that any number of them can live side by side.
//
// SQLite: the file must exist unless the mode allows creating it (an
// in-memory database, ":memory:", always opens); foreign keys are enforced,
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
    explicit SqlConnection(const ConnectionParams &params, OpenMode mode = OpenMode::Existing);
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    const QSqlDatabase &Database() const { return m_db; }
    const ConnectionParams &Params() const { return m_params; }
    Engine GetEngine() const { return m_engine; }
    const QString &Name() const { return m_name; }

private:
    void OpenSQLite(OpenMode mode);
    void SetUpSQLite();
    void SetUpPG();

    ConnectionParams m_params;
    Engine m_engine;
    QString m_name;
    QSqlDatabase m_db;
};

// The state of the engine's session behind a Qt connection, read from the
// driver's own handle.
//
// True when the session is gone (PostgreSQL: the server ended it or the
// network dropped); `reason` then receives the client library's text, such
// as "terminating connection due to administrator command". SQLite
// connections are never lost.
bool ConnectionLost(const QSqlDatabase &db, QString *reason = nullptr);
bool ConnectionLost(const QSqlDriver *driver, QString *reason = nullptr);
// True for an error by which the server ends the session: SQLSTATE class 08
// (connection exception) or 57P01-57P03 (the server shutting down or
// terminating the session), which arrive before the client library sees
// the session closed.
bool EndsSession(const QSqlError &error);
// True when the engine holds a transaction open on the session (an aborted
// one included). PostgreSQL ends a transaction whose COMMIT failed; SQLite
// keeps it when the commit could not take its lock.
bool TransactionOpen(const QSqlDatabase &db);
// True when PostgreSQL holds a transaction that a failed statement aborted:
// it accepts nothing but a rollback, and answers COMMIT by rolling back.
bool TransactionAborted(const QSqlDatabase &db);
// The text of a failed statement on `db`: the engine's own text, or, when
// the session was lost, "se perdió la conexión con la base de datos: "
// followed by the reason.
QString FailureText(const QSqlDatabase &db, const QSqlError &error);
QString FailureText(const QSqlDriver *driver, const QSqlError &error);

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
// back when an exception leaves it. A failed commit raises ESqlError from
// the destructor, which is safe because no other exception is in flight
// then; it rolls back only a transaction the engine still holds open.
// Commit() ends the transaction early.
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
