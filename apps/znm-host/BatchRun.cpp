#include "apps/znm-host/BatchRun.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"
#include "platform/report/RichText.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace znmhost {

namespace {

constexpr int kBarWidth = 30;
constexpr int kIconMask = 0xF0;

template <class T> T &Child(QWidget &form, const char *name)
{
    T *child = form.findChild<T *>(QLatin1String(name));
    if (!child)
        throw rtl::Exception(QStringLiteral("El formulario %1 no tiene el control %2")
                                 .arg(form.objectName(), QLatin1String(name)));
    return *child;
}

// A PDF written to its end: the header first and the end-of-file marker in
// its last bytes.
bool IsCompletePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 16)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    file.seek(std::max<qint64>(0, file.size() - 32));
    return file.read(32).contains("%%EOF");
}

// An empty file of its own beside `path` (".name.XXXXXX"), with the
// permissions a new file gets there rather than a temporary file's 0600;
// removed with the object unless kept.
std::unique_ptr<QTemporaryFile> CreateBeside(const QString &path)
{
    const QFileInfo target(path);
    auto file = std::make_unique<QTemporaryFile>(
        target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    if (!file->open())
        throw rtl::Exception(QStringLiteral("No se puede escribir el reporte de errores en %1: %2")
                                 .arg(target.absolutePath(), file->errorString()));
    file->close();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(file->fileName()).constData(), 0666 & ~mask);
    return file;
}

} // namespace

QStringList ErrorEntries(const report::TReport &report)
{
    QStringList entries;
    // The client list first, then the server's lines, as the report shows them.
    for (const char *alias : {"CdsRptErrores", "QryGnDloge"}) {
        const report::TDataAlias *source = report.FindDataAlias(QLatin1String(alias));
        data::TDataSet *rows = source ? source->DataSet() : nullptr;
        if (!rows || !rows->Active())
            continue;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const data::TField *text = rows->FindField(QStringLiteral("TXT_ERRO"));
            if (!text)
                break;
            // A row written directly holds one error per line.
            const QString plain = report::VisibleText(text->AsString(), true);
            for (const QString &line :
                 plain.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
                if (const QString entry = line.trimmed(); !entry.isEmpty())
                    entries << entry;
        }
    }
    return entries;
}

