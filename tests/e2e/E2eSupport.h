#pragma once

#include "apps/znm-host/ModuleLibrary.h"
#include "apps/znm-host/ProgressObserver.h"
#include "platform/data/ConnectionParams.h"
#include "platform/data/SqlConnection.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

// End-to-end support: the module opened with dlopen as the host opens it,
// loaded on a test database with a session, and its form driven through
// its widgets.
namespace e2e {

// The module beside znm-host in the build tree, opened once per program.
znmhost::ModuleLibrary &Module();

// The load's arguments for a database, as znm-host builds them.
znmhost::LoadArguments LoadArgumentsFor(const data::ConnectionParams &params, int company);

struct Message
{
    QString Text;
    QString Caption;
    int Flags = 0;
};

// What one click of the accept button showed.
struct RunRecord
{
    QList<Message> Messages;
    QList<znmhost::ProgressState> Progress; // every state the dialog showed
    bool DialogSeen = false;
    bool DialogLeft = false; // a top-level FrmProgress still exists afterwards

    QString LastCounter() const { return Progress.isEmpty() ? QString() : Progress.back().Counter; }
    QStringList Texts() const;
};

// The module loaded for a session for the life of the object (ZOpLoadDll,
// ZOpUnLoadDll at the end), with the application's tag, title and the
// session globals set first.
class LoadedModule
{
public:
    LoadedModule(const data::ConnectionParams &params, int company = 1);
    ~LoadedModule();
    LoadedModule(const LoadedModule &) = delete;
    LoadedModule &operator=(const LoadedModule &) = delete;

    uint32_t Handle() const { return m_handle; }
    QWidget &Form() const { return *m_form; }
    template <class T> T &Child(const char *name) const;

    // Types the three boxes.
    void Fill(const QString &year, const QString &previous, const QString &next);
    bool ErrorsEnabled() const;

    // Clicks accept and records messages and progress. Message boxes are
    // answered by `answer` (default: the box's default button). `onProgress`
    // sees every new state, inside the run's pumps.
    RunRecord
    Accept(std::function<int(const Message &)> answer = {},
           std::function<void(const znmhost::ProgressState &, QWidget &dialog)> onProgress = {});

    // Clicks the errors button with the report engine writing PDF to `path`
    // instead of previewing; the messages shown meanwhile are returned.
    QList<Message> ReportToPdf(const QString &path);

private:
    uint32_t m_handle = 0;
    QWidget *m_form = nullptr;
};

template <class T> T &LoadedModule::Child(const char *name) const
{
    T *child = m_form->findChild<T *>(QLatin1String(name));
    if (!child)
        throw std::runtime_error(std::string("no child ") + name);
    return *child;
}

// Every top-level widget named FrmProgress now.
int ProgressDialogsAlive();

// The rows of a budget in one of the nine tables, each as the text of its
// columns other than SEC_PRES and the audit columns, in key order.
QStringList BudgetRows(const data::SqlConnection &connection, const QString &table, int company,
                       int year, int sequence);

// The nine budget tables, in the order the run processes them.
const QStringList &BudgetTables();

// pdftotext of a PDF file (layout kept), or the reason it failed.
QString PdfText(const QString &path);

// A scratch folder for the running test under ZNM_TEST_TMP, emptied.
QString ScratchDir();
// ZNM_TEST_TMP/artifacts, created.
QString ArtifactsDir();

} // namespace e2e
