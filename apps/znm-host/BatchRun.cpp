#include "apps/znm-host/BatchRun.h"

#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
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

} // namespace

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

ProgressPrinter::ProgressPrinter(FILE *to) : m_to(to), m_terminal(isatty(fileno(to)) != 0) {}

void ProgressPrinter::Changed(const ProgressState &state)
{
    if (state.Headline != m_headline) {
        Break();
        m_headline = state.Headline;
        PrintLine(m_to, m_headline);
    }
    const int filled =
        state.Maximum > 0 ? int(qint64(kBarWidth) * state.Position / state.Maximum) : 0;
    const QString line = QStringLiteral("[%1%2] %3%4")
                             .arg(QString(filled, u'#'), QString(kBarWidth - filled, u' '),
                                  state.Counter, state.SubMessage)
                             .trimmed();
    // A sub-message cleared before the bar moves is no news on a log.
    const bool onlyCleared = state.SubMessage.isEmpty() && state.Counter == m_counter &&
                             state.Position == m_position && !m_subMessage.isEmpty();
    m_counter = state.Counter;
    m_position = state.Position;
    m_subMessage = state.SubMessage;
    if (m_terminal) {
        // Back to the line's start and clear it, then the new state.
        std::fputs("\r\x1b[K", m_to);
        std::fputs(line.toLocal8Bit().constData(), m_to);
        std::fflush(m_to);
        m_lineOpen = true;
    } else if (!onlyCleared) {
        PrintLine(m_to, line);
    }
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
        {[&](const ProgressState &s) { printer.Changed(s); }, [&] { printer.Break(); }});
    const ui::ScopedMessageBoxHandler answer(
        [&](const QString &text, const QString &caption, int flags) {
            // The bar is brought up to date before the message follows it.
            observer.Sample();
            printer.Break();
            m_messages.append({text, caption, flags});
            return PrintMessageBox(m_out, m_err, text, flags);
        });

    accept.click();
    printer.Break();
    const BatchStatus status = Classify(observer.DialogSeen());
    if (status == kFinishedWithErrors && !input.ReportFile.isEmpty()) {
        if (!errors.isEnabled())
            throw rtl::Exception(QStringLiteral("El botón de errores quedó deshabilitado tras un "
                                                "proceso con errores"));
        // The file is written anew, so that its presence afterwards tells.
        QFile::remove(input.ReportFile);
        const QString path = QFileInfo(input.ReportFile).absoluteFilePath();
        const report::ScopedReportOutputHandler toPdf(
            [&](report::TReport &shown) { shown.ExportPdf(path); });
        errors.click();
        if (!QFileInfo::exists(input.ReportFile))
            throw rtl::Exception(
                QStringLiteral("No se escribió el reporte de errores %1").arg(input.ReportFile));
        PrintLine(m_err, QStringLiteral("Reporte de errores: %1").arg(input.ReportFile));
    }
    return status;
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
