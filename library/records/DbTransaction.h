#pragma once

#include "host/data/SDatabase.h"

#include <QtGlobal>
#include <exception>

namespace records {

// The transaction the caller already has open on the connection, or else
// one of our own: committed by Commit, rolled back when an error leaves the
// scope first.
class JoinedTransaction
{
public:
    explicit JoinedTransaction(host::SDatabase &db) : m_db(db), m_own(!db.InTransaction())
    {
        if (m_own)
            m_db.StartTransaction();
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
