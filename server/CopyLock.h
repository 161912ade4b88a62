#pragma once

#include "platform/data/SqlConnection.h"

#include <QString>

namespace server {

// The database lock of one GenerarDatos copy (table, company, year, new
// sequence), held until its transaction ends. A copy takes it before its
// checks; whoever asks afterwards whether the copy took effect takes it
// too, and so waits for a copy still running (on any server) to commit or
// roll back instead of answering from half a picture. PostgreSQL: a
// transaction-level advisory lock on a hash of the four values; SQLite
// needs none, since its writers run one at a time.
void LockCopy(const QSqlDatabase &db, data::Engine engine, const QString &table, int16_t company,
              int16_t year, int32_t sequence, const QString &operation);

} // namespace server
