/*
 * Runs the budget process form against a demo database while recording what the form does to the
 * outside. SetUp points the session at the database, registers a server wrapper and a message box
 * handler, then creates the two data modules and the form. Run fills in the inputs and calls the
 * accept handler, with a self-renewing posted event sampling the progress dialog whenever the run
 * pumps messages. Remote calls, boxes and samples gather in fixture members that stay filled
 * across several runs in one test. TearDown undoes the setup in an order that keeps objects alive
 * while others may use them.
 */
#include "tests/process/ProcessFixture.h"

#include "host/session/SessionGlobals.h"
#include "library/UGnLibre.h"
#include "process/DNmPrgse.h"
#include "process/ModuleReferences.h"
#include "process/UNmPrgse.h"
#include "progress/Uprogres.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultServer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace processtest {

namespace {

const QString kRecordingProgId = QStringLiteral("ZNmPrgse.Grabador");

// Keeps every remote function call, then lets the built-in server (under
// its own program id, so that fault plans apply) answer it.
class RecordingServer : public appserver::IAppServer
{
public:
    // Holds a reference to the fixture's call list, so the fixture must outlive the server.
    RecordingServer(std::unique_ptr<appserver::IAppServer> real, std::vector<RemoteCall> &calls)
        : m_real(std::move(real)), m_calls(calls)
    {
    }
    void ProviderGetData(const QString &provider, const QString &commandText,
                         const data::TParams &params, data::TDataSet &into) override
    {
        m_real->ProviderGetData(provider, commandText, params, into);
    }
    int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                               rtl::Variant &output, QString &errorText) override
    {
        // Recorded before forwarding, so a call that ends in an exception still appears in the
        // list.
        m_calls.push_back({name, params});
        return m_real->ExecRemoteFunction(name, params, output, errorText);
    }
    rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                        QString &message) override
    {
        return m_real->Invoke(method, inputs, output, message);
    }

private:
    std::unique_ptr<appserver::IAppServer> m_real;
    std::vector<RemoteCall> &m_calls;
};

// One link of the chain of posted events: handled by one pump, it runs the
// action and posts the next link, which only a later pump handles.
class PumpChain : public QObject
{
public:
    explicit PumpChain(std::function<void()> action) : m_action(std::move(action)) { Post(); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Post first: if the action throws, the next link is already queued and sampling goes on.
        Post();
        m_action();
        return true;
    }

private:
    // Qt owns a posted event and drops those still pending when their receiver is destroyed, so
    // deleting the object ends the chain.
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    std::function<void()> m_action;
};

// Joins host and port, so "db1" with 5432 gives "db1:5432"; port 0 means none is set and leaves
// the host alone.
QString ServerText(const data::ConnectionParams &p)
{
    return p.Port ? p.Server + u':' + QString::number(p.Port) : p.Server;
}

} // namespace

void ProcessTest::SetUp()
{
    db = std::make_unique<znmtest::TestDatabase>(GetParam(), znmtest::Content::Demo);
    TParametrosSesion &sesion = Sesion();
    sesion.gStProtocolo = db->Params().DriverID;
    sesion.gStAliasCnx = db->Params().Database;
    sesion.gStParSrv = ServerText(db->Params());
    // SQLite has no users; the host still passes one, and the server writes
    // it into the audit columns.
    sesion.gStParUsu =
        db->Params().UserName.isEmpty() ? QStringLiteral("ADMIN") : db->Params().UserName;
    sesion.gStParPas = db->Params().Password;
    sesion.gStCodiUsua = QStringLiteral("ADMIN");
    // The error log rows that a test inserts for the report carry this same number in RMT_LOGP.
    sesion.gInSessionID = 41;
    ui::Application().SetTag(1);

    // The factory puts the fault layer inside the recorder, so a call that a fault plan refuses is
    // recorded too.
    appserver::RegisterServer(
        kRecordingProgId, QStringLiteral("{0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9}"),
        [this](const data::ConnectionParams &params) {
            return std::make_unique<RecordingServer>(
                znmtest::WithFaults(server::kNmPrgseProgId,
                                    server::CreateNmPrgseServer(server::kNmPrgseProgId, params)),
                calls);
        });
    m_planScope = std::make_unique<znmtest::FaultPlanScope>(server::kNmPrgseProgId, plan);
    m_handler = std::make_unique<ui::ScopedMessageBoxHandler>(
        [this](const QString &text, const QString &caption, int flags) {
            shown.push_back({text, caption, flags});
            // The answer is read when the box appears, so a test can change cancelAnswer after
            // SetUp.
            return text == kCancelQuestion ? cancelAnswer : ui::IDOK;
        });

    ui::TApplication &application = ui::Application();
    application.CreateForm(DtmGnLibre);
    application.CreateForm(DtmNmPrgse);
    application.CreateForm(FrmNmPrgse);
    form = FrmNmPrgse;
    ASSERT_NE(form, nullptr);
    // Possible only now, because the connection belongs to the form; from here on its remote calls
    // pass through the recorder.
    form->DCOMCnction->SetServerName(kRecordingProgId);
}

