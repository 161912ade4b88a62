#pragma once

#include "platform/rtl/Exception.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

// What a client needs to reach a remote application server, read from a
// settings section. Header-only, so that a program reads its settings
// without loading the gRPC client (which it opens only for a remote server).
namespace remote {

// A failure of the connection to a remote application server, or a refusal
// by it, with a Spanish message a person can act on.
class ERemoteError : public rtl::Exception
{
    using Exception::Exception;
};

struct ClientSettings
{
    // host:port, tried in order; when one is down the next is used.
    QStringList Addresses;
    // PEM file of the authority that signed the servers' certificates.
    QString CAFile;
    // Optional client certificate and key (PEM), for servers that ask for one.
    QString CertFile;
    QString KeyFile;
    // Plain text instead of TLS: refused unless every address is loopback.
    bool Plaintext = false;
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds CallTimeout{std::chrono::minutes(10)};
};

// Reads the remote settings of a session: the section's Address (several
// separated by commas), CAFile, CertFile, KeyFile, Plaintext (0/1),
// ConnectTimeout and CallTimeout (seconds), each through `value` (an empty
// text when the key is missing). No Address means no remote server: the
// answer's Addresses is then empty. A number that does not read raises
// ERemoteError naming the key.
inline ClientSettings ReadClientSettings(const std::function<QString(const QString &key)> &value)
{
    ClientSettings s;
    for (const QString &a : value(QStringLiteral("Address")).split(u',', Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty())
            s.Addresses << a.trimmed();
    s.CAFile = value(QStringLiteral("CAFile")).trimmed();
    s.CertFile = value(QStringLiteral("CertFile")).trimmed();
    s.KeyFile = value(QStringLiteral("KeyFile")).trimmed();
    const auto number = [&](const QString &key, int def) {
        const QString text = value(key).trimmed();
        if (text.isEmpty())
            return def;
        bool ok = false;
        const int n = text.toInt(&ok);
        if (!ok || n < 0)
            throw ERemoteError(QStringLiteral("El valor de %1 del servidor de aplicaciones no es "
                                              "un número válido: \"%2\"")
                                   .arg(key, text));
        return n;
    };
    s.Plaintext = number(QStringLiteral("Plaintext"), 0) != 0;
    s.ConnectTimeout = std::chrono::seconds(number(QStringLiteral("ConnectTimeout"), 5));
    s.CallTimeout = std::chrono::seconds(number(QStringLiteral("CallTimeout"), 600));
    return s;
}

} // namespace remote
