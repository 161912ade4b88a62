#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/data/Params.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace host {

// One statement as it went to the database: the text with its conditional
// parts resolved and its :NAME markers kept, and the values bound to them
// by name, in order of first appearance.
struct LoggedStatement
{
    QString Text;
    QList<QPair<QString, rtl::Variant>> Values;
};
using StatementLog = std::function<void(const LoggedStatement &)>;

// How a statement is run for a dataset of this package.
struct StatementOptions
{
    QString Operation;          // names the failure: "SQuery 'QryX': Open"
    bool ValuesInError = false; // a failure's message lists the bound values
    bool LogToCategory = false; // also written to the logging category znm.sql
};

// The host's database connection. Its parameters come from the host or
// from configuration (ParamsFromEnvironment); it never asks the user for
// anything, and a connection without valid parameters fails with the
// driver's error. Driver ids "SQLite" and "PG" connect; "MSSQL" and "ORA"
// are accepted as ids (GetDriverName answers them, so callers pick their
// SQL) but connecting with them fails with a clear error.
//
// The connection opens on demand, when an attached dataset first runs a
// statement; AfterConnect then runs once for the new connection, before
// that statement, and may run statements itself. An error raised by it
// closes the connection again and reaches whoever caused the attempt.
//
// A PostgreSQL session that the server ends (or the network drops) is
// noticed at the first statement that fails on it, which reports the
// client library's reason. The next statement outside a transaction
// connects anew (AfterConnect runs again). A transaction that was open is
// lost, never redone: every statement fails until the caller ends it;
// Rollback then succeeds and Commit raises.
//
// The password is never written to an error text or the statement log.
class SDatabase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool STransac READ STransac WRITE SetSTransac)
    Q_PROPERTY(int SIsolationLevel READ SIsolationLevel WRITE SetSIsolationLevel)

