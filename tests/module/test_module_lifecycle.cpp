// The module as a host drives it: ZNmPrgse.so opened with dlopen, loaded
// with a session on a real demo database, resized and unloaded through its
// entry points, on the offscreen platform. The host's view of the module's
// objects is what every host has: the session globals, the application's
// components and the window behind the returned handle.
#include "tests/module/ModuleLoader.h"

#include "host/forms/FormaProcesos.h"
#include "host/session/SessionGlobals.h"
#include "platform/ui/Application.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The eight texts of a load, from the protocol to "version;date".
struct LoadTexts
{
    QString Protocolo, AliasCnx, Servidor, Usuario, Clave, Empresa, Parametros, VersionFecha;
};

// Builds the load texts that reach the given test database. Parametros is never set, so a plain
// load carries no startup parameters; a test that needs other texts changes single members of the
// result before it loads.
LoadTexts SessionOn(const data::ConnectionParams &db)
{
    LoadTexts t;
    t.Protocolo = db.DriverID;
    t.AliasCnx = db.Database;
    // A port of zero means the connection has none and the server goes in alone. Otherwise both
    // travel in one text: server "localhost" with port 5432 becomes "localhost:5432", the form the
    // PostgreSQL load at the end of the suite depends on.
    t.Servidor = db.Port ? db.Server + u':' + QString::number(db.Port) : db.Server;
    t.Usuario = db.UserName;
    t.Clave = db.Password;
    t.Empresa = QStringLiteral("1");
    t.VersionFecha = QStringLiteral("1.5.2;15/03/2013");
    return t;
}

// The sizes of the base form's parts, to compare two resizes.
std::vector<QRect> PartGeometries(const TFrmFormaProcesos &form)
{
    // Entry 0 is no widget but the client area, put at the origin so that it compares like the
    // others. Tests read it for the form's size and compare the whole vector for the layout.
    std::vector<QRect> parts{QRect(0, 0, form.ClientWidth(), form.ClientHeight())};
    const std::initializer_list<const QWidget *> widgets = {
        form.PnlGrdSup, form.PnlMenu,   form.PnlLogo, form.PnlFrmPrncpal, form.Panel2,
        form.ScBFrm,    form.PnlStatus, form.Panel3,  form.PrgProceso};
    for (const QWidget *w : widgets)
        parts.push_back(w->geometry());
    return parts;
}

// The fixture is built anew for each test: it opens the module, looks up the entry points, catches
// the message boxes and makes a demo database. Loading is left to the test, because several tests
// vary the texts or the entry point used.
class ModuleLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override { ui::Application().SetTag(1); }
    void TearDown() override
    {
        // A test that has closed the library sets the handle to null, and then the unload pointer
        // may lead to code that is no longer mapped. In the other cases the call is made even if
        // the test has already unloaded, which works because a repeated unload does nothing.
        if (module.handle)
            unload();
    }

    // ZOpLoadDll with OLE strings that the test allocates and frees around
    // the call, as a host does.
    uint32_t Load(const LoadTexts &t)
    {
        // The array follows the parameter order of the entry point, so index 6 is Parametros, the
        // text checked after the call, and index 7 is the version text.
        std::array<rtl::BSTR, 8> args = {
            rtl::BStrFromQString(t.Protocolo),  rtl::BStrFromQString(t.AliasCnx),
            rtl::BStrFromQString(t.Servidor),   rtl::BStrFromQString(t.Usuario),
            rtl::BStrFromQString(t.Clave),      rtl::BStrFromQString(t.Empresa),
            rtl::BStrFromQString(t.Parametros), rtl::BStrFromQString(t.VersionFecha)};
        const uint32_t handle =
            load(7, args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
        // The module worked on copies: what was passed is intact.
        EXPECT_EQ(rtl::QStringFromBStr(args[6]), t.Parametros);
        // The strings are freed before a test looks at the session, whether the load succeeded or
        // not. A session text that still pointed into them would be read after its release.
        for (rtl::BSTR s : args)
            rtl::SysFreeString(s);
        return handle;
    }

    // Finds the form through Qt's own table of native window ids. The result is null for the 0 of
    // a failed load and for a window of another class, so tests assert on it before they use it.
    static TFrmFormaProcesos *FormOf(uint32_t handle)
    {
        return qobject_cast<TFrmFormaProcesos *>(QWidget::find(WId(handle)));
    }

    // Must stay the first member: the initialisers below look up their entry points through it,
    // and members are initialised in the order of their declaration.
    ModuleLoader module;
    const TZOpLoadDll load = module.Entry<TZOpLoadDll>("ZOpLoadDll");
    const TZOpLoadDllW loadW = module.Entry<TZOpLoadDllW>("ZOpLoadDllW");
    const TZOpUnLoadDll unload = module.Entry<TZOpUnLoadDll>("ZOpUnLoadDll");
    const TCambiarTamano resize = module.Entry<TCambiarTamano>("CambiarTamano");
    const TCambiarAltura resizeHeight = module.Entry<TCambiarAltura>("CambiarAltura");
    const TCambiarTamanoW resizeW = module.Entry<TCambiarTamanoW>("CambiarTamanoW");

    QStringList shown;
    // While the fixture lives, a message box ends up here as a line in the list and is answered
    // with OK, so no test waits for a user. Most tests end by checking that the list is empty or
    // holds exactly the expected texts. The list is declared earlier because the lambda writes to
    // it.
    const ui::ScopedMessageBoxHandler handler{[this](const QString &text, const QString &, int) {
        shown << text;
        return ui::IDOK;
    }};
    // TearDown unloads the module before the members are destroyed, so the module's objects are
    // gone by the time this database is removed.
    znmtest::TestDatabase db{data::Engine::SQLite, znmtest::Content::Demo};
};

