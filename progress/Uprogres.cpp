/*
 * Runs a progress window for work that occupies the user-interface thread. Position and maximum
 * pass through two setters that rebuild the counter after the bar has clamped the value, while
 * message changes pump events so that clicks get handled. Cancelling reaches the caller only as
 * gBoCancel; nothing here interrupts its work.
 */
#include "progress/Uprogres.h"

#include "ui_Uprogres.h"

#include "platform/rtl/Strings.h"
#include "platform/ui/Application.h"

TFrmProgress *FrmProgress = nullptr;

TFrmProgress::TFrmProgress(QObject *owner)
    : ui::TForm(owner), m_layout(std::make_unique<Ui::FrmProgress>())
{
    // The controls exist only after this call, so the pointers and the connection below depend on
    // it.
    m_layout->setupUi(this);
    ImgLogo = m_layout->ImgLogo;
    lblMensaje = m_layout->lblMensaje;
    lblSubMensaje = m_layout->lblSubMensaje;
    LblRelacion = m_layout->LblRelacion;
    ProgressBar1 = m_layout->ProgressBar1;
    BtnCancel = m_layout->BtnCancel;

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    OnShow = [this](QObject *sender) { FormShow(sender); };
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(BtnCancel); });
    // The window has no close box, but a window manager may still send a
    // close request (Alt+F4): it is the cancel button, question included,
    // and only a Yes hides the window.
    OnCloseQuery = [this](QObject *, bool &canClose) {
        // The request itself is refused; after a Yes, it is the Close in BtnCancelClick that hides
        // the window.
        canClose = false;
        BtnCancelClick(BtnCancel);
    };
}

TFrmProgress::~TFrmProgress() = default;

void TFrmProgress::RefreshCounter()
{
    // Reads the bar because the fields keep values as written: writing 12 to a bar of 9 leaves 12
    // in FProgressBarPosition but shows 9/9.
    const int position = ProgressBar1->Position();
    const int maximum = ProgressBar1->Max();
    const int done = position < maximum ? position : maximum;
    LblRelacion->SetCaption(QString::asprintf("%d/%d ", done, maximum));
}

void TFrmProgress::SetProgressBarPosition(qint32 value)
{
    FProgressBarPosition = value;
    ProgressBar1->SetPosition(value);
    RefreshCounter();
}

void TFrmProgress::SetProgressBarMax(qint32 value)
{
    FProgressBarMax = value;
    ProgressBar1->SetMax(value);
    // A lower maximum can pull the bar's position down with it, so the counter is rebuilt here
    // too.
    RefreshCounter();
}

void TFrmProgress::SetTituloProgreso(const QString &text)
{
    FTituloProgreso = rtl::Trim(text);
    SetCaption(FTituloProgreso);
}

void TFrmProgress::SetMensajeProgreso(const QString &text)
{
    FMensajeProgreso = rtl::Trim(text);
    lblSubMensaje->SetCaption(FMensajeProgreso);
    ui::Application().ProcessMessages();
}

void TFrmProgress::Inicializar(const QString &pStProcNomb, const QString &pStTitulo,
                               qint32 pInMaximo)
{
    // The title is stored before the window is shown, since FormShow takes its caption from it.
    SetTituloProgreso(rtl::Trim(pStProcNomb));
    Inicializar(pStTitulo, pInMaximo);
}

void TFrmProgress::Inicializar(const QString &pStTitulo, qint32 pInMaximo)
{
    Titulo(pStTitulo);
    lblMensaje->SetCaption(rtl::Trim(pStTitulo));
    lblSubMensaje->SetCaption(QString());
    LblRelacion->SetCaption(QString());
    // Both setters redraw the counter, so the caption blanked above ends as 0/9 for a maximum of
    // 9.
    SetProgressBarMax(pInMaximo < 0 ? 0 : pInMaximo);
    SetProgressBarPosition(0);
    ui::Application().ProcessMessages();
    gBoCancel = false;
    if (!Visible())
        Show();
}

void TFrmProgress::Inicializar(qint32 pInMaximo)
{
    Inicializar(QStringLiteral("Procesando Información ..."), pInMaximo);
}

void TFrmProgress::Titulo(const QString &pStTitulo)
{
    lblMensaje->SetCaption(pStTitulo);
}

void TFrmProgress::Siguiente(const QString &pStMensage)
{
    // This pumps before the bar moves, hence the second pump at the end. The step starts from the
    // clamped position, so a full bar of 9 stays at 9.
    SetMensajeProgreso(pStMensage);
    // Wraps at the top of the 32-bit range like the rest of the arithmetic.
    SetProgressBarPosition(
        static_cast<qint32>(static_cast<quint32>(ProgressBar1->Position()) + 1u));
    ui::Application().ProcessMessages();
}

void TFrmProgress::Estado(const QString &pStMensage, qint32 pSmConteo, qint32 pSmTotal)
{
    SetMensajeProgreso(pStMensage);
    // A total of 0 keeps the maximum set earlier, which then serves as the divisor.
    if (pSmTotal != 0)
        SetProgressBarMax(pSmTotal);
    // Testing the bar's maximum also rules out a division by zero.
    const qint32 maximum = ProgressBar1->Max();
    if (maximum > 0) {
        // 32-bit arithmetic: a product past the range wraps, as the native
        // integer arithmetic of the original did.
        const auto percent = static_cast<qint32>(static_cast<quint32>(pSmConteo) * 100u);
        // A count of 30 with a maximum of 200 gives 3000 / 200 = 15; the division drops any
        // fraction.
        SetProgressBarPosition(percent / maximum);
    }
}

void TFrmProgress::Estado(const QString &pStMensage, qint32 pSmConteo)
{
    SetMensajeProgreso(pStMensage);
    // Set after the message's pump and not followed by another, unlike in Siguiente.
    SetProgressBarPosition(pSmConteo);
}

void TFrmProgress::Estado(const QString &pStMensage)
{
    SetMensajeProgreso(pStMensage);
}

void TFrmProgress::Finalizar()
{
    // gBoCancel is left as it was, so the caller can still read it after closing.
    Close();
}

void TFrmProgress::CopiarArchivoAVI()
{
    gBoActiveAvi = false;
}

void TFrmProgress::FormCreate(QObject *)
{
    gBoCancel = false;
    CopiarArchivoAVI();
}

void TFrmProgress::FormShow(QObject *)
{
    gBoCancel = false;
    // A blank title falls back to the application's, so a dialog started without a process name
    // still has a caption.
    if (rtl::Trim(FTituloProgreso).isEmpty())
        SetCaption(ui::Application().Title());
    else
        SetCaption(FTituloProgreso);
}

void TFrmProgress::BtnCancelClick(QObject *)
{
    ui::TApplication &application = ui::Application();
    const int answer =
        application.MessageBox(QStringLiteral("Esta seguro de cancelar el proceso?"),
                               application.Title(), ui::MB_YESNO | ui::MB_ICONQUESTION);
    if (answer == ui::IDYES) {
        // Set before closing, so the flag is already true while the window is being hidden. Any
        // other answer changes nothing and the work goes on.
        gBoCancel = true;
        Close();
    }
}
