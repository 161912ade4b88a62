// Client and service over a real gRPC server on loopback, with TLS
// certificates made by openssl: what travels, what is refused, and that a
// refused call runs nothing.
#include "LoopbackServer.h"

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "platform/remote/Codec.h"
#include "platform/remote/RemoteProtocol.h"
#include "platform/remote/appserver_remote.grpc.pb.h"

#include <QMutex>
#include <QStringList>
#include <atomic>
#include <fstream>
#include <grpcpp/grpcpp.h>
#include <gtest/gtest.h>
#include <thread>

using remote::ClientSettings;
using remote::ERemoteError;
using remote::RemoteAppServer;
using rtl::Variant;
using znmtest::Loopback;
using znmtest::TlsFile;

namespace {

const QString kUser = QStringLiteral("ana");
const QString kPassword = QStringLiteral("secreto-de-ana");

// State that the test shares with the FakeServer of each session. The members are atomic because
// the server's threads write or read them while the test's thread does the same. It must outlive
// the Loopback, so the tests declare it first.
struct Shared
{
    std::atomic<int> Executed{0}; // calls that ran, of any session
    // The answer that the session's probe gives; a test sets it before the call whose answer gets
    // lost.
    std::atomic<remote::Outcome> Probe{remote::Outcome::Unknown};
};

// A small server of the test's own: rows made as they are read, functions
// that echo, refuse, count or sleep.
class FakeServer final : public appserver::IAppServer
{
public:
    explicit FakeServer(Shared &shared) : m_shared(shared) {}

    void ProviderGetData(const QString &, const QString &, const data::TParams &,
                         data::TDataSet &) override
    {
        // Throws so that a provider call which came this way, and not through ProviderStream,
        // would fail the tests that read rows.
        throw rtl::Exception(QStringLiteral("only streamed"));
    }

    void ProviderStream(const QString &provider, const QString &commandText,
                        const data::TParams &params, appserver::IRowSink &sink) override
    {
        // Counted before the provider's name is checked, so a call for an unknown provider still
        // counts as one that ran.
        ++m_shared.Executed;
        if (provider != QLatin1String("DtsPRows"))
            throw rtl::EDatabaseError(QStringLiteral("No hay proveedor ") + provider);
        const int n = params.ParamByName(QStringLiteral("N"))->AsInteger();
        appserver::FieldDef id, txt;
        id.Name = QStringLiteral("ID");
        id.Type = data::ftInteger;
        id.Required = true;
        txt.Name = QStringLiteral("TXT");
        txt.Type = data::ftString;
        txt.Size = 20;
        txt.DisplayLabel = QStringLiteral("Texto");
        // The columns go to the sink before any row, and each row below gives its values in this
        // same order.
        sink.Fields({id, txt});
        for (int i = 0; i < n; ++i) {
            // Fails halfway on request: with N = 5000 the sink has already taken rows 0 to 2499
            // when i reaches 2500. With N = 0 the loop doesn't run and nothing is raised.
            if (commandText == QLatin1String("falla a la mitad") && i == n / 2)
                throw rtl::EDatabaseError(QStringLiteral("Se cayó la consulta"));
            sink.Row({Variant(int32_t(i)), Variant(QStringLiteral("fila %1").arg(i))});
        }
    }

    // Three ways to end: 0 with an output, 1 with a text in errorText, or an exception for an
    // unknown name. The tests check that the client can tell them apart.
    int32_t ExecRemoteFunction(const QString &name, const Variant &params, Variant &output,
                               QString &errorText) override
    {
        if (name == QLatin1String("Echo")) {
            ++m_shared.Executed;
            output = params;
            return 0;
        }
        if (name == QLatin1String("Refuse")) {
            ++m_shared.Executed;
            errorText = QStringLiteral("No se puede");
            return 1;
        }
        if (name == QLatin1String("Sleep")) {
            // Sleeps for the milliseconds in the first element and counts only on waking, so a
            // test that reads Executed must wait for the call to end. Further elements are
            // ignored.
            std::this_thread::sleep_for(std::chrono::milliseconds(params[0].ToInt32()));
            ++m_shared.Executed;
            return 0;
        }
        throw rtl::Exception(QStringLiteral("No existe la función ") + name);
    }

