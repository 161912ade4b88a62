#pragma once

#include "apps/znm-host/ProgressObserver.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <optional>

namespace report {
class TReport;
}

namespace znmhost {

// Exit status of a batch run.
enum BatchStatus
{
    kFinished = 0,           // "Proceso Terminado Exitosamente"
    kFinishedWithErrors = 1, // "Proceso Terminado con Errores. Por Favor Verifique"
    kRefused = 2,            // the form refused the input; nothing ran
    kHostFailure = 3         // the host could not drive the module
};

inline const QString kSuccessMessage = QStringLiteral("Proceso Terminado Exitosamente");
inline const QString kFailureMessage =
    QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");

// Draws the progress dialog's state on a stream. On a terminal: one line,
// a bar with the dialog's counter and sub-message, rewritten in place and
// cut to the terminal's width (read again after a resize), so that it never
// wraps. Otherwise (a log or a pipe): plain lines, the headline, one line
// per step the dialog names ("[2/9] Procesando datos de ..."), and the
// dialog's last counter when it closes.
class ProgressPrinter
{
public:
    explicit ProgressPrinter(FILE *to);
    ~ProgressPrinter();
    ProgressPrinter(const ProgressPrinter &) = delete;
    ProgressPrinter &operator=(const ProgressPrinter &) = delete;

    void Changed(const ProgressState &state);
    // The dialog closed.
    void Closed();
    // Ends the line in progress, if any.
    void Break();
    // After the terminal was resized, draws the line again at its new width.
    void CheckResize();

private:
    void Draw();

    FILE *m_to;
    bool m_terminal;
    int m_columns = 0;
    bool m_lineOpen = false;
    ProgressState m_state;
    QString m_lastStep;
    int m_steps = 0;
    struct sigaction m_previousWinch = {}; // restored at the end
};
// One message box of the run, as the module asked for it.
struct ShownMessage
{
    QString Text;
    QString Caption;
    int Flags = 0;
};

struct BatchInput
{
    std::optional<QString> Year, From, To; // a box left out keeps its text
    QString ReportFile;                    // the error report's PDF, after a run with errors
    bool Resume = false; // the answer to the form's question whether to complete a sequence
};

// Drives the module's process form as a person would: fills the boxes
// EdtAnoPres, EdtSecAnte and EdtNroSecu, clicks BitBtnAcepta and waits for
// the click to return (the run pumps messages inside it). Progress goes to
// `err`; every message box is answered with its default button (a yes/no
// question by `Resume`) and its text printed: errors (stop icon) on `err`,
// the rest on `out`. After a run with
// errors, clicks BitBtnErrores with a report output handler installed, so
// that the error report is read instead of previewed: its entries are
// printed on `err` as plain text, one a line, and then either the hint that
// --report writes the PDF or, with a report file, the PDF is written to a
// file of its own in the same folder, renamed over the report file only
// once it is complete.
class BatchRun
{
public:
    BatchRun(QWidget &form, FILE *out, FILE *err);

    BatchStatus Run(const BatchInput &input);

    const QList<ShownMessage> &Messages() const { return m_messages; }
    // The error entries of a run with errors, as printed.
    const QStringList &ErrorEntriesShown() const { return m_errorEntries; }

private:
    BatchStatus Classify(bool dialogSeen) const;
    // After a run with errors: the entries on `err`, and the PDF when asked for.
    void ReportErrors(QAbstractButton &errors, const QString &reportFile);

    QWidget &m_form;
    FILE *m_out;
    FILE *m_err;
    QList<ShownMessage> m_messages;
    QStringList m_errorEntries;
};

// The entries an error report shows, as plain text (mark-up removed), one
// per line of each entry: the client list (alias CdsRptErrores), then the
// server's lines (QryGnDloge), both by their field TXT_ERRO.
QStringList ErrorEntries(const report::TReport &report);

// Types the given texts into the form's boxes EdtAnoPres, EdtSecAnte and
// EdtNroSecu; a text left out leaves its box as it is. Raises
// rtl::Exception when the form lacks one of them.
void FillBoxes(QWidget &form, const BatchInput &input);

// Prints text and a line break on a stream, in the locale's encoding.
void PrintLine(FILE *to, const QString &text);

// A message box answered without a person: errors (stop icon) printed on
// `err`, the rest on `out`; the answer is the box's default button.
int PrintMessageBox(FILE *out, FILE *err, const QString &text, int flags);

} // namespace znmhost
