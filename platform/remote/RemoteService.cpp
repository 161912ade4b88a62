/*
 * Serves the application-server interface over gRPC, giving each login a session with its own
 * server object and worker thread. OpenSession checks the protocol version and the login delay,
 * runs the factory on the worker and hands out a random token. Later calls present that token; Run
 * finds the session, decodes the request on the gRPC thread and executes it on the worker.
 * Sessions sit in a table guarded by m_mutex and are shared by pointer, so a removed one lives
 * until its running calls return. They are destroyed outside that lock, because ending one can
 * take time.
 */
#include "platform/remote/RemoteService.h"

#include "platform/data/Params.h"
#include "platform/remote/Codec.h"
#include "platform/remote/RemoteProtocol.h"
#include "platform/remote/SessionWorker.h"
#include "platform/remote/appserver_remote.grpc.pb.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <atomic>
#include <condition_variable>
#include <grpcpp/grpcpp.h>
#include <mutex>
#include <thread>

namespace remote {

using Clock = std::chrono::steady_clock;
using grpc::ServerContext;
using grpc::Status;
using grpc::StatusCode;
using rtl::Variant;

namespace {

// A client's text as it may appear in one line of the log: no line breaks
// or other control characters, and not longer than a name needs.
QString Printable(const QString &text, qsizetype max = 64)
{
    QString out;
    for (QChar c : text.left(max))
        out += c.unicode() < 32 || c.unicode() == 127 ? QChar(u'?') : c;
    // The mark comes on top of the limit: a text of 70 characters gives the first 64 plus the
    // ellipsis.
    return text.size() > max ? out + QStringLiteral("…") : out;
}

// "ipv4:10.0.0.5:51234" -> "ipv4:10.0.0.5": failed logins count per
// address, whatever port a client comes from.
QString PeerHost(const std::string &peer)
{
    const QString p = QString::fromStdString(peer);
    // A socket path has no port, and a colon inside it must not be taken for one.
    if (p.startsWith(QLatin1String("unix:")))
        return p;
    // "ipv6:[::1]:5000" is cut at its last colon. With a single colon, the one after the scheme,
    // there is no port and the text stays whole.
    const qsizetype colon = p.lastIndexOf(u':');
    return colon > p.indexOf(u':') ? p.left(colon) : p;
}

// Gives the table's key for a token, 32 raw bytes. Inserting, finding and removing a session must
// all go through it, as the table does not hold the token itself.
QByteArray TokenHash(const std::string &token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256);
}

std::string NewToken()
{
    // Eight 32-bit words from the system generator make 256 random bits, sent as 64 hex digits
    // because a gRPC metadata value under a plain key must be printable ASCII.
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex().toStdString();
}

// An exception of the served object, carried to the client with its kind
// so that the client raises the same kind with the same message.
Status ApplicationError(const std::exception &e)
{
    // The first matching cast wins, so a type derived from another in this chain has to be tested
    // before its base. Other exceptions, standard ones included, travel as "Exception".
    const char *kind = "Exception";
    if (dynamic_cast<const rtl::EDatabaseError *>(&e))
        kind = "EDatabaseError";
    else if (dynamic_cast<const rtl::EVariantError *>(&e))
        kind = "EVariantError";
    else if (dynamic_cast<const rtl::EConvertError *>(&e))
        kind = "EConvertError";
    else if (dynamic_cast<const rtl::EIndexError *>(&e))
        kind = "EIndexError";
    // The kind goes in the status details, apart from the message. Refusals made by this service
    // use other codes, so FAILED_PRECONDITION marks an error raised by the work itself.
    return Status(StatusCode::FAILED_PRECONDITION, e.what(), kind);
}

const char *CodeName(StatusCode code)
{
    switch (code) {
    case StatusCode::OK:
        return "OK";
    case StatusCode::CANCELLED:
        return "CANCELLED";
    case StatusCode::INVALID_ARGUMENT:
        return "INVALID_ARGUMENT";
    case StatusCode::DEADLINE_EXCEEDED:
        return "DEADLINE_EXCEEDED";
    case StatusCode::FAILED_PRECONDITION:
        return "FAILED_PRECONDITION";
    case StatusCode::RESOURCE_EXHAUSTED:
        return "RESOURCE_EXHAUSTED";
    case StatusCode::UNAUTHENTICATED:
        return "UNAUTHENTICATED";
    case StatusCode::UNAVAILABLE:
        return "UNAVAILABLE";
    case StatusCode::UNIMPLEMENTED:
        return "UNIMPLEMENTED";
    default:
        return "ERROR";
    }
}

// Thrown by ChunkSink to unwind out of the served object's ProviderStream when the stream is
// broken. RunIn catches it ahead of std::exception, its base; in the other order it would be
// reported as an application error.
class CallCancelled : public std::exception
{
};

// One logged-in client. The table holds a reference and so does each call in progress; whichever
// drops the last one runs the destructor, on its own thread.
struct Session
{
    QString User;
    // Counts calls from admission to return, so those still waiting for the worker are included.
    std::atomic<int> InFlight{0};
    std::mutex Mutex;           // guards LastUsed
    Clock::time_point LastUsed; // end of the last call
    SessionObjects Objects;     // touched on the worker only
    SessionWorker Worker;

