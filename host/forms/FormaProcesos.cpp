/*
 * Builds the base process form and runs its shared behaviour. The constructor creates the layout,
 * the notes, the connection and the company dataset, and binds OnCreate to FormCreate, which later
 * connects to the session's database and opens the dataset. After that the form handles resizing,
 * routes button clicks with their errors, and passes remote calls to the connection.
 */
#include "host/forms/FormaProcesos.h"

#include "ui_FormaProcesos.h"

#include "host/forms/SessionConnection.h"
#include "platform/data/Params.h"
#include "platform/ui/Application.h"

#include <algorithm>

TFrmFormaProcesos::TFrmFormaProcesos(QObject *owner)
    : ui::TForm(owner), m_layout(std::make_unique<Ui::FrmFormaProcesos>())
{
    // The public widget pointers below are copies of what setupUi creates, so they are null until
    // it has run.
    m_layout->setupUi(this);
    PnlGrdSup = m_layout->PnlGrdSup;
    PnlMenu = m_layout->PnlMenu;
    LblTitulo = m_layout->LblTitulo;
    PnlLogo = m_layout->PnlLogo;
    ImgLogo = m_layout->ImgLogo;
    PnlFrmPrncpal = m_layout->PnlFrmPrncpal;
    Panel2 = m_layout->Panel2;
    ScBFrm = m_layout->ScBFrm;
    ScBFrmContents = m_layout->ScBFrmContents;
    PnlStatus = m_layout->PnlStatus;
    Panel3 = m_layout->Panel3;
    PrgProceso = m_layout->PrgProceso;
    PnlOkCancel = m_layout->PnlOkCancel;
    BitBtnAcepta = m_layout->BitBtnAcepta;
    ZSDBQbe = m_layout->ZSDBQbe;
    // The scroll box is a frame, not a stop of the tab order.
    ScBFrm->setFocusPolicy(Qt::NoFocus);

    // The form is the QObject parent of these components and deletes them with itself.
    NtsFrm = new host::TFormNotes(this);
    NtsFrm->setObjectName(QStringLiteral("NtsFrm"));

    DCOMCnction = new host::SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));

    QryGnEmpre = new host::SClientDataSet(this);
    QryGnEmpre->setObjectName(QStringLiteral("QryGnEmpre"));
    QryGnEmpre->SetRemoteServer(DCOMCnction);
    QryGnEmpre->SetProviderName(QStringLiteral("DtsPQBE"));
    QryGnEmpre->SetCommandText(QStringLiteral("select * from gn_empre where cod_empr = :codempr"));
    QryGnEmpre->Params().CreateParam(data::ftSmallint, QStringLiteral("CODEMPR"), data::ptInput);

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

// The connection parameters must be in place before the dataset opens. Closing first lets the
// handler run again with a new company. The title comes last, so it stays unset if opening throws.
void TFrmFormaProcesos::FormCreate(QObject *)
{
    DCOMCnction->SetConnectionParams(SessionConnectionParams());
    QryGnEmpre->Close();
    QryGnEmpre->ParamByName(QStringLiteral("CODEMPR"))
        ->SetAsSmallInt(int16_t(ui::Application().Tag()));
    QryGnEmpre->Open();
    LblTitulo->SetCaption(NtsFrm->Title());
}

int32_t TFrmFormaProcesos::ExecRemoteFunction(const QString &pStFuncion,
                                              const rtl::Variant &pVaParametros,
                                              rtl::Variant &pVaSalida, QString &pStError)
{
    return DCOMCnction->ExecRemoteFunction(pStFuncion, pVaParametros, pVaSalida, pStError);
}

// Guarded pointers are stored, so the form neither owns the components nor is left with a dangling
// one.
void TFrmFormaProcesos::DwAsignarRptPreview(const QList<QObject *> &pCoComponentes)
{
    m_rptPreview.clear();
    for (QObject *component : pCoComponentes)
        m_rptPreview << QPointer<QObject>(component);
}

QList<QObject *> TFrmFormaProcesos::RptPreviewComponents() const
{
    QList<QObject *> alive;
    for (const QPointer<QObject> &component : m_rptPreview)
        if (component)
            alive << component.data();
    return alive;
}

// Moves and sizes the panels by the difference to the current client size. From 800x600 to
// 1000x500, dw is 200 and dh is -100: the main panel gets 200 wider and 100 lower in height, the
// logo moves right by 200, and the status panel moves up by 100.
void TFrmFormaProcesos::CambiarTamano(int32_t pInAncho, int32_t pInAlto)
{
    pInAncho = std::max(pInAncho, 0);
    pInAlto = std::max(pInAlto, 0);
    // Both differences must be taken before the client size is set below, or they would be zero.
    const int dw = pInAncho - ClientWidth();
    const int dh = pInAlto - ClientHeight();
    const auto grow = [](QWidget *w, int byWidth, int byHeight) {
        w->resize(w->width() + byWidth, w->height() + byHeight);
    };
    const auto shift = [](QWidget *w, int byX, int byY) { w->move(w->x() + byX, w->y() + byY); };

    grow(PnlGrdSup, dw, 0);
    grow(PnlMenu, dw, 0);
    shift(PnlLogo, dw, 0);
    grow(PnlFrmPrncpal, dw, dh);
    grow(Panel2, dw, dh);
    grow(ScBFrm, dw, dh);
    shift(PnlStatus, 0, dh);
    grow(PnlStatus, dw, 0);
    shift(Panel3, 0, dh);
    grow(Panel3, dw, 0);
    grow(PrgProceso, dw, 0);

    SetClientWidth(pInAncho);
    SetClientHeight(pInAlto);
    UpdateScrollRange();
}

void TFrmFormaProcesos::CambiarAltura(int32_t pInAlto)
{
    CambiarTamano(ClientWidth(), pInAlto);
}

void TFrmFormaProcesos::ConnectClick(QAbstractButton *button, ui::TNotifyEvent handler,
                                     std::function<void()> after)
{
    // With the form as context object, the connection ends when the form is destroyed.
    connect(button, &QAbstractButton::clicked, this,
            [button, handler = std::move(handler), after = std::move(after)] {
                // Qt does not support exceptions passing out of a slot into its event loop, so the
                // handler's error is caught here.
                try {
                    handler(button);
                } catch (const std::exception &error) {
                    ui::Application().HandleException(error);
                }
                // Calling an empty std::function would throw, and empty is the default.
                if (after)
                    after();
            });
}

void TFrmFormaProcesos::showEvent(QShowEvent *event)
{
    // Measured at show time, so controls that a derived form adds after this constructor are
    // counted.
    UpdateScrollRange();
    ui::TForm::showEvent(event);
}

// The contents widget fills the box but never shrinks below the extent of
// its controls (their right and bottom edges), as a scroll box's range is.
void TFrmFormaProcesos::UpdateScrollRange()
{
    // QRect::right() is the last pixel inside, hence the + 1: a control at x 10 with width 100
    // ends at 109 and needs 110. With no children the result is 0.
    const QRect covered = ScBFrmContents->childrenRect();
    ScBFrmContents->setMinimumSize(std::max(covered.right() + 1, 0),
                                   std::max(covered.bottom() + 1, 0));
}
