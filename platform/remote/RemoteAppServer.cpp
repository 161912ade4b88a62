/*
 * Makes an application server on another machine usable through the same calls as a local one,
 * over gRPC. A call takes the lock, makes sure there is a session, sends its request with the
 * session token and turns a bad status into an exception. A session the server has forgotten is
 * reopened and the call sent once more; a remote function whose answer was lost is not resent, but
 * its outcome is asked for. The public class forwards to a hidden implementation, and a registered
 * factory creates it when a connection is requested.
 */
#include "platform/remote/RemoteAppServer.h"

#include "platform/data/DataSet.h"
#include "platform/remote/Codec.h"
#include "platform/remote/RemoteProtocol.h"
#include "platform/remote/RemoteServer.h"
#include "platform/remote/TlsDiagnosis.h"
#include "platform/remote/appserver_remote.grpc.pb.h"

#include <QFile>
#include <grpcpp/grpcpp.h>

namespace remote {

using grpc::ClientContext;
using grpc::Status;
using grpc::StatusCode;
using rtl::Variant;

namespace {

QString Reason(const Status &status)
{
    return QString::fromStdString(status.error_message());
}

// Reads a whole PEM file. `what` is the Spanish phrase that names the file in the error; an empty
// path fails to open and raises the same way.
std::string ReadPem(const QString &path, const QString &what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ERemoteError(
            QStringLiteral("No se puede leer %1 \"%2\": %3").arg(what, path, file.errorString()));
    return file.readAll().toStdString();
}

// What a person should hear when the connection or its TLS handshake
// failed; the library's own text follows for the administrator.
QString ConnectFailure(const QString &address, const Status &status, const QString &caFile)
{
    // Connect passes an empty CA file for a plain-text connection, so this also tells whether TLS
    // is in use.
    const bool tls = !caFile.isEmpty();
    const QString text = Reason(status);
    const QString lower = text.toLower();
    QString what;
    // A rejected certificate gets a closer diagnosis. If that yields nothing, the tests below
    // still find a more general explanation, down to "no responde".
    if (tls && lower.contains(QLatin1String("certificate verify failed")))
        what = DiagnoseServerCertificate(address, caFile);
    if (what.isEmpty() && tls &&
        (lower.contains(QLatin1String("wrong_version_number")) ||
         lower.contains(QLatin1String("wrong version number")) ||
         lower.contains(QLatin1String("handshake")) || lower.contains(QLatin1String("ssl"))))
        what = QStringLiteral("no se pudo establecer la conexión cifrada (TLS)");
    if (what.isEmpty())
        what = status.error_code() == StatusCode::DEADLINE_EXCEEDED
                   ? QStringLiteral("no respondió a tiempo")
                   : QStringLiteral("no responde");
    return QStringLiteral("%1: %2 (%3)").arg(address, what, text);
}

// "GenerarDatos(\"NM_PREPA\", 1, 2024, 1, 2)": a call as a message names it.
QString Described(const QString &name, const Variant &params)
{
    // An array gives one part per element, a single value gives one part and Empty gives none, so
    // the result may be "F(1, 2)", "F(5)" or "F()". Texts are cut to 64 characters and nested
    // arrays shown as "[...]" to keep the message short.
    QStringList parts;
    const auto show = [](const Variant &v) {
        if (v.IsText())
            return QLatin1Char('"') + v.RawString().left(64) + QLatin1Char('"');
        if (v.IsNull())
            return QStringLiteral("Null");
        if (v.IsArray())
            return QStringLiteral("[...]");
        return v.ToString();
    };
    if (params.IsArray())
        for (const Variant &v : params.Elements())
            parts << show(v);
    else if (!params.IsEmpty())
        parts << show(params);
    return name + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The server puts the name of its exception class in the status details, so the caller can catch
// the same type as with a local server. A name not listed here becomes a plain rtl::Exception with
// the message intact.
[[noreturn]] void RaiseApplicationError(const Status &status)
{
    const QString message = Reason(status);
    const std::string &kind = status.error_details();
    if (kind == "EDatabaseError")
        throw rtl::EDatabaseError(message);
    if (kind == "EVariantError")
        throw rtl::EVariantError(message);
    if (kind == "EConvertError")
        throw rtl::EConvertError(message);
    if (kind == "EIndexError")
        throw rtl::EIndexError(message);
    throw rtl::Exception(message);
}

// Statuses after which nobody knows whether the call ran.
bool Lost(StatusCode code)
{
    // A deadline, for example, may pass on this side while the server is still working. Codes left
    // out, such as INVALID_ARGUMENT, are treated as a definite answer and go to Fail.
    return code == StatusCode::UNAVAILABLE || code == StatusCode::DEADLINE_EXCEEDED ||
           code == StatusCode::CANCELLED || code == StatusCode::UNKNOWN ||
           code == StatusCode::INTERNAL || code == StatusCode::ABORTED ||
           code == StatusCode::DATA_LOSS;
}

} // namespace

// Holds the connection and its session. An empty m_token means that no session is open; m_current
// is the index of the address in use, and also the index into m_channels and m_stubs. Public
// methods hold m_mutex for the whole call, streams included, so calls on one object run one after
// another, and the private helpers rely on that lock being held. The mutex is not recursive: a row
// sink must not call back into the same object.
class RemoteAppServer::Impl
{
public:
    // Checks the settings, prepares the credentials and opens the first session. Bad settings,
    // unreadable files or a failed connection all raise ERemoteError, so an object that was
    // constructed has had a session.
    Impl(ClientSettings settings, QString user, QString password)
        : m_settings(std::move(settings)), m_user(std::move(user)), m_password(std::move(password))
    {
        if (m_settings.Addresses.isEmpty())
            throw ERemoteError(
                QStringLiteral("No se indicó la dirección del servidor de aplicaciones"));
        if (m_settings.Plaintext) {
            // One address that is not loopback refuses the whole list, since the client may move
            // to it later and would send the user's password there unencrypted.
            for (const QString &a : std::as_const(m_settings.Addresses))
                if (!IsLoopbackAddress(a))
                    throw ERemoteError(
                        QStringLiteral("La conexión sin cifrar solo se admite en la máquina "
                                       "local; %1 necesita TLS (CAFile)")
                            .arg(a));
            m_credentials = grpc::InsecureChannelCredentials();
        } else {
            if (m_settings.CAFile.isEmpty())
                throw ERemoteError(QStringLiteral(
                    "Falta CAFile: el archivo de la autoridad que firmó el certificado del "
                    "servidor de aplicaciones"));
            grpc::SslCredentialsOptions tls;
            tls.pem_root_certs = ReadPem(m_settings.CAFile, QStringLiteral("el archivo CAFile"));
            // Naming either file requires both: with only one given, the other path is empty and
            // ReadPem raises. With neither, the client presents no certificate.
            if (!m_settings.CertFile.isEmpty() || !m_settings.KeyFile.isEmpty()) {
                tls.pem_cert_chain =
                    ReadPem(m_settings.CertFile, QStringLiteral("el certificado del cliente"));
                tls.pem_private_key =
                    ReadPem(m_settings.KeyFile, QStringLiteral("la clave del cliente"));
            }
            m_credentials = grpc::SslCredentials(tls);
        }
        // One empty slot per address, filled by Stub when the address is first used. This must
        // come before Connect, which indexes both vectors.
        m_stubs.resize(size_t(m_settings.Addresses.size()));
        m_channels.resize(size_t(m_settings.Addresses.size()));
        Connect();
    }

