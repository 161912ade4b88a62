#pragma once

#include "platform/data/SqlConnection.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace server::demo {

// Inserts many rows into one table with multi-row INSERT statements whose
// values are all bound; Finish() writes the last partial batch.
class RowInserter
{
public:
    RowInserter(const data::SqlConnection &connection, const QString &table,
                const QStringList &columns);
    ~RowInserter();

    void Add(QVariantList row);
    void Finish();
    qsizetype Count() const { return m_count; }

private:
    QString Statement(qsizetype rows) const;
    void Write();

    const data::SqlConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    qsizetype m_batchRows;
    QList<QVariantList> m_pending;
    std::unique_ptr<QSqlQuery> m_full; // prepared once for full batches
    qsizetype m_count = 0;
};

// Deterministic pseudo-random numbers (splitmix64): the same seed gives the
// same sequence on every platform, unlike the standard distributions.
class DemoRandom
{
public:
    explicit DemoRandom(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    // Uniform in lo..hi, both included.
    int64_t Between(int64_t lo, int64_t hi);

private:
    uint64_t m_state;
};

// Loads the companies, programs, countries and political division.
void InsertMasters(const data::SqlConnection &connection);

} // namespace server::demo
