// The application object without a Qt application, as batch code and unit
// tests use it.
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataModule.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/EventCounter.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

// One call of the message box handler, stored so that it can be checked after the calls are over.
struct Question
{
    QString text;
    QString caption;
    int flags;
};

// A data module that records what its create step sees, and that can be told to fail there.
class TDtmProbe : public ui::TDataModule
{
public:
    explicit TDtmProbe(QObject *owner) : ui::TDataModule(owner) {}
    // Lets a test see that an instance was deleted when no pointer to it is left to ask.
    ~TDtmProbe() override { ++destroyedCount; }

    void DoCreate()
    {
        // True only if the caller's pointer already held this object when the step began.
        seenThroughReference = reference && *reference == this;
        // Counted before the throw, so that a failed attempt counts too.
        ++createCalls;
        if (failOnCreate)
            throw rtl::Exception(QString::fromUtf8("No se pudo crear el módulo"));
    }

    // Address of the pointer that CreateForm is to fill. It is static because it has to be known
    // before the instance exists.
    static inline TDtmProbe **reference = nullptr;
    static inline bool failOnCreate = false;
    // Never reset, so a test compares it with a value read beforehand.
    static inline int destroyedCount = 0;
    bool seenThroughReference = false;
    int createCalls = 0;
};

TDtmProbe *gDtmProbe = nullptr;

// Runs each test without a Qt application and leaves the shared application object empty for the
// next one.
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // With a Qt application present, events would be pumped and the assumptions of these tests
        // would not hold; a failure here skips the test body.
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        TDtmProbe::reference = &gDtmProbe;
        // Static, so a test that switched it on would otherwise make the creations of later tests
        // fail.
        TDtmProbe::failOnCreate = false;
    }
    void TearDown() override
    {
        // ui::Application() outlives the single test, and components left in it would upset the
        // counts and lists of the next.
        ui::Application().DestroyComponents();
        // The module it may have pointed to has just been deleted.
        gDtmProbe = nullptr;
    }
};

TEST_F(ApplicationTest, CreateFormSetsTheReferenceBeforeTheCreateHandlerRuns)
{
    ui::Application().CreateForm(gDtmProbe);

    ASSERT_NE(gDtmProbe, nullptr);
    EXPECT_TRUE(gDtmProbe->seenThroughReference);
    EXPECT_EQ(gDtmProbe->createCalls, 1);
    // Ownership is the ordinary QObject parent relation.
    EXPECT_EQ(gDtmProbe->parent(), &ui::Application());
}

TEST_F(ApplicationTest, CreateHandlerFailureDeletesTheInstanceAndClearsTheReference)
{
    TDtmProbe::failOnCreate = true;
    const int destroyedBefore = TDtmProbe::destroyedCount;
    try {
        ui::Application().CreateForm(gDtmProbe);
        // Reached only if CreateForm returns normally; FAIL then leaves the test at once.
        FAIL() << "the create handler's error was swallowed";
    } catch (const rtl::Exception &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8("No se pudo crear el módulo"));
    }
    // After a failure nothing of the instance remains: the pointer is null, the destructor ran
    // exactly once and the owner no longer lists it.
    EXPECT_EQ(gDtmProbe, nullptr);
    EXPECT_EQ(TDtmProbe::destroyedCount, destroyedBefore + 1);
    EXPECT_EQ(ui::Application().ComponentCount(), 0);
}

TEST_F(ApplicationTest, OwnsItsComponentsAndFindsThemByNameIgnoringCase)
{
    auto *first = new ui::TDataModule(&ui::Application());
    first->setObjectName(QStringLiteral("DtmGnLibre"));
    // ui::Create also runs the create step, as createCalls shows below, while a plain new only
    // constructs.
    auto *second = ui::Create<TDtmProbe>(&ui::Application());
    second->setObjectName(QStringLiteral("DtmNmPrgse"));

    // The list is in order of creation.
    EXPECT_EQ(ui::Application().Components(), (QList<QObject *>{first, second}));
    EXPECT_EQ(ui::Application().FindComponent(QStringLiteral("dtmnmprgse")), second);
    EXPECT_EQ(ui::Application().FindComponent(QStringLiteral("DtmOtro")), nullptr);
    EXPECT_EQ(second->createCalls, 1);

    // A component deleted directly leaves the owner's list, so TearDown does not free it a second
    // time.
    delete first;
    EXPECT_EQ(ui::Application().Components(), (QList<QObject *>{second}));
}

