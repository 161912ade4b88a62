// The host's process-form base on the offscreen platform, with the session
// pointing at a real demo database: its set-up, its remote-function call,
// its resizing and its event-handler errors.
#include "host/forms/FormaProcesos.h"
#include "host/forms/SessionConnection.h"
#include "host/session/SessionGlobals.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "server/NmPrgseServer.h"
#include "tests/support/FaultPlan.h"
#include "tests/support/TestDatabase.h"

#include <QRect>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// A process form as its layout would make it: the base with the server of
// its connection named.
class TFrmPrueba : public TFrmFormaProcesos
{
public:
    // The server name set here is the one the fault plan in the remote-function test is bound to,
    // so the two must stay the same. The title is read back from LblTitulo once the form has been
    // created.
    explicit TFrmPrueba(QObject *owner) : TFrmFormaProcesos(owner)
    {
        setObjectName(QStringLiteral("FrmPrueba"));
        DCOMCnction->SetServerName(server::kNmPrgseProgId);
        NtsFrm->SetTitle(QStringLiteral("Proceso de prueba"));
    }
};

// Writes the connection of the test database into the session globals, the reverse of what
// SessionConnectionParams does. It must run before a form is created, because the form takes its
// connection from the session.
void PointSessionAt(const data::ConnectionParams &db)
{
    TParametrosSesion &s = Sesion();
    s.gStProtocolo = db.DriverID;
    s.gStAliasCnx = db.Database;
    // Port 0 means that no port was given, and then the server text stands alone. Otherwise the
    // port is folded into the text, so "db.example" with 5433 becomes "db.example:5433", the shape
    // SessionConnectionParams splits again.
    s.gStParSrv = db.Port ? db.Server + u':' + QString::number(db.Port) : db.Server;
    s.gStParUsu = db.UserName.isEmpty() ? QStringLiteral("ADMIN") : db.UserName;
    s.gStParPas = db.Password;
}

// One message box that the fixture's handler caught, kept so that a test can check its text and
// its button and icon flags.
struct Shown
{
    QString text;
    int flags;
};

class FormaProcesosTest : public ::testing::Test
{
protected:
    // The order matters: the session and the application's tag must be in place before the form is
    // created, since creation connects and opens the company dataset. The tag belongs to the
    // shared application object and one test leaves it at 99, so it is set to 2 again for each
    // test.
    void SetUp() override
    {
        PointSessionAt(db.Params());
        ui::Application().SetTag(2);
        form.reset(ui::Create<TFrmPrueba>(&ui::Application()));
    }

    // Members are destroyed in reverse order, so the form goes first, while its database and the
    // message handler still exist. The database also has to come before SetUp reads its
    // parameters.
    znmtest::TestDatabase db{data::Engine::SQLite, znmtest::Content::Demo};
    std::vector<Shown> shown;
    // Answers OK at once and records the box. The lambda writes to shown through this, so shown is
    // declared before the handler and outlives it.
    const ui::ScopedMessageBoxHandler handler{[this](const QString &text, const QString &, int f) {
        shown.push_back({text, f});
        return ui::IDOK;
    }};
    std::unique_ptr<TFrmPrueba> form;
};

// Needs no database: it fills the session by hand and looks only at the parameters derived from
// it. Text after the colon is split off as a port only when it is a usable number. With "abc",
// nothing, or 70000, which is above the 65535 a port can hold, the whole text stays the server
// name and the port is 0.
TEST(SessionConnection, TheSessionNamesDriverDatabaseServerPortAndUser)
{
    struct Row
    {
        QString server;
        QString host;
        int port;
    };
    const Row rows[] = {
        {QStringLiteral("db.example"), QStringLiteral("db.example"), 0},
        {QStringLiteral("db.example:5433"), QStringLiteral("db.example"), 5433},
        {QStringLiteral("/run/pg:6001"), QStringLiteral("/run/pg"), 6001},
        {QStringLiteral("/run/pg"), QStringLiteral("/run/pg"), 0},
        {QStringLiteral("db:abc"), QStringLiteral("db:abc"), 0},
        {QStringLiteral("db:"), QStringLiteral("db:"), 0},
        {QStringLiteral("db:70000"), QStringLiteral("db:70000"), 0},
        {QString(), QString(), 0},
    };
    // A reference to the session itself, so these values outlast the test. The fixture overwrites
    // the same five fields in PointSessionAt before it creates a form.
    TParametrosSesion &s = Sesion();
    s.gStProtocolo = QStringLiteral("PG");
    s.gStAliasCnx = QStringLiteral("nomina");
    s.gStParUsu = QStringLiteral("nomina_app");
    s.gStParPas = QStringLiteral("clave");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.server.toStdString());
        s.gStParSrv = row.server;
        const data::ConnectionParams p = SessionConnectionParams();
        EXPECT_EQ(p.DriverID, QStringLiteral("PG"));
        EXPECT_EQ(p.Database, QStringLiteral("nomina"));
        EXPECT_EQ(p.Server, row.host);
        EXPECT_EQ(p.Port, row.port);
        EXPECT_EQ(p.UserName, QStringLiteral("nomina_app"));
        EXPECT_EQ(p.Password, QStringLiteral("clave"));
    }
}

