/*
 * Makes a TLS connection of its own to a server, lets the handshake finish whatever the
 * certificate is worth, and turns the recorded verification result into a Spanish phrase. Besides
 * a certificate that verifies, an empty answer covers a malformed address, a failed connection, a
 * CA file that does not load and a failed handshake.
 */
#include "platform/remote/TlsDiagnosis.h"

#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace remote {

namespace {

// Tries the resolved addresses in turn and returns the first socket that connects, which the
// caller must close, or -1.
int ConnectTcp(const std::string &host, const std::string &port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // Set before connect because on Linux the send timeout bounds connect too, so a silent
        // address costs about three seconds instead of the system's much longer wait.
        timeval timeout{3, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

QString Explained(long code)
{
    switch (code) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return QStringLiteral("el certificado del servidor está vencido");
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return QStringLiteral("el certificado del servidor aún no es válido (revise la hora del "
                              "equipo)");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return QStringLiteral("el certificado del servidor es de otro nombre de equipo");
    case X509_V_ERR_CERT_REVOKED:
        return QStringLiteral("el certificado del servidor fue revocado");
    default:
        return QStringLiteral("el certificado del servidor no es de confianza (no lo firmó la "
                              "autoridad del archivo CAFile)");
    }
}

} // namespace

QString DiagnoseServerCertificate(const QString &address, const QString &caFile)
{
    // The last colon is the separator, since an IPv6 host has colons of its own: "[::1]:443" gives
    // host "[::1]" and port "443", and the brackets are then removed because getaddrinfo does not
    // accept them.
    const qsizetype colon = address.lastIndexOf(u':');
    if (colon <= 0)
        return QString();
    QString host = address.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    const std::string hostName = host.toStdString();
    const int fd = ConnectTcp(hostName, address.mid(colon + 1).toStdString());
    if (fd < 0)
        return QString();

    QString answer;
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    SSL *ssl = ctx ? SSL_new(ctx) : nullptr;
    if (ssl && SSL_CTX_load_verify_locations(ctx, caFile.toLocal8Bit().constData(), nullptr) == 1) {
        // Verification is recorded but does not stop the handshake, so its
        // result can be read afterwards.
        SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
        // Makes the name part of the verification; without it a certificate issued for another
        // host would pass. The next call sends the name to the server, which may choose its
        // certificate by it.
        SSL_set1_host(ssl, hostName.c_str());
        SSL_set_tlsext_host_name(ssl, hostName.c_str());
        SSL_set_fd(ssl, fd);
        if (SSL_connect(ssl) == 1) {
            const long result = SSL_get_verify_result(ssl);
            if (result != X509_V_OK)
                answer = Explained(result);
            SSL_shutdown(ssl);
        }
    }
    // Both free functions accept null, so the failure paths end here too. SSL_set_fd does not hand
    // over the socket, hence the separate close, and the error queue is cleared because it belongs
    // to the thread and would mislead a later OpenSSL call.
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ERR_clear_error();
    close(fd);
    return answer;
}

} // namespace remote
