#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/data/SqlConnection.h"
#include "platform/rtl/Variant.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

namespace libdb_test {

// The engines of a database test program: one program per engine, so that
// each carries its engine's label (and the PostgreSQL one the server
// fixture).
std::vector<data::Engine> Engines();

// An environment variable set (or unset, with a null value) for the
// lifetime of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_previous;
};

// ZNM_WINDOWS_ROOT pointed at a fresh folder under ZNM_TEST_TMP, so that
// C:\... paths land there.
class ScopedWindowsRoot
{
public:
    ScopedWindowsRoot();

    // Writes `content` to a file given by its path under the root ("c/x/y.ini"),
    // creating the folders.
    void WriteFile(const QString &relativePath, const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
    ScopedEnv m_env;
};

// What clients asked of a server.
struct ServerTraffic
{
    struct Request
    {
        QString Provider;
        QString CommandText;
        QList<rtl::Variant> Values; // the parameters' values, in list order
    };
    struct Call
    {
        QString Method;
        rtl::Variant Inputs; // as sent, before the server saw them
    };
    QList<Request> Requests;
    QList<Call> Calls;
};

// The built-in application server under a program id of its own, every
// provider request and late-bound call recorded on the way in.
class ScopedRecordingServer
{
public:
    ScopedRecordingServer();
    ~ScopedRecordingServer();
    ScopedRecordingServer(const ScopedRecordingServer &) = delete;
    ScopedRecordingServer &operator=(const ScopedRecordingServer &) = delete;

    const QString &ProgId() const { return m_progId; }
    const ServerTraffic &Traffic() const { return *m_traffic; }

private:
    QString m_progId;
    std::shared_ptr<ServerTraffic> m_traffic;
};

} // namespace libdb_test
