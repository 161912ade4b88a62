#pragma once

#include "tests/support/TestDatabase.h"

#include "host/data/SDatabase.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace hostdata_test {

// The engines of this test program: one program per engine, so that each
// carries its engine's label (and the PostgreSQL one the server fixture).
std::vector<data::Engine> Engines();

// Database tests run once per engine, each on a fresh database with the
// suite's schema.
class DbTest : public ::testing::TestWithParam<data::Engine>
{
protected:
    void SetUp() override;
    // What the fresh database holds; the suite's schema unless a test asks
    // for the demonstration data too.
    virtual znmtest::Content DbContent() const { return znmtest::Content::Schema; }
    void TearDown() override;

    const data::ConnectionParams &Params() const { return m_db->Params(); }
    // Runs a statement on the test's own connection, outside the components
    // under test.
    void Exec(const QString &sql) const;
    // The first column of the first row, as text; empty when there is none.
    QString Scalar(const QString &sql) const;
    // PostgreSQL: ends the session of `db` from the test's own connection,
    // and waits until it is gone.
    void TerminateSession(host::SDatabase &db) const;

private:
    std::unique_ptr<znmtest::TestDatabase> m_db;
};

} // namespace hostdata_test