TEST_F(ApplicationTest, DestroyComponentsFreesTheLastCreatedFirst)
{
    std::vector<QString> order;
    for (const char *name : {"A", "B", "C"}) {
        auto *component = new ui::TDataModule(&ui::Application());
        component->setObjectName(QString::fromLatin1(name));
        // The signal comes from the QObject destructor, when the derived part of the component is
        // already gone. The lambda therefore uses the captured name, a literal that stays valid,
        // and not the component.
        QObject::connect(component, &QObject::destroyed,
                         [&order, name] { order.push_back(QString::fromLatin1(name)); });
    }
    // Called here and not left to TearDown, because the lambdas write to the local order.
    ui::Application().DestroyComponents();
    EXPECT_EQ(order, (std::vector<QString>{"C", "B", "A"}));
    EXPECT_EQ(ui::Application().ComponentCount(), 0);
}

TEST_F(ApplicationTest, ProcessMessagesWithoutAnApplicationDoesNothing)
{
    EventCounter counter;
    // The queue takes ownership of the event and keeps it, since nothing delivers it.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    ui::Application().ProcessMessages();
    EXPECT_EQ(counter.count, 0);
    // Takes the undelivered event out of the queue and deletes it while the counter still exists.
    QCoreApplication::removePostedEvents(&counter);
}

TEST_F(ApplicationTest, MessageBoxHandlersNestAndRestoreTheirPredecessor)
{
    std::vector<QString> outer;
    std::vector<QString> inner;
    {
        // Inner and outer give different answers, so the result alone tells which of them was
        // asked.
        ui::ScopedMessageBoxHandler outerScope([&](const QString &text, const QString &, int) {
            outer.push_back(text);
            return ui::IDYES;
        });
        EXPECT_EQ(ui::Application().MessageBox("uno", "C", ui::MB_YESNO), ui::IDYES);
        {
            ui::ScopedMessageBoxHandler innerScope([&](const QString &text, const QString &, int) {
                inner.push_back(text);
                return ui::IDNO;
            });
            EXPECT_EQ(ui::Application().MessageBox("dos", "C", ui::MB_YESNO), ui::IDNO);
        }
        // The inner scope has ended, so the outer handler is back, and not merely the absence of
        // any handler.
        EXPECT_EQ(ui::Application().MessageBox("tres", "C", ui::MB_YESNO), ui::IDYES);
    }
    EXPECT_EQ(outer, (std::vector<QString>{"uno", "tres"}));
    EXPECT_EQ(inner, (std::vector<QString>{"dos"}));
}

// Nobody to ask: the message goes to standard error and the default button
// answers.
TEST_F(ApplicationTest, WithoutHandlerOrWidgetsTheDefaultButtonAnswers)
{
    struct Row
    {
        // The button set, combined with an optional icon and an optional default button.
        int flags;
        int expected;
    };
    const Row rows[] = {
        {ui::MB_OK, ui::IDOK},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, ui::IDYES},
        {ui::MB_YESNO | ui::MB_DEFBUTTON2, ui::IDNO},
        {ui::MB_YESNOCANCEL | ui::MB_DEFBUTTON3, ui::IDCANCEL},
        {ui::MB_RETRYCANCEL | ui::MB_DEFBUTTON3, ui::IDRETRY},
    };
    // The icon bits must not affect the choice of the default. MB_DEFBUTTON3 picks Cancel among
    // three buttons, but Retry/Cancel has only two, so the first one, Retry, answers.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.flags);
        testing::internal::CaptureStderr();
        const int result = ui::Application().MessageBox(QString::fromUtf8("¿Continuar?"),
                                                        QStringLiteral("Proceso"), row.flags);
        // Ends the capture, which has to be done for each row before the next one can start.
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, row.expected);
        // Caption, colon, text and a newline in UTF-8; neither flags nor buttons are printed.
        EXPECT_EQ(printed, "Proceso: ¿Continuar?\n");
    }
}

