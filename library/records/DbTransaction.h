#pragma once

#include "host/data/SDatabase.h"

#include <QtGlobal>
#include <exception>

namespace records {

// SQLite has one writer per file. When another connection of this process
// holds a write transaction on the file of `db`, a transaction of `db`
// could only wait for the busy timeout and fail "database is locked"; this
// raises rtl::EDatabaseError at once instead, saying why. Nothing is done
// for other engines, or when no such connection is open.
void RefuseWhileThisProcessWrites(host::SDatabase &db, const QString &operation);

// The transaction the caller already has open on the connection, or else
// one of our own: committed by Commit, rolled back when an error leaves the
// scope first. Before it starts its own it refuses, as above, a write
// transaction that this process holds on the same SQLite file.
class JoinedTransaction
{
public:
    JoinedTransaction(host::SDatabase &db, const QString &operation)
        : m_db(db), m_own(!db.InTransaction())
    {
        if (m_own) {
            RefuseWhileThisProcessWrites(m_db, operation);
            m_db.StartTransaction();
        }
    }
    ~JoinedTransaction()
    {
        if (!m_own || !m_db.InTransaction())
            return;
        try {
            m_db.Rollback();
        } catch (const std::exception &e) {
            // The error that brought us here is the one the caller gets.
            qWarning("records: ROLLBACK failed: %s", e.what());
        }
    }
    JoinedTransaction(const JoinedTransaction &) = delete;
    JoinedTransaction &operator=(const JoinedTransaction &) = delete;

    void Commit()
    {
        if (m_own)
            m_db.Commit();
    }

private:
    host::SDatabase &m_db;
    bool m_own;
};

} // namespace records
