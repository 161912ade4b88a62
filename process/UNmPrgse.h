#pragma once

#include "host/forms/FormaProcesos.h"
#include "platform/ui/BitBtn.h"
#include "platform/ui/Label.h"

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace Ui {
class FrmNmPrgse;
}

// The process form of "Generación Secuencial de Presupuesto": for the
// application's company, a budget year and an existing budget sequence, the
// application server generates, table by table, the budget of a new
// sequence (BitBtnAceptaClick); the errors button shows the error report of
// the last run.
//
// Layout: the base form's, resized, with the year and the two sequences in
// the scroll box and the errors button beside the accept button
// (resources/forms/UNmPrgse.ui). Creating the form gives the process data
// module's client datasets this form's DCOMCnction as RemoteServer, so the
// data module (DtmNmPrgse) exists before the form; the create handler also
// uses the library data module (DtmGnLibre).
//
// Runs pump window messages (the progress dialog's updates), so the user
// can click during a run: a click on the accept or the errors button is
// ignored from the start of a run to its end (both buttons are disabled
// meanwhile), since the run keeps its progress dialog in the one
// module-wide reference FrmProgress.
class TFrmNmPrgse : public TFrmFormaProcesos
{
    Q_OBJECT
public:
    explicit TFrmNmPrgse(QObject *owner = nullptr);
    ~TFrmNmPrgse() override;

    QLineEdit *EdtNroSecu = nullptr;
    ui::TLabel *Label1 = nullptr;
    ui::TBitBtn *BitBtnErrores = nullptr;
    QLineEdit *EdtAnoPres = nullptr;
    ui::TLabel *Label2 = nullptr;
    ui::TLabel *Label3 = nullptr;
    QLineEdit *EdtSecAnte = nullptr;

private:
    int32_t gInSecPres = 0;
    int32_t gInSecAnte = 0;
    int16_t gSmAnoPres = 0;

public:
    // The nine budget tables, in the order the run generates them.
    static const QStringList kTablasPresupuesto;

    // The create handler: the query-by-example's dataset, the program code
    // "ZNmPrgse", the base set-up, the current year, the library's program,
    // user and report title, the data module for the report preview.
    void FormCreate(QObject *Sender);
    // The session's user code.
    QString CodiUsua() const;

    // The run: validation, then one "GenerarDatos" per table with the
    // progress dialog, then the final message. Validation errors pass on to
    // the caller; errors of the server calls are recorded in the client
    // error log. Ignored while a run is under way.
    void BitBtnAceptaClick(QObject *Sender);
    // The error report of the last run. Ignored while a run is under way.
    void BitBtnErroresClick(QObject *Sender);

    // The values ValidarDatos read last.
    int32_t SecuencialNuevo() const { return gInSecPres; }
    int32_t SecuencialAnterior() const { return gInSecAnte; }
    int16_t AnoPresupuesto() const { return gSmAnoPres; }
    bool ProcesoEnCurso() const { return m_running; }

private:
    // Reads the year and the two sequences, then refuses a new sequence that
    // exists for the company and year. Raises rtl::Exception with the
    // message of the first failing check. A new sequence that exists but
    // was left incomplete by an interrupted run is offered for completion
    // (a yes/no question); accepted, the run copies only its empty tables.
    void ValidarDatos();
    // The tables of the new sequence still to be copied (empty there, with
    // data in the previous sequence), through the server's EstadoSecuencia.
    QStringList TablasPendientes();
    void IniciarProceso();
    void GenerarTabla(const QString &pStTabla);
    void TerminarProceso();

    void FocusAfterAccept();
    void ApplyInheritedLayout();
    void AdoptAddedControls();

    class RunGuard;

    std::unique_ptr<Ui::FrmNmPrgse> m_layout;
    bool m_running = false;
    // The box whose value the last validation refused; null once it passed.
    QPointer<QLineEdit> m_refused;
    // Tables the run leaves alone: complete already in the sequence it
    // completes. Empty for a new sequence.
    QStringList m_tablasCompletas;
};
