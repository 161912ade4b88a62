/*
 * Serialises copies with the same table, company, year and sequence on PostgreSQL through a
 * transaction-level advisory lock, and returns at once on other engines.
 */
#include "server/CopyLock.h"

#include <QSqlQuery>

namespace server {

void LockCopy(const QSqlDatabase &db, data::Engine engine, const QString &table, int16_t company,
              int16_t year, int32_t sequence, const QString &operation)
{
    if (engine != data::Engine::PG)
        return;
    QSqlQuery lock = data::PrepareChecked(
        db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtextextended(:KEY, 0))"), operation);
    // Upper case gives every spelling of a table one key, such as "GenerarDatos NM_PREPA 1 2026
    // 2".
    lock.bindValue(QStringLiteral(":KEY"), QStringLiteral("GenerarDatos %1 %2 %3 %4")
                                               .arg(table.toUpper())
                                               .arg(company)
                                               .arg(year)
                                               .arg(sequence));
    data::ExecChecked(lock, operation);
}

} // namespace server
