// The servers a connection can name, by program id or class id (both
// compared ignoring case, as component registries compare them). The
// registry starts empty: a program registers the servers it serves.

#include "platform/appserver/AppServer.h"
#include "platform/rtl/Exception.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace appserver {

namespace {

struct Entry
{
    QString ProgId;
    QString ClassId;
    ServerFactory Factory;
};

struct Registry
{
    QMutex mutex;
    QList<Entry> entries;
};

Registry &TheRegistry()
{
    static Registry registry;
    return registry;
}

bool Same(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void RegisterServer(const QString &progId, const QString &classId, ServerFactory factory)
{
    Registry &r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    r.entries.removeIf(
        [&](const Entry &e) { return Same(e.ProgId, progId) || Same(e.ClassId, classId); });
    r.entries << Entry{progId, classId, std::move(factory)};
}

void UnregisterServer(const QString &progId)
{
    Registry &r = TheRegistry();
    QMutexLocker lock(&r.mutex);
    r.entries.removeIf([&](const Entry &e) { return Same(e.ProgId, progId); });
}

std::unique_ptr<IAppServer> CreateServer(const QString &progIdOrClassId,
                                         const data::ConnectionParams &params)
{
    ServerFactory factory;
    {
        Registry &r = TheRegistry();
        QMutexLocker lock(&r.mutex);
        const QString id = progIdOrClassId.trimmed();
        for (const Entry &e : std::as_const(r.entries))
            if (Same(e.ProgId, id) || Same(e.ClassId, id))
                factory = e.Factory;
    }
    if (!factory)
        throw rtl::Exception(
            QStringLiteral("No hay un servidor de aplicaciones registrado como \"%1\"")
                .arg(progIdOrClassId));
    // Created outside the lock: a server connects to its database here.
    return factory(params);
}

} // namespace appserver
