/*
 * Runs SQL for the host over one connection, opened when a statement first needs it and reopened
 * after the session is lost. Text has its conditional parts resolved and its markers parsed, then
 * is bound, logged and run on a fresh or a kept query. Failures are turned into errors in one
 * place, which also notices a dead session and sets the lost flag that the other methods test.
 * After a loss, an open transaction must be ended before statements can run again. Kept statements
 * and cached row id columns live no longer than the connection.
 */
#include "host/data/SDatabase.h"

#include "host/data/ConditionalSql.h"
#include "host/data/SqlValues.h"
#include "platform/rtl/Exception.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QStringList>
#include <QtGlobal>

Q_LOGGING_CATEGORY(lcZnmSql, "znm.sql")

namespace host {

namespace {

// The engine's message is preferred; the driver's text stands in when the engine gave none.
QString ErrorTextOf(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

// Null and unset are tested before the type, so neither is shown as an empty quoted text. The
// result is for messages and the log: a text A holding x and a null B come out of ValuesText as
// A='x', B=NULL.
QString ValueText(const rtl::Variant &v)
{
    if (v.IsNull() || v.IsEmpty())
        return QStringLiteral("NULL");
    if (v.IsText())
        return QLatin1Char('\'') + v.RawString() + QLatin1Char('\'');
    if (v.IsArray())
        return QStringLiteral("(arreglo)");
    return v.ToString();
}

QString ValuesText(const QList<QPair<QString, rtl::Variant>> &values)
{
    QStringList parts;
    for (const auto &[name, value] : values)
        parts << name + QLatin1Char('=') + ValueText(value);
    return parts.join(QStringLiteral(", "));
}

QString ComponentName(const QObject &o)
{
    return o.objectName().isEmpty() ? QStringLiteral("SDatabase") : o.objectName();
}

} // namespace

SDatabase::SDatabase(QObject *owner) : QObject(owner) {}

SDatabase::~SDatabase()
{
    // The rollback comes first because it needs the live connection, and because handlers waiting
    // on the transaction must run while this object's members still exist.
    RollbackQuietly();
    DropConnection();
}

void SDatabase::SetParams(const data::ConnectionParams &params)
{
    // Equal parameters leave an open connection, its transaction and its kept statements alone.
    // Otherwise Close ends them before the new values are stored: statements are kept under their
    // unresolved text, which another driver may resolve differently.
    if (params == m_params)
        return;
    Close();
    m_params = params;
}

data::ConnectionParams SDatabase::ParamsFromEnvironment()
{
    data::ConnectionParams p;
    p.DriverID = qEnvironmentVariable("ZNM_DB_DRIVER", QStringLiteral("SQLite"));
    p.Database = qEnvironmentVariable("ZNM_DB_NAME");
    p.Server = qEnvironmentVariable("ZNM_DB_HOST");
    const QString port = qEnvironmentVariable("ZNM_DB_PORT").trimmed();
    if (!port.isEmpty()) {
        bool ok = false;
        p.Port = port.toInt(&ok);
        // The range test is needed beside ok: 70000 converts well yet is no port, while 'abc'
        // fails the conversion itself. 0 passes, and a blank variable leaves p.Port at its initial
        // value.
        if (!ok || p.Port < 0 || p.Port > 65535)
            throw rtl::EConvertError(
                QStringLiteral("ZNM_DB_PORT no es un número de puerto válido: '%1'").arg(port));
    }
    p.UserName = qEnvironmentVariable("ZNM_DB_USER");
    p.Password = qEnvironmentVariable("ZNM_DB_PASSWORD");
    return p;
}

void SDatabase::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void SDatabase::Open()
{
    if (m_connection && !m_lost)
        return;
    if (m_lost) {
        // A transaction lost with the session is the caller's to end: a
        // statement on a new connection would run outside it.
        if (m_inTransaction)
            throw rtl::EDatabaseError(
                QStringLiteral("%1: %2; termine la transacción (Rollback) antes de seguir")
                    .arg(ComponentName(*this), LostText()));
        // The lost flag is cleared only after this call, because DropConnection reads it to decide
        // whether kept statements go before or after the connection.
        DropConnection();
        m_lost = false;
        m_lostReason.clear();
    }
    // True only while the AfterConnect handler runs. Its own statements normally return at the
    // top, since m_connection is already set; without this test, a handler that closed the
    // connection and then ran a statement would connect again and call itself recursively.
    if (m_connecting)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: la conexión se cerró durante su evento AfterConnect")
                .arg(ComponentName(*this)));
    try {
        m_connection = std::make_unique<data::SqlConnection>(m_params);
    } catch (rtl::Exception &e) {
        // An empty password is left out because an empty search text matches everywhere. The
        // exception is caught by reference, so the rethrow carries the masked message.
        if (!m_params.Password.isEmpty() && e.Message().contains(m_params.Password))
            e.SetMessage(QString(e.Message()).replace(m_params.Password, QStringLiteral("****")));
        throw;
    }
    // The new session has no transaction, so the flag and the waiting handlers start clean before
    // AfterConnect can begin one.
    EndTransaction(false);
    if (!m_afterConnect)
        return;
    m_connecting = true;
    try {
        m_afterConnect(this);
    } catch (...) {
        m_connecting = false;
        // Close also rolls back a transaction the handler had started. m_connecting is cleared
        // first, as on the normal path; left set, it would make every later connection attempt
        // fail.
        Close();
        throw;
    }
    m_connecting = false;
}

void SDatabase::Close()
{
    if (!m_connection)
        return;
    RollbackQuietly();
    DropConnection();
    m_lost = false;
    m_lostReason.clear();
}

void SDatabase::DropConnection() noexcept
{
    // Kept statements are released on a live session. A lost one can be
    // told nothing, so they go after it: with its driver gone, Qt sends
    // nothing and warns of nothing.
    auto kept = std::exchange(m_kept, {});
    if (!m_lost)
        kept.clear();
    m_connection.reset();
    kept.clear();
    m_rowIds.clear();
}

void SDatabase::EnsureConnected()
{
    if (!m_connection || m_lost)
        Open();
}

// The reference holds only until the connection closes or is replaced after a loss, so take it
// anew for each use.
const data::SqlConnection &SDatabase::Connection()
{
    EnsureConnected();
    return *m_connection;
}

data::Engine SDatabase::Engine()
{
    return Connection().GetEngine();
}

void SDatabase::SetSIsolationLevel(int level)
{
    // StartTransaction uses the stored level as an index into its table of six names, so this
    // check keeps that access in bounds. A change applies from the next transaction on.
    if (level < 0 || level > 5)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: nivel de aislamiento no válido: %2 (de 0 a 5)")
                .arg(ComponentName(*this))
                .arg(level));
    m_isolationLevel = level;
}