    // Waits for a call in progress, then closes the session if there is one. The status is
    // ignored, as nothing useful can be done about it here.
    ~Impl()
    {
        std::lock_guard lock(m_mutex);
        if (m_token.empty())
            return;
        // Best effort: a server that is gone ends the session itself.
        ClientContext ctx;
        // The request itself is empty; the token added here tells the server which session to
        // close. The two seconds keep an unresponsive server from holding up destruction.
        Prepare(ctx, std::chrono::seconds(2));
        pb::CloseSessionReply reply;
        Stub().CloseSession(&ctx, pb::CloseSessionRequest(), &reply);
    }

    // As the server of the latest session reported it. The lock is needed because a reconnection
    // during another call can replace the text.
    QString ProgId() const
    {
        std::lock_guard lock(m_mutex);
        return m_progId;
    }
    QString ClassId() const
    {
        std::lock_guard lock(m_mutex);
        return m_classId;
    }
    // Empty while no session is open, for instance after a lost connection and before the next
    // call.
    QString CurrentAddress() const
    {
        std::lock_guard lock(m_mutex);
        return m_token.empty() ? QString() : m_settings.Addresses[m_current];
    }

    // Passes the provider's fields and then its rows to the sink as they arrive, without
    // collecting them first. If the call fails midway, the sink has already received part of the
    // data, so undoing that is up to the caller.
    void ProviderStream(const QString &provider, const QString &commandText,
                        const data::TParams &params, appserver::IRowSink &sink)
    {
        std::lock_guard lock(m_mutex);
        pb::ProviderRequest req;
        req.set_provider(Utf8(provider));
        req.set_command_text(Utf8(commandText));
        Encode(params, req.mutable_params());
        const QString call = QStringLiteral("el proveedor ") + provider;
        // Runs at most twice: RetryOnNewSession agrees only on attempt 0. The request is built
        // once above, so both attempts send the same thing.
        for (int attempt = 0;; ++attempt) {
            EnsureSession();
            // A gRPC context serves a single call, so each attempt needs its own.
            ClientContext ctx;
            Prepare(ctx, m_settings.CallTimeout);
            auto reader = Stub().ProviderGetData(&ctx, req);
            pb::ProviderChunk chunk;
            // The field definitions are taken from the first chunk and set the length expected of
            // the rows. `first` also records whether the sink has been given anything, which
            // decides below whether a retry is possible.
            bool first = true;
            int fieldCount = 0;
            std::optional<QString> decodeError;
            while (reader->Read(&chunk)) {
                // After a bad chunk the rest is read and dropped, so that the stream is drained
                // before Finish.
                if (decodeError)
                    continue;
                try {
                    if (first) {
                        QList<appserver::FieldDef> fields;
                        for (const pb::FieldDef &f : chunk.fields())
                            fields << Decode(f);
                        fieldCount = int(fields.size());
                        sink.Fields(fields);
                        first = false;
                    }
                    for (const pb::Row &row : chunk.rows())
                        sink.Row(Decode(row, fieldCount));
                } catch (const EProtocolError &e) {
                    // Only noted here and raised after Finish; cancelling makes the server's
                    // remaining data stop early.
                    decodeError = e.Message();
                    ctx.TryCancel();
                }
            }
            const Status status = reader->Finish();
            // Tested before the status, which after the cancellation would probably say only that
            // the call was cancelled and hide the real cause.
            if (decodeError)
                throw ERemoteError(QStringLiteral("Respuesta mal formada del servidor de "
                                                  "aplicaciones para %1: %2")
                                       .arg(call, *decodeError));
            if (status.ok()) {
                // A good answer has at least one chunk, even when there are no rows, because the
                // fields travel in it.
                if (first)
                    throw ERemoteError(
                        QStringLiteral("El servidor de aplicaciones no devolvió campos para %1")
                            .arg(call));
                return;
            }
            // Once the sink has its fields, a second attempt would deliver them and the rows
            // again, so the retry is allowed only while nothing has been received.
            if (RetryOnNewSession(status, attempt, !first))
                continue;
            Fail(status, call);
        }
    }

