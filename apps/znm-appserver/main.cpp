// znm-appserver: the suite's application server as a network service.
// Each client session logs into PostgreSQL as its own user; every call is
// logged in one line. SIGTERM (or SIGINT) stops taking calls, lets the
// running ones finish for up to ShutdownGrace, then exits 0.
//
//   znm-appserver [--config FILE]     (default /etc/znm-appserver/znm-appserver.ini)
//
// Exit status: 0 stopped by a signal, 1 could not start (the reason on
// standard error), 2 wrong command line or settings.

#include "apps/znm-appserver/AppServerConfig.h"
#include "platform/remote/RemoteServer.h"
#include "server/remote/PgSessions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <pthread.h>

namespace {

constexpr int kCannotStart = 1;
constexpr int kUsage = 2;

class LogWriter
{
public:
    explicit LogWriter(const QString &file)
    {
        if (file.isEmpty()) {
            m_out = stderr;
            return;
        }
        m_out = std::fopen(QFile::encodeName(file).constData(), "a");
        if (!m_out)
            throw rtl::Exception(QStringLiteral("no se puede escribir el registro %1: %2")
                                     .arg(file, QString::fromLocal8Bit(std::strerror(errno))));
        m_owned = true;
    }
    ~LogWriter()
    {
        if (m_owned)
            std::fclose(m_out);
    }

    void Line(const QString &text)
    {
        const QByteArray line = (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) +
                                 QLatin1Char(' ') + text + QLatin1Char('\n'))
                                    .toUtf8();
        std::lock_guard lock(m_mutex);
        std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
        std::fflush(m_out);
    }

    void Call(const remote::CallRecord &r)
    {
        Line(QStringLiteral("peer=%1 user=%2 call=\"%3\" ms=%4 outcome=\"%5\"")
                 .arg(r.Peer, r.User.isEmpty() ? QStringLiteral("-") : r.User, r.Call)
                 .arg(r.Duration.count())
                 .arg(r.Outcome));
    }

private:
    std::mutex m_mutex;
    FILE *m_out = nullptr;
    bool m_owned = false;
};

void Fail(const QString &message)
{
    std::fprintf(stderr, "znm-appserver: %s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char **argv)
{
    // The signals that stop the server are taken by sigwait below: blocked
    // here, before any thread starts, so that every thread inherits that.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    QCoreApplication app(argc, argv); // loads the SQL driver plugins
    QString configFile = QStringLiteral("/etc/znm-appserver/znm-appserver.ini");
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
            configFile = args[++i];
        } else if (args[i] == QLatin1String("-h") || args[i] == QLatin1String("--help")) {
            std::puts("Uso: znm-appserver [--config ARCHIVO]\n"
                      "El servidor de aplicaciones en red (gRPC con TLS). Archivo de "
                      "configuración predeterminado: /etc/znm-appserver/znm-appserver.ini\n"
                      "Se detiene con SIGTERM: no toma llamadas nuevas y deja terminar las que "
                      "están en curso.");
            return 0;
        } else {
            Fail(QStringLiteral("argumento no esperado: %1 (use --config ARCHIVO)").arg(args[i]));
            return kUsage;
        }
    }

    znmappserver::AppServerConfig config;
    try {
        config = znmappserver::ReadConfig(configFile);
    } catch (const rtl::Exception &e) {
        Fail(e.Message());
        return kUsage;
    }

    try {
        LogWriter log(config.LogFile);
        config.Service.Log = [&log](const remote::CallRecord &r) { log.Call(r); };
        remote::RemoteService service(server::PgSessionFactory(config.Database), config.Service);
        remote::RemoteServer listener(config.Server, service);
        // After the certificates, so that one start shows every error of
        // the settings before the database's.
        if (const QString down = server::PgUnreachable(config.Database); !down.isEmpty()) {
            Fail(QStringLiteral("no se puede llegar a la base de datos %1: %2")
                     .arg(config.Database.Database, down));
            return kCannotStart;
        }
        log.Line(
            QStringLiteral("znm-appserver escuchando en %1 (%2), base %3")
                .arg(config.Server.Listen.left(config.Server.Listen.lastIndexOf(u':')) +
                         QStringLiteral(":%1").arg(listener.Port()),
                     config.Server.Plaintext ? QStringLiteral("sin TLS") : QStringLiteral("TLS"),
                     config.Database.Database));

        int signal = 0;
        sigwait(&stop, &signal);
        log.Line(QStringLiteral("señal %1: no se toman llamadas nuevas; se esperan las que están "
                                "en curso (hasta %2 s)")
                     .arg(signal)
                     .arg(config.ShutdownGrace.count()));
        listener.Shutdown(config.ShutdownGrace);
        listener.Wait();
        service.CloseAllSessions();
        log.Line(QStringLiteral("znm-appserver detenido"));
        return 0;
    } catch (const rtl::Exception &e) {
        Fail(e.Message());
        return kCannotStart;
    }
}