void PrintLine(FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

void FillBoxes(QWidget &form, const BatchInput &input)
{
    const std::pair<const std::optional<QString> *, const char *> boxes[] = {
        {&input.Year, "EdtAnoPres"}, {&input.From, "EdtSecAnte"}, {&input.To, "EdtNroSecu"}};
    for (const auto &[text, name] : boxes)
        if (*text)
            Child<QLineEdit>(form, name).setText(**text);
}

int PrintMessageBox(FILE *out, FILE *err, const QString &text, int flags)
{
    PrintLine((flags & kIconMask) == ui::MB_ICONSTOP ? err : out, text);
    return ui::detail::DefaultButtonResult(flags);
}

namespace {

std::atomic<bool> g_resized{false};

void OnWindowChange(int)
{
    g_resized = true;
}

// The terminal's width in columns; 80 when it does not say.
int TerminalColumns(FILE *to)
{
    winsize size{};
    if (ioctl(fileno(to), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

ProgressPrinter::ProgressPrinter(FILE *to) : m_to(to), m_terminal(isatty(fileno(to)) != 0)
{
    if (m_terminal) {
        m_columns = TerminalColumns(to);
        struct sigaction action
        {
        };
        action.sa_handler = OnWindowChange;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &action, &m_previousWinch);
    }
}

ProgressPrinter::~ProgressPrinter()
{
    if (m_terminal)
        sigaction(SIGWINCH, &m_previousWinch, nullptr);
}

void ProgressPrinter::Changed(const ProgressState &state)
{
    if (state.Headline != m_state.Headline) {
        Break();
        const int width = m_terminal ? m_columns - 1 : -1;
        PrintLine(m_to, width > 0 ? state.Headline.left(width) : state.Headline);
        m_steps = 0;
        m_lastStep.clear();
    }
    m_state = state;
    // A dialog with nothing to count yet (no counter, or "0/0") is no news.
    const QString counter = state.Counter.trimmed();
    if (counter.isEmpty() || counter.endsWith(QLatin1String("/0")))
        return;
    if (m_terminal) {
        Draw();
    } else if (!state.SubMessage.isEmpty() && state.SubMessage != m_lastStep) {
        m_lastStep = state.SubMessage;
        ++m_steps;
        PrintLine(
            m_to,
            QStringLiteral("[%1/%2] %3").arg(m_steps).arg(state.Maximum).arg(state.SubMessage));
    }
}

void ProgressPrinter::Closed()
{
    if (m_terminal) {
        Break();
    } else if (m_steps > 0) {
        PrintLine(m_to, QStringLiteral("Completado: %1").arg(m_state.Counter.trimmed()));
        m_steps = 0; // once
    }
}

void ProgressPrinter::Draw()
{
    const int width = m_columns - 1; // the last column would wrap on some terminals
    const int bar = std::clamp(m_columns / 4, 10, kBarWidth);
    const int filled =
        int(qint64(bar) * std::clamp(m_state.Position, 0, m_state.Maximum) / m_state.Maximum);
    QString line = QStringLiteral("[%1%2] %3%4")
                       .arg(QString(filled, u'#'), QString(bar - filled, u' '), m_state.Counter,
                            m_state.SubMessage)
                       .trimmed();
    if (line.size() > width)
        line.truncate(std::max(width, 0));
    // Back to the line's start and clear it, then the new state.
    std::fputs("\r\x1b[K", m_to);
    std::fputs(line.toLocal8Bit().constData(), m_to);
    std::fflush(m_to);
    m_lineOpen = true;
}

void ProgressPrinter::CheckResize()
{
    if (!m_terminal || !g_resized.exchange(false))
        return;
    m_columns = TerminalColumns(m_to);
    if (m_lineOpen)
        Draw();
}

void ProgressPrinter::Break()
{
    if (m_lineOpen) {
        std::fputc('\n', m_to);
        std::fflush(m_to);
        m_lineOpen = false;
    }
}

BatchRun::BatchRun(QWidget &form, FILE *out, FILE *err) : m_form(form), m_out(out), m_err(err) {}

BatchStatus BatchRun::Run(const BatchInput &input)
{
    auto &accept = Child<QAbstractButton>(m_form, "BitBtnAcepta");
    auto &errors = Child<QAbstractButton>(m_form, "BitBtnErrores");
    FillBoxes(m_form, input);

    ProgressPrinter printer(m_err);
    ProgressObserver observer(
        {[&](const ProgressState &s) { printer.Changed(s); }, [&] { printer.Closed(); }});
    // A resize shows at the next pump of the run (the connection ends with
    // its context).
    QObject resizeContext;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake,
                     &resizeContext, [&] { printer.CheckResize(); });
    const ui::ScopedMessageBoxHandler answer(
        [&](const QString &text, const QString &caption, int flags) {
            // The bar is brought up to date before the message follows it.
            observer.Sample();
            printer.Break();
            m_messages.append({text, caption, flags});
            // The one yes/no question of a run asks whether to complete an
            // interrupted sequence: --resume says yes.
            if ((flags & 0xF) == ui::MB_YESNO) {
                PrintLine(m_out, text);
                return input.Resume ? ui::IDYES : ui::IDNO;
            }
            return PrintMessageBox(m_out, m_err, text, flags);
        });

    accept.click();
    printer.Break();
    const BatchStatus status = Classify(observer.DialogSeen());
    if (status == kFinishedWithErrors)
        ReportErrors(errors, input.ReportFile);
    return status;
}

void BatchRun::ReportErrors(QAbstractButton &errors, const QString &reportFile)
{
    if (!errors.isEnabled()) {
        if (reportFile.isEmpty())
            return;
        throw rtl::Exception(QStringLiteral("El botón de errores quedó deshabilitado tras un "
                                            "proceso con errores"));
    }
    // Written beside the file under a name of its own and renamed over it
    // once complete: a report that fails leaves the earlier one in place.
    std::unique_ptr<QTemporaryFile> partial;
    if (!reportFile.isEmpty())
        partial = CreateBeside(reportFile);
    {
        // The report the errors button shows carries the entries; it is
        // read, and written as PDF when asked for, instead of previewed.
        const report::ScopedReportOutputHandler output([&](report::TReport &shown) {
            m_errorEntries = ErrorEntries(shown);
            if (partial)
                shown.ExportPdf(partial->fileName());
        });
        errors.click();
    }
    for (const QString &entry : std::as_const(m_errorEntries))
        PrintLine(m_err, entry);
    if (!partial) {
        PrintLine(m_err, QStringLiteral("Con --report ARCHIVO se escribe el reporte de errores "
                                        "en PDF."));
        return;
    }
    if (!IsCompletePdf(partial->fileName()))
        throw rtl::Exception(
            QStringLiteral("No se escribió el reporte de errores %1").arg(reportFile));
    if (::rename(QFile::encodeName(partial->fileName()).constData(),
                 QFile::encodeName(reportFile).constData()) != 0)
        throw rtl::Exception(QStringLiteral("No se puede dejar el reporte de errores en %1: %2")
                                 .arg(reportFile, QString::fromLocal8Bit(std::strerror(errno))));
    partial->setAutoRemove(false);
    PrintLine(m_err, QStringLiteral("Reporte de errores: %1").arg(reportFile));
}

BatchStatus BatchRun::Classify(bool dialogSeen) const
{
    for (auto m = m_messages.crbegin(); m != m_messages.crend(); ++m) {
        if (m->Text == kSuccessMessage)
            return kFinished;
        if (m->Text == kFailureMessage)
            return kFinishedWithErrors;
    }
    // The run stopped in the form's checks: its message, and no dialog.
    if (!dialogSeen && !m_messages.isEmpty() &&
        (m_messages.back().Flags & kIconMask) == ui::MB_ICONSTOP)
        return kRefused;
    return kHostFailure;
}

} // namespace znmhost