TEST_F(FormaProcesosTest, FormCreateOpensTheApplicationsCompany)
{
    EXPECT_EQ(form->DCOMCnction->ConnectionParams(), SessionConnectionParams());
    // Stops the test here if the dataset is closed, because the checks below read fields of its
    // current record.
    ASSERT_TRUE(form->QryGnEmpre->Active());
    EXPECT_EQ(form->QryGnEmpre->RecordCount(), 1);
    EXPECT_EQ(form->QryGnEmpre->FieldByName(QStringLiteral("COD_EMPR"))->AsInteger(), 2);
    EXPECT_EQ(form->QryGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString(),
              QStringLiteral("INDUSTRIAS DEL VALLE LTDA."));
    EXPECT_FALSE(form->QryGnEmpre->FieldByName(QStringLiteral("BMP_REPO"))->IsNull());
    EXPECT_EQ(form->LblTitulo->text(), QStringLiteral("Proceso de prueba"));
    EXPECT_FALSE(form->ImgLogo->pixmap().isNull());
    // The picture is 4 pixels smaller each way than the 185 by 61 that the resizing test expects
    // of PnlLogo.
    EXPECT_EQ(form->ImgLogo->pixmap().size(), QSize(181, 57));
    // The accept button has to hang below the scroll area's content widget, through PnlOkCancel,
    // to scroll with the rest of the form.
    EXPECT_EQ(form->BitBtnAcepta->parentWidget(), form->PnlOkCancel);
    EXPECT_EQ(form->PnlOkCancel->parentWidget(), form->ScBFrmContents);
    EXPECT_EQ(form->ScBFrm->widget(), form->ScBFrmContents);
}

// The fixture's form was already created with tag 2. A second form made after the change must read
// the new tag, not reuse the first result.
TEST_F(FormaProcesosTest, TheCompanyDatasetFollowsTheTagAtEveryCreation)
{
    ui::Application().SetTag(99); // no such company: an empty dataset, no error
    std::unique_ptr<TFrmPrueba> other(ui::Create<TFrmPrueba>(&ui::Application()));
    ASSERT_TRUE(other->QryGnEmpre->Active());
    EXPECT_EQ(other->QryGnEmpre->RecordCount(), 0);
}

TEST_F(FormaProcesosTest, RemoteFunctionsReportFailureThroughResultAndText)
{
    // The numbers count calls of GenerarDatos: the first is refused, the second throws, and the
    // third has no fault and reaches the server.
    auto plan = std::make_shared<znmtest::FaultPlan>();
    plan->Refuse(QStringLiteral("GenerarDatos"), 1, QStringLiteral("Servidor ocupado"));
    plan->Throw(QStringLiteral("GenerarDatos"), 2, QStringLiteral("Conexión perdida"));
    znmtest::FaultPlanScope scope(server::kNmPrgseProgId, plan);

    // The casts fix the integer width each variant holds, 16 bits for the third value and 32 for
    // the other numbers.
    const rtl::Variant params(QList<rtl::Variant>{
        rtl::Variant(QStringLiteral("NM_PREPA")), rtl::Variant(int32_t(2)),
        rtl::Variant(int16_t(2026)), rtl::Variant(int32_t(1)), rtl::Variant(int32_t(3))});
    rtl::Variant output;
    QString error;
    // A refusal comes back as result 1 with its text in error, while a thrown fault passes through
    // ExecRemoteFunction to the caller. Callers therefore have to handle both.
    EXPECT_EQ(form->ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, error), 1);
    EXPECT_EQ(error, QStringLiteral("Servidor ocupado"));
    EXPECT_THROW(form->ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, error),
                 rtl::Exception);
    // Emptied so that the text printed if the third call fails cannot be the refusal of the first.
    error.clear();
    EXPECT_EQ(form->ExecRemoteFunction(QStringLiteral("GenerarDatos"), params, output, error), 0)
        << error.toStdString();
}