    // Returns the server's result code, with its output and error text. A refusal raises through
    // Fail; a call whose fate is unknown is settled by AfterLostCall, which may return a code as
    // well.
    int32_t ExecRemoteFunction(const QString &name, const Variant &params, Variant &output,
                               QString &errorText)
    {
        std::lock_guard lock(m_mutex);
        pb::RemoteFunctionRequest req;
        req.set_name(Utf8(name));
        Encode(params, req.mutable_params());
        for (int attempt = 0;; ++attempt) {
            EnsureSession();
            ClientContext ctx;
            Prepare(ctx, m_settings.CallTimeout);
            pb::RemoteFunctionReply reply;
            const Status status = Stub().ExecRemoteFunction(&ctx, req, &reply);
            if (status.ok()) {
                try {
                    output = Decode(reply.output());
                } catch (const EProtocolError &e) {
                    throw ERemoteError(QStringLiteral("Respuesta mal formada del servidor de "
                                                      "aplicaciones para %1: %2")
                                           .arg(name, e.Message()));
                }
                errorText = Text(reply.error_text());
                return reply.result();
            }
            if (RetryOnNewSession(status, attempt, false))
                continue;
            // Sending a lost call again could run it twice, so the server is asked about it
            // instead. The session retry above is different: there the call was refused before
            // running.
            if (!Lost(status.error_code()))
                Fail(status, name);
            return AfterLostCall(name, params, status, errorText);
        }
    }

