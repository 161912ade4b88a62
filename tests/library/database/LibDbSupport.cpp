/*
 * Supports the database tests with a choice of engine, temporary environment variables, a
 * throwaway drive folder and a server that records its traffic. The scoped objects undo their
 * change when destroyed. Requests to the recording server's program id reach a wrapper that notes
 * them in a shared log and hands them on to a real server.
 */
#include "tests/library/database/LibDbSupport.h"

#include "platform/data/Params.h"
#include "server/NmPrgseServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <stdexcept>

namespace libdb_test {

std::vector<data::Engine> Engines()
{
#ifdef LIBDB_TEST_PG
    return {data::Engine::PG};
#else
    return {data::Engine::SQLite};
#endif
}

ScopedEnv::ScopedEnv(const char *name, const QString &value) : m_name(name)
{
    // Stays empty for an unset variable, so the destructor can tell it from one set to an empty
    // text.
    if (qEnvironmentVariableIsSet(name))
        m_previous = qgetenv(name);
    // An empty but non-null value sets the variable to an empty text.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value.toUtf8());
}

// Scopes on the same variable must end in reverse order of creation, as local objects do.
ScopedEnv::~ScopedEnv()
{
    if (m_previous)
        qputenv(m_name.constData(), *m_previous);
    else
        qunsetenv(m_name.constData());
}

namespace {

QString TestTmp()
{
    const QString tmp = qEnvironmentVariable("ZNM_TEST_TMP");
    if (tmp.isEmpty())
        throw std::runtime_error("ZNM_TEST_TMP is not set");
    return tmp;
}

} // namespace

// The folder is declared before the variable and so exists when its path is read; on destruction
// the variable is restored before the folder goes.
ScopedWindowsRoot::ScopedWindowsRoot()
    : m_dir(TestTmp() + QStringLiteral("/libdb-drives-XXXXXX")),
      m_env("ZNM_WINDOWS_ROOT", m_dir.path())
{
    // Throwing here still destroys both members, so the variable is restored.
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create the drive root folder");
}

void ScopedWindowsRoot::WriteFile(const QString &relativePath, const QByteArray &content) const
{
    const QString path = m_dir.path() + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

namespace {

class RecordingServer : public appserver::IAppServer
{
public:
    RecordingServer(std::unique_ptr<appserver::IAppServer> inner,
                    std::shared_ptr<ServerTraffic> traffic)
        : m_inner(std::move(inner)), m_traffic(std::move(traffic))
    {
    }

    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override
    {
        ServerTraffic::Request request{provider, commandText, {}};
        for (int i = 0; i < params.Count(); ++i)
            request.Values << params.Items(i)->Value();
        // Noted before forwarding, so a request that fails is still in the log.
        m_traffic->Requests << request;
        m_inner->ProviderGetData(provider, commandText, params, into);
    }

    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        // Passed on without being recorded.
        return m_inner->ExecRemoteFunction(name, params, output, errorText);
    }

    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        // Copies the inputs first, since the inner server receives them by reference and may
        // change them.
        m_traffic->Calls << ServerTraffic::Call{method, inputs};
        return m_inner->Invoke(method, inputs, output, message);
    }

private:
    std::unique_ptr<appserver::IAppServer> m_inner;
    std::shared_ptr<ServerTraffic> m_traffic;
};

} // namespace

ScopedRecordingServer::ScopedRecordingServer()
    : m_progId(QStringLiteral("ZNmTest.Recording") +
               QUuid::createUuid().toString(QUuid::Id128).left(8)),
      m_traffic(std::make_shared<ServerTraffic>())
{
    // The factory holds the log itself and not this object, so a server that outlives the object
    // can still record.
    const std::shared_ptr<ServerTraffic> traffic = m_traffic;
    appserver::RegisterServer(
        m_progId, QUuid::createUuid().toString(), [traffic](const data::ConnectionParams &params) {
            // Each connection gets its own inner server, but all of them write to one log.
            return std::make_unique<RecordingServer>(
                appserver::CreateServer(server::kNmPrgseProgId, params), traffic);
        });
}

ScopedRecordingServer::~ScopedRecordingServer()
{
    appserver::UnregisterServer(m_progId);
}

} // namespace libdb_test