QString SDatabase::ResolveConditionalParts(const QString &text) const
{
    // Works from the driver id in the parameters rather than the engine, so it needs no open
    // connection.
    return ApplyConditionalParts(text, GetDriverName());
}

QSqlQuery SDatabase::ExecInternal(const QString &text, const QVariantList &values)
{
    const QSqlDatabase &db = Connection().Database();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (values.isEmpty()) {
        // Utility statements (BEGIN, SAVEPOINT) cannot be prepared on
        // PostgreSQL.
        if (!query.exec(text))
            throw StatementError(ComponentName(*this), query.lastError(), text);
        return query;
    }
    if (!query.prepare(text))
        throw StatementError(ComponentName(*this), query.lastError(), text);
    // Binding is by position, so the list must follow the order of the ? marks in the text.
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw StatementError(ComponentName(*this), query.lastError(), text);
    return query;
}

void SDatabase::StartTransaction()
{
    if (m_inTransaction)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: ya hay una transacción activa").arg(ComponentName(*this)));
    // Asking for the engine connects if needed, so the statements of AfterConnect run before BEGIN
    // and not inside this transaction.
    const data::Engine engine = Engine();
    // SQLite takes the write lock at once, so two writers never both read
    // first and then deadlock on the upgrade.
    ExecInternal(engine == data::Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                : QStringLiteral("BEGIN"));
    // Set only once BEGIN has succeeded, yet before the isolation statement: RollbackQuietly does
    // nothing while the flag is false, so a failure below could not be undone otherwise.
    m_inTransaction = true;
    // PostgreSQL accepts an isolation level only before the transaction's first query, hence right
    // after BEGIN. Level 4, for example, sends REPEATABLE READ; level 0 sends nothing, and its
    // empty entry just keeps the indexes aligned.
    if (engine == data::Engine::PG && m_isolationLevel > 0) {
        static const char *const levels[] = {"",
                                             "READ COMMITTED",
                                             "READ COMMITTED",
                                             "REPEATABLE READ",
                                             "REPEATABLE READ",
                                             "SERIALIZABLE"};
        try {
            ExecInternal(QStringLiteral("SET TRANSACTION ISOLATION LEVEL ") +
                         QLatin1String(levels[m_isolationLevel]));
        } catch (...) {
            RollbackQuietly();
            throw;
        }
    }
}