    // `inputs`, `output` and `message` travel both ways: their present values are sent and the
    // server's values replace them on success. A lost call is reported by Fail, with no question
    // about its outcome.
    Variant Invoke(const QString &method, Variant &inputs, Variant &output, QString &message)
    {
        std::lock_guard lock(m_mutex);
        pb::InvokeRequest req;
        req.set_method(Utf8(method));
        Encode(inputs, req.mutable_inputs());
        Encode(output, req.mutable_output());
        req.set_message(Utf8(message));
        for (int attempt = 0;; ++attempt) {
            EnsureSession();
            ClientContext ctx;
            Prepare(ctx, m_settings.CallTimeout);
            pb::InvokeReply reply;
            const Status status = Stub().Invoke(&ctx, req, &reply);
            if (status.ok()) {
                try {
                    // All three values are decoded before any argument is touched, so a malformed
                    // reply leaves the caller's variables as they were.
                    Variant result = Decode(reply.result());
                    Variant newInputs = Decode(reply.inputs());
                    Variant newOutput = Decode(reply.output());
                    inputs = std::move(newInputs);
                    output = std::move(newOutput);
                    message = Text(reply.message());
                    return result;
                } catch (const EProtocolError &e) {
                    throw ERemoteError(QStringLiteral("Respuesta mal formada del servidor de "
                                                      "aplicaciones para %1: %2")
                                           .arg(method, e.Message()));
                }
            }
            if (RetryOnNewSession(status, attempt, false))
                continue;
            Fail(status, method);
        }
    }

private:
    // The client for the current address, created on first use and then kept. The channel is
    // stored beside it because Reachable watches its state.
    pb::AppServer::Stub &Stub()
    {
        std::unique_ptr<pb::AppServer::Stub> &stub = m_stubs[size_t(m_current)];
        if (!stub) {
            std::shared_ptr<grpc::Channel> &channel = m_channels[size_t(m_current)];
            grpc::ChannelArguments args;
            // A server that vanished is noticed during a long call too.
            args.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, 20000);
            // With a ping after 20 seconds of silence and 10 more to answer it, a dead connection
            // is noticed in about 30 seconds, well before the default call timeout of ten minutes.
            // Pings are sent only while a call is running.
            args.SetInt(GRPC_ARG_KEEPALIVE_TIMEOUT_MS, 10000);
            args.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 0);
            // After a failed attempt the channel waits about 200 ms before trying again, growing
            // to about 2 seconds, so a server that returns is found quickly.
            args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 200);
            args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 2000);
            // The limit is per message, 64 MiB, not for a whole stream. gRPC's default of 4 MB
            // would be tight for large replies.
            args.SetMaxReceiveMessageSize(64 * 1024 * 1024);
            channel = grpc::CreateCustomChannel(m_settings.Addresses[m_current].toStdString(),
                                                m_credentials, args);
            stub = pb::AppServer::NewStub(channel);
        }
        return *stub;
    }

    // Sets the deadline and the session token. The deadline is a point in time, so this belongs
    // right before the call, and for a stream it covers the whole transfer rather than each chunk.
    // While no session is open, as in OpenSession, no token is added.
    void Prepare(ClientContext &ctx, std::chrono::milliseconds timeout)
    {
        ctx.set_deadline(std::chrono::system_clock::now() + timeout);
        if (!m_token.empty())
            ctx.AddMetadata(kSessionMetadataKey, m_token);
    }

    // Opens a session on the first address that answers, starting with the
    // current one.
    void Connect()
    {
        // Cleared first so that OpenSession carries no old token, and so that a failure leaves the
        // object plainly without a session.
        m_token.clear();
        QStringList failures;
        const qsizetype n = m_settings.Addresses.size();
        for (qsizetype i = 0; i < n; ++i) {
            const int index = int((m_current + i) % n);
            m_current = index;
            pb::OpenSessionRequest req;
            req.set_protocol_version(kProtocolVersion);
            req.set_user(Utf8(m_user));
            req.set_password(Utf8(m_password));
            ClientContext ctx;
            Prepare(ctx, m_settings.ConnectTimeout);
            // A refused connection then fails at once instead of using up the whole connect
            // timeout before another address is tried.
            ctx.set_wait_for_ready(false);
            pb::OpenSessionReply reply;
            const Status status = Stub().OpenSession(&ctx, req, &reply);
            if (status.ok()) {
                // An empty token cannot be accepted, because everywhere else in this class it
                // means that there is no session.
                if (reply.protocol_version() != kProtocolVersion || reply.token().empty())
                    throw ERemoteError(
                        QStringLiteral("El servidor de aplicaciones %1 habla otra versión del "
                                       "protocolo (%2; este programa la %3)")
                            .arg(m_settings.Addresses[index])
                            .arg(reply.protocol_version())
                            .arg(kProtocolVersion));
                m_token = reply.token();
                m_progId = Text(reply.prog_id());
                m_classId = Text(reply.class_id());
                return;
            }
            switch (status.error_code()) {
            case StatusCode::UNAUTHENTICATED:
            case StatusCode::RESOURCE_EXHAUSTED:
            case StatusCode::UNIMPLEMENTED:
            case StatusCode::PERMISSION_DENIED:
                // The server answered: another one would answer the same.
                throw ERemoteError(QStringLiteral("El servidor de aplicaciones %1 rechazó la "
                                                  "sesión: %2")
                                       .arg(m_settings.Addresses[index], Reason(status)));
            default:
                // Other failures are kept with their address and joined in the final message. The
                // CA file is passed only under TLS, which is how ConnectFailure tells the two
                // apart.
                failures << ConnectFailure(m_settings.Addresses[index], status,
                                           m_settings.Plaintext ? QString() : m_settings.CAFile);
            }
        }
        // The next attempt to connect begins with the first address of the list again.
        m_current = 0;
        throw ERemoteError(QStringLiteral("No se pudo conectar con el servidor de aplicaciones: ") +
                           failures.join(QStringLiteral("; ")));
    }

    // Before a call: a session whose server went away is replaced first, so
    // that a call is only sent where it can run.
    void EnsureSession()
    {
        // Finding the loss before sending matters: nothing has run yet, so the call can simply go
        // to a new session. An error from Connect goes straight to the caller.
        if (!m_token.empty() && !Reachable())
            m_token.clear(); // its server is gone, and its session with it
        if (m_token.empty())
            Connect();
    }

    // Whether the current server's connection is up, or comes up within
    // the connect timeout.
    bool Reachable()
    {
        // Called for its side effect: it creates the channel that the next line dereferences.
        Stub();
        grpc::Channel &channel = *m_channels[size_t(m_current)];
        // Fixed once, outside the loop, so that several state changes together cannot exceed the
        // connect timeout.
        const auto deadline = std::chrono::system_clock::now() + m_settings.ConnectTimeout;
        for (;;) {
            // `true` asks an idle channel to start connecting; without it, the wait below could
            // sit on an idle channel until the deadline. A usual path is idle, connecting, ready.
            const grpc_connectivity_state state = channel.GetState(true);
            if (state == GRPC_CHANNEL_READY)
                return true;
            // One failed attempt counts as gone, without waiting for the channel's own retries, so
            // that the caller can reconnect sooner.
            if (state == GRPC_CHANNEL_TRANSIENT_FAILURE || state == GRPC_CHANNEL_SHUTDOWN)
                return false;
            if (!channel.WaitForStateChange(state, deadline))
                return false;
        }
    }

    // A session the server no longer knows refused the call before any of
    // it ran: open a new one and send the call once more.
    bool RetryOnNewSession(const Status &status, int attempt, bool receivedSome)
    {
        // Declines for any other status, on the second attempt, or when part of the answer was
        // already handed on. The limit on attempts prevents an endless loop with a server that
        // keeps rejecting new sessions.
        if (status.error_code() != StatusCode::UNAUTHENTICATED || attempt > 0 || receivedSome)
            return false;
        // With the token gone, EnsureSession connects again at the top of the caller's loop.
        m_token.clear();
        return true;
    }

    // Turns a failed status into an exception. Application errors and refusals prove that the
    // server is answering, so the session is kept; other codes count as a lost connection and drop
    // it.
    [[noreturn]] void Fail(const Status &status, const QString &call)
    {
        switch (status.error_code()) {
        case StatusCode::FAILED_PRECONDITION:
            // Does not return, so control never runs on into the refusals below.
            RaiseApplicationError(status);
        case StatusCode::RESOURCE_EXHAUSTED:
        case StatusCode::INVALID_ARGUMENT:
        case StatusCode::UNIMPLEMENTED:
        case StatusCode::UNAUTHENTICATED:
        case StatusCode::PERMISSION_DENIED:
            throw ERemoteError(QStringLiteral("El servidor de aplicaciones rechazó %1: %2")
                                   .arg(call, Reason(status)));
        default:
            break;
        }
        const QString address = m_settings.Addresses[m_current];
        m_token.clear(); // the next call connects again
        throw ERemoteError(QStringLiteral("Se perdió la conexión con el servidor de aplicaciones "
                                          "%1 durante %2: %3")
                               .arg(address, call, Reason(status)));
    }

    // The answer of a remote function was lost: ask a server (this one
    // again or the next) whether the call took effect.
    int32_t AfterLostCall(const QString &name, const Variant &params, const Status &status,
                          QString &errorText)
    {
        const QString call = Described(name, params);
        // Composed before Connect, which may move m_current to another address; the message must
        // name the server that was lost.
        const QString lost = QStringLiteral("Se perdió la conexión con el servidor de "
                                            "aplicaciones %1 durante %2 (%3)")
                                 .arg(m_settings.Addresses[m_current], call, Reason(status));
        m_token.clear();
        pb::OutcomeReply reply;
        try {
            Connect();
            pb::OutcomeRequest req;
            // The call is identified by its name and parameters, so they are sent just as in the
            // original request.
            req.set_name(Utf8(name));
            Encode(params, req.mutable_params());
            ClientContext ctx;
            Prepare(ctx, m_settings.CallTimeout);
            const Status asked = Stub().CallOutcome(&ctx, req, &reply);
            if (!asked.ok()) {
                // The question itself can be lost too; its session is then dropped, so the next
                // call starts afresh.
                if (Lost(asked.error_code()))
                    m_token.clear();
                // Caught just below, like a failure of Connect, so both end in one message that
                // first tells which call was lost.
                throw ERemoteError(Reason(asked));
            }
        } catch (const ERemoteError &e) {
            throw ERemoteError(lost + QStringLiteral("; no se pudo saber si se ejecutó: ") +
                               e.Message());
        }
        switch (reply.state()) {
        case pb::OutcomeReply::DONE:
            errorText.clear();
            return 0;
        case pb::OutcomeReply::NOT_DONE:
            errorText = lost + QStringLiteral("; no se ejecutó");
            return 1;
        default:
            throw ERemoteError(lost + QStringLiteral("; el servidor no puede decir si se ejecutó"));
        }
    }

    ClientSettings m_settings;
    QString m_user;
    QString m_password;
    std::shared_ptr<grpc::ChannelCredentials> m_credentials;
    std::vector<std::shared_ptr<grpc::Channel>> m_channels;
    std::vector<std::unique_ptr<pb::AppServer::Stub>> m_stubs;
    // Mutable so that the const getters can lock it too.
    mutable std::mutex m_mutex;
    int m_current = 0;
    std::string m_token;
    QString m_progId;
    QString m_classId;
};