TEST_F(ModuleLifecycleTest, LoadStoresTheSessionAndTheServerIdentity)
{
    struct Row
    {
        QString versionFecha, version, fecha;
    };
    // Only the first two parts of the version text count: "a;b;c" gives version "a" and date "b",
    // and "c" is dropped. Without a semicolon, as in "3.0", the whole text is the version and the
    // date stays empty.
    const Row rows[] = {
        {QStringLiteral("1.5.2;15/03/2013"), QStringLiteral("1.5.2"), QStringLiteral("15/03/2013")},
        {QStringLiteral("a;b;c"), QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("3.0"), QStringLiteral("3.0"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.versionFecha.toStdString());
        LoadTexts t = SessionOn(db.Params());
        // These values differ from those SessionOn supplies, so a session member filled from the
        // wrong parameter shows up. The load must still succeed with them, since the SQLite
        // database is named by the alias.
        t.Servidor = QStringLiteral("servidor-bd");
        t.Usuario = QStringLiteral("NOMINA");
        t.Clave = QStringLiteral("secreta");
        t.Empresa = QStringLiteral("01");
        t.VersionFecha = row.versionFecha;
        const uint32_t handle = Load(t);
        ASSERT_NE(handle, 0u) << shown.join(u'\n').toStdString();

        const TParametrosSesion &s = Sesion();
        EXPECT_EQ(s.gStProtocolo, QStringLiteral("SQLite"));
        EXPECT_EQ(s.gStAliasCnx, db.Params().Database);
        EXPECT_EQ(s.gStParSrv, QStringLiteral("servidor-bd"));
        EXPECT_EQ(s.gStParUsu, QStringLiteral("NOMINA"));
        EXPECT_EQ(s.gStParPas, QStringLiteral("secreta"));
        EXPECT_EQ(s.gStParEmp, QStringLiteral("01"));
        EXPECT_EQ(s.gStVersionCliente, row.version);
        EXPECT_EQ(s.gStFechaCliente, row.fecha);
        EXPECT_EQ(s.gStServerName, QStringLiteral("ZNmPrgse.ZNmPrgseDmr"));
        EXPECT_EQ(s.gStServerNameNet, QStringLiteral("ZNmPrgseBD.ZNmPrgse"));
        // A GUID written with braces has 32 hexadecimal digits, 4 hyphens and 2 braces, 38
        // characters together. A public key token is 8 bytes, so 16 digits.
        EXPECT_EQ(s.gStServerGUID.size(), 38);
        EXPECT_EQ(s.gStServerGUIDNet.size(), 38);
        EXPECT_NE(s.gStServerGUID, s.gStServerGUIDNet);
        EXPECT_EQ(s.gStPublicKeyToken.size(), 16);

        // The identity the queries report is the one stored, and the DCOM
        // values are those of the form's connection.
        rtl::BSTR text = nullptr;
        module.Entry<TGetServerText>("getServerGuidNet")(&text);
        EXPECT_EQ(rtl::QStringFromBStr(text), s.gStServerGUIDNet);
        module.Entry<TGetServerText>("getServerPublicT")(&text);
        EXPECT_EQ(rtl::QStringFromBStr(text), s.gStPublicKeyToken);
        rtl::SysFreeString(text);
        TFrmFormaProcesos *form = FormOf(handle);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->DCOMCnction->ServerGUID(), s.gStServerGUID);
        EXPECT_EQ(form->DCOMCnction->ServerName(), s.gStServerName);
        // Unloading inside the loop gives each row a load of its own, with no form left over from
        // the row before.
        unload();
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(ModuleLifecycleTest, StartupParametersAreTokenizedOnlyWhenNotBlank)
{
    struct Row
    {
        QString text;
        bool tokenized;
        QStringList entries;
        QString parHpv;
    };
    // Blank text leaves the list alone but still reaches gStParHpv unchanged. Otherwise the token
    // that begins with AND goes to gStParHpv and the rest form the list. Quotes keep a token
    // whole, so "AND cod_empr = 1" arrives complete, while the unquoted "p1 AND x=1" gives just
    // "AND" and leaves "x=1" among the entries.
    const Row rows[] = {
        {QString(), false, {}, QString()},
        {QStringLiteral("  \t "), false, {}, QStringLiteral("  \t ")},
        {QStringLiteral("a b c"), true, {"a", "b", "c"}, QString()},
        {QStringLiteral("p1 \"AND cod_empr = 1\""),
         true,
         {"p1"},
         QStringLiteral("AND cod_empr = 1")},
        {QStringLiteral("p1 AND x=1"), true, {"p1", "x=1"}, QStringLiteral("AND")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        // Plants a list as if an earlier session had left it. For blank text the test compares the
        // pointer as well as the contents, so a module that built a new but equal list would fail
        // too.
        Sesion().gSlParams = std::make_unique<QStringList>(QStringList{"de antes"});
        const QStringList *before = Sesion().gSlParams.get();
        LoadTexts t = SessionOn(db.Params());
        t.Parametros = row.text;
        ASSERT_NE(Load(t), 0u) << shown.join(u'\n').toStdString();
        ASSERT_NE(Sesion().gSlParams, nullptr);
        if (row.tokenized) {
            EXPECT_EQ(*Sesion().gSlParams, row.entries);
        } else {
            EXPECT_EQ(Sesion().gSlParams.get(), before);
            EXPECT_EQ(*Sesion().gSlParams, QStringList{"de antes"});
        }
        EXPECT_EQ(Sesion().gStParHpv, row.parHpv);
        unload();
    }
}

TEST_F(ModuleLifecycleTest, TheHandleIsTheNativeWindowOfTheUnshownForm)
{
    // The form is never shown here, yet the handle must already be a usable window, because a host
    // embeds it before it makes it visible.
    const uint32_t handle = Load(SessionOn(db.Params()));
    ASSERT_NE(handle, 0u) << shown.join(u'\n').toStdString();
    TFrmFormaProcesos *form = FormOf(handle);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName(), QStringLiteral("FrmNmPrgse"));
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->testAttribute(Qt::WA_WState_Created));
    EXPECT_NE(form->windowHandle(), nullptr);
    EXPECT_FALSE(form->Visible());
    // Stands after the checks on the native window on purpose: winId creates that window if there
    // is none yet, which would make those checks pass by themselves.
    EXPECT_EQ(uint32_t(form->winId()), handle);
    // Created through the application's form factory, which owns it.
    EXPECT_EQ(ui::Application().FindComponent(QStringLiteral("FrmNmPrgse")), form);
}

TEST_F(ModuleLifecycleTest, TheWideLoadReadsNullTextsAsEmpty)
{
    const LoadTexts t = SessionOn(db.Params());
    const std::u16string protocolo = t.Protocolo.toStdU16String();
    const std::u16string alias = t.AliasCnx.toStdU16String();
    // Calls the entry point directly, since Load passes OLE strings. The five null texts are user,
    // password, company, parameters and version; the loop below checks six members for them
    // because the version text fills two, version and date.
    const uint32_t handle = loadW(0, protocolo.c_str(), alias.c_str(), u"srv", nullptr, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(handle, 0u) << shown.join(u'\n').toStdString();
    const TParametrosSesion &s = Sesion();
    EXPECT_EQ(s.gStProtocolo, QStringLiteral("SQLite"));
    EXPECT_EQ(s.gStParSrv, QStringLiteral("srv"));
    for (const QString *empty : {&s.gStParUsu, &s.gStParPas, &s.gStParEmp, &s.gStParHpv,
                                 &s.gStVersionCliente, &s.gStFechaCliente})
        EXPECT_TRUE(empty->isEmpty());
    EXPECT_NE(FormOf(handle), nullptr);
}

TEST_F(ModuleLifecycleTest, TheThreeResizeEntryPointsAgree)
{
    const uint32_t handle = Load(SessionOn(db.Params()));
    TFrmFormaProcesos *form = FormOf(handle);
    ASSERT_NE(form, nullptr);
    // Taken before the first resize, as the reference for the way back: resizing to 790 by 299
    // later must restore each of these rectangles exactly.
    const std::vector<QRect> designed = PartGeometries(*form);
    EXPECT_EQ(designed[0], QRect(0, 0, 790, 299));

    // These strings are reference counted and the test holds the one reference to each. After the
    // call the count must be 1 again: 2 would mean that the module kept a reference.
    rtl::UnicodeString w = rtl::UStrFromQString(QStringLiteral("800"));
    rtl::UnicodeString h = rtl::UStrFromQString(QStringLiteral("600"));
    resizeW(w, h);
    EXPECT_EQ(rtl::UStrRefCount(w), 1) << "the module's reference is released";
    EXPECT_EQ(rtl::UStrRefCount(h), 1);
    rtl::UStrRelease(w);
    rtl::UStrRelease(h);
    const std::vector<QRect> byText = PartGeometries(*form);
    EXPECT_EQ(byText[0], QRect(0, 0, 800, 600));

    // Goes back to the first size and out again. Equal rectangles both times show that the layout
    // depends on the requested size alone and that no rounding piles up from one resize to the
    // next.
    resize(790, 299);
    EXPECT_EQ(PartGeometries(*form), designed);
    resize(800, 600);
    EXPECT_EQ(PartGeometries(*form), byText);

    // Only the height is given, so the width must remain the 800 of the resize before.
    resizeHeight(400);
    EXPECT_EQ(form->ClientWidth(), 800);
    EXPECT_EQ(form->ClientHeight(), 400);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(ModuleLifecycleTest, ASizeTextThatIsNoNumberIsReportedAndTheSizeStays)
{
    TFrmFormaProcesos *form = FormOf(Load(SessionOn(db.Params())));
    ASSERT_NE(form, nullptr);
    const std::vector<QRect> before = PartGeometries(*form);
    // One side is always valid, so each row shows that a single bad text is enough to stop the
    // resize: "80x" fails on its last letter although it starts with digits, and an empty height
    // fails although the width 800 converts.
    for (const auto &[width, height] : {std::pair{"80x", "600"}, std::pair{"800", ""}}) {
        SCOPED_TRACE(std::string(width) + " x " + height);
        shown.clear();
        rtl::UnicodeString w = rtl::UStrFromQString(QString::fromLatin1(width));
        rtl::UnicodeString h = rtl::UStrFromQString(QString::fromLatin1(height));
        resizeW(w, h);
        // The path through the conversion error has to give back the module's references just as
        // the successful resize does.
        EXPECT_EQ(rtl::UStrRefCount(w), 1);
        EXPECT_EQ(rtl::UStrRefCount(h), 1);
        rtl::UStrRelease(w);
        rtl::UStrRelease(h);
        EXPECT_EQ(shown.size(), 1) << "the conversion error is shown";
        EXPECT_EQ(PartGeometries(*form), before);
    }
}

// Records the order in which the module's objects are hidden and destroyed.
class Witness : public QObject
{
public:
    // Keeps a reference to the caller's list, so the list must be declared before the witness and
    // outlive it.
    explicit Witness(QStringList &events) : m_events(events) {}
    void Watch(QObject *object)
    {
        // The name is copied while the object is whole. The handler for its destruction then needs
        // nothing from an object that is already being torn down.
        const QString name = object->objectName();
        object->installEventFilter(this);
        connect(object, &QObject::destroyed, this, [this, name] { m_events << name; });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A hide is recorded with a prefix and a destruction as the bare name, so both fit in one
        // ordered list. Returning false passes the event on, so watching does not change what the
        // object does.
        if (event->type() == QEvent::Hide)
            m_events << QStringLiteral("hide ") + watched->objectName();
        return false;
    }

private:
    QStringList &m_events;
};

TEST_F(ModuleLifecycleTest, UnloadFreesFormThenDataModuleThenLibraryAndOnlyOnce)
{
    const uint32_t handle = Load(SessionOn(db.Params()));
    ASSERT_NE(handle, 0u) << shown.join(u'\n').toStdString();
    TFrmFormaProcesos *form = FormOf(handle);
    form->Show(); // as the host embeds it

    QStringList events;
    Witness witness(events);
    const ui::TApplication &application = ui::Application();
    for (const char *name : {"FrmNmPrgse", "DtmNmPrgse", "DtmGnLibre"}) {
        QObject *component = application.FindComponent(QString::fromLatin1(name));
        ASSERT_NE(component, nullptr) << name;
        witness.Watch(component);
    }
    // The application may own components that do not belong to the three watched here. The
    // expected remainder is therefore computed from the count before the unload instead of being
    // taken as zero.
    const int others = application.ComponentCount() - 3;

    unload();
    // Reads as: form hidden, form destroyed, then the two data modules. The hide appears only
    // because the form was shown above.
    EXPECT_EQ(events, (QStringList{"hide FrmNmPrgse", "FrmNmPrgse", "DtmNmPrgse", "DtmGnLibre"}));
    EXPECT_EQ(application.ComponentCount(), others);

    // Nothing is loaded any more, so this call must find nothing to free; another hide or
    // destruction would raise the event count above 4.
    unload();
    resize(100, 100); // between unload and load: nothing to resize
    EXPECT_EQ(events.size(), 4);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();

    // The module can be loaded again afterwards.
    EXPECT_NE(FormOf(Load(SessionOn(db.Params()))), nullptr);
}

TEST_F(ModuleLifecycleTest, ASecondLoadReplacesTheObjectsOfTheFirst)
{
    // QPointer becomes null when its object is destroyed. Comparing raw addresses would not do,
    // since the second form could be given the memory of the first.
    QPointer<TFrmFormaProcesos> first = FormOf(Load(SessionOn(db.Params())));
    ASSERT_FALSE(first.isNull());
    const int components = ui::Application().ComponentCount();
    TFrmFormaProcesos *second = FormOf(Load(SessionOn(db.Params())));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull());
    // The same count as after the first load shows that the second load put new objects in place
    // of the old ones and did not add to them.
    EXPECT_EQ(ui::Application().ComponentCount(), components);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
}

TEST_F(ModuleLifecycleTest, AnUnloadedModuleCanBeClosed)
{
    ASSERT_NE(Load(SessionOn(db.Params())), 0u);
    // Has to come before the closing: objects still alive after the library is unmapped would be
    // left without their code.
    unload();
    // The fixture's own handle, and the one of this test.
    ModuleLoader again;
    // Openings of one library are counted, so this close takes back only the opening made by this
    // test and the fixture's handle remains valid for the next line.
    EXPECT_EQ(dlclose(again.handle), 0);
    EXPECT_EQ(dlclose(module.handle), 0) << dlerror();
    // Tells TearDown to leave out its unload, whose code may be gone by now.
    module.handle = nullptr;
    // An event still queued for an object of the closed module would be delivered here and fail in
    // this test, not in a later one.
    QCoreApplication::processEvents();
}

// Runs once, at the first message pump after it is made.
class AtNextPump : public QObject
{
public:
    // Posts an event to itself and acts when it is delivered, that is, at the next pass of event
    // processing in this thread. If the object is destroyed first, Qt drops the event and the
    // action does not run.
    explicit AtNextPump(std::function<void()> action) : m_action(std::move(action))
    {
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        m_action();
        return true;
    }

private:
    std::function<void()> m_action;
};

TEST_F(ModuleLifecycleTest, AnUnloadDuringARunIsRefused)
{
    TFrmFormaProcesos *form = FormOf(Load(SessionOn(db.Params())));
    ASSERT_NE(form, nullptr);
    // These inputs let the run on the demo database end with the success message expected below;
    // the edits are found by their object names.
    form->findChild<QLineEdit *>(QStringLiteral("EdtAnoPres"))->setText(QStringLiteral("2026"));
    form->findChild<QLineEdit *>(QStringLiteral("EdtSecAnte"))->setText(QStringLiteral("1"));
    form->findChild<QLineEdit *>(QStringLiteral("EdtNroSecu"))->setText(QStringLiteral("2"));
    QPointer<QWidget> alive = form;
    // Queued before the click because the run takes place inside click(). When the run pumps
    // messages, the event is delivered and unload is called in the middle of it.
    AtNextPump duringTheRun([this] { unload(); });
    form->BitBtnAcepta->click();

    ASSERT_FALSE(alive.isNull());
    // The order matters: the refusal comes first and the success message after it, which proves
    // that the unload was tried during the run and that the run went on undisturbed.
    EXPECT_EQ(shown, (QStringList{"No se puede descargar el módulo ZNmPrgse mientras el proceso "
                                  "está en curso",
                                  "Proceso Terminado Exitosamente"}));
    // The same call that was refused succeeds once the run is over, so the refusal leaves no
    // lasting state behind.
    unload();
    EXPECT_TRUE(alive.isNull());
}

TEST_F(ModuleLifecycleTest, AFailedLoadIsShownAndKeepsWhatItCreated)
{
    LoadTexts t = SessionOn(db.Params());
    t.Protocolo = QStringLiteral("MSSQL"); // an id this platform cannot connect with
    // The caller learns of the failure by the handle 0 and one message box; no exception comes out
    // of the entry point.
    EXPECT_EQ(Load(t), 0u);
    ASSERT_EQ(shown.size(), 1);
    // The session already holds the texts of the failed load, so they are stored before the step
    // that fails.
    EXPECT_EQ(Sesion().gStProtocolo, QStringLiteral("MSSQL"));
    EXPECT_EQ(Sesion().gStVersionCliente, QStringLiteral("1.5.2"));

    const ui::TApplication &application = ui::Application();
    // Creation got as far as the two data modules and stopped before the form. They stay alive
    // until unload, which therefore has to cope with a load that has no form.
    EXPECT_NE(application.FindComponent(QStringLiteral("DtmGnLibre")), nullptr);
    EXPECT_NE(application.FindComponent(QStringLiteral("DtmNmPrgse")), nullptr);
    EXPECT_EQ(application.FindComponent(QStringLiteral("FrmNmPrgse")), nullptr);
    unload();
    EXPECT_EQ(application.FindComponent(QStringLiteral("DtmGnLibre")), nullptr);
    EXPECT_EQ(application.FindComponent(QStringLiteral("DtmNmPrgse")), nullptr);
}

TEST_F(ModuleLifecycleTest, ALoadOnPostgreSqlTakesHostAndPortFromTheServer)
{
    znmtest::TestDatabase pg(data::Engine::PG, znmtest::Content::Demo);
    const LoadTexts t = SessionOn(pg.Params());
    // With a port of zero SessionOn would leave out the suffix, and the test would pass without
    // showing that the module splits the text.
    ASSERT_NE(pg.Params().Port, 0);
    ASSERT_TRUE(t.Servidor.endsWith(u':' + QString::number(pg.Params().Port)));
    TFrmFormaProcesos *form = FormOf(Load(t));
    ASSERT_NE(form, nullptr) << shown.join(u'\n').toStdString();
    // An open query whose company name arrives with its accents intact shows that the connection
    // was really made and that the text encoding is right.
    ASSERT_TRUE(form->QryGnEmpre->Active());
    EXPECT_EQ(form->QryGnEmpre->FieldByName(QStringLiteral("NOM_EMPR"))->AsString(),
              QStringLiteral("COMPAÑÍA ANDINA DE SERVICIOS S.A."));
}

} // namespace
