// Fault plans make chosen calls of a server fail the way the server itself
// fails, and leave every other call alone. The registry finds servers by
// program id or class id.

#include "ServerTest.h"

#include "platform/data/DataSet.h"
#include "platform/data/Params.h"
#include "tests/support/FaultPlan.h"

namespace {

using rtl::Variant;
using server::kNmPrgseProgId;
using znmtest::FaultPlan;

class FaultPlanTest : public servertest::ServerTest
{
protected:
    // Asks for sequence 1 of company 1 in 2026 to be copied to sequence 2. The result is returned
    // and the refusal's text lands in the caller's string; an exception passes through to the
    // test.
    int32_t Generate(const char *table, QString &text)
    {
        Variant out;
        return Server().ExecRemoteFunction(
            QStringLiteral("GenerarDatos"),
            Variant(QList<Variant>{Variant(table), Variant(int32_t(1)), Variant(int16_t(2026)),
                                   Variant(int32_t(1)), Variant(int32_t(2))}),
            out, text);
    }
    // Counts the rows of the sequence that Generate writes, so 0 means that the copy left nothing
    // behind.
    qlonglong NewRows(const char *table)
    {
        return Scalar(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SEC_PRES = 2").arg(QLatin1String(table)));
    }
};

TEST_P(FaultPlanTest, RefusesOrThrowsOnTheChosenCallOnly)
{
    // The plan is shared with the scope, so the test can still ask it for its call count after the
    // calls are made.
    auto plan = std::make_shared<FaultPlan>();
    // Calls are numbered from 1, so this refuses the second GenerarDatos call, whatever table it
    // names.
    plan->Refuse(QStringLiteral("GenerarDatos"), 2, QStringLiteral("Tabla bloqueada"));
    // The name is in lower case on purpose of the check: it must match the same function, and both
    // rules must count the same calls.
    plan->Throw(QStringLiteral("generardatos"), 3, QStringLiteral("Conexión perdida"));
    znmtest::FaultPlanScope scope(kNmPrgseProgId, plan);

    QString text;
    // Call 1 is let through. It has to be NM_PREPA, because the detail tables are refused until
    // the new sequence has its header there, and call 4 needs to succeed.
    EXPECT_EQ(Generate("NM_PREPA", text), 0) << text.toStdString();
    EXPECT_EQ(Generate("NM_PREAU", text), 1);
    EXPECT_EQ(text, QStringLiteral("Tabla bloqueada"));
    EXPECT_EQ(NewRows("NM_PREAU"), 0);
    // Call 3 throws instead of returning a result, and the table must stay without new rows just
    // as after the refusal.
    try {
        Generate("NM_PRECC", text);
        ADD_FAILURE() << "no exception";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Conexión perdida"));
    }
    EXPECT_EQ(NewRows("NM_PRECC"), 0);
    // The text still holds the refusal of call 2, which would mislead if call 4 failed and printed
    // it.
    text.clear();
    EXPECT_EQ(Generate("NM_PRECR", text), 0) << text.toStdString();
    EXPECT_GT(NewRows("NM_PRECR"), 0);
    // Failed calls count too: one passed, one refused, one thrown and one passed make 4.
    EXPECT_EQ(plan->Calls(QStringLiteral("GenerarDatos")), 4);
}

TEST_P(FaultPlanTest, ProvidersAndMethodsFailTheirOwnWay)
{
    auto plan = std::make_shared<FaultPlan>();
    plan->Refuse(QStringLiteral("DtsPQBE"), FaultPlan::EveryCall, QStringLiteral("Sin servicio"));
    plan->Refuse(QStringLiteral("DiviPol"), 1, QStringLiteral("División no disponible"));
    plan->Throw(QStringLiteral("EjecutarSQL"), 1, QStringLiteral("Servidor caído"));
    znmtest::FaultPlanScope scope(kNmPrgseProgId, plan);

    // Two rounds tell EveryCall apart from a rule for the first call only.
    for (int call = 1; call <= 2; ++call) {
        data::TDataSet into;
        try {
            Server().ProviderGetData(QStringLiteral("DtsPQBE"),
                                     QStringLiteral("select cod_empr from gn_empre"),
                                     data::TParams(), into);
            ADD_FAILURE() << "served on call " << call;
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Sin servicio"));
        }
    }

    Variant codes(QList<Variant>{Variant(int16_t(169))}), out;
    QString message;
    // A refused method answers through its result and message, and leaves the output empty.
    EXPECT_EQ(Server().Invoke(QStringLiteral("DiviPol"), codes, out, message).ToInt32(), 1);
    EXPECT_EQ(message, QStringLiteral("División no disponible"));
    EXPECT_TRUE(out.IsEmpty());
    message.clear();
    // The rule covered call 1 only, so this one reaches the real method, which names country 169.
    EXPECT_EQ(Server().Invoke(QStringLiteral("DiviPol"), codes, out, message).ToInt32(), 0);
    EXPECT_EQ(out[0].ToString(), QStringLiteral("COLOMBIA"));

    // The server itself refuses this statement with result 1 and no exception, so a throw here can
    // only come from the plan.
    Variant statement(QList<Variant>{Variant("DELETE FROM GN_EMPRE")});
    EXPECT_THROW(Server().Invoke(QStringLiteral("EjecutarSQL"), statement, out, message),
                 rtl::Exception);
}

TEST_P(FaultPlanTest, APlanForAnotherServerOrOneRemovedChangesNothing)
{
    auto plan = std::make_shared<FaultPlan>();
    plan->Refuse(QStringLiteral("GenerarDatos"), FaultPlan::EveryCall, QStringLiteral("no"));
    QString text;
    {
        // The plan is installed under another program id, so the suite's server must not consult
        // it.
        znmtest::FaultPlanScope other(QStringLiteral("Otro.Servidor"), plan);
        EXPECT_EQ(Generate("NM_PREPA", text), 0) << text.toStdString();
    }
    {
        // The scope ends with its block, which takes the plan out again before the next copy.
        znmtest::FaultPlanScope mine(kNmPrgseProgId, plan);
    }
    // A different table, since NM_PREPA already has rows in sequence 2 and a second copy would be
    // refused with or without a plan.
    EXPECT_EQ(Generate("NM_PREAD", text), 0) << text.toStdString();
    // Zero shows that the plan never saw the two copies, not merely that it let them pass.
    EXPECT_EQ(plan->Calls(QStringLiteral("GenerarDatos")), 0);
}

// Runs the fixture's tests once for each engine the support code lists, with the engine's name in
// the test's name.
INSTANTIATE_TEST_SUITE_P(Engines, FaultPlanTest, testing::ValuesIn(znmtest::AllEngines()),
                         znmtest::EngineName);

// A stand-in server for the registry tests: it only says who it is.
class NamedServer : public appserver::IAppServer
{
public:
    explicit NamedServer(QString name) : m_name(std::move(name)) {}
    void ProviderGetData(const QString &, const QString &, const data::TParams &,
                         data::TDataSet &) override
    {
    }
    // The name travels in the error text even though the result says success; NameOf reads it back
    // from there.
    int32_t ExecRemoteFunction(const QString &, const Variant &, Variant &,
                               QString &errorText) override
    {
        errorText = m_name;
        return 0;
    }
    Variant Invoke(const QString &, Variant &, Variant &, QString &) override { return {}; }

private:
    QString m_name;
};

// Works only with a server that answers like NamedServer: the function name and parameters passed
// here mean nothing.
QString NameOf(appserver::IAppServer &server)
{
    Variant out;
    QString name;
    server.ExecRemoteFunction(QString(), Variant(), out, name);
    return name;
}

TEST(AppServerRegistry, FindsServersByEitherIdIgnoringCase)
{
    znmtest::TestDatabase db(data::Engine::SQLite, znmtest::Content::Schema);
    for (const QString &id : {kNmPrgseProgId, kNmPrgseProgId.toLower(), server::kNmPrgseClassId,
                              server::kNmPrgseClassId.toLower()}) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_NE(appserver::CreateServer(id, db.Params()), nullptr);
    }
    // An id that nobody registered raises an exception; the caller does not get a null pointer.
    EXPECT_THROW(appserver::CreateServer(QStringLiteral("No.Registrado"), db.Params()),
                 rtl::Exception);

    const QString id = QStringLiteral("Prueba.Servidor");
    const QString guid = QStringLiteral("{00000000-0000-0000-0000-00000000A001}");
    appserver::RegisterServer(id, guid, [](const data::ConnectionParams &) {
        return std::make_unique<NamedServer>(QStringLiteral("primero"));
    });
    // Registering the same pair of ids again replaces the earlier factory, so the class id must
    // now lead to the second server.
    appserver::RegisterServer(id, guid, [](const data::ConnectionParams &) {
        return std::make_unique<NamedServer>(QStringLiteral("segundo"));
    });
    // The server created here lives until the end of the full expression, long enough for NameOf
    // to use the reference.
    EXPECT_EQ(NameOf(*appserver::CreateServer(guid, db.Params())), QStringLiteral("segundo"));
    // Removal by program id has to take the class id with it, and the first registration must not
    // come back.
    appserver::UnregisterServer(id);
    EXPECT_THROW(appserver::CreateServer(guid, db.Params()), rtl::Exception);
}

} // namespace