// Connects before returning, so it can block for the connect timeout and raise ERemoteError.
RemoteAppServer::RemoteAppServer(ClientSettings settings, QString user, QString password)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(user), std::move(password)))
{
}

// Defined here, where Impl is a complete type, as the unique_ptr needs in order to destroy it.
RemoteAppServer::~RemoteAppServer() = default;

QString RemoteAppServer::ProgId() const
{
    return m_impl->ProgId();
}

QString RemoteAppServer::ClassId() const
{
    return m_impl->ClassId();
}

QString RemoteAppServer::CurrentAddress() const
{
    return m_impl->CurrentAddress();
}

void RemoteAppServer::ProviderStream(const QString &provider, const QString &commandText,
                                     const data::TParams &params, appserver::IRowSink &sink)
{
    m_impl->ProviderStream(provider, commandText, params, sink);
}

namespace {

// Fills a dataset with the fields and rows of a provider's stream.
class DataSetSink final : public appserver::IRowSink
{
public:
    // Keeps a reference only: the dataset must outlive the sink.
    explicit DataSetSink(data::TDataSet &into) : m_into(into) {}
    void Fields(const QList<appserver::FieldDef> &fields) override
    {
        // Old records go before the fields they were laid out for. The new fields are added in the
        // order received, which is the order of the values in the rows that follow.
        m_into.ClearRecords();
        if (m_into.FieldCount() > 0)
            m_into.ClearFields();
        for (const appserver::FieldDef &f : fields) {
            data::TField *field = m_into.AddField(f.Name, f.Type, f.Size, f.Required);
            field->SetDisplayLabel(f.DisplayLabel);
            field->SetProviderFlags(f.Flags);
            field->SetReadOnly(f.ReadOnly);
        }
    }
    void Row(std::vector<Variant> values) override { m_into.AppendLoadedRecord(std::move(values)); }

private:
    data::TDataSet &m_into;
};

} // namespace

