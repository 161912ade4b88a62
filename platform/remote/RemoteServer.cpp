/*
 * Builds the gRPC server that exposes a RemoteService and owns it until shutdown. The constructor
 * does nearly all the work: it picks credentials from the settings, refusing plain text beyond
 * loopback, reads the PEM files, binds the port and starts serving, or throws EServerStartError.
 * After that, Wait blocks one thread until another calls Shutdown. The service is registered by
 * pointer, so it must outlive the server.
 */
#include "platform/remote/RemoteServer.h"

#include <QFile>
#include <QFileInfo>
#include <grpcpp/grpcpp.h>

namespace remote {

namespace {

std::string ReadPem(const QString &path, const QString &what)
{
    if (path.isEmpty())
        throw EServerStartError(QStringLiteral("Falta %1 en la configuración").arg(what));
    QFile file(path);
    if (!QFileInfo::exists(path))
        throw EServerStartError(QStringLiteral("No existe %1: %2").arg(what, path));
    if (!file.open(QIODevice::ReadOnly))
        throw EServerStartError(
            QStringLiteral("No se puede leer %1 %2: %3").arg(what, path, file.errorString()));
    const QByteArray pem = file.readAll();
    // Only the marker is checked: a DER file is refused here, while a key given as the certificate
    // passes and fails later in BuildAndStart.
    if (!pem.contains("-----BEGIN "))
        throw EServerStartError(QStringLiteral("%1 %2 no está en formato PEM").arg(what, path));
    return pem.toStdString();
}

} // namespace

bool IsLoopbackAddress(const QString &address)
{
    // "[::1]:5000" becomes "[::1]" and then "::1". Without a colon lastIndexOf gives -1 and
    // left(-1) keeps the whole text, so a bare "localhost" also matches.
    QString host = address.left(address.lastIndexOf(u':'));
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host == QLatin1String("::1"))
        return true;
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4 || parts[0] != QLatin1String("127"))
        return false;
    // A host name such as 127.a.b.c has four parts too, so each part must parse as a number. toInt
    // runs first in the condition and sets ok before it is read.
    for (const QString &p : parts) {
        bool ok = false;
        if (p.toInt(&ok) > 255 || !ok)
            return false;
    }
    return true;
}

RemoteServer::RemoteServer(const ServerSettings &settings, RemoteService &service)
{
    if (settings.Listen.trimmed().isEmpty())
        throw EServerStartError(QStringLiteral("Falta la dirección de escucha (Listen)"));
    std::shared_ptr<grpc::ServerCredentials> credentials;
    if (settings.Plaintext) {
        if (!IsLoopbackAddress(settings.Listen))
            throw EServerStartError(
                QStringLiteral("Sin TLS solo se puede escuchar en la máquina local; %1 no lo es")
                    .arg(settings.Listen));
        credentials = grpc::InsecureServerCredentials();
    } else {
        grpc::SslServerCredentialsOptions tls(
            settings.ClientCAFile.isEmpty()
                ? GRPC_SSL_DONT_REQUEST_CLIENT_CERTIFICATE
                : GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY);
        grpc::SslServerCredentialsOptions::PemKeyCertPair pair;
        pair.cert_chain = ReadPem(settings.CertFile, QStringLiteral("el certificado (CertFile)"));
        pair.private_key = ReadPem(settings.KeyFile, QStringLiteral("la clave privada (KeyFile)"));
        tls.pem_key_cert_pairs.push_back(pair);
        if (!settings.ClientCAFile.isEmpty())
            tls.pem_root_certs =
                ReadPem(settings.ClientCAFile,
                        QStringLiteral("la autoridad de los clientes (ClientCAFile)"));
        credentials = grpc::SslServerCredentials(tls);
    }

    grpc::ServerBuilder builder;
    // gRPC writes m_port during BuildAndStart, not here: the bound port, or 0 when binding fails.
    builder.AddListeningPort(settings.Listen.toStdString(), credentials, &m_port);
    builder.RegisterService(service.Service());
    builder.SetMaxReceiveMessageSize(settings.MaxRequestBytes);
    // Clients send keepalive pings during long calls.
    builder.AddChannelArgument(GRPC_ARG_HTTP2_MIN_RECV_PING_INTERVAL_WITHOUT_DATA_MS, 10000);
    // Pings are also accepted while no call is running; otherwise gRPC may close a connection that
    // pings when idle.
    builder.AddChannelArgument(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
    m_server = builder.BuildAndStart();
    if (!m_server || m_port == 0)
        throw EServerStartError(
            QStringLiteral("No se puede escuchar en %1 (¿dirección ocupada o no válida, o el "
                           "certificado no corresponde a la clave?)")
                .arg(settings.Listen));
}

RemoteServer::~RemoteServer()
{
    // A zero grace puts the deadline at now, so calls still running are cancelled.
    Shutdown(std::chrono::milliseconds(0));
}

void RemoteServer::Shutdown(std::chrono::milliseconds grace)
{
    if (m_server)
        m_server->Shutdown(std::chrono::system_clock::now() + grace);
}

void RemoteServer::Wait()
{
    if (m_server)
        m_server->Wait();
}

} // namespace remote