    Variant Invoke(const QString &method, Variant &inputs, Variant &output,
                   QString &message) override
    {
        ++m_shared.Executed;
        if (method != QLatin1String("Swap"))
            throw rtl::EVariantError(QStringLiteral("No existe el método ") + method);
        // Changes each of the three by-reference arguments, so a caller can see whether all of
        // them travelled back.
        std::swap(inputs, output);
        message += QStringLiteral("!");
        return Variant(int32_t(7));
    }

private:
    Shared &m_shared;
};

// The returned function keeps a reference to `shared` and makes a new FakeServer for each accepted
// login. A refused login throws before any server object exists.
remote::SessionFactory Factory(Shared &shared)
{
    return [&shared](const QString &user, const QString &password) {
        if (user != kUser || password != kPassword)
            throw remote::ELoginRefused(QStringLiteral("refused"));
        remote::SessionObjects objects;
        objects.Server = std::make_unique<FakeServer>(shared);
        // Ignores which call is asked about and reads Probe at the moment of asking, so a test can
        // change the answer between calls of one session.
        objects.Probe = [&shared](const QString &, const Variant &) { return shared.Probe.load(); };
        return objects;
    };
}

remote::ServiceOptions Options()
{
    remote::ServiceOptions o;
    o.ProgId = QStringLiteral("Prueba.Servidor");
    o.ClassId = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    // Small enough that the tests with thousands of rows need many chunks.
    o.RowsPerChunk = 500;
    return o;
}

// The message of what `f` raises; empty when it raises nothing.
template <typename F> QString Raised(F f)
{
    // Only rtl exceptions become a text. Anything else passes through and fails the test, so it
    // can't be mistaken for a refusal.
    try {
        f();
    } catch (const rtl::Exception &e) {
        return e.Message();
    }
    return QString();
}

// A stub of the test's own, to send what the client never would.
std::unique_ptr<remote::pb::AppServer::Stub> RawStub(const Loopback &server)
{
    grpc::SslCredentialsOptions tls;
    std::ifstream ca(TlsFile("ca.crt").toStdString());
    // Copies the file byte for byte, line ends included. If it were missing, the string would stay
    // empty and gRPC would turn to its default roots, which then makes the handshake fail.
    tls.pem_root_certs.assign(std::istreambuf_iterator<char>(ca), {});
    // Creating the channel doesn't connect yet; a TLS problem shows only in the status of the
    // first call.
    return remote::pb::AppServer::NewStub(
        grpc::CreateChannel(server.Address().toStdString(), grpc::SslCredentials(tls)));
}

// Logs in with the right user and password and returns the token that later calls must carry as
// metadata. A failed login marks the test as failed but doesn't stop it, and the token is then
// empty.
std::string OpenRaw(remote::pb::AppServer::Stub &stub)
{
    grpc::ClientContext ctx;
    remote::pb::OpenSessionRequest req;
    req.set_protocol_version(remote::kProtocolVersion);
    req.set_user(kUser.toStdString());
    req.set_password(kPassword.toStdString());
    remote::pb::OpenSessionReply reply;
    EXPECT_TRUE(stub.OpenSession(&ctx, req, &reply).ok());
    return reply.token();
}

// Uses a context of its own because gRPC allows one call per ClientContext. An empty token sends
// no metadata at all, which is how a call without a session is tested.
grpc::Status EchoRaw(remote::pb::AppServer::Stub &stub, const std::string &token)
{
    grpc::ClientContext ctx;
    if (!token.empty())
        ctx.AddMetadata(remote::kSessionMetadataKey, token);
    remote::pb::RemoteFunctionRequest req;
    req.set_name("Echo");
    remote::pb::RemoteFunctionReply reply;
    return stub.ExecRemoteFunction(&ctx, req, &reply);
}

} // namespace