void SDatabase::Commit()
{
    if (!m_inTransaction)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no hay una transacción activa").arg(ComponentName(*this)));
    if (m_lost) {
        // Taken before EndTransaction clears the flag, since LostText mentions the lost
        // transaction only while it is set.
        const QString text = LostText();
        EndTransaction(false);
        throw data::ESqlError(ComponentName(*this), text, QStringLiteral("COMMIT"));
    }
    const QSqlDatabase &db = m_connection->Database();
    if (data::TransactionAborted(db)) {
        // PostgreSQL would answer COMMIT of a transaction that a failed
        // statement aborted by rolling it back, without an error: say so.
        RollbackQuietly();
        throw data::ESqlError(ComponentName(*this),
                              QStringLiteral("la transacción quedó anulada por una sentencia "
                                             "fallida y se deshizo; no se confirmó nada"),
                              QStringLiteral("COMMIT"));
    }
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        // Built before anything else is sent: StatementError may find the session lost, which
        // decides whether a ROLLBACK is tried, and its text depends on the flag that
        // EndTransaction clears.
        const data::ESqlError error =
            StatementError(ComponentName(*this), commit.lastError(), QStringLiteral("COMMIT"));
        // The engine may have ended the transaction itself (PostgreSQL
        // always does); a ROLLBACK then would only draw a warning.
        if (!m_lost && data::TransactionOpen(db)) {
            QSqlQuery rollback(db);
            rollback.exec(QStringLiteral("ROLLBACK"));
        }
        EndTransaction(false);
        throw error;
    }
    EndTransaction(true);
}

