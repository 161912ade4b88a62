// The application server behind SDCOMConnection lives on a thread of its
// own: created, called and destroyed there, in the callers' order, while a
// remote function lets the GUI thread go on handling its events.
#include "host/data/SDCOMConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/rtl/Exception.h"
#include "tests/platform/ui/EventCounter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

const QString kProgId = QStringLiteral("ZNmPrueba.Hilo");

// Where and in which order the server was used.
struct Trace
{
    // Guards Calls and Threads, which the server's thread fills and the test's thread reads.
    std::mutex Mutex;
    QStringList Calls;
    QList<std::thread::id> Threads;
    // Atomic because the GUI thread sets it while the server's thread polls it without taking the
    // mutex.
    std::atomic<bool> Released{false};

    // Adds to both lists under one lock, so entry i of Threads is the thread that made entry i of
    // Calls.
    void Note(const QString &call)
    {
        std::lock_guard lock(Mutex);
        Calls << call;
        Threads << std::this_thread::get_id();
    }
};

class TracingServer : public appserver::IAppServer
{
public:
    // Keeps a reference that the destructor still writes to, so the trace must outlive the server.
    explicit TracingServer(Trace &trace) : m_trace(trace)
    {
        m_trace.Note(QStringLiteral("create"));
    }
    ~TracingServer() override { m_trace.Note(QStringLiteral("destroy")); }

    void ProviderGetData(const QString &provider, const QString &, const data::TParams &,
                         data::TDataSet &) override
    {
        m_trace.Note(QStringLiteral("provider ") + provider);
        // Keeps the caller waiting long enough for a pending event to be handled if the caller
        // were running an event loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Waits (at most five seconds) for the GUI thread to release it from an
    // event that only an event loop running during the call can deliver.
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        m_trace.Note(QStringLiteral("function ") + name);
        // The limit turns a GUI thread that handles no events into a wrong result, 1 and
        // "bloqueada", instead of a test that hangs.
        for (int i = 0; i < 500 && !m_trace.Released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        output = rtl::Variant(params[0].ToInt32() * 2);
        errorText = m_trace.Released ? QStringLiteral("liberada") : QStringLiteral("bloqueada");
        return m_trace.Released ? 0 : 1;
    }
    rtl::Variant Invoke(const QString &method, rtl::Variant &, rtl::Variant &, QString &) override
    {
        m_trace.Note(QStringLiteral("invoke ") + method);
        // Thrown on the server's thread; the connection has to carry it over to the thread that
        // called.
        throw rtl::EDatabaseError(QStringLiteral("Método ") + method + QStringLiteral(" caído"));
    }

private:
    Trace &m_trace;
};

class ServerThreadTest : public testing::Test
{
protected:
    // Registers a factory that builds the server on demand and hands it this test's trace; nothing
    // is created until the connection is used.
    void SetUp() override
    {
        appserver::RegisterServer(kProgId, QStringLiteral("{5A0C1E22-0000-4000-8000-0000000000AA}"),
                                  [this](const data::ConnectionParams &) {
                                      return std::make_unique<TracingServer>(m_trace);
                                  });
        m_connection.SetServerName(kProgId);
    }
    void TearDown() override
    {
        // Closing first destroys the server while its trace and its registration still exist.
        m_connection.Close();
        appserver::UnregisterServer(kProgId);
    }

    // Declared before the connection, so it is destroyed after it and a server can still note its
    // end.
    Trace m_trace;
    host::SDCOMConnection m_connection;
};

TEST_F(ServerThreadTest, ARemoteFunctionRunsOffTheGuiThreadWhileItsEventsAreHandled)
{
    EventCounter counter;
    // Both this event and the timer are queued before the call, and the test runs no event loop of
    // its own. They can only be delivered by a loop inside ExecRemoteFunction.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    QTimer::singleShot(0, [this] { m_trace.Released = true; });

    rtl::Variant output;
    QString errorText;
    const rtl::Variant params(QList<rtl::Variant>{rtl::Variant(21)});
    EXPECT_EQ(
        m_connection.ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, errorText),
        0)
        << "the timer released the call while it ran";
    EXPECT_EQ(errorText, QStringLiteral("liberada"));
    EXPECT_EQ(output.ToInt32(), 42);
    EXPECT_EQ(counter.count, 1) << "posted events were handled during the call";

    std::lock_guard lock(m_trace.Mutex);
    // The two entries are the creation and the function call; the server is still alive, so no
    // destruction is noted yet.
    ASSERT_EQ(m_trace.Threads.size(), 2);
    EXPECT_NE(m_trace.Threads[0], std::this_thread::get_id());
    EXPECT_EQ(m_trace.Threads[1], m_trace.Threads[0]);
}

TEST_F(ServerThreadTest, ProvidersAndMethodsBlockAndEveryCallKeepsItsOrderAndThread)
{
    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    data::TParams params;
    data::TDataSet into;
    m_connection.AppServer().ProviderGetData(QStringLiteral("DtsPUno"), QString(), params, into);
    // The event posted above is still queued, in contrast to the remote function, where the same
    // counter reaches 1.
    EXPECT_EQ(counter.count, 0) << "a provider request handles no events";

    rtl::Variant inputs, output;
    QString message;
    try {
        m_connection.AppServer().Invoke(QStringLiteral("EjecutarSQL"), inputs, output, message);
        ADD_FAILURE() << "the method's error did not reach the caller";
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Método EjecutarSQL caído"));
    }
    m_connection.AppServer().ProviderGetData(QStringLiteral("DtsPDos"), QString(), params, into);
    // Close must wait for the server's destructor, because the trace read just below already has
    // to end with "destroy".
    m_connection.Close();
    EXPECT_FALSE(m_connection.Connected());

    std::lock_guard lock(m_trace.Mutex);
    EXPECT_EQ(m_trace.Calls, (QStringList{"create", "provider DtsPUno", "invoke EjecutarSQL",
                                          "provider DtsPDos", "destroy"}));
    // Creation, calls, the failed Invoke and destruction share one thread, and the last check
    // shows it is not the caller's.
    for (const std::thread::id &id : m_trace.Threads)
        EXPECT_EQ(id, m_trace.Threads[0]);
    EXPECT_NE(m_trace.Threads[0], std::this_thread::get_id());
}

TEST_F(ServerThreadTest, AServerThatCannotBeCreatedLeavesTheConnectionClosed)
{
    m_connection.SetServerName(QStringLiteral("ZNmNoExiste.Dmr"));
    EXPECT_THROW(m_connection.Open(), rtl::Exception);
    EXPECT_FALSE(m_connection.Connected());
    // The failed Open must not spoil the connection: correcting the name is enough to open the
    // same object.
    m_connection.SetServerName(kProgId);
    m_connection.Open();
    EXPECT_TRUE(m_connection.Connected());
}

} // namespace