TEST(RemoteLoopback, ConnectsOverTlsAndCarriesEveryCall)
{
    Shared shared;
    // The log and its mutex are declared outside the block below, so they outlive the server that
    // writes to them.
    QList<remote::CallRecord> log;
    QMutex logMutex;
    remote::ServiceOptions options = Options();
    options.Log = [&](const remote::CallRecord &r) {
        // Calls can be served on different gRPC threads, so appending needs the lock.
        QMutexLocker lock(&logMutex);
        log << r;
    };
    {
        Loopback server(Factory(shared), options);
        // Declared after the server and so destroyed before it: closing the session still finds
        // someone to answer, and CloseSession gets into the log.
        RemoteAppServer client(server.Client(), kUser, kPassword);
        EXPECT_EQ(client.ProgId(), QStringLiteral("Prueba.Servidor"));
        EXPECT_EQ(client.ClassId(), QStringLiteral("{00000000-0000-0000-0000-000000000001}"));

        // Remote function: by-value params in, output and result back.
        const Variant params(QList<Variant>{Variant(QStringLiteral("NM_PREPA")),
                                            Variant(int16_t(1)), Variant::FromCurrency(12345)});
        Variant output;
        QString errorText;
        EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Echo"), params, output, errorText), 0);
        EXPECT_EQ(output.ArrayLength(), 3);
        // The small integer must come back as Int16, not widened to another integer kind on the
        // way.
        EXPECT_EQ(output[1].Type(), rtl::VarType::Int16);
        EXPECT_EQ(output[2].RawCurrency(), 12345);
        EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Refuse"), params, output, errorText),
                  1);
        EXPECT_EQ(errorText, QStringLiteral("No se puede"));

        // Late-bound method: the three by-reference arguments come back.
        Variant inputs(QList<Variant>{Variant(int32_t(1))});
        Variant out(QStringLiteral("salida"));
        QString message = QStringLiteral("hola");
        // Swap exchanges the two values: inputs held [1] and ends as "salida", while out held
        // "salida" and ends as the array of one element. The message gains a "!" and 7 is the
        // returned value.
        const Variant result = client.Invoke(QStringLiteral("Swap"), inputs, out, message);
        EXPECT_EQ(result.RawInt(), 7);
        EXPECT_EQ(inputs.RawString(), QStringLiteral("salida"));
        EXPECT_EQ(out.ArrayLength(), 1);
        EXPECT_EQ(message, QStringLiteral("hola!"));

        // Provider: fields and rows into a dataset.
        data::TParams p;
        // Three rows are made, numbered 0 to 2, so the last one reads "fila 2".
        p.CreateParam(data::ftInteger, QStringLiteral("N"), data::ptInput)->SetAsInteger(3);
        data::TDataSet into;
        client.ProviderGetData(QStringLiteral("DtsPRows"), QString(), p, into);
        // The call fills the dataset but the test opens it; the checks on fields and rows come
        // after that.
        into.Open();
        ASSERT_EQ(into.FieldCount(), 2);
        EXPECT_EQ(into.Field(1)->DisplayLabel(), QStringLiteral("Texto"));
        EXPECT_EQ(into.Field(1)->Size(), 20);
        EXPECT_TRUE(into.Field(0)->Required());
        EXPECT_EQ(into.RecordCount(), 3);
        into.Last();
        EXPECT_EQ(into.FieldByName(QStringLiteral("TXT"))->AsString(), QStringLiteral("fila 2"));
    }
    // One line per call, none with the password.
    QStringList calls;
    // Read without the lock, since client and server were both gone when the block ended. as_const
    // keeps the loop from detaching the list.
    for (const remote::CallRecord &r : std::as_const(log)) {
        calls << r.Call;
        EXPECT_EQ(r.User, kUser);
        for (const QString &text : {r.Peer, r.User, r.Call, r.Outcome})
            EXPECT_FALSE(text.contains(kPassword)) << text.toStdString();
    }
    EXPECT_EQ(
        calls,
        (QStringList{QStringLiteral("OpenSession"), QStringLiteral("ExecRemoteFunction Echo"),
                     QStringLiteral("ExecRemoteFunction Refuse"), QStringLiteral("Invoke Swap"),
                     QStringLiteral("ProviderGetData DtsPRows"), QStringLiteral("CloseSession")}));
    // Entry 2 is the Refuse call. It returned 1 without an exception, and the log records that
    // number as its outcome.
    EXPECT_EQ(log[2].Outcome, QStringLiteral("resultado 1"));
}