void ProcessTest::TearDown()
{
    m_pump.reset();
    // The form goes before the data modules it refers to, and exchange clears each global before
    // the destructor runs.
    delete std::exchange(FrmNmPrgse, nullptr);
    delete std::exchange(DtmNmPrgse, nullptr);
    delete std::exchange(DtmGnLibre, nullptr);
    m_handler.reset();
    m_planScope.reset();
    appserver::UnregisterServer(kRecordingProgId);
}

void ProcessTest::Run(const QString &year, const QString &previous, const QString &next)
{
    form->EdtAnoPres->setText(year);
    form->EdtSecAnte->setText(previous);
    form->EdtNroSecu->setText(next);
    m_pump = std::make_unique<PumpChain>([this] {
        DialogSample sample;
        if (FrmProgress) {
            sample.Identity = FrmProgress;
            sample.Dialog = FrmProgress;
            sample.Visible = FrmProgress->Visible();
            sample.Cancelled = FrmProgress->gBoCancel;
            sample.Counter = FrmProgress->LblRelacion->text();
            sample.SubMessage = FrmProgress->lblSubMensaje->text();
        }
        // A sample is stored even without a dialog, with a null Identity, and before onPump can
        // change what the dialog shows.
        samples.push_back(sample);
        if (onPump)
            onPump();
    });
    struct Stop
    {
        // Ends the chain on leaving Run, also when the handler throws a validation error, so no
        // later pump calls into this run's action.
        std::unique_ptr<QObject> &pump;
        ~Stop() { pump.reset(); }
    } stop{m_pump};
    form->BitBtnAceptaClick(form->BitBtnAcepta);
}

QStringList ProcessTest::TablesCalled() const
{
    QStringList tables;
    for (const RemoteCall &call : calls)
        if (call.Function == QLatin1String("GenerarDatos"))
            tables << call.Params[0].ToString();
    return tables;
}

QStringList ProcessTest::ClientErrors() const
{
    QStringList texts;
    data::TDataSet *list = DtmGnLibre->CdsRptErrores;
    // No log has been started yet, which counts as no errors.
    if (!list->Active())
        return texts;
    for (list->First(); !list->Eof(); list->Next())
        texts << list->FieldByName(QStringLiteral("TXT_ERRO"))->AsString();
    return texts;
}

std::vector<QStringList> ProcessTest::BudgetRows(const QString &table, int year, int sequence)
{
    QSqlQuery query(db->Connection().Database());
    // A table name cannot be bound as a parameter, so it is put into the text; year and sequence
    // are bound.
    EXPECT_TRUE(query.prepare(QStringLiteral("SELECT * FROM %1 WHERE COD_EMPR = 1 AND "
                                             "ANO_PRES = :ANO AND SEC_PRES = :SEC")
                                  .arg(table)));
    query.bindValue(QStringLiteral(":ANO"), year);
    query.bindValue(QStringLiteral(":SEC"), sequence);
    EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
    // These differ between a sequence and its copy, and would make equal budgets compare as
    // different.
    const QStringList skipped = {"SEC_PRES", "ACT_USUA", "ACT_HORA", "ACT_ESTA"};
    std::vector<QStringList> rows;
    while (query.next()) {
        QStringList row;
        const QSqlRecord record = query.record();
        // Upper case makes the names match whichever case the driver reports.
        for (int i = 0; i < record.count(); ++i)
            if (!skipped.contains(record.fieldName(i).toUpper()))
                row << record.fieldName(i).toUpper() + u'=' + query.value(i).toString();
        rows.push_back(row);
    }
    // The query has no ORDER BY, so sorting is what makes two results comparable.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace processtest