// Loads a provider's answer into a dataset by way of DataSetSink. On failure the original
// exception goes on to the caller; rows already loaded are removed if the dataset is not active,
// but its new fields stay.
void RemoteAppServer::ProviderGetData(const QString &provider, const QString &commandText,
                                      const data::TParams &params, data::TDataSet &into)
{
    DataSetSink sink(into);
    try {
        m_impl->ProviderStream(provider, commandText, params, sink);
    } catch (...) {
        // Nothing half done: a failed request leaves no rows behind.
        if (!into.Active())
            into.ClearRecords();
        throw;
    }
}

int32_t RemoteAppServer::ExecRemoteFunction(const QString &name, const Variant &params,
                                            Variant &output, QString &errorText)
{
    return m_impl->ExecRemoteFunction(name, params, output, errorText);
}

Variant RemoteAppServer::Invoke(const QString &method, Variant &inputs, Variant &output,
                                QString &message)
{
    return m_impl->Invoke(method, inputs, output, message);
}

// Registers a factory and does not connect itself. The factory keeps its own copies of the program
// id and settings, so the caller's may go away, and takes the user and password from the
// connection parameters it is given.
void RegisterRemoteServer(const QString &progId, const QString &classId,
                          const ClientSettings &settings)
{
    appserver::RegisterServer(
        progId, classId,
        [progId,
         settings](const data::ConnectionParams &params) -> std::unique_ptr<appserver::IAppServer> {
            auto server =
                std::make_unique<RemoteAppServer>(settings, params.UserName, params.Password);
            // Guards against an address that leads to a different application. Case is ignored,
            // and on a mismatch the throw destroys the new object, which closes the session it had
            // just opened.
            if (server->ProgId().compare(progId, Qt::CaseInsensitive) != 0)
                throw ERemoteError(QStringLiteral("El servidor de aplicaciones %1 atiende \"%2\", "
                                                  "no \"%3\"")
                                       .arg(server->CurrentAddress(), server->ProgId(), progId));
            return server;
        });
}

} // namespace remote

// The same registration under a name outside the namespace.
void ZnmRegisterRemoteServer(const QString &progId, const QString &classId,
                             const remote::ClientSettings &settings)
{
    remote::RegisterRemoteServer(progId, classId, settings);
}