TEST(RemoteLoopback, ServerExceptionsArriveWithTheirKindAndLeaveNoRows)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    RemoteAppServer client(server.Client(), kUser, kPassword);
    Variant output;
    QString errorText;
    try {
        client.ExecRemoteFunction(QStringLiteral("Nada"), Variant(), output, errorText);
        ADD_FAILURE();
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No existe la función Nada"));
    }
    Variant inputs;
    QString message;
    // The exact type matters here: the service's EVariantError has to be raised again as
    // EVariantError on the client, not as a general exception.
    EXPECT_THROW(client.Invoke(QStringLiteral("Otro"), inputs, output, message),
                 rtl::EVariantError);

    data::TParams p;
    // Enough rows that several chunks of 500 are full before the failure at row 2500. The error
    // therefore comes after data was produced, the case in which a partial result could be left
    // behind.
    p.CreateParam(data::ftInteger, QStringLiteral("N"), data::ptInput)->SetAsInteger(5000);
    data::TDataSet into;
    try {
        client.ProviderGetData(QStringLiteral("DtsPRows"), QStringLiteral("falla a la mitad"), p,
                               into);
        ADD_FAILURE();
    } catch (const rtl::EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Se cayó la consulta"));
    }
    // The failed call left the dataset closed, and opening it afterwards works and shows no rows:
    // those read before the error were not kept.
    EXPECT_FALSE(into.Active());
    into.Open();
    EXPECT_EQ(into.RecordCount(), 0);
    // The session goes on.
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Echo"), Variant(), output, errorText), 0);
}

TEST(RemoteLoopback, ManyRowsTravelInChunksNeverInOneMessage)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    auto stub = RawStub(server);
    const std::string token = OpenRaw(*stub);
    grpc::ClientContext ctx;
    ctx.AddMetadata(remote::kSessionMetadataKey, token);
    remote::pb::ProviderRequest req;
    req.set_provider("DtsPRows");
    remote::pb::Param *n = req.add_params();
    n->set_name("N");
    n->set_data_type(data::ftInteger);
    // Built by hand here, so name, type and value are set one by one; the server reads this N as
    // the number of rows to make.
    n->mutable_value()->set_int32(100000);
    auto reader = stub->ProviderGetData(&ctx, req);
    remote::pb::ProviderChunk chunk;
    int chunks = 0, rows = 0, largest = 0, next = 0;
    while (reader->Read(&chunk)) {
        // The two field definitions come once, with the first chunk; later chunks carry rows only.
        EXPECT_EQ(chunk.fields_size(), chunks == 0 ? 2 : 0);
        ++chunks;
        rows += chunk.rows_size();
        largest = std::max(largest, chunk.rows_size());
        // `next` runs on from chunk to chunk, so a row lost, repeated or out of order anywhere in
        // the stream breaks the comparison.
        for (const remote::pb::Row &row : chunk.rows())
            EXPECT_EQ(row.values(0).int32(), next++);
    }
    // Read returns false both at the normal end and after an error; only the status from Finish
    // tells which it was.
    ASSERT_TRUE(reader->Finish().ok());
    EXPECT_EQ(rows, 100000);
    EXPECT_EQ(largest, 500);
    // 100000 rows at 500 each fill exactly 200 chunks, so one more would mean that an empty chunk
    // was sent at the end.
    EXPECT_EQ(chunks, 200);
}

TEST(RemoteLoopback, RefusedConnectionsSayWhyAndRunNothing)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    // This server and the next differ from the first only in their certificate. Their clients
    // still trust just ca.crt, so the handshake alone decides.
    Loopback expired(Factory(shared), Options(), Loopback::TlsSettings("expired"));
    Loopback stranger(Factory(shared), Options(), Loopback::TlsSettings("stranger"));
    remote::ServerSettings plain;
    plain.Listen = QStringLiteral("127.0.0.1:0");
    // A server without TLS is accepted here because it listens on loopback only.
    plain.Plaintext = true;
    Loopback plaintext(Factory(shared), Options(), plain);

    struct Case
    {
        const char *Name;
        ClientSettings Settings;
        QString User, Password;
        const char *Says;
    };
    // Keeps the TLS server's address and changes nothing but the client's side to plaintext;
    // tlsToPlain below is the reverse mismatch.
    ClientSettings plainClient = server.Client();
    plainClient.Plaintext = true;
    ClientSettings tlsToPlain = plaintext.Client();
    // A wrong password and an unknown user expect the same text, so the answer doesn't reveal
    // whether a user exists.
    const QList<Case> cases{
        {"wrong password", server.Client(), kUser, QStringLiteral("otra"),
         "Usuario o contraseña no válidos"},
        {"unknown user", server.Client(), QStringLiteral("nadie"), kPassword,
         "Usuario o contraseña no válidos"},
        {"expired certificate", expired.Client(), kUser, kPassword, "vencido"},
        {"certificate of an unknown authority", stranger.Client(), kUser, kPassword,
         "no es de confianza"},
        {"plaintext client to a TLS server", plainClient, kUser, kPassword, "No se pudo conectar"},
        {"TLS client to a plaintext server", tlsToPlain, kUser, kPassword, "TLS"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The client is a temporary that connects in its constructor. If it were let in, the
        // message would be empty and the check on the text would fail.
        const QString message = Raised([&] { RemoteAppServer(c.Settings, c.User, c.Password); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Says))) << message.toStdString();
        EXPECT_FALSE(message.contains(kPassword));
    }
    // All four servers share this counter, so zero means that none of them ran a call. The session
    // count below is that of the first server alone.
    EXPECT_EQ(shared.Executed, 0);
    EXPECT_EQ(server.Service->SessionCount(), 0);
}

