/*
 * Opens the module on a test database, drives its form by widget name and reads back what
 * happened, for the end-to-end tests. A LoadedModule sets the application and session globals,
 * loads the one shared library object and finds the form from the handle it gets; its destructor
 * unloads. Accept and ReportToPdf click a button while scoped handlers answer the message boxes,
 * so a run needs nobody at the screen. BudgetRows then reads the tables straight from the
 * database, in a form that lets two sequences be compared. The other functions supply folders and
 * PDF text.
 */
#include "tests/e2e/E2eSupport.h"
#include "tests/support/RunProgram.h"

#include "host/session/SessionGlobals.h"
#include "platform/report/Report.h"
#include "platform/ui/Application.h"
#include "server/Catalog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <stdexcept>

namespace e2e {

namespace {

QString TestTmp()
{
    // An unset variable reads as an empty string, so unset and set-but-empty both fall back to the
    // build tree.
    QString dir = qEnvironmentVariable("ZNM_TEST_TMP");
    if (dir.isEmpty())
        dir = QStringLiteral(ZNM_BINARY_DIR "/test-tmp");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

znmhost::ModuleLibrary &Module()
{
    // Constructed on the first call and kept until the program exits; every LoadedModule loads and
    // unloads through this same object.
    static znmhost::ModuleLibrary module(QStringLiteral(ZNM_MODULE_PATH));
    return module;
}

znmhost::LoadArguments LoadArgumentsFor(const data::ConnectionParams &params, int company)
{
    znmhost::LoadArguments a;
    a.Protocol = params.DriverID;
    a.Alias = params.Database;
    a.Server = params.Server;
    // The port travels inside the server text: "localhost" with 5432 becomes "localhost:5432",
    // while port 0 leaves the name alone.
    if (params.Port > 0)
        a.Server += QStringLiteral(":%1").arg(params.Port);
    a.User = params.UserName;
    a.Password = params.Password;
    a.Company = QString::number(company);
    a.VersionAndDate = QStringLiteral("0.1;22/12/2025");
    return a;
}

QStringList RunRecord::Texts() const
{
    QStringList texts;
    for (const Message &m : Messages)
        texts << m.Text;
    return texts;
}

LoadedModule::LoadedModule(const data::ConnectionParams &params, int company)
{
    ui::Application().SetTag(company);
    ui::Application().SetTitle(QStringLiteral("Nómina"));
    Sesion().gStCodiUsua = QStringLiteral("PRUEBA");
    Sesion().gInSessionID = 4242;
    // A failed load shows its error and answers 0; nobody may have to
    // close that box.
    QString shown;
    {
        // IDOK is answered whatever buttons the box has, and the texts become the reason in the
        // exception below. The block ends this handler with the load.
        const ui::ScopedMessageBoxHandler handler([&](const QString &text, const QString &, int) {
            shown += text + u'\n';
            return ui::IDOK;
        });
        m_handle = Module().Load(LoadArgumentsFor(params, company));
    }
    // The handle is a window id of this same process, so Qt can map it back to the widget. A 0
    // from a failed load finds none.
    m_form = QWidget::find(WId(m_handle));
    if (!m_form) {
        // A constructor that throws never gets its destructor run, so the unload has to happen
        // here.
        Module().Unload();
        throw std::runtime_error("the load failed: " + shown.toStdString());
    }
}

LoadedModule::~LoadedModule()
{
    Module().Unload();
}

void LoadedModule::Fill(const QString &year, const QString &previous, const QString &next)
{
    Child<QLineEdit>("EdtAnoPres").setText(year);
    Child<QLineEdit>("EdtSecAnte").setText(previous);
    Child<QLineEdit>("EdtNroSecu").setText(next);
}

bool LoadedModule::ErrorsEnabled() const
{
    return Child<QAbstractButton>("BitBtnErrores").isEnabled();
}

RunRecord LoadedModule::Accept(
    std::function<int(const Message &)> answer,
    std::function<void(const znmhost::ProgressState &, QWidget &dialog)> onProgress)
{
    RunRecord record;
    // The callback is handed to the observer's constructor yet needs the observer itself, so it
    // goes through this pointer, set just afterwards. A state arriving before that is recorded but
    // not passed to onProgress.
    znmhost::ProgressObserver *observerRef = nullptr;
    znmhost::ProgressObserver observer({[&](const znmhost::ProgressState &s) {
                                            record.Progress.append(s);
                                            if (onProgress && observerRef && observerRef->Dialog())
                                                onProgress(s, *observerRef->Dialog());
                                        },
                                        {}});
    observerRef = &observer;
    const ui::ScopedMessageBoxHandler handler(
        [&](const QString &text, const QString &caption, int flags) {
            observer.Sample();
            const Message m{text, caption, flags};
            record.Messages.append(m);
            return answer ? answer(m) : ui::detail::DefaultButtonResult(flags);
        });
    // click() emits its signal before returning, so the directly connected code runs while the
    // handlers and the locals they refer to are alive.
    Child<QAbstractButton>("BitBtnAcepta").click();
    record.DialogSeen = observer.DialogSeen();
    record.DialogLeft = ProgressDialogsAlive() > 0;
    return record;
}

QList<Message> LoadedModule::ReportToPdf(const QString &path)
{
    QList<Message> shown;
    const ui::ScopedMessageBoxHandler handler(
        [&](const QString &text, const QString &caption, int flags) {
            shown.append({text, caption, flags});
            return ui::detail::DefaultButtonResult(flags);
        });
    // With any old file gone, a PDF found at this path afterwards comes from this click.
    QFile::remove(path);
    const report::ScopedReportOutputHandler toPdf(
        [&](report::TReport &shown) { shown.ExportPdf(path); });
    Child<QAbstractButton>("BitBtnErrores").click();
    return shown;
}

int ProgressDialogsAlive()
{
    int n = 0;
    // Qt lists hidden top-level widgets too, so a dialog that was closed but not deleted still
    // counts.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FrmProgress"))
            ++n;
    return n;
}

const QStringList &BudgetTables()
{
    return server::BudgetTableNames();
}

QStringList BudgetRows(const data::SqlConnection &connection, const QString &table, int company,
                       int year, int sequence)
{
    // Identifiers cannot be bound as SQL parameters, so the table name is inserted as text and
    // must first match a known table.
    const server::TableDef *def = server::FindBudgetTable(table);
    if (!def)
        throw std::runtime_error("not a budget table: " + table.toStdString());
    QStringList columns;
    // SEC_PRES differs between a budget and its copy; leaving it out lets the rows of sequence 2
    // equal those of sequence 1.
    for (const server::ColumnDef &c : def->Columns)
        if (c.Name != QLatin1String("SEC_PRES") && !server::AuditColumns().contains(c.Name))
            columns << c.Name;
    QStringList order = def->Key;
    order.removeAll(QStringLiteral("SEC_PRES"));
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE COD_EMPR = ? AND ANO_PRES = ? AND SEC_PRES = ? "
                       "ORDER BY %3")
            .arg(columns.join(u", "), def->Name, order.join(u", "));
    QSqlQuery q = data::PrepareChecked(connection.Database(), sql, QStringLiteral("BudgetRows"));
    q.addBindValue(company);
    q.addBindValue(year);
    q.addBindValue(sequence);
    data::ExecChecked(q, QStringLiteral("BudgetRows"));
    QStringList rows;
    while (q.next()) {
        QStringList values;
        // A null gets its own mark because toString() would make it look like an empty string: 5,
        // null and "" give "5|<null>|".
        for (int i = 0; i < columns.size(); ++i)
            values << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        rows << values.join(u'|');
    }
    return rows;
}

QString PdfText(const QString &path)
{
    return znmtest::PdfText(path, 0, 0, true);
}

QString ScratchDir()
{
    QString name = QStringLiteral("e2e");
    if (const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info())
        name = QString::fromStdString(std::string(info->test_suite_name()) + "_" + info->name());
    // Names of parameterized tests contain slashes, which would nest folders: "A/HostBatch_T/x"
    // becomes "A_HostBatch_T_x".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]")), QStringLiteral("_"));
    QDir dir(TestTmp() + QStringLiteral("/e2e/") + name);
    // Each call empties the folder again, so a test must write its files after its last call.
    dir.removeRecursively();
    dir.mkpath(QStringLiteral("."));
    return dir.absolutePath();
}

QString ArtifactsDir()
{
    // Unlike the scratch folder this one is not emptied, so files of earlier tests stay.
    const QString dir = TestTmp() + QStringLiteral("/artifacts");
    QDir().mkpath(dir);
    return dir;
}

} // namespace e2e