TEST_F(ApplicationTest, ShowMessageAndHandleExceptionUseTheTitleAsCaption)
{
    // Fixes the title to NOMINA, which otherwise follows the name of the test program.
    const ui::ScopedExeName host(QStringLiteral("C:\\Talvex\\NOMINA.EXE"));
    std::vector<Question> asked;
    const ui::ScopedMessageBoxHandler answer(
        [&](const QString &text, const QString &caption, int flags) {
            // Copied, because the arguments are references that need not outlive the call.
            asked.push_back({text, caption, flags});
            return ui::IDOK;
        });

    ui::ShowMessage(QStringLiteral("Proceso Terminado Exitosamente"));
    ui::Application().HandleException(rtl::Exception(QString::fromUtf8("El año no es válido")));
    // A standard exception carries narrow text, which has to be decoded as UTF-8 for the accented
    // letter to come out right.
    ui::Application().HandleException(std::runtime_error("conexión perdida"));

    // Fatal on a mismatch, as the lines below index the list.
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0].text, QStringLiteral("Proceso Terminado Exitosamente"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("NOMINA"));
    EXPECT_EQ(asked[0].flags, 0);
    EXPECT_EQ(asked[1].text, QString::fromUtf8("El año no es válido"));
    EXPECT_EQ(asked[1].caption, QStringLiteral("NOMINA"));
    // Errors are told apart from a plain message by their flags, 16 against 0.
    EXPECT_EQ(asked[1].flags, 16);
    EXPECT_EQ(asked[2].text, QString::fromUtf8("conexión perdida"));
    EXPECT_EQ(asked[2].flags, 16);
}

TEST_F(ApplicationTest, ExeNameIsTheRunningProgramUnlessOverridden)
{
    // Kept to check at the end that the real name comes back.
    const QString running = ui::Application().ExeName();
    const QFileInfo program(running);
    EXPECT_TRUE(program.isAbsolute());
    EXPECT_TRUE(program.isExecutable());
    // The name of the test executable: renaming its build target breaks this line and the next.
    EXPECT_EQ(program.fileName(), QStringLiteral("ui_test_application"));
    EXPECT_EQ(ui::Application().Title(), QStringLiteral("ui_test_application"));

    {
        const ui::ScopedExeName host(QStringLiteral("C:\\Talvex\\NOMINA.EXE"));
        EXPECT_EQ(ui::Application().ExeName(), QStringLiteral("C:\\Talvex\\NOMINA.EXE"));
        // The title is the file name without folder and extension. Backslashes must count as
        // separators on every platform, and the case of the letters is kept.
        EXPECT_EQ(ui::Application().Title(), QStringLiteral("NOMINA"));
        {
            const ui::ScopedExeName other(QStringLiteral("/opt/suite/Nomina.Exe"));
            EXPECT_EQ(ui::Application().Title(), QStringLiteral("Nomina"));
        }
        // Leaving the inner scope brings back the outer override, not the running program.
        EXPECT_EQ(ui::Application().ExeName(), QStringLiteral("C:\\Talvex\\NOMINA.EXE"));
    }
    EXPECT_EQ(ui::Application().ExeName(), running);
}

// A window still owned when the widget application ends goes while the
// widget system is alive, not at program exit.
TEST_F(ApplicationTest, WindowsStillOwnedAtShutdownGoWithTheWidgetApplication)
{
    // Turns null by itself when the form is deleted, so it can be read after the application has
    // gone.
    QPointer<ui::TForm> form;
    {
        // QApplication keeps references to argc and argv, so both are declared before it and
        // outlive it.
        int argc = 1;
        char name[] = "ui_test_application";
        char *argv[] = {name, nullptr};
        QApplication application(argc, argv);
        form = ui::Create<ui::TForm>(&ui::Application());
        form->Show();
        ASSERT_EQ(ui::Application().Components(), (QList<QObject *>{form.data()}));
    }
    // Checked before TearDown empties the owner, so the end of the QApplication must have done it.
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(ui::Application().ComponentCount(), 0);
}

} // namespace
