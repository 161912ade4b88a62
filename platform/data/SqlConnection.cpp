/*
 * Opens SQLite and PostgreSQL connections through Qt SQL and runs statements and transactions on
 * them, turning engine failures into exceptions. The SqlConnection constructor maps the driver id
 * to an engine, registers a uniquely named Qt connection, opens it and then sets up the session,
 * undoing the registration if a step fails. The checked functions and TransactionScope work on the
 * resulting QSqlDatabase and build their messages with FailureText, which first asks whether the
 * session itself is gone. That question and the transaction state are answered from the native
 * libpq or SQLite handle behind Qt's driver. Queries and transaction scopes must end before the
 * connection they use.
 */
#include "platform/data/SqlConnection.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace data {

namespace {

QString DatabaseTextOf(const QSqlError &error)
{
    // The engine's own text says what went wrong; Qt's driver text only
    // says which call failed ("Unable to fetch row").
    QString text = error.databaseText().trimmed();
    // Some failures carry no engine text, so the driver's text stands in rather than leaving the
    // message blank.
    if (text.isEmpty())
        text = error.driverText().trimmed();
    return text;
}

// Borrows the engine's own handle from a Qt driver. The driver keeps ownership, so the pointer is
// good only while the connection stays open and must not be closed here. Null means no driver, no
// handle, or a handle of another engine, which lets TransactionOpen try one engine after the
// other.
template <typename Handle> Handle *NativeHandle(const QSqlDriver *driver, const char *typeName)
{
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // The variant holds an untyped copy of a pointer. Comparing the type name first is what makes
    // the cast below valid, since a wrong guess would treat one engine's struct as another's.
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

// Qt names the handle by the struct behind libpq's typedef.
PGconn *PgHandle(const QSqlDriver *driver)
{
    return NativeHandle<PGconn>(driver, "pg_conn*");
}

// The libpq functions asked of a session, from the libpq that Qt's
// PostgreSQL driver brought in: there is a handle to ask about only once
// that driver is loaded. Linking libpq here instead would load it, with
// its Kerberos, LDAP and TLS libraries, into every program at start,
// SQLite runs included.
struct LibPq
{
    // The types come from libpq's own declarations, so a pointer cannot drift from the signature
    // in the header. Pq() hands the struct out only with all three set.
    decltype(&PQstatus) Status = nullptr;
    decltype(&PQerrorMessage) ErrorMessage = nullptr;
    decltype(&PQtransactionStatus) TransactionStatus = nullptr;
};

const LibPq &Pq()
{
    // The static initializer runs once, even with several threads arriving together. The library
    // reference is never given back, so the function pointers stay valid until the process ends.
    static const LibPq pq = [] {
        LibPq f;
        // Already in the process: this only takes a reference to it.
        void *library = dlopen(ZNM_LIBPQ_SONAME, RTLD_LAZY | RTLD_LOCAL);
        if (library) {
            f.Status = reinterpret_cast<decltype(&PQstatus)>(dlsym(library, "PQstatus"));
            f.ErrorMessage =
                reinterpret_cast<decltype(&PQerrorMessage)>(dlsym(library, "PQerrorMessage"));
            f.TransactionStatus = reinterpret_cast<decltype(&PQtransactionStatus)>(
                dlsym(library, "PQtransactionStatus"));
        }
        // Without these functions the state of a session cannot be told, so the process stops here
        // instead of calling through a null pointer later.
        if (!f.Status || !f.ErrorMessage || !f.TransactionStatus)
            qFatal("%s: %s", ZNM_LIBPQ_SONAME, library ? "functions missing" : dlerror());
        return f;
    }();
    return pq;
}

QString WithoutPassword(QString text, const QString &password)
{
    // An empty search text matches at every position, so replacing it would scatter asterisks
    // through the whole message.
    if (!password.isEmpty())
        text.replace(password, QStringLiteral("****"));
    return text;
}

QString NextConnectionName()
{
    // Qt keeps connections in one process-wide table and replaces an existing entry when a name is
    // reused. The atomic counter gives each connection its own name across threads: "znm-sql-1",
    // "znm-sql-2" and so on.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("znm-sql-%1").arg(++counter);
}

// CHR(n): the character with code n, as PostgreSQL and Oracle have it.
void SqliteChr(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    // NULL in gives NULL out, as is usual for SQL scalar functions.
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    // Zero, values beyond the last Unicode code point and the surrogate range D800 to DFFF are no
    // characters that can be encoded. They fail the statement instead of storing a damaged text.
    if (code <= 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        sqlite3_result_error(context, "CHR: código de carácter no válido", -1);
        return;
    }
    const char32_t character = static_cast<char32_t>(code);
    const QByteArray utf8 = QString::fromUcs4(&character, 1).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes before this returns, which is needed because
    // utf8 is a local. The length is in bytes, not characters: CHR(241) is "ñ" and passes 2.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

Engine EngineOf(const QString &driverId)
{
    // Blanks around the id and its case do not matter, so " pg " gives PG. The errors below quote
    // the id as it was received.
    const QString id = driverId.trimmed().toUpper();
    if (id == QLatin1String("SQLITE"))
        return Engine::SQLite;
    if (id == QLatin1String("PG"))
        return Engine::PG;
    if (id == QLatin1String("MSSQL") || id == QLatin1String("ORA"))
        throw rtl::EDatabaseError(
            QStringLiteral("No hay un controlador de base de datos para el tipo \"%1\" en esta "
                           "plataforma; los disponibles son SQLite y PG")
                .arg(driverId));
    throw rtl::EDatabaseError(
        QStringLiteral("Tipo de base de datos desconocido: \"%1\"; los disponibles son SQLite y PG")
            .arg(driverId));
}

QString DriverIdOf(Engine engine)
{
    return engine == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PG");
}

// Only the message gets the trimmed statement; Statement() returns the text exactly as it was
// given.
ESqlError::ESqlError(const QString &operation, const QString &driverText, const QString &statement)
    : rtl::EDatabaseError(
          QStringLiteral("%1: %2\nSentencia: %3").arg(operation, driverText, statement.trimmed())),
      m_operation(operation), m_driverText(driverText), m_statement(statement)
{
}

bool ConnectionLost(const QSqlDatabase &db, QString *reason)
{
    return ConnectionLost(db.driver(), reason);
}

bool ConnectionLost(const QSqlDriver *driver, QString *reason)
{
    if (!driver || driver->dbmsType() != QSqlDriver::PostgreSQL)
        return false;
    // Qt's driver closes itself when it sees the session gone; before that
    // the client library tells.
    PGconn *pg = PgHandle(driver);
    // The session counts as alive only if Qt has the driver open, a handle exists and libpq does
    // not report it bad. The handle is tested before Pq() is called, so libpq is looked up only
    // when the driver has already loaded it.
    if (driver->isOpen() && pg && Pq().Status(pg) != CONNECTION_BAD)
        return false;
    if (reason) {
        // libpq's text may hold several lines ("FATAL: ...", "server
        // closed the connection unexpectedly", hints): keep them, one line.
        QStringList lines;
        // Without a handle there is no text to read and the reason becomes empty; FailureText then
        // falls back on the error's own text. With one, "FATAL: a", a blank line and "b" become
        // "FATAL: a b".
        if (pg)
            for (const QString &line :
                 QString::fromUtf8(Pq().ErrorMessage(pg)).split(QLatin1Char('\n')))
                if (!line.trimmed().isEmpty())
                    lines << line.trimmed();
        *reason = lines.join(QLatin1Char(' '));
    }
    return true;
}

bool EndsSession(const QSqlError &error)
{
    // Class 08 is matched by its first two characters, so 08006 and 08003 both count, while the
    // 57P codes must match whole because other codes of class 57 leave the session running.
    const QString code = error.nativeErrorCode();
    return code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
           code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

bool TransactionOpen(const QSqlDatabase &db)
{
    if (PGconn *pg = PgHandle(db.driver())) {
        const PGTransactionStatusType status = Pq().TransactionStatus(pg);
        // A transaction aborted by a failed statement still has to be ended, and a command still
        // in progress is counted as open too. Idle and unknown, the latter being what libpq
        // answers for a bad connection, are not.
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    if (sqlite3 *lite = NativeHandle<sqlite3>(db.driver(), "sqlite3*"))
        return sqlite3_get_autocommit(lite) == 0;
    return false;
}

bool TransactionAborted(const QSqlDatabase &db)
{
    PGconn *pg = PgHandle(db.driver());
    return pg && Pq().TransactionStatus(pg) == PQTRANS_INERROR;
}

QString FailureText(const QSqlDatabase &db, const QSqlError &error)
{
    return FailureText(db.driver(), error);
}

QString FailureText(const QSqlDriver *driver, const QSqlError &error)
{
    QString reason;
    // The handle is asked first because it also fills the reason. If only the SQLSTATE shows the
    // loss, the reason is still empty and the error's text, folded to one line, takes its place.
    if (ConnectionLost(driver, &reason) ||
        (driver && driver->dbmsType() == QSqlDriver::PostgreSQL && EndsSession(error)))
        return QStringLiteral("se perdió la conexión con la base de datos: ") +
               (reason.isEmpty() ? DatabaseTextOf(error).simplified() : reason);
    return DatabaseTextOf(error);
}

// The parameters are copied and the engine resolved before anything is registered with Qt, so an
// unknown driver id throws with nothing to undo.
SqlConnection::SqlConnection(const ConnectionParams &params, OpenMode mode)
    : m_params(params), m_engine(EngineOf(params.DriverID)), m_name(NextConnectionName())
{
    const QString qtDriver =
        m_engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(qtDriver))
        throw rtl::EDatabaseError(
            QStringLiteral("El controlador %1 de Qt no está instalado (tipo \"%2\")")
                .arg(qtDriver, params.DriverID));

    m_db = QSqlDatabase::addDatabase(qtDriver, m_name);
    m_db.setDatabaseName(params.Database);
    if (m_engine == Engine::SQLite) {
        OpenSQLite(mode);
    } else {
        m_db.setHostName(params.Server);
        // A port of zero or less means none was given and leaves the choice to the driver.
        if (params.Port > 0)
            m_db.setPort(params.Port);
        m_db.setUserName(params.UserName);
        m_db.setPassword(params.Password);
        // In seconds. Without it, a server that does not answer could hold the caller for as long
        // as the network stack keeps trying.
        m_db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }

    // A constructor that throws never gets its destructor run, so this block must take the Qt
    // registration back itself, also when the session opened but its setup failed.
    try {
        if (!m_db.open()) {
            // Looked at only after the open has failed, to give the plain reason in place of
            // SQLite's general one. The file is not tested beforehand; the open itself decides.
            if (m_engine == Engine::SQLite && mode == OpenMode::Existing &&
                !QFileInfo::exists(params.Database))
                throw rtl::EDatabaseError(
                    QStringLiteral("No existe la base de datos %1").arg(params.Database));
            const QString where = m_engine == Engine::PG && !params.Server.isEmpty()
                                      ? QStringLiteral(" en el servidor %1").arg(params.Server)
                                      : QString();
            throw rtl::EDatabaseError(WithoutPassword(
                QStringLiteral("No se pudo conectar a la base de datos \"%1\" (%2)%3: %4")
                    .arg(params.Database, DriverIdOf(m_engine), where,
                         DatabaseTextOf(m_db.lastError())),
                params.Password));
        }
        if (m_engine == Engine::SQLite)
            SetUpSQLite();
        else
            SetUpPG();
    } catch (...) {
        m_db.close();
        // Qt warns that a connection is still in use if it is removed while a QSqlDatabase refers
        // to it, so the member lets go first. The destructor keeps the same order.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw;
    }
}

SqlConnection::~SqlConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void SqlConnection::OpenSQLite(OpenMode mode)
{
    // In milliseconds: a statement that meets another connection's lock waits up to 10 s before it
    // fails as busy.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
    const QString &path = m_params.Database;
    // ":memory:" must stay as it is, because absoluteFilePath would turn it into the path of a
    // file with that name.
    if (mode == OpenMode::Existing && path != QLatin1String(":memory:")) {
        // SQLite's "mode=rw" opens for writing but never creates the file;
        // the path travels percent-encoded, as a URI's path must.
        m_db.setDatabaseName(
            QStringLiteral("file:") +
            QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
            QStringLiteral("?mode=rw"));
        // Without this option SQLite would take the whole "file:" text as a plain file name.
        options += QStringLiteral(";QSQLITE_OPEN_URI");
    }
    m_db.setConnectOptions(options);
}

void SqlConnection::SetUpSQLite()
{
    sqlite3 *sqlite = NativeHandle<sqlite3>(m_db.driver(), "sqlite3*");
    if (!sqlite)
        throw rtl::EDatabaseError(QStringLiteral(
            "Conexión SQLite sin manejador nativo: no se pueden registrar sus funciones"));
    // SQLite registers functions per connection, so every new one needs this. Declaring CHR
    // deterministic lets SQLite reuse its result for the same argument.
    const int rc = sqlite3_create_function_v2(sqlite, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, &SqliteChr, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw ESqlError(QStringLiteral("Registro de la función CHR"),
                        QString::fromUtf8(sqlite3_errstr(rc)), QStringLiteral("CHR"));

    // This setting also belongs to the connection, not to the file, and SQLite ignores it inside a
    // transaction, so it has to come before any BEGIN.
    ExecChecked(m_db, QStringLiteral("PRAGMA foreign_keys = ON"),
                QStringLiteral("Preparación de la conexión SQLite"));
    // A file database keeps the write-ahead journal; an in-memory one
    // answers "memory", which is just as good.
    ExecChecked(m_db, QStringLiteral("PRAGMA journal_mode = WAL"),
                QStringLiteral("Preparación de la conexión SQLite"));
}

void SqlConnection::SetUpPG()
{
    const QString operation = QStringLiteral("Preparación de la conexión PostgreSQL");
    ExecChecked(m_db, QStringLiteral("SET client_min_messages TO warning"), operation);
    // Qt sends a date-time as an instant and reads a timestamp column as a
    // local wall time; with the session in the process's zone, a local
    // date-time written to a TIMESTAMP column reads back unchanged.
    const QString zone = QString::fromLatin1(QTimeZone::systemTimeZoneId());
    // The zone name is spliced into the statement below, so it may hold only these characters,
    // none of which can close the quoted literal.
    static const QRegularExpression zoneName(QStringLiteral("^[A-Za-z0-9_/+-]+$"));
    QSqlQuery query(m_db);
    if (zoneName.match(zone).hasMatch() &&
        query.exec(QStringLiteral("SET TIME ZONE '%1'").arg(zone)))
        return;
    // Reached when the name does not fit the pattern or the server does not know it. The offset is
    // in seconds and its sign is written apart from the digits: -12600 gives 12600 / 3600 = 3 and
    // 1800 / 60 = 30, hence '-03:30'.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    ExecChecked(m_db,
                QStringLiteral("SET TIME ZONE INTERVAL '%1%2:%3' HOUR TO MINUTE")
                    .arg(offset < 0 ? u'-' : u'+')
                    .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
                    .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0')),
                operation);
}

QSqlQuery PrepareChecked(const QSqlDatabase &db, const QString &sql, const QString &operation)
{
    QSqlQuery query(db);
    // Must be set before prepare to take effect. The result can then be read only from first row
    // to last, and Qt need not keep the rows already passed.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw ESqlError(operation, FailureText(db, query.lastError()), sql);
    return query;
}

void ExecChecked(QSqlQuery &query, const QString &operation)
{
    // A prepared query carries no QSqlDatabase, only its driver, which is why FailureText and
    // ConnectionLost also accept a driver.
    if (!query.exec())
        throw ESqlError(operation, FailureText(query.driver(), query.lastError()),
                        query.lastQuery());
}

void ExecChecked(const QSqlDatabase &db, const QString &sql, const QString &operation)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw ESqlError(operation, FailureText(db, query.lastError()), sql);
}

// Remembers how many exceptions are in flight at the start, for the destructor to compare. If
// BEGIN fails, the constructor throws and the destructor does not run, so no COMMIT or ROLLBACK
// follows.
TransactionScope::TransactionScope(const QSqlDatabase &db, Engine engine, QString operation)
    : m_db(db), m_operation(std::move(operation)), m_uncaught(std::uncaught_exceptions())
{
    // SQLite takes the write lock at once, so two writers never both read
    // first and then deadlock on the upgrade.
    ExecChecked(m_db,
                engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                         : QStringLiteral("BEGIN"),
                m_operation);
}

TransactionScope::~TransactionScope() noexcept(false)
{
    if (!m_open)
        return;
    // Compares counts instead of asking whether any exception is in flight, so a scope used by
    // cleanup code during unwinding still commits: 1 at the start and 1 at the end commits, 1 and
    // then 2 rolls back.
    if (std::uncaught_exceptions() > m_uncaught) {
        Rollback();
        return;
    }
    Commit();
}

void TransactionScope::Commit()
{
    if (!m_open)
        return;
    // Cleared before the statement runs, so that when this throws, the destructor finds the scope
    // closed and does not try to end the transaction again.
    m_open = false;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("COMMIT"))) {
        // Taken before Rollback sends another statement on the same session, so the error reports
        // the commit's failure.
        const QString text = FailureText(m_db, query.lastError());
        // PostgreSQL has ended the transaction already; a ROLLBACK there
        // would only draw a warning.
        if (TransactionOpen(m_db))
            Rollback();
        throw ESqlError(m_operation, text, QStringLiteral("COMMIT"));
    }
}

// Runs while an exception may be unwinding, where a second one would end the program. A failure is
// therefore only logged, and the first error reaches the caller.
void TransactionScope::Rollback() noexcept
{
    m_open = false;
    if (ConnectionLost(m_db))
        return; // the server dropped the transaction with the session
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("ROLLBACK")))
        qWarning("TransactionScope: ROLLBACK failed: %s",
                 qPrintable(DatabaseTextOf(query.lastError())));
}

} // namespace data