TEST_F(FormaProcesosTest, ResizingMovesThePanelsWithTheEdges)
{
    ASSERT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(620, 400));
    form->CambiarTamano(700, 450);
    EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(700, 450));
    struct Part
    {
        QWidget *widget;
        QRect geometry;
    };
    // The figures fit together: 513 + 1 puts PnlLogo at 514, and it ends at 699, one pixel inside
    // the form. PnlFrmPrncpal ends at 63 + 364 = 427, which leaves 23 pixels below it for Panel3.
    const Part wider[] = {
        {form->PnlGrdSup, {0, 0, 700, 63}},   {form->PnlMenu, {1, 1, 513, 61}},
        {form->PnlLogo, {514, 1, 185, 61}},   {form->PnlFrmPrncpal, {0, 63, 700, 364}},
        {form->Panel2, {1, 1, 698, 362}},     {form->ScBFrm, {6, 4, 686, 290}},
        {form->PnlStatus, {6, 298, 686, 40}}, {form->Panel3, {7, 428, 686, 20}},
        {form->PrgProceso, {1, 1, 684, 18}},
    };
    for (const Part &p : wider) {
        SCOPED_TRACE(p.widget->objectName().toStdString());
        EXPECT_EQ(p.widget->geometry(), p.geometry);
    }

    // Only the height changes. The main panel takes the loss, 300 - 63 - 23 = 214, while PnlStatus
    // and Panel3 keep their heights and move up by 150, from 298 to 148 and from 428 to 278.
    form->CambiarAltura(300);
    EXPECT_EQ(QSize(form->ClientWidth(), form->ClientHeight()), QSize(700, 300));
    EXPECT_EQ(form->PnlFrmPrncpal->geometry(), QRect(0, 63, 700, 214));
    EXPECT_EQ(form->PnlStatus->geometry(), QRect(6, 148, 686, 40));
    EXPECT_EQ(form->Panel3->geometry(), QRect(7, 278, 686, 20));
    EXPECT_EQ(form->PnlGrdSup->geometry(), QRect(0, 0, 700, 63));
}

TEST_F(FormaProcesosTest, TheReportPreviewServesTheComponentsGiven)
{
    // Both objects are children of the form, which deletes whatever is left of them. Deleting the
    // first early detaches it from the form, and the preview list must drop it too instead of
    // keeping a dangling pointer.
    auto *first = new QObject(form.get());
    auto *second = new QObject(form.get());
    form->DwAsignarRptPreview({first, second});
    EXPECT_EQ(form->RptPreviewComponents(), (QList<QObject *>{first, second}));
    delete first;
    EXPECT_EQ(form->RptPreviewComponents(), QList<QObject *>{second});
    form->DwAsignarRptPreview({});
    EXPECT_TRUE(form->RptPreviewComponents().isEmpty());
}

TEST_F(FormaProcesosTest, AnErrorOfAClickHandlerGoesToTheApplication)
{
    class TFrmConBoton : public TFrmPrueba
    {
    public:
        explicit TFrmConBoton(QObject *owner) : TFrmPrueba(owner)
        {
            // The handler is attached through ConnectClick, which keeps the exception from leaving
            // click() and hands it to the application. The text includes the sender's name to
            // prove that the handler receives the button itself.
            ConnectClick(BitBtnAcepta, [](QObject *sender) {
                throw rtl::Exception(QStringLiteral("Falla de ") + sender->objectName());
            });
        }
    };
    std::unique_ptr<TFrmConBoton> withButton(ui::Create<TFrmConBoton>(&ui::Application()));
    withButton->BitBtnAcepta->click();
    // Exactly one box also shows that creating the two forms raised no message. It is an ASSERT
    // because the next lines index the vector.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Falla de BitBtnAcepta"));
    EXPECT_EQ(shown[0].flags, ui::MB_OK | ui::MB_ICONSTOP);
}

} // namespace