TEST(RemoteLoopback, CallsWithoutAValidSessionAreRefusedBeforeRunning)
{
    Shared shared;
    remote::ServiceOptions options = Options();
    // Short, so that the pauses of 1.8 seconds below are enough to end a session by idleness.
    options.IdleTimeout = std::chrono::seconds(1);
    Loopback server(Factory(shared), options);
    auto stub = RawStub(server);

    grpc::Status missing = EchoRaw(*stub, std::string());
    EXPECT_EQ(missing.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_EQ(missing.error_message(), "La llamada no trae una sesión; inicie sesión primero");

    const std::string token = OpenRaw(*stub);
    std::string forged = token;
    // Replaces the first character with a different one: 'a' becomes 'b' and anything else becomes
    // 'a'. The forged token keeps its length and differs in one place.
    forged[0] = forged[0] == 'a' ? 'b' : 'a';
    grpc::Status bad = EchoRaw(*stub, forged);
    EXPECT_EQ(bad.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    EXPECT_NE(bad.error_message().find("no es válida o terminó"), std::string::npos);

    EXPECT_TRUE(EchoRaw(*stub, token).ok());
    EXPECT_EQ(shared.Executed, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    grpc::Status idle = EchoRaw(*stub, token);
    EXPECT_EQ(idle.error_code(), grpc::StatusCode::UNAUTHENTICATED);
    // Still 1: the call with the expired token was refused before it reached Echo, and the expired
    // session is no longer counted.
    EXPECT_EQ(shared.Executed, 1);
    EXPECT_EQ(server.Service->SessionCount(), 0);

    // Another version of the protocol gets no session.
    grpc::ClientContext ctx;
    remote::pb::OpenSessionRequest req;
    // User and password are right, so the version number is the only reason left for the refusal.
    req.set_protocol_version(remote::kProtocolVersion + 1);
    req.set_user(kUser.toStdString());
    req.set_password(kPassword.toStdString());
    remote::pb::OpenSessionReply reply;
    const grpc::Status version = stub->OpenSession(&ctx, req, &reply);
    EXPECT_EQ(version.error_code(), grpc::StatusCode::UNIMPLEMENTED);
    EXPECT_NE(version.error_message().find("versión"), std::string::npos);
    EXPECT_TRUE(reply.token().empty());

    // The client itself, whose session ended, opens a new one and sends
    // the refused call once more: nothing of it had run.
    RemoteAppServer client(server.Client(), kUser, kPassword);
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    Variant output;
    QString errorText;
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Echo"), Variant(), output, errorText), 0);
    // Goes from 1 to 2: the call refused for its ended session didn't count, and its repetition
    // ran once.
    EXPECT_EQ(shared.Executed, 2);
}

TEST(RemoteLoopback, RepeatedLoginFailuresFromOnePeerAreSlowedDown)
{
    Shared shared;
    remote::ServiceOptions options = Options();
    // Two failures cost nothing. After them the peer has to wait 30 seconds, long enough that the
    // delay can't run out while the test is still going.
    options.FreeLoginFailures = 2;
    options.FirstLoginDelay = std::chrono::seconds(30);
    Loopback server(Factory(shared), options);
    // Uses up both free failures; each is still answered as a plain wrong login.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Raised([&] {
                        RemoteAppServer(server.Client(), kUser, QStringLiteral("x"));
                    }).contains(QStringLiteral("no válidos")));
    // Now even the right password waits.
    const QString message = Raised([&] { RemoteAppServer(server.Client(), kUser, kPassword); });
    EXPECT_TRUE(message.contains(QStringLiteral("Demasiados intentos"))) << message.toStdString();
}

