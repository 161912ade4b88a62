#pragma once

#include "platform/data/ConnectionParams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <csignal>

// znm-appserver run as a process of its own, on a settings file the test
// writes, with the certificates of the fixture "tls".
namespace znmtest {

inline QString CertFile(const char *name)
{
    return QStringLiteral(ZNM_BINARY_DIR "/tls/") + QLatin1String(name);
}

struct AppServerIni
{
    QString Listen = QStringLiteral("127.0.0.1:0");
    QString Cert = CertFile("server.crt");
    QString Key = CertFile("server.key");
    QString Plaintext = QStringLiteral("0");
    QString Driver = QStringLiteral("PG");
    data::ConnectionParams Database;
    QString Extra; // more lines, section headers included

    void Write(const QString &path) const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral("[Server]\nListen=%1\nCertFile=%2\nKeyFile=%3\nPlaintext=%4\n"
                               "[Database]\nDriver=%5\nDatabase=%6\nServer=%7\nPort=%8\n"
                               "[Limits]\nShutdownGrace=30\n%9\n")
                    .arg(Listen, Cert, Key, Plaintext, Driver, Database.Database, Database.Server)
                    .arg(Database.Port)
                    .arg(Extra)
                    .toUtf8());
    }
};

class AppServerProcess
{
public:
    explicit AppServerProcess(const QString &iniFile)
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(ZNM_APPSERVER_EXE), {QStringLiteral("--config"), iniFile});
    }
    ~AppServerProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Waits for the line that says where it listens; false when it ended
    // or said nothing in time.
    bool WaitListening(int ms = 15000)
    {
        static const QRegularExpression listening(QStringLiteral("escuchando en [^ ]*:(\\d+)"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_err += QString::fromUtf8(m_process.readAllStandardError());
            if (const auto m = listening.match(m_err); m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(100);
        }
        return false;
    }

    int Port() const { return m_port; }
    QString Address() const { return QStringLiteral("localhost:%1").arg(m_port); }
    void Signal(int signal) { ::kill(pid_t(m_process.processId()), signal); }

    // The exit status once it ended (-2 when it crashed or was killed, -1
    // when it did not end in time), and everything it wrote.
    int WaitExit(int ms = 30000)
    {
        if (!m_process.waitForFinished(ms))
            return -1;
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }
    QString Log()
    {
        // What the pipe holds, without an event loop to read it.
        while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(200))
            m_err += QString::fromUtf8(m_process.readAllStandardError());
        m_err += QString::fromUtf8(m_process.readAllStandardError());
        return m_err;
    }

private:
    QProcess m_process;
    QString m_err;
    int m_port = 0;
};

} // namespace znmtest
