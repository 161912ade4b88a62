#pragma once

#include "platform/ui/BitBtn.h"
#include "platform/ui/Form.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"

#include <QLabel>
#include <QString>
#include <memory>

namespace Ui {
class FrmProgress;
}

// The non-modal progress window of a process that works on the user-interface
// thread: headline, sub-message, bar with a done/total counter, logo and a
// "Cancelar" button.
//
// Expected use: create it owned by the application (it starts hidden), call
// one Inicializar (which shows it), then Siguiente or Estado as work
// advances, reading gBoCancel where the caller offers cancellation, then
// Finalizar, then free it. Inicializar may start a new phase on the same
// dialog.
//
// Pumping: Inicializar and every write of MensajeProgreso (so Siguiente and
// every Estado) handle pending events before returning, Siguiente a second
// time after moving the bar; so the dialog repaints and its button can be
// clicked while the caller is busy. A click on "Cancelar" is then handled
// inside the caller's progress call: it only sets gBoCancel and hides the
// window. Writes of the position, the maximum and the title do not pump.
//
// The title bar has no boxes; a close request that a window manager sends
// anyway (Alt+F4) is a click on "Cancelar", with its question.
//
// The counter reads "p/m " from the bar's own (clamped) state: "%d/%d " of
// position and maximum while the position is below the maximum, of the
// maximum twice otherwise; so a full or overfull bar of 9 reads "9/9 " and
// an empty bar of maximum 0 reads "0/0 ".
class TFrmProgress : public ui::TForm
{
    Q_OBJECT
public:
    explicit TFrmProgress(QObject *owner = nullptr);
    ~TFrmProgress() override;

    QLabel *ImgLogo = nullptr;
    ui::TLabel *lblMensaje = nullptr;
    ui::TLabel *lblSubMensaje = nullptr;
    ui::TLabel *LblRelacion = nullptr;
    ui::TProgressBar *ProgressBar1 = nullptr;
    ui::TBitBtn *BtnCancel = nullptr;

private:
    qint32 FProgressBarPosition = 0;
    qint32 FProgressBarMax = 0;
    QString FTituloProgreso;
    QString FMensajeProgreso;

public:
    // True once the user has confirmed cancellation; reset by FormCreate,
    // FormShow and every Inicializar.
    bool gBoCancel = false;
    // Always false: the dialog shows no animation.
    bool gBoActiveAvi = false;

    // Last value written (not clamped); writing sets the bar and the counter.
    qint32 ProgressBarPosition() const { return FProgressBarPosition; }
    void SetProgressBarPosition(qint32 value);
    qint32 ProgressBarMax() const { return FProgressBarMax; }
    void SetProgressBarMax(qint32 value);
    // Stored trimmed and shown as the window title.
    QString TituloProgreso() const { return FTituloProgreso; }
    void SetTituloProgreso(const QString &text);
    // Stored trimmed, shown in lblSubMensaje, then pending events are handled.
    QString MensajeProgreso() const { return FMensajeProgreso; }
    void SetMensajeProgreso(const QString &text);

    // Sets the window title to the trimmed process name, then as below.
    void Inicializar(const QString &pStProcNomb, const QString &pStTitulo, qint32 pInMaximo);
    // Resets headline (trimmed), sub-message, counter, bar (a negative
    // maximum counts as 0) and gBoCancel, and shows the window if hidden.
    void Inicializar(const QString &pStTitulo, qint32 pInMaximo);
    // With the headline "Procesando Información ...".
    void Inicializar(qint32 pInMaximo);
    // The headline as given, not trimmed; does not pump.
    void Titulo(const QString &pStTitulo);
    // Sub-message, then the bar one step further.
    void Siguiente(const QString &pStMensage);
    // Sub-message; a total other than 0 becomes the maximum; with a maximum
    // above 0 the position becomes pSmConteo * 100 / maximum (a percentage
    // on a bar whose range stays 0..maximum).
    void Estado(const QString &pStMensage, qint32 pSmConteo, qint32 pSmTotal);
    // Sub-message, then the position pSmConteo.
    void Estado(const QString &pStMensage, qint32 pSmConteo);
    // Sub-message only.
    void Estado(const QString &pStMensage);
    // Hides the window; the creator frees it.
    void Finalizar();
    void CopiarArchivoAVI();

    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void BtnCancelClick(QObject *Sender);

private:
    void RefreshCounter();

    std::unique_ptr<Ui::FrmProgress> m_layout;
};

// The module-wide reference to the dialog of the running process: empty at
// load; the caller that creates a dialog stores it here and frees it through it.
extern TFrmProgress *FrmProgress;
