// Deleting a run's log and process-registry row through the application
// server's EjecutarSQL, against a server that records what it is sent.

#include "host/data/SDCOMConnection.h"
#include "library/UGnLibre.h"
#include "platform/appserver/AppServer.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture registers the recording server under this name and the connection looks it up by the
// same name.
const QString kProgId = QStringLiteral("ZnmPrueba.LimpiezaLog");

// The statements are compared character by character, so the odd runs of blanks are part of the
// expectation. The order of the placeholders is also the order of the values sent after the
// statement.
const QString kDetail = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)"
    "    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
const QString kHeader = QStringLiteral(
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)"
    "    AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    "(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) ");
// The registry row is keyed by RMT_IPRO, where the two log tables use RMT_LOGP.
const QString kProcess = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
    ":PIN_RMT_IPRO) AND        (UPPER (RTRIM (COD_USUA)) = UPPER (RTRIM (:PST_COD_USUA))) AND  "
    "      (UPPER (RTRIM (COD_PROG)) = UPPER (RTRIM (:PST_COD_PROG))) ");

struct Call
{
    QString method;
    rtl::Variant inputs;
    // Output and message are passed by reference, so their state is noted on arrival, before the
    // server can write to them.
    bool outputWasEmpty;
    QString messageOnEntry;
};

// What the server answers and what it was asked, shared with the test.
struct Script
{
    // Taken from the front, so the position in the list decides which call gets which answer.
    QList<rtl::Variant> results; // one per call; success once they run out
    QString message;             // returned with a result of 1
    QList<Call> calls;
};

// The connection creates the server through a factory and the test never holds the object; the
// shared script is the only link between them.
class RecordingServer : public appserver::IAppServer
{
public:
    explicit RecordingServer(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    void ProviderGetData(const QString &, const QString &, const data::TParams &,
                         data::TDataSet &) override
    {
        // A clean-up that went through a provider would end in this exception and not pass
        // unnoticed.
        throw rtl::Exception(QStringLiteral("sin proveedores"));
    }
    int32_t ExecRemoteFunction(const QString &, const rtl::Variant &, rtl::Variant &,
                               QString &) override
    {
        return -1;
    }
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        // Recorded before the answer is chosen, so refused calls are counted as well.
        m_script->calls.append({method, inputs, output.IsEmpty(), message});
        if (m_script->results.isEmpty())
            return rtl::Variant(int32_t(0));
        const rtl::Variant result = m_script->results.takeFirst();
        // The message is filled only for a result of 1. The numeric check comes first because a
        // script may also return an empty variant.
        if (result.IsNumeric() && result == rtl::Variant(int32_t(1)))
            message = m_script->message;
        return result;
    }

private:
    std::shared_ptr<Script> m_script;
};

class LogCleanup : public testing::Test
{
protected:
    LogCleanup() : script(std::make_shared<Script>())
    {
        // The factory captures a copy of the shared pointer, so any server it creates writes to
        // the same script, and it ignores the connection parameters.
        appserver::RegisterServer(kProgId, QStringLiteral("{0E6A1C57-0000-4000-8000-00000000E401}"),
                                  [s = script](const data::ConnectionParams &) {
                                      return std::make_unique<RecordingServer>(s);
                                  });
        connection.SetServerName(kProgId);
    }
    ~LogCleanup() override
    {
        // The connection is closed before its server's registration is withdrawn.
        connection.Close();
        appserver::UnregisterServer(kProgId);
    }

    // Company 3 and session 77 are fixed here, so callers must use those two. The types are
    // checked as well as the values: the company travels as a 16-bit and the session as a 32-bit
    // integer.
    void ExpectInputs(const Call &call, const QString &statement, const char *user,
                      const char *program)
    {
        EXPECT_EQ(call.method, "EjecutarSQL");
        ASSERT_TRUE(call.inputs.IsArray());
        // Fatal, as the elements are indexed below; it leaves only this helper, and the calling
        // test goes on.
        ASSERT_EQ(call.inputs.ArrayLength(), 5);
        EXPECT_EQ(call.inputs[0].ToString(), statement);
        EXPECT_EQ(call.inputs[1].Type(), rtl::VarType::Int16);
        EXPECT_EQ(call.inputs[1].ToInt32(), 3);
        EXPECT_EQ(call.inputs[2].Type(), rtl::VarType::Int32);
        EXPECT_EQ(call.inputs[2].ToInt32(), 77);
        EXPECT_EQ(call.inputs[3].ToString().toStdString(), user);
        EXPECT_EQ(call.inputs[4].ToString().toStdString(), program);
    }

