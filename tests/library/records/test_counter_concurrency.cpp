#include "tests/library/records/RecordsFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

using recordstest::CounterRow;
using recordstest::RecordsTest;

namespace {

constexpr int kProcesses = 8;
constexpr int kNumbersEach = 200;

class CounterConcurrencyTest : public RecordsTest
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "records_concurrency";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }

    QStringList WorkerArguments(int company) const
    {
        const data::ConnectionParams &p = Params();
        return {p.DriverID,
                p.Database,
                p.Server,
                QString::number(p.Port),
                p.UserName,
                QString::number(company),
                QStringLiteral("GN_DLOGF"),
                QStringLiteral("RMT_FLAG"),
                QString::number(kNumbersEach)};
    }
};

// Eight processes ask for numbers of one company and table at the same
// moment: no number is handed out twice and none is skipped. The counter
// row does not exist when they start, so their first requests also race
// to create it.
TEST_P(CounterConcurrencyTest, ProcessesNeverReceiveTheSameNumber)
{
    struct Start
    {
        const char *Name;
        std::optional<int> Counter; // GN_CORMT row before the run; none when empty
        int First;                  // the first number to expect
    };
    const Start starts[] = {{"NoCounterYet", std::nullopt, 1}, {"CounterAt500", 500, 501}};
    for (const Start &start : starts) {
        SCOPED_TRACE(start.Name);
        const int company = start.Counter ? 6 : 5;
        if (start.Counter)
            InsertCounter(company, QStringLiteral("GN_DLOGF"), *start.Counter);

        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < kProcesses; ++i) {
            auto worker = std::make_unique<QProcess>();
            worker->start(QStringLiteral(RECORDS_COUNTER_WORKER), WorkerArguments(company));
            ASSERT_TRUE(worker->waitForStarted(30000)) << worker->errorString().toStdString();
            workers.push_back(std::move(worker));
        }
        // Every worker is connected before any of them takes a number.
        for (auto &worker : workers) {
            while (!worker->canReadLine())
                ASSERT_TRUE(worker->waitForReadyRead(60000))
                    << worker->readAllStandardError().toStdString();
            ASSERT_EQ(worker->readLine().trimmed(), QByteArray("ready"));
        }
        // Written out now: without an event loop QProcess sends buffered
        // input only while someone waits on that process.
        for (auto &worker : workers) {
            worker->write("go\n");
            ASSERT_TRUE(worker->waitForBytesWritten(30000));
            worker->closeWriteChannel();
        }

        std::vector<int> all;
        for (auto &worker : workers) {
            ASSERT_TRUE(worker->waitForFinished(240000));
            ASSERT_EQ(worker->exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
            std::vector<int> own;
            for (const QByteArray &line : worker->readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    own.push_back(line.toInt());
            ASSERT_EQ(own.size(), size_t(kNumbersEach));
            EXPECT_TRUE(std::is_sorted(own.begin(), own.end()));
            all.insert(all.end(), own.begin(), own.end());
        }

        std::sort(all.begin(), all.end());
        std::vector<int> expected(kProcesses * kNumbersEach);
        std::iota(expected.begin(), expected.end(), start.First);
        EXPECT_EQ(all, expected);

        const int last = start.First + kProcesses * kNumbersEach - 1;
        std::vector<CounterRow> counters;
        for (const CounterRow &row : Counters())
            if (row.Company == company)
                counters.push_back(row);
        EXPECT_EQ(counters, std::vector<CounterRow>({{company, QStringLiteral("GN_DLOGF"), last}}));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CounterConcurrencyTest, testing::ValuesIn(recordstest::Engines()),
                         znmtest::EngineName);

} // namespace