public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit SDatabase(QObject *owner = nullptr);
    ~SDatabase() override;

    // Changing the parameters of an open connection closes it first.
    const data::ConnectionParams &Params() const { return m_params; }
    void SetParams(const data::ConnectionParams &params);
    // ZNM_DB_DRIVER (default "SQLite"), ZNM_DB_NAME, ZNM_DB_HOST,
    // ZNM_DB_PORT (a number; unset or empty means the default),
    // ZNM_DB_USER, ZNM_DB_PASSWORD. A port that is not a number raises
    // rtl::EConvertError.
    static data::ConnectionParams ParamsFromEnvironment();

    // The driver id as set: "SQLite", "PG", "MSSQL", "ORA".
    QString GetDriverName() const { return m_params.DriverID; }

    // False once the session was found lost.
    bool Connected() const { return m_connection != nullptr && !m_lost; }
    void SetConnected(bool connected);
    void Open();
    // Rolls back an open transaction and disconnects.
    void Close();

    // Runs once per successful connection, with this connection as sender.
    void SetAfterConnect(TNotifyEvent handler) { m_afterConnect = std::move(handler); }
    const TNotifyEvent &AfterConnect() const { return m_afterConnect; }

    // Runs a statement that returns no rows; connects on demand. Returns the
    // number of rows it changed (-1 when the engine does not say).
    int ExecSQL(const QString &text);

    // STransac: each ExecSQL (of the connection or of an attached query)
    // that runs outside an explicit transaction gets one of its own,
    // committed when it succeeds and rolled back when it fails. Reading
    // statements are never wrapped.
    bool STransac() const { return m_sTransac; }
    void SetSTransac(bool on) { m_sTransac = on; }
    // Isolation of the transactions this connection starts: 0 the engine's
    // default, 1 dirty read, 2 read committed, 3 repeatable read, 4
    // snapshot, 5 serializable. PostgreSQL takes 1 and 2 as read committed
    // and 3 and 4 as repeatable read; SQLite is always serializable.
    // Another number raises rtl::EDatabaseError.
    int SIsolationLevel() const { return m_isolationLevel; }
    void SetSIsolationLevel(int level);

    // An explicit transaction; connects on demand. Starting one while one is
    // open, or ending one that is not, raises rtl::EDatabaseError. A COMMIT
    // that fails is followed by a ROLLBACK only when the engine still holds
    // the transaction (SQLite could not take its lock; PostgreSQL has ended
    // it). On PostgreSQL a transaction that an earlier failure aborted is
    // rolled back, not committed, and Commit raises.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }
    // Runs `handler` once, when the open transaction ends: with true once it
    // committed, with false when it was rolled back, failed to commit or was
    // lost with the connection. Nothing runs for a `context` that is gone by
    // then. The handler must not throw. Outside a transaction it does
    // nothing.
    void WhenTransactionEnds(QObject *context, std::function<void(bool committed)> handler);

    // Receives every statement that runs on this connection (tests capture
    // it; the host may write it to its own log). Empty: no log.
    void SetStatementLog(StatementLog log) { m_log = std::move(log); }

    // The statement text with its conditional parts resolved for this
    // connection's driver (see ApplyConditionalParts).
    QString ResolveConditionalParts(const QString &text) const;

    // For the datasets of this package: runs `text` with the values of
    // `params` bound by name (each :NAME marker takes the parameter of that
    // name; a marker without one raises rtl::EDatabaseError), connecting on
    // demand. Returns the executed forward-only query with its rows unread.
    // Every query returned must be gone before the connection closes.
    QSqlQuery Execute(const QString &text, const data::TParams &params,
                      const StatementOptions &options);
    // The same into a query the caller holds (from NewQuery). On PostgreSQL
    // a failed statement inside a transaction can only be released once the
    // transaction (or savepoint) is rolled back, so a caller that rolls back
    // keeps the query alive until then.
    void Execute(QSqlQuery &query, const QString &text, const data::TParams &params,
                 const StatementOptions &options);
    // Execute with a prepared statement that this connection keeps for
    // `text`: the first call prepares it, later ones only bind and run it
    // (on PostgreSQL one round trip instead of three: prepare, run,
    // release). The kept statements are released when the connection
    // closes, and all at once when more than MaxKeptStatements texts are
    // kept. The query returned is the kept one: read it, then finish() it,
    // before the next call with the same text.
    QSqlQuery &ExecuteKept(const QString &text, const data::TParams &params,
                           const StatementOptions &options);
    static constexpr std::size_t MaxKeptStatements = 32;
    // The kept statement for `text` (positional ? markers), prepared on
    // first use, for callers that bind and run it themselves; kept and
    // released as ExecuteKept's. `operation` names a failure to prepare.
    QSqlQuery &PreparedKept(const QString &text, const QString &operation);
    // Releases the kept statement of `text`, if any, so that its next use
    // prepares it anew (after it failed: a table may have changed under
    // it). On PostgreSQL call it outside a failed transaction.
    void ReleaseKept(const QString &text);
    // SQLite: the table's row id column (its lone INTEGER PRIMARY KEY),
    // empty when it has none. Looked up once per connection and schema
    // version (any change to the schema looks again).
    QString SqliteRowIdColumn(const QString &table);
    // A forward-only query on the connection; connects on demand.
    QSqlQuery NewQuery();
    // Execute inside a transaction of its own when STransac asks for one.
    int ExecuteUpdate(const QString &text, const data::TParams &params,
                      const StatementOptions &options);
    // A statement of the connection's own housekeeping (savepoints,
    // catalogue look-ups), with positional values; not logged. Returns the
    // executed forward-only query.
    QSqlQuery ExecInternal(const QString &text, const QVariantList &values = {});
    // The engine of the open connection; connects on demand.
    data::Engine Engine();
    // The error to raise for a statement of this connection that failed:
    // the engine's text, or the reason the connection was lost (which it
    // notes, see the class comment).
    data::ESqlError StatementError(const QString &operation, const QSqlError &error,
                                   const QString &statement);
    // Gives `entry` to the statement log and, when `options` ask, to the
    // logging category; for statements a dataset runs itself.
    void LogStatement(const LoggedStatement &entry, const StatementOptions &options) const;
    bool LogsStatements(const StatementOptions &options) const
    {
        return m_log || options.LogToCategory;
    }

private:
    void EnsureConnected();
    // Closes the connection and releases what was kept for it.
    void DropConnection() noexcept;
    const data::SqlConnection &Connection();
    void WriteLog(const LoggedStatement &entry, bool toCategory) const;
    // Execute's work; `prepared` when `query` already holds the statement,
    // set once it does.
    void Run(QSqlQuery &query, const QString &text, const data::TParams &params,
             const StatementOptions &options, bool &prepared);
    // An open transaction is given up; a failure is only reported, since
    // the caller is already on an error path or closing.
    void RollbackQuietly() noexcept;
    void EndTransaction(bool committed) noexcept;
    QString LostText() const;

    data::ConnectionParams m_params;
    std::unique_ptr<data::SqlConnection> m_connection;
    // After the connection: released before it closes.
    std::map<QString, std::unique_ptr<QSqlQuery>> m_kept;
    // SqliteRowIdColumn's answers, for the versions of the main and
    // temporary schemas in m_rowIdSchema.
    std::map<QString, QString> m_rowIds;
    std::pair<qlonglong, qlonglong> m_rowIdSchema{-1, -1};
    TNotifyEvent m_afterConnect;
    StatementLog m_log;
    bool m_sTransac = false;
    int m_isolationLevel = 0;
    bool m_inTransaction = false;
    bool m_connecting = false;
    bool m_lost = false; // the session is gone; m_lostReason says why
    QString m_lostReason;
    std::vector<std::pair<QPointer<QObject>, std::function<void(bool)>>> m_transactionEnd;
};

} // namespace host
