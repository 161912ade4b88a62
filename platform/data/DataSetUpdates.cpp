/*
 * Keeps the log of pending changes: lists them, sends them to the virtual hooks and ends them as
 * done, held or reverted. ApplyUpdates gathers the ids in change order, collects those written and
 * settles them only after EndApplyUpdates returns. A record id is an index into m_records, so a
 * dropped record leaves a dead slot there and only m_order is compacted. m_pendingCount includes
 * the held records counted in m_heldCount, and each path that ends a change must keep both right.
 */
#include "platform/data/DataSet.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

// The change log of cached updates: what is pending, applying it one record
// at a time, and marking it done or undoing it.

namespace data {

using rtl::Variant;

void TDataSet::SetCachedUpdates(bool cached)
{
    if (!cached && m_cachedUpdates)
        CommitUpdates();
    m_cachedUpdates = cached;
}

TUpdateStatus TDataSet::UpdateStatus() const
{
    // An insert in progress is answered from the state, before the cursor is used to look up a
    // record.
    if (m_state == dsInsert)
        return usInserted;
    if (m_state == dsInactive || m_cursor < 0)
        return usUnmodified;
    return m_records[size_t(m_view[size_t(m_cursor)])].status;
}

QList<TRecordId> TDataSet::PendingUpdates() const
{
    QList<TRecordId> ids;
    ids.reserve(m_pendingCount);
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].live && m_records[i].status != usUnmodified && !m_records[i].held)
            ids.append(TRecordId(i));
    // The loop collects ids in record order; the sort puts them in change order. If record 5
    // changed before record 2, the result is 5, 2.
    std::sort(ids.begin(), ids.end(), [this](TRecordId a, TRecordId b) {
        return m_records[size_t(a)].changeSeq < m_records[size_t(b)].changeSeq;
    });
    return ids;
}

void TDataSet::BeginApplyUpdates() {}

void TDataSet::EndApplyUpdates(int) {}

void TDataSet::ApplyRecordUpdate(TUpdateRecord &)
{
    // applyOne catches this, so on a plain in-memory dataset three pending updates give three
    // failures and stay pending.
    throw rtl::EDatabaseError(
        QStringLiteral("El conjunto de datos '%1' no tiene dónde aplicar los cambios")
            .arg(objectName()));
}

bool TDataSet::ApplyInsertBatch(std::vector<TUpdateRecord> &)
{
    return false;
}

int TDataSet::ApplyUpdates(int maxErrors)
{
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
    // Read after Post, so the change just posted is included. With nothing pending, neither Begin
    // nor EndApplyUpdates runs.
    const QList<TRecordId> pending = PendingUpdates();
    if (pending.isEmpty())
        return 0;
    // Cleared before the hooks run, so only a HoldApplied call made during this run counts.
    m_holdApplied = false;
    BeginApplyUpdates();
    int errors = 0;
    std::vector<TRecordId> applied;
    applied.reserve(size_t(pending.size()));
    // With maxErrors 0 the first failure stops the run; with 2, the third does.
    const auto stopped = [&] { return maxErrors >= 0 && errors > maxErrors; };
    const auto applyOne = [&](TRecordId id) {
        Record &r = m_records[size_t(id)];
        // The update refers to the record's own vectors, so a key the hook writes into Values
        // lands directly in the record.
        TUpdateRecord update{id, r.status, r.values, r.oldValues};
        try {
            ApplyRecordUpdate(update);
            r.updateError.clear();
            applied.push_back(id);
        } catch (const rtl::Exception &e) {
            r.updateError = e.Message();
            ++errors;
        } catch (const std::exception &e) {
            r.updateError = QString::fromUtf8(e.what());
            ++errors;
        }
    };
    // Each pass takes a run of inserts or one other change. For insert, insert, edit, insert: the
    // first two are offered as a batch, then the edit and the last insert go alone.
    for (qsizetype i = 0; i < pending.size() && !stopped();) {
        qsizetype end = i;
        while (end < pending.size() && m_records[size_t(pending[end])].status == usInserted)
            ++end;
        if (end - i >= 2) {
            std::vector<TUpdateRecord> batch;
            batch.reserve(size_t(end - i));
            for (qsizetype k = i; k < end; ++k) {
                Record &r = m_records[size_t(pending[k])];
                batch.push_back({pending[k], r.status, r.values, r.oldValues});
            }
            bool written = false;
            try {
                written = ApplyInsertBatch(batch);
            } catch (const std::exception &) {
                // Nothing of the batch was written; each record, applied
                // alone below, gets its own error.
            }
            if (written) {
                for (qsizetype k = i; k < end; ++k) {
                    m_records[size_t(pending[k])].updateError.clear();
                    applied.push_back(pending[k]);
                }
                i = end;
                continue;
            }
        }
        // When the change at i is not an insert, end equals i; the max makes the pass take that
        // one record, so the outer loop advances.
        for (end = std::max(end, i + 1); i < end && !stopped(); ++i)
            applyOne(pending[i]);
    }
    // If this throws, the applied list is lost with the call and no record has been marked, so all
    // changes stay pending.
    EndApplyUpdates(errors);
    if (m_holdApplied) {
        for (TRecordId id : applied) {
            Record &r = m_records[size_t(id)];
            // Skips records already done or held, so m_heldCount counts each one once.
            if (r.live && r.status != usUnmodified && !r.held) {
                r.held = true;
                ++m_heldCount;
            }
        }
        return errors;
    }
    for (TRecordId id : applied)
        MarkDone(id);
    std::erase_if(m_order, [this](TRecordId id) { return !m_records[size_t(id)].live; });
    return errors;
}