void SDatabase::Rollback()
{
    if (!m_inTransaction)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no hay una transacción activa").arg(ComponentName(*this)));
    if (m_lost) {
        // The server dropped the transaction with the session.
        EndTransaction(false);
        return;
    }
    try {
        ExecInternal(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // Even a failed ROLLBACK ends the transaction for this object: the caller gets the error
        // once and InTransaction is false afterwards.
        EndTransaction(false);
        throw;
    }
    EndTransaction(false);
}

void SDatabase::RollbackQuietly() noexcept
{
    if (!m_inTransaction)
        return;
    // Without a live session nothing is sent, but the waiting handlers are still told. A ROLLBACK
    // that fails because the connection dropped draws no warning, since the transaction ended with
    // its session.
    if (m_connection && !m_lost) {
        QSqlQuery rollback(m_connection->Database());
        if (!rollback.exec(QStringLiteral("ROLLBACK")) &&
            !data::ConnectionLost(m_connection->Database()))
            qWarning("SDatabase: ROLLBACK failed: %s",
                     qPrintable(ErrorTextOf(rollback.lastError())));
    }
    EndTransaction(false);
}

void SDatabase::WhenTransactionEnds(QObject *context, std::function<void(bool committed)> handler)
{
    if (m_inTransaction)
        m_transactionEnd.emplace_back(context, std::move(handler));
}

void SDatabase::EndTransaction(bool committed) noexcept
{
    // Flag and list are cleared before the handlers run, so a handler sees no open transaction and
    // can register for a new one without disturbing this loop. As the method is noexcept, a
    // handler that throws would terminate the program.
    m_inTransaction = false;
    auto handlers = std::exchange(m_transactionEnd, {});
    for (auto &[context, handler] : handlers)
        if (context)
            handler(committed);
}

QString SDatabase::LostText() const
{
    QString text = QStringLiteral("se perdió la conexión con la base de datos: ") + m_lostReason;
    if (m_inTransaction)
        text += QStringLiteral("; la transacción abierta se perdió con ella y no se rehace");
    return text;
}

data::ESqlError SDatabase::StatementError(const QString &operation, const QSqlError &error,
                                          const QString &statement)
{
    // Only the first failure on a dead session enters here, so later ones keep its reason. When
    // ConnectionLost supplies no reason, the statement's own error text is used, put on one line.
    if (m_connection && !m_lost &&
        (data::ConnectionLost(m_connection->Database(), &m_lostReason) ||
         (m_connection->GetEngine() == data::Engine::PG && data::EndsSession(error)))) {
        m_lost = true;
        if (m_lostReason.isEmpty())
            m_lostReason = ErrorTextOf(error).simplified();
        // Whatever the transaction wrote is gone: those waiting on it learn
        // it now, while the caller still has to end it.
        auto handlers = std::exchange(m_transactionEnd, {});
        // The list was emptied above, so the EndTransaction that follows later finds nobody to
        // call and each handler still runs at most once.
        for (auto &[context, handler] : handlers)
            if (context)
                handler(false);
    }
    return data::ESqlError(operation, m_lost ? LostText() : ErrorTextOf(error), statement);
}

void SDatabase::LogStatement(const LoggedStatement &entry, const StatementOptions &options) const
{
    WriteLog(entry, options.LogToCategory);
}

void SDatabase::WriteLog(const LoggedStatement &entry, bool toCategory) const
{
    if (m_log)
        m_log(entry);
    if (toCategory)
        qCInfo(lcZnmSql).noquote() << entry.Text << "|" << ValuesText(entry.Values);
}

QSqlQuery SDatabase::NewQuery()
{
    QSqlQuery query(Connection().Database());
    query.setForwardOnly(true);
    return query;
}

QSqlQuery SDatabase::Execute(const QString &text, const data::TParams &params,
                             const StatementOptions &options)
{
    QSqlQuery query = NewQuery();
    Execute(query, text, params, options);
    return query;
}

void SDatabase::Execute(QSqlQuery &query, const QString &text, const data::TParams &params,
                        const StatementOptions &options)
{
    // Starting from false makes the query be prepared on each call; ExecuteKept passes true for a
    // text it already holds.
    bool prepared = false;
    Run(query, text, params, options, prepared);
}

QSqlQuery &SDatabase::ExecuteKept(const QString &text, const data::TParams &params,
                                  const StatementOptions &options)
{
    // Must come before the lookup: reconnecting empties m_kept, which would leave the iterator
    // invalid.
    EnsureConnected();
    auto kept = m_kept.find(text);
    bool prepared = kept != m_kept.end();
    if (!prepared) {
        // With 32 texts kept, a 33rd drops them all and is then alone in the map. References
        // handed out earlier die with them, so do not hold one across a call with a new text.
        if (m_kept.size() >= MaxKeptStatements)
            m_kept.clear();
        kept = m_kept.emplace(text, std::make_unique<QSqlQuery>(NewQuery())).first;
    }
    try {
        Run(*kept->second, text, params, options, prepared);
    } catch (...) {
        // A statement that could not be prepared is not kept; one that ran
        // and failed is (PostgreSQL releases it only outside a failed
        // transaction).
        if (!prepared)
            m_kept.erase(kept);
        throw;
    }
    return *kept->second;
}

QSqlQuery &SDatabase::PreparedKept(const QString &text, const QString &operation)
{
    EnsureConnected();
    auto kept = m_kept.find(text);
    if (kept != m_kept.end())
        return *kept->second;
    // Prepared outside the map and moved in on success, so a failure leaves the kept statements as
    // they were.
    QSqlQuery query = NewQuery();
    if (!query.prepare(text))
        throw StatementError(operation, query.lastError(), text);
    if (m_kept.size() >= MaxKeptStatements)
        m_kept.clear();
    return *m_kept.emplace(text, std::make_unique<QSqlQuery>(std::move(query))).first->second;
}

QString SDatabase::SqliteRowIdColumn(const QString &table)
{
    // A schema's version grows with every change to it, by any connection;
    // a name without a schema is a temporary table or else the main one.
    const QString versions =
        QStringLiteral("SELECT (SELECT schema_version FROM main.pragma_schema_version),"
                       " (SELECT schema_version FROM temp.pragma_schema_version)");
    QSqlQuery &q = PreparedKept(versions, ComponentName(*this));
    if (!q.exec())
        throw StatementError(ComponentName(*this), q.lastError(), versions);
    std::pair<qlonglong, qlonglong> schema{-1, -1};
    if (q.next())
        schema = {q.value(0).toLongLong(), q.value(1).toLongLong()};
    // Ends the read; the kept statement would otherwise stay active on the database.
    q.finish();
    if (schema != m_rowIdSchema) {
        m_rowIds.clear();
        m_rowIdSchema = schema;
    }
    // An attached database's tables are looked up every time.
    const qsizetype dot = table.indexOf(QLatin1Char('.'));
    const auto known = m_rowIds.find(table);
    if (known != m_rowIds.end())
        return known->second;
    QSqlQuery info = ExecInternal(
        dot < 0
            ? QStringLiteral("PRAGMA table_info(%1)").arg(table)
            : QStringLiteral("PRAGMA %1.table_info(%2)").arg(table.left(dot), table.mid(dot + 1)));
    QStringList keys;
    QString keyType;
    while (info.next()) {
        // This column is 0 outside the primary key and otherwise the position within it, so a
        // two-column key collects two names. keyType then holds the last one's type, but it is
        // used only for a single key.
        if (info.value(5).toInt() > 0) {
            keys << info.value(1).toString();
            keyType = info.value(2).toString().trimmed();
        }
    }
    QString column;
    // SQLite makes the column an alias of the row id only for the exact type name INTEGER: ID
    // INTEGER PRIMARY KEY gives ID, while ID INT PRIMARY KEY gives an empty text. Empty answers
    // are cached too.
    if (keys.size() == 1 && keyType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
        column = keys.first();
    if (dot < 0)
        m_rowIds.emplace(table, column);
    return column;
}

void SDatabase::ReleaseKept(const QString &text)
{
    // References obtained earlier for this text are invalid afterwards.
    m_kept.erase(text);
}

// Values are gathered before the query is touched, so a marker without a parameter raises before
// anything is prepared, logged or sent.
void SDatabase::Run(QSqlQuery &query, const QString &text, const data::TParams &params,
                    const StatementOptions &options, bool &prepared)
{
    const QString resolved = ResolveConditionalParts(text);
    const data::TParsedSql parsed = data::TParams::ParseSqlText(resolved);

    LoggedStatement entry;
    entry.Text = resolved;
    for (const QString &name : parsed.Names)
        entry.Values.append({name, params.ParamByName(name)->Value()});

    const auto fail = [&](const QSqlError &error) {
        QString statement = resolved;
        if (options.ValuesInError && !entry.Values.isEmpty())
            statement += QStringLiteral("\nValores: ") + ValuesText(entry.Values);
        throw StatementError(options.Operation, error, statement);
    };
    if (parsed.Occurrences.isEmpty()) {
        // Without values the text goes as it is: PostgreSQL prepares only
        // queries and data changes, not SET and the like.
        WriteLog(entry, options.LogToCategory);
        if (!query.exec(resolved))
            fail(query.lastError());
        return;
    }
    if (!prepared) {
        if (!query.prepare(parsed.Text))
            fail(query.lastError());
        // Tells ExecuteKept that the query may stay in its map even if the run below fails.
        prepared = true;
    }
    // Names holds a marker once, for the log, while Occurrences repeats it wherever it stands. For
    // a = :X OR b = :X, one value is logged and X is bound at positions 0 and 1.
    int position = 0;
    for (const QString &name : parsed.Occurrences) {
        const data::TParam *p = params.ParamByName(name);
        query.bindValue(position++, ToSqlValue(p->Value(), p->DataType()));
    }
    // Logged after the prepare and before the run: a statement that fails to run is in the log,
    // one that fails to prepare is not.
    WriteLog(entry, options.LogToCategory);
    if (!query.exec())
        fail(query.lastError());
}

int SDatabase::ExecuteUpdate(const QString &text, const data::TParams &params,
                             const StatementOptions &options)
{
    // Only a transaction begun here is ended here; inside the caller's own, a failure is passed on
    // and the rollback is left to the caller.
    const bool own = m_sTransac && !m_inTransaction;
    if (own)
        StartTransaction();
    int affected = -1;
    QSqlQuery query = NewQuery(); // outlives the rollback below
    try {
        Execute(query, text, params, options);
        // The count is read while the result is still there, and finish() follows so that the
        // statement is no longer active at the commit.
        affected = query.numRowsAffected();
        query.finish();
    } catch (...) {
        if (own)
            RollbackQuietly();
        throw;
    }
    // Kept outside the try because Commit ends the transaction itself when it fails, leaving
    // nothing to roll back here.
    if (own)
        Commit();
    return affected;
}

int SDatabase::ExecSQL(const QString &text)
{
    StatementOptions options;
    options.Operation = ComponentName(*this) + QStringLiteral(": ExecSQL");
    // The parameter set is empty, so a text with a :NAME marker raises instead of running.
    return ExecuteUpdate(text, data::TParams(), options);
}

} // namespace host
