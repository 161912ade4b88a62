#include "library/records/DbTransaction.h"

#include "platform/rtl/Exception.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

namespace records {
namespace {

QString Canonical(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

} // namespace

void RefuseWhileThisProcessWrites(host::SDatabase &db, const QString &operation)
{
    if (db.Engine() != data::Engine::SQLite)
        return;
    const QString file = db.Params().Database;
    if (file.isEmpty() || file == QLatin1String(":memory:"))
        return;
    QString target; // resolved once a connection writes: the answer is rarely yes
    // Every open connection, whoever opened it: the caller's may be an
    // SDatabase of its own or a plain Qt connection. (The process uses its
    // connections from one thread.)
    for (const QString &name : QSqlDatabase::connectionNames()) {
        const QSqlDatabase other = QSqlDatabase::database(name, false);
        if (!other.isValid() || !other.isOpen())
            continue;
        const QVariant handle = other.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            continue;
        sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData());
        if (!sqlite || sqlite3_txn_state(sqlite, "main") != SQLITE_TXN_WRITE)
            continue;
        const char *otherFile = sqlite3_db_filename(sqlite, "main");
        if (!otherFile)
            continue;
        if (target.isEmpty())
            target = Canonical(file);
        if (Canonical(QString::fromUtf8(otherFile)) != target)
            continue;
        throw rtl::EDatabaseError(
            QStringLiteral(
                "%1: otra conexión de este proceso (la del llamador) tiene abierta una "
                "transacción de escritura en la base de datos %2. SQLite admite un solo "
                "escritor por archivo, así que esta operación esperaría en vano a que "
                "termine: termine o confirme esa transacción antes, o haga el trabajo en "
                "la conexión DBGnLibre")
                .arg(operation, file));
    }
}

} // namespace records