    std::shared_ptr<Script> script;
    host::SDCOMConnection connection;
    TDtmGnLibre log;
};

TEST_F(LogCleanup, LogDeletesTheDetailThenTheHeader)
{
    // The log clean-up trims and upper-cases both codes before sending them: " padm  " arrives as
    // "PADM" and "znmPrgse " as "ZNMPRGSE".
    log.LimpiarLogErrores(&connection, 3, 77, QStringLiteral(" padm  "),
                          QStringLiteral("znmPrgse "));
    ASSERT_EQ(script->calls.size(), 2);
    ExpectInputs(script->calls[0], kDetail, "PADM", "ZNMPRGSE");
    ExpectInputs(script->calls[1], kHeader, "PADM", "ZNMPRGSE");
    // Both calls must start with empty output and message, so nothing from the detail deletion is
    // carried into the header deletion.
    for (const Call &c : script->calls) {
        EXPECT_TRUE(c.outputWasEmpty);
        EXPECT_TRUE(c.messageOnEntry.isEmpty());
    }
}

TEST_F(LogCleanup, RefusedDetailRaisesAndTheHeaderIsNeverSent)
{
    // Only the first answer is scripted. A header deletion sent in spite of the refusal would
    // succeed by default and show up as a second call.
    script->results = {rtl::Variant(int32_t(1))};
    script->message = QStringLiteral("X");
    try {
        log.LimpiarLogErrores(&connection, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Detalle del Log de Errores: X");
    }
    EXPECT_EQ(script->calls.size(), 1);
}

TEST_F(LogCleanup, RefusedHeaderRaisesWithItsOwnMessage)
{
    // The detail is accepted with 0 and the header refused with 1, which leads to the other error
    // text, without "el Detalle del".
    script->results = {rtl::Variant(int32_t(0)), rtl::Variant(int32_t(1))};
    script->message = QStringLiteral("sin permiso");
    try {
        log.LimpiarLogErrores(&connection, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Log de Errores: sin permiso");
    }
    EXPECT_EQ(script->calls.size(), 2);
}

TEST_F(LogCleanup, OnlyAResultOfOneIsARefusal)
{
    // Other numbers, a negative one and even an empty variant count as success.
    const rtl::Variant results[] = {rtl::Variant(int32_t(2)), rtl::Variant(int32_t(-1)),
                                    rtl::Variant(), rtl::Variant(int16_t(0))};
    for (const rtl::Variant &r : results) {
        SCOPED_TRACE(rtl::VarTypeName(r.Type()).toStdString());
        script->calls.clear();
        // Three answers, because the log clean-up uses two and the registry clean-up one; the
        // count of 3 below confirms that none of them stopped the sequence.
        script->results = {r, r, r};
        EXPECT_NO_THROW(log.LimpiarLogErrores(&connection, 3, 77, "PADM", "ZNMPRGSE"));
        EXPECT_NO_THROW(log.LimpiarRegistroProc(&connection, 3, 77, "PADM", "ZNMPRGSE"));
        EXPECT_EQ(script->calls.size(), 3);
    }
}

TEST_F(LogCleanup, ProcessRegistrySendsUserAndProgramAsGiven)
{
    // Unlike the log clean-up, this one neither trims nor changes case; the statement itself does
    // the folding with UPPER and RTRIM.
    log.LimpiarRegistroProc(&connection, 3, 77, QStringLiteral("padm  "), QStringLiteral(" prog"));
    ASSERT_EQ(script->calls.size(), 1);
    ExpectInputs(script->calls[0], kProcess, "padm  ", " prog");

    // The list of results was empty for the first deletion, which therefore succeeded; this answer
    // goes to the next one.
    script->results = {rtl::Variant(int32_t(1))};
    script->message = QStringLiteral("bloqueado");
    try {
        log.LimpiarRegistroProc(&connection, 3, 77, "PADM", "ZNMPRGSE");
        FAIL() << "no error";
    } catch (const rtl::Exception &e) {
        EXPECT_EQ(e.Message(), "Error al Borrar el Registro del Proceso: bloqueado");
    }
}

TEST_F(LogCleanup, ServerThatCannotBeReachedFailsAsTheRemoteLayerSays)
{
    // The name was never registered, so the call fails on connecting, and the empty list shows
    // that the registered server was not used in its place.
    host::SDCOMConnection nowhere;
    nowhere.SetServerName(QStringLiteral("ZnmPrueba.NoRegistrado"));
    EXPECT_THROW(log.LimpiarLogErrores(&nowhere, 3, 77, "PADM", "ZNMPRGSE"), rtl::Exception);
    EXPECT_TRUE(script->calls.isEmpty());
}

} // namespace