void TDataSet::ReleaseHeld(bool written)
{
    if (m_heldCount == 0)
        return;
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record &r = m_records[i];
        if (!r.held)
            continue;
        // The mark and its count go first, so MarkDone lowers only m_pendingCount. With 5 pending
        // and 2 held, written leaves 3 pending and 0 held; otherwise 5 and 0.
        r.held = false;
        --m_heldCount;
        if (written)
            MarkDone(TRecordId(i));
    }
    if (written)
        std::erase_if(m_order, [this](TRecordId id) { return !m_records[size_t(id)].live; });
}

void TDataSet::CheckNotHeld(const Record &r) const
{
    // A change made now would be marked done with the rest when the transaction commits, without
    // having been sent.
    if (r.held)
        throw rtl::EDatabaseError(
            QStringLiteral("El conjunto de datos '%1': la fila se escribió en una transacción "
                           "que aún no termina; no se puede cambiar hasta que termine")
                .arg(objectName()));
}

QString TDataSet::UpdateError(TRecordId id) const
{
    if (id < 0 || size_t(id) >= m_records.size())
        throw rtl::EIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(id));
    return m_records[size_t(id)].updateError;
}

// Leaves a dropped record in m_order; callers compact it once.
void TDataSet::MarkDone(TRecordId id)
{
    Record &r = m_records[size_t(id)];
    // Makes a repeated call harmless to the counts and lets CommitUpdates pass over every record.
    if (!r.live || r.status == usUnmodified)
        return;
    --m_pendingCount;
    if (r.held) {
        r.held = false;
        --m_heldCount;
    }
    if (r.status == usDeleted) {
        // Frees the values but keeps the slot, since erasing it would shift the ids of later
        // records.
        r = Record{};
        r.live = false;
        return;
    }
    r.status = usUnmodified;
    r.oldValues.clear();
    r.updateError.clear();
}

void TDataSet::CommitUpdate(TRecordId id)
{
    if (id < 0 || size_t(id) >= m_records.size())
        throw rtl::EIndexError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(id));
    MarkDone(id);
    std::erase_if(m_order, [this](TRecordId i) { return !m_records[size_t(i)].live; });
}

void TDataSet::CommitUpdates()
{
    if (m_pendingCount == 0)
        return;
    // Held records are marked done too, which brings both counts to zero.
    for (size_t i = 0; i < m_records.size(); ++i)
        MarkDone(TRecordId(i));
    std::erase_if(m_order, [this](TRecordId id) { return !m_records[size_t(id)].live; });
}

void TDataSet::CancelUpdates()
{
    Cancel();
    if (m_pendingCount > 0) {
        // Held records are in the database already, in a transaction
        // still open: they wait for its end.
        for (Record &r : m_records) {
            if (!r.live || r.status == usUnmodified || r.held)
                continue;
            if (r.status == usInserted) {
                r = Record{};
                r.live = false;
                continue;
            }
            // Serves edits and deletes alike: a deleted record is still in m_order, so resetting
            // its status lets RebuildView show it again.
            r.values = std::move(r.oldValues);
            r.oldValues.clear();
            r.status = usUnmodified;
            r.updateError.clear();
        }
        // Only held changes are left: 5 pending with 2 held becomes 2.
        m_pendingCount = m_heldCount;
        std::erase_if(m_order, [this](TRecordId id) { return !m_records[size_t(id)].live; });
    }
    if (Active()) {
        RebuildView();
        First();
    }
}

} // namespace data