    // Call waits for the worker, so Objects is already empty when the members go. They are
    // destroyed in reverse order, Worker before Objects, and after that no thread would be left to
    // release the objects on.
    ~Session()
    {
        // The objects go on the thread that made them.
        Worker.Call([this] { Objects = SessionObjects(); });
    }
};

// Refused logins from one address since its last successful one, whatever user names were tried.
struct LoginFailures
{
    int Count = 0;
    Clock::time_point Last;
};

// Hands a provider's rows to the stream in chunks; the first chunk also
// carries the fields.
class ChunkSink final : public appserver::IRowSink
{
public:
    ChunkSink(grpc::ServerWriter<pb::ProviderChunk> *writer, int rowsPerChunk)
        : m_writer(writer), m_rowsPerChunk(rowsPerChunk)
    {
    }

    void Fields(const QList<appserver::FieldDef> &fields) override
    {
        // Nothing is sent yet: the fields wait in m_chunk and leave with the first rows, or
        // through Finish when there are none.
        for (const appserver::FieldDef &f : fields)
            Encode(f, m_chunk.add_fields());
    }

    void Row(std::vector<Variant> values) override
    {
        pb::Row *row = m_chunk.add_rows();
        for (const Variant &v : values)
            Encode(v, row->add_values());
        // With 100 rows per chunk, 250 rows leave as 100 and 100 from here and 50 from Finish;
        // with 200 rows Finish finds nothing left to send.
        if (m_chunk.rows_size() >= m_rowsPerChunk)
            Flush();
    }

    void Finish()
    {
        // An empty result still sends its fields, and a result without fields or rows sends one
        // empty chunk, so a successful stream has at least one message.
        if (m_chunk.rows_size() > 0 || m_chunk.fields_size() > 0 || !m_sentAny)
            Flush();
    }

private:
    void Flush()
    {
        // Write can block while the client is slow to read, and it does so on the session's
        // worker, which holds back the session's other calls.
        if (!m_writer->Write(m_chunk))
            throw CallCancelled(); // the client went away: stop reading rows
        m_sentAny = true;
        m_chunk.Clear();
    }

    grpc::ServerWriter<pb::ProviderChunk> *m_writer;
    int m_rowsPerChunk;
    bool m_sentAny = false;
    pb::ProviderChunk m_chunk;
};

} // namespace

// gRPC calls the overridden methods from its own threads, several at a time. m_mutex guards
// m_sessions, m_failures and m_stop; the options do not change once the constructor is done.
class RemoteService::Impl final : public pb::AppServer::Service
{
public:
    Impl(SessionFactory factory, ServiceOptions options)
        : m_factory(std::move(factory)), m_options(std::move(options)), m_reaper([this] { Reap(); })
    {
        // The reaper is already running here, but it reads only IdleTimeout from the options.
        // OpenSession announces this number as unsigned, where -1 would turn into 4294967295.
        if (m_options.RowsPerChunk < 1)
            m_options.RowsPerChunk = 1;
    }