TEST(RemoteLoopback, LimitsRefuseACallWholeAndSayWhich)
{
    Shared shared;
    remote::ServiceOptions options = Options();
    // With room for one call at a time, a second call of the same session is refused and not
    // queued.
    options.CallsInFlightPerSession = 1;
    remote::ServerSettings settings = Loopback::TlsSettings();
    // 65536 bytes. The text of 100000 characters sent below is over the limit even at one byte per
    // character.
    settings.MaxRequestBytes = 64 * 1024;
    Loopback server(Factory(shared), options, settings);
    RemoteAppServer client(server.Client(), kUser, kPassword);

    // A request larger than the server takes.
    Variant output;
    QString errorText;
    const Variant big(QList<Variant>{Variant(QString(100000, u'x'))});
    const QString tooBig =
        Raised([&] { client.ExecRemoteFunction(QStringLiteral("Echo"), big, output, errorText); });
    EXPECT_TRUE(tooBig.contains(QStringLiteral("rechazó"))) << tooBig.toStdString();
    EXPECT_EQ(shared.Executed, 0);

    // A second call of one session while the first still runs.
    auto stub = RawStub(server);
    // A session apart from the client's, since the limit is counted per session and both calls of
    // this part must belong to the same one.
    const std::string token = OpenRaw(*stub);
    std::thread first([&] {
        grpc::ClientContext ctx;
        ctx.AddMetadata(remote::kSessionMetadataKey, token);
        remote::pb::RemoteFunctionRequest req;
        req.set_name("Sleep");
        req.mutable_params()->mutable_array()->add_elements()->set_int32(800);
        remote::pb::RemoteFunctionReply reply;
        EXPECT_TRUE(stub->ExecRemoteFunction(&ctx, req, &reply).ok());
    });
    // Gives the first call time to reach the server. It sleeps 800 ms, so about 500 ms of it
    // remain when the second call arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const grpc::Status second = EchoRaw(*stub, token);
    // Joined before the counter is read, because Sleep counts itself only when it wakes. The 1
    // expected below is that call; the second added nothing.
    first.join();
    EXPECT_EQ(second.error_code(), grpc::StatusCode::RESOURCE_EXHAUSTED);
    EXPECT_NE(second.error_message().find("no se ejecutó"), std::string::npos);
    EXPECT_EQ(shared.Executed, 1);
}

TEST(RemoteLoopback, ClientCertificatesAreRequiredWhenTheServerSaysSo)
{
    Shared shared;
    remote::ServerSettings settings = Loopback::TlsSettings();
    // Naming an authority for clients is what makes the server demand a certificate from them.
    settings.ClientCAFile = TlsFile("ca.crt");
    Loopback server(Factory(shared), Options(), settings);
    // Without a certificate the connection fails even with the right password. Only the failure is
    // checked, not its wording.
    EXPECT_FALSE(Raised([&] { RemoteAppServer(server.Client(), kUser, kPassword); }).isEmpty());
    ClientSettings withCert = server.Client();
    withCert.CertFile = TlsFile("client.crt");
    withCert.KeyFile = TlsFile("client.key");
    RemoteAppServer client(withCert, kUser, kPassword);
    EXPECT_EQ(client.ProgId(), QStringLiteral("Prueba.Servidor"));
}