    ~Impl() override
    {
        {
            // The lock is released before the join because Reap needs m_mutex to come out of its
            // wait and see m_stop. The sessions are closed once the reaper can no longer touch the
            // table. No gRPC call may still be using this object.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_reaper.join();
        CloseAll();
    }

    int SessionCount()
    {
        std::lock_guard lock(m_mutex);
        return int(m_sessions.size());
    }

    void CloseAll()
    {
        QHash<QByteArray, std::shared_ptr<Session>> gone;
        {
            std::lock_guard lock(m_mutex);
            // After the swap the old tokens are unknown at once, and other calls can use the table
            // while the sessions are being ended.
            gone.swap(m_sessions);
        }
        gone.clear(); // outside the lock: each waits for its running call
    }

    Status OpenSession(ServerContext *ctx, const pb::OpenSessionRequest *req,
                       pb::OpenSessionReply *reply) override
    {
        const auto start = Clock::now();
        const QString user = Text(req->user());
        // Open has many ways out; wrapping it here gives each of them one log record. The user
        // comes from the request because a refused login has no session.
        Status status = Open(ctx, *req, reply);
        Log(ctx, user, QStringLiteral("OpenSession"), start, status, QString());
        return status;
    }

    Status CloseSession(ServerContext *ctx, const pb::CloseSessionRequest *,
                        pb::CloseSessionReply *) override
    {
        const auto start = Clock::now();
        std::shared_ptr<Session> session;
        Status status = Find(ctx, session);
        if (status.ok()) {
            // The local pointer still holds the session, so remove only takes it out of the table
            // and its destructor does not run under m_mutex. From here on, new calls with the
            // token are refused.
            std::lock_guard lock(m_mutex);
            m_sessions.remove(TokenHash(TokenOf(ctx)));
        }
        // Copied before the reset, since the log record needs the name after the session may be
        // gone.
        const QString user = session ? session->User : QString();
        session.reset(); // ends the session once its running call is done
        Log(ctx, user, QStringLiteral("CloseSession"), start, status, QString());
        return status;
    }

    Status ProviderGetData(ServerContext *ctx, const pb::ProviderRequest *req,
                           grpc::ServerWriter<pb::ProviderChunk> *writer) override
    {
        return Run(ctx, QStringLiteral("ProviderGetData ") + Printable(Text(req->provider())),
                   [&](Session &s, QString &) {
                       // Decoded here, before the work is queued, so that a malformed request is
                       // refused without touching the server object. The shared pointer lets the
                       // returned work outlive this lambda and still be copyable, as std::function
                       // requires.
                       auto params = std::make_shared<data::TParams>(Decode(req->params()));
                       return [&s, params, req, writer, this] {
                           ChunkSink sink(writer, m_options.RowsPerChunk);
                           s.Objects.Server->ProviderStream(
                               Text(req->provider()), Text(req->command_text()), *params, sink);
                           // Reached only when ProviderStream returns normally. If it throws, rows
                           // still in the buffer are dropped and the client gets the error status
                           // after the chunks already sent.
                           sink.Finish();
                       };
                   });
    }

    Status ExecRemoteFunction(ServerContext *ctx, const pb::RemoteFunctionRequest *req,
                              pb::RemoteFunctionReply *reply) override
    {
        return Run(ctx, QStringLiteral("ExecRemoteFunction ") + Printable(Text(req->name())),
                   [&](Session &s, QString &note) {
                       auto params = std::make_shared<Variant>(Decode(req->params()));
                       return [&s, &note, params, req, reply] {
                           Variant output;
                           QString errorText;
                           const int32_t result = s.Objects.Server->ExecRemoteFunction(
                               Text(req->name()), *params, output, errorText);
                           reply->set_result(result);
                           Encode(output, reply->mutable_output());
                           reply->set_error_text(Utf8(errorText));
                           // A result other than 0 is an answer, not a failed call: the status
                           // stays OK and the client receives the number and its text. The note
                           // makes it visible in the log.
                           if (result != 0)
                               note = QStringLiteral("resultado %1").arg(result);
                       };
                   });
    }

    Status Invoke(ServerContext *ctx, const pb::InvokeRequest *req, pb::InvokeReply *reply) override
    {
        return Run(ctx, QStringLiteral("Invoke ") + Printable(Text(req->method())),
                   [&](Session &s, QString &) {
                       // Inputs, output and message all go both ways: the method may change them,
                       // so each is decoded into a variable of its own and encoded again after the
                       // call.
                       auto inputs = std::make_shared<Variant>(Decode(req->inputs()));
                       auto output = std::make_shared<Variant>(Decode(req->output()));
                       return [&s, inputs, output, req, reply] {
                           QString message = Text(req->message());
                           const Variant result = s.Objects.Server->Invoke(
                               Text(req->method()), *inputs, *output, message);
                           Encode(result, reply->mutable_result());
                           Encode(*inputs, reply->mutable_inputs());
                           Encode(*output, reply->mutable_output());
                           reply->set_message(Utf8(message));
                       };
                   });
    }

    Status CallOutcome(ServerContext *ctx, const pb::OutcomeRequest *req,
                       pb::OutcomeReply *reply) override
    {
        return Run(ctx, QStringLiteral("CallOutcome ") + Printable(Text(req->name())),
                   [&](Session &s, QString &note) {
                       auto params = std::make_shared<Variant>(Decode(req->params()));
                       return [&s, &note, params, req, reply] {
                           // Stays Unknown when the session has no probe, so the client is told
                           // that nobody can say instead of being given a guess. The probe gets
                           // the parameters as well as the name.
                           Outcome o = Outcome::Unknown;
                           if (s.Objects.Probe)
                               o = s.Objects.Probe(Text(req->name()), *params);
                           reply->set_state(o == Outcome::Done      ? pb::OutcomeReply::DONE
                                            : o == Outcome::NotDone ? pb::OutcomeReply::NOT_DONE
                                                                    : pb::OutcomeReply::UNKNOWN);
                           note = o == Outcome::Done      ? QStringLiteral("hecha")
                                  : o == Outcome::NotDone ? QStringLiteral("no hecha")
                                                          : QStringLiteral("desconocido");
                       };
                   });
    }

private:
    static std::string TokenOf(ServerContext *ctx)
    {
        const auto &metadata = ctx->client_metadata();
        const auto it = metadata.find(kSessionMetadataKey);
        // A gRPC metadata value is not null-terminated, so the string is built with its explicit
        // size. A call without the key gives an empty token, for which Find has its own message.
        return it == metadata.end() ? std::string()
                                    : std::string(it->second.data(), it->second.size());
    }

    // Looks up the caller's session and takes a reference to it. On failure `session` stays null,
    // which Run and CloseSession rely on when they log. Takes m_mutex itself, so the caller must
    // not hold it.
    Status Find(ServerContext *ctx, std::shared_ptr<Session> &session)
    {
        const std::string token = TokenOf(ctx);
        if (token.empty())
            return Status(StatusCode::UNAUTHENTICATED,
                          "La llamada no trae una sesión; inicie sesión primero");
        std::lock_guard lock(m_mutex);
        session = m_sessions.value(TokenHash(token));
        if (!session)
            return Status(StatusCode::UNAUTHENTICATED,
                          "La sesión no es válida o terminó (cierre, inactividad o reinicio del "
                          "servidor); inicie sesión de nuevo");
        return Status::OK;
    }

    Status Open(ServerContext *ctx, const pb::OpenSessionRequest &req, pb::OpenSessionReply *reply)
    {
        // Versions must be equal; neither side adapts to the other.
        if (req.protocol_version() != kProtocolVersion)
            return Status(StatusCode::UNIMPLEMENTED,
                          QStringLiteral("El cliente habla la versión %1 del protocolo y este "
                                         "servidor la %2; actualice el que sea más antiguo")
                              .arg(req.protocol_version())
                              .arg(kProtocolVersion)
                              .toStdString());
        const QString host = PeerHost(ctx->peer());
        {
            // Both limits are checked before the worker and the factory come in, so a refused
            // attempt costs no thread and no login.
            std::lock_guard lock(m_mutex);
            const auto it = m_failures.find(host);
            if (it != m_failures.end() && it->Count >= m_options.FreeLoginFailures) {
                // What is left of the delay counts from the last failure: with a delay of 4 s and
                // a failure 2.5 s ago, 1.5 s remain. The message rounds up to 2 s, so a client
                // that waits as told is not refused for being early. An attempt refused here does
                // not add to the count.
                const auto wait = LoginDelay(it->Count) - (Clock::now() - it->Last);
                if (wait > Clock::duration::zero())
                    return Status(
                        StatusCode::RESOURCE_EXHAUSTED,
                        QStringLiteral("Demasiados intentos fallidos de inicio de sesión desde "
                                       "este equipo; espere %1 s")
                            .arg(std::chrono::ceil<std::chrono::seconds>(wait).count())
                            .toStdString());
            }
            if (m_sessions.size() >= m_options.MaxSessions)
                return Status(StatusCode::RESOURCE_EXHAUSTED,
                              "El servidor de aplicaciones tiene el máximo de sesiones abiertas");
        }

        auto session = std::make_shared<Session>();
        session->User = Text(req.user());
        try {
            // The factory runs on the worker so that the objects are made on the thread that will
            // use and release them. Call waits and passes on the factory's exceptions. m_mutex is
            // not held, so a slow login does not stop other clients.
            session->Worker.Call(
                [&] { session->Objects = m_factory(session->User, Text(req.password())); });
        } catch (const ELoginRefused &) {
            // Only a refused login counts towards the delay; the factory's other exceptions,
            // handled below, leave the count alone. The answer does not say whether the user or
            // the password was wrong.
            std::lock_guard lock(m_mutex);
            LoginFailures &f = m_failures[host];
            ++f.Count;
            f.Last = Clock::now();
            return Status(StatusCode::UNAUTHENTICATED, "Usuario o contraseña no válidos");
        } catch (const std::exception &e) {
            return Status(StatusCode::UNAVAILABLE,
                          std::string("El servidor de aplicaciones no puede atender la sesión: ") +
                              e.what());
        }
        if (!session->Objects.Server)
            return Status(StatusCode::UNAVAILABLE,
                          "El servidor de aplicaciones no puede atender la sesión");

        const std::string token = NewToken();
        // Must be set before the session enters the table: with the default time point the reaper
        // could take it for long idle and close it at once. No lock is needed while no other
        // thread can see it.
        session->LastUsed = Clock::now();
        {
            std::lock_guard lock(m_mutex);
            // A successful login clears the address's count, so its next failures start again from
            // the free ones.
            m_failures.remove(host);
            m_sessions.insert(TokenHash(token), session);
        }
        reply->set_protocol_version(kProtocolVersion);
        reply->set_token(token);
        reply->set_prog_id(Utf8(m_options.ProgId));
        reply->set_class_id(Utf8(m_options.ClassId));
        reply->set_rows_per_chunk(uint32_t(m_options.RowsPerChunk));
        reply->set_idle_timeout_seconds(uint32_t(m_options.IdleTimeout.count()));
        return Status::OK;
    }

    Clock::duration LoginDelay(int failures) const
    {
        // With 3 free failures, a first delay of 1 s and a maximum of 30 s, failure 3 gives 1 s,
        // failure 4 gives 2 s and failure 8 reaches 32 s, cut to 30. Doubling stops at the
        // maximum, so a large count cannot overflow the delay.
        auto delay = m_options.FirstLoginDelay;
        for (int i = m_options.FreeLoginFailures; i < failures && delay < m_options.MaxLoginDelay;
             ++i)
            delay *= 2;
        return std::min(delay, m_options.MaxLoginDelay);
    }

    // One call of a session: the token is checked, the request decoded
    // (`prepare`, on the gRPC thread, returns the work), then the work runs
    // on the session's thread. Nothing runs for a call that is refused.
    template <typename Prepare> Status Run(ServerContext *ctx, const QString &call, Prepare prepare)
    {
        const auto start = Clock::now();
        // This reference keeps the session alive for the whole call, even if it is closed or
        // reaped meanwhile.
        std::shared_ptr<Session> session;
        QString note;
        Status status = Find(ctx, session);
        if (status.ok())
            status = RunIn(ctx, *session, prepare, note);
        Log(ctx, session ? session->User : QString(), call, start, status, note);
        return status;
    }

    template <typename Prepare>
    Status RunIn(ServerContext *ctx, Session &s, Prepare &prepare, QString &note)
    {
        // Adding first and comparing the old value makes the test atomic: with a limit of 4, a
        // fifth call sees 4, takes its place back and is refused. Two calls cannot both get the
        // last place.
        if (s.InFlight.fetch_add(1) >= m_options.CallsInFlightPerSession) {
            s.InFlight.fetch_sub(1);
            return Status(StatusCode::RESOURCE_EXHAUSTED,
                          QStringLiteral("La sesión ya tiene %1 llamadas en curso; no se ejecutó")
                              .arg(m_options.CallsInFlightPerSession)
                              .toStdString());
        }
        // Gives the place back on every way out after admission. LastUsed is renewed before
        // InFlight drops, both under the mutex, so the reaper cannot see an idle session with an
        // old time.
        struct Done
        {
            Session &s;
            ~Done()
            {
                std::lock_guard lock(s.Mutex);
                s.LastUsed = Clock::now();
                s.InFlight.fetch_sub(1);
            }
        } done{s};

        std::function<void()> work;
        try {
            work = prepare(s, note);
        } catch (const EProtocolError &e) {
            return Status(StatusCode::INVALID_ARGUMENT,
                          std::string("Solicitud mal formada; no se ejecutó: ") + e.what());
        }
        Status status = Status::OK;
        // Call returns only after the lambda has run, which is why the references to locals, the
        // request and the reply stay valid.
        s.Worker.Call([&] {
            // A call whose deadline passed or whose client left while it
            // waited for the session's earlier calls does not start.
            if (ctx->IsCancelled() || ctx->deadline() < std::chrono::system_clock::now()) {
                // Both cases share this code, and its text promises that nothing was executed.
                // Once the work has started the deadline is not checked again here.
                status = Status(StatusCode::DEADLINE_EXCEEDED,
                                "El plazo de la llamada venció antes de empezar; no se ejecutó");
                return;
            }
            // Exceptions are turned into a status on the worker, so a failing call leaves the
            // session open for the next one.
            try {
                work();
            } catch (const CallCancelled &) {
                status = Status(StatusCode::CANCELLED, "El cliente abandonó la llamada");
            } catch (const std::exception &e) {
                status = ApplicationError(e);
            }
        });
        return status;
    }

    void Log(ServerContext *ctx, const QString &user, const QString &call, Clock::time_point start,
             const Status &status, const QString &note)
    {
        // Without a log function no record is built. When there is one, it runs on the calling
        // gRPC thread without m_mutex, so it must accept simultaneous calls.
        if (!m_options.Log)
            return;
        CallRecord r;
        r.Peer = QString::fromStdString(ctx->peer());
        r.User = Printable(user, 32);
        r.Call = call;
        r.Duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        if (status.ok())
            r.Outcome = note.isEmpty() ? QStringLiteral("OK") : note;
        else
            r.Outcome = QLatin1String(CodeName(status.error_code())) + QStringLiteral(": ") +
                        Printable(QString::fromStdString(status.error_message()), 200);
        m_options.Log(r);
    }

    // Ends the sessions that have been idle for longer than the timeout.
    void Reap()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            // Waiting releases m_mutex. Waking early does no harm, since each round checks all
            // sessions again, and a session may outlast its timeout by about this interval.
            m_wake.wait_for(lock, std::chrono::milliseconds(250));
            const auto now = Clock::now();
            // Collects the expired sessions so that erase does not drop their last reference while
            // the lock is held.
            QList<std::shared_ptr<Session>> idle;
            for (auto it = m_sessions.begin(); it != m_sessions.end();) {
                Session &s = **it;
                bool expired;
                {
                    // The order is m_mutex first, then the session's mutex. The end of a call
                    // takes only the second, so the two cannot deadlock.
                    std::lock_guard sessionLock(s.Mutex);
                    expired = s.InFlight.load() == 0 && now - s.LastUsed > m_options.IdleTimeout;
                }
                if (expired) {
                    idle << *it;
                    it = m_sessions.erase(it);
                } else {
                    ++it;
                }
            }
            // Ending a session waits for its worker, and holding m_mutex meanwhile would stop
            // every call that looks up a token.
            lock.unlock();
            idle.clear();
            lock.lock();
        }
    }

    SessionFactory m_factory;
    ServiceOptions m_options;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    QHash<QByteArray, std::shared_ptr<Session>> m_sessions; // by SHA-256 of the token
    QHash<QString, LoginFailures> m_failures;               // by peer address
    // Declared last so that the thread starts when the members it uses already exist.
    std::thread m_reaper;
};

RemoteService::RemoteService(SessionFactory factory, ServiceOptions options)
    : m_impl(std::make_unique<Impl>(std::move(factory), std::move(options)))
{
}

RemoteService::~RemoteService() = default;

grpc::Service *RemoteService::Service()
{
    // The pointer stays owned by this object, which must outlive the gRPC server it is registered
    // with.
    return m_impl.get();
}

int RemoteService::SessionCount() const
{
    return m_impl->SessionCount();
}

void RemoteService::CloseAllSessions()
{
    // Ends the present sessions only; new logins are still accepted afterwards.
    m_impl->CloseAll();
}

} // namespace remote