TEST(RemoteLoopback, PlaintextAndBadFilesAreRefusedAtStart)
{
    Shared shared;
    // Made without a Loopback, so that each case tries to start a RemoteServer of its own on this
    // one service.
    remote::RemoteService service(Factory(shared), Options());
    struct Case
    {
        const char *Name;
        remote::ServerSettings Settings;
        const char *Says;
    };
    remote::ServerSettings plainWide;
    // Listens on all of the machine's interfaces, where plaintext isn't allowed; the refusal comes
    // from the constructor.
    plainWide.Listen = QStringLiteral("0.0.0.0:0");
    plainWide.Plaintext = true;
    remote::ServerSettings noCert = Loopback::TlsSettings();
    noCert.CertFile = TlsFile("missing.crt");
    remote::ServerSettings badKey = Loopback::TlsSettings();
    // The serial number file that openssl keeps for the authority: it exists and can be read, but
    // holds no PEM key.
    badKey.KeyFile = TlsFile("ca.srl");
    remote::ServerSettings otherKey = Loopback::TlsSettings();
    // A well-formed key that doesn't belong to server.crt. It gets past the check of the PEM
    // format, so the refusal comes later, when the server tries to listen.
    otherKey.KeyFile = TlsFile("client.key");
    const QList<Case> cases{
        {"plaintext beyond loopback", plainWide, "máquina local"},
        {"missing certificate", noCert, "No existe el certificado"},
        {"key that is no key", badKey, "formato PEM"},
        {"key of another certificate", otherKey, "No se puede escuchar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString message = Raised([&] { remote::RemoteServer(c.Settings, service); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Says))) << message.toStdString();
    }
    // The client keeps the same rule on its side: plaintext to an address beyond this machine is
    // refused with the same words.
    ClientSettings wide;
    wide.Addresses << QStringLiteral("10.1.2.3:50051");
    wide.Plaintext = true;
    EXPECT_TRUE(Raised([&] {
                    RemoteAppServer(wide, kUser, kPassword);
                }).contains(QStringLiteral("máquina local")));
}

TEST(RemoteLoopback, TheNextAddressServesWhenOneIsDown)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    int deadPort;
    {
        // Started only to learn a port and then destroyed, which leaves a port where nobody
        // listens. The first server is still running, so this one can't have been given the same
        // port.
        Loopback gone(Factory(shared), Options());
        deadPort = gone.Server->Port();
    }
    ClientSettings settings = server.Client();
    // Put in front, so the working address is the second in the list and the client has to move on
    // to it.
    settings.Addresses.prepend(QStringLiteral("localhost:%1").arg(deadPort));
    RemoteAppServer client(settings, kUser, kPassword);
    EXPECT_EQ(client.CurrentAddress(), server.Address());
}

TEST(RemoteLoopback, ALostAnswerIsSettledByAskingTheServer)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    ClientSettings settings = server.Client();
    // Far shorter than the 1500 ms that Sleep takes, so each call below runs out of time while the
    // function is still asleep, and the client has to ask what became of it.
    settings.CallTimeout = std::chrono::milliseconds(300);
    RemoteAppServer client(settings, kUser, kPassword);
    // Sleep uses the first element only; the second is there to appear in the text that describes
    // the call.
    const Variant params(
        QList<Variant>{Variant(int32_t(1500)), Variant(QStringLiteral("NM_PREPA"))});
    Variant output;
    QString errorText;

    // The server says that the call had no effect, so the client reports it as failed, with 1 and
    // a text naming function and arguments, and raises nothing.
    shared.Probe = remote::Outcome::NotDone;
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Sleep"), params, output, errorText), 1);
    EXPECT_TRUE(errorText.contains(QStringLiteral("Sleep(1500, \"NM_PREPA\")")))
        << errorText.toStdString();
    EXPECT_TRUE(errorText.contains(QStringLiteral("no se ejecutó")));

    shared.Probe = remote::Outcome::Done;
    // Still holds the text of the case before; without clearing it, the check that success leaves
    // no error text would prove nothing.
    errorText.clear();
    EXPECT_EQ(client.ExecRemoteFunction(QStringLiteral("Sleep"), params, output, errorText), 0);
    EXPECT_TRUE(errorText.isEmpty());

    // When the server can't tell either, the client raises an exception: returning 0 or 1 would
    // claim a result that nobody knows.
    shared.Probe = remote::Outcome::Unknown;
    const QString unknown = Raised(
        [&] { client.ExecRemoteFunction(QStringLiteral("Sleep"), params, output, errorText); });
    EXPECT_TRUE(unknown.contains(QStringLiteral("no puede decir"))) << unknown.toStdString();
}

TEST(RemoteLoopback, SessionsOfManyThreadsRunSideBySide)
{
    Shared shared;
    Loopback server(Factory(shared), Options());
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    // `t` is captured by value because the loop changes it while the threads run; the rest is
    // shared by reference and outlives them through the join.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // One client per thread, so eight sessions are open side by side on the same server.
            RemoteAppServer client(server.Client(), kUser, kPassword);
            for (int i = 0; i < 20; ++i) {
                Variant output;
                QString errorText;
                // The number differs for every call, as i stays below 100: thread 3 sends 305 in
                // its turn 5. An answer delivered to the wrong session would not match and would
                // not be counted.
                if (client.ExecRemoteFunction(QStringLiteral("Echo"), Variant(int32_t(t * 100 + i)),
                                              output, errorText) == 0 &&
                    output.RawInt() == t * 100 + i)
                    ++ok;
            }
        });
    for (std::thread &t : threads)
        t.join();
    // 8 threads with 20 calls each; fewer means that some call failed or got another call's
    // answer.
    EXPECT_EQ(ok, 160);
}
