#include "process/UNmPrgse.h"

#include "ui_UNmPrgse.h"

#include "host/session/SessionGlobals.h"
#include "library/UGnLibre.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberReading.h"
#include "platform/rtl/Variant.h"
#include "platform/ui/Application.h"
#include "process/DNmPrgse.h"
#include "process/ModuleReferences.h"
#include "progress/Uprogres.h"
#include "server/Identity.h"

#include <QDate>
#include <utility>

const QStringList TFrmNmPrgse::kTablasPresupuesto = {
    QStringLiteral("NM_PREPA"), QStringLiteral("NM_PREAU"), QStringLiteral("NM_PRECC"),
    QStringLiteral("NM_PRECR"), QStringLiteral("NM_PREDC"), QStringLiteral("NM_PRCCO"),
    QStringLiteral("NM_PREAD"), QStringLiteral("NM_PREEM"), QStringLiteral("NM_PREIN"),
};

namespace {

QString MessageOf(const std::exception &error)
{
    if (const auto *e = dynamic_cast<const rtl::Exception *>(&error))
        return e->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

// A run blocks both buttons from its start to its end: the run pumps
// messages, and a second run started from inside them would replace the
// module-wide progress dialog and free it twice. The errors button gets
// back the state it had, unless the run ends by setting it.
class TFrmNmPrgse::RunGuard
{
public:
    explicit RunGuard(TFrmNmPrgse &form)
        : m_form(form), m_erroresEnabled(form.BitBtnErrores->isEnabled())
    {
        m_form.m_running = true;
        m_form.BitBtnAcepta->setEnabled(false);
        m_form.BitBtnErrores->setEnabled(false);
    }
    ~RunGuard()
    {
        m_form.BitBtnErrores->setEnabled(m_erroresEnabled);
        m_form.BitBtnAcepta->setEnabled(true);
        m_form.m_running = false;
    }
    RunGuard(const RunGuard &) = delete;
    RunGuard &operator=(const RunGuard &) = delete;

    void SetErroresEnabled(bool enabled)
    {
        m_erroresEnabled = enabled;
        m_form.BitBtnErrores->setEnabled(enabled);
    }

private:
    TFrmNmPrgse &m_form;
    bool m_erroresEnabled;
};

TFrmNmPrgse::TFrmNmPrgse(QObject *owner)
    : TFrmFormaProcesos(owner), m_layout(std::make_unique<Ui::FrmNmPrgse>())
{
    m_layout->setupUi(this);
    setObjectName(QStringLiteral("FrmNmPrgse"));
    EdtNroSecu = m_layout->EdtNroSecu;
    Label1 = m_layout->Label1;
    BitBtnErrores = m_layout->BitBtnErrores;
    EdtAnoPres = m_layout->EdtAnoPres;
    Label2 = m_layout->Label2;
    Label3 = m_layout->Label3;
    EdtSecAnte = m_layout->EdtSecAnte;
    AdoptAddedControls();
    ApplyInheritedLayout();

    // The data module's client datasets name this form's connection.
    if (DtmNmPrgse)
        for (host::SClientDataSet *dataSet : DtmNmPrgse->findChildren<host::SClientDataSet *>())
            dataSet->SetRemoteServer(DCOMCnction);

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    // Typing starts in the year; Enter in any box accepts, as on the
    // suite's other forms; after a run or a refusal the focus goes back
    // where the person goes on typing.
    OnShow = [this](QObject *) {
        EdtAnoPres->setFocus(Qt::OtherFocusReason);
        EdtAnoPres->selectAll(); // the year shown is replaced by what is typed
    };
    for (QLineEdit *box : {EdtAnoPres, EdtSecAnte, EdtNroSecu})
        connect(box, &QLineEdit::returnPressed, BitBtnAcepta, &QAbstractButton::click);
    ConnectClick(
        BitBtnAcepta, [this](QObject *sender) { BitBtnAceptaClick(sender); },
        [this] { FocusAfterAccept(); });
    ConnectClick(BitBtnErrores, [this](QObject *sender) { BitBtnErroresClick(sender); });
}

TFrmNmPrgse::~TFrmNmPrgse() = default;

// The controls this form adds stand in holders named after their parents.
void TFrmNmPrgse::AdoptAddedControls()
{
    const std::pair<QWidget *, QWidget *> moves[] = {
        {m_layout->InScBFrm, ScBFrmContents},
        {m_layout->InPnlOkCancel, PnlOkCancel},
    };
    for (const auto &[holder, parent] : moves) {
        // A control keeps its position when it changes parent; a label may
        // re-size itself to the font it inherits there.
        for (QWidget *control : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            control->setParent(parent);
            control->show();
        }
        delete holder;
    }
    m_layout->InScBFrm = nullptr;
    m_layout->InPnlOkCancel = nullptr;
}

// What this form's resource changes in the inherited parts.
void TFrmNmPrgse::ApplyInheritedLayout()
{
    PnlFrmPrncpal->resize(790, 236);
    Panel2->resize(788, 234);
    ScBFrm->resize(776, 162);
    PnlStatus->setGeometry(PnlStatus->x(), 168, 776, PnlStatus->height());
    Panel3->setGeometry(Panel3->x(), 276, 776, Panel3->height());
    PrgProceso->resize(774, PrgProceso->height());
    PnlGrdSup->resize(790, PnlGrdSup->height());
    PnlMenu->resize(603, PnlMenu->height());
    PnlLogo->move(604, PnlLogo->y());
    ImgLogo->resize(181, 57);

    NtsFrm->SetTitle(QStringLiteral("Generación Secuencial de Presupuesto"));
    NtsFrm->SetFormName(QStringLiteral("FrmNmPrgse"));

    PnlOkCancel->setGeometry(176, 79, 421, PnlOkCancel->height());
    ZSDBQbe->setGeometry(165, ZSDBQbe->y(), ZSDBQbe->width(), 31);
    ZSDBQbe->setEnabled(false);
    ZSDBQbe->hide();
    // On the line of BitBtnErrores.
    BitBtnAcepta->setGeometry(92, BitBtnErrores->y(), BitBtnAcepta->width(), 31);

    DCOMCnction->SetServerGUID(server::kNmPrgseClassId);
    DCOMCnction->SetServerName(server::kNmPrgseProgId);

    // Tab order: the three boxes, then the button panel.
    setTabOrder(EdtAnoPres, EdtSecAnte);
    setTabOrder(EdtSecAnte, EdtNroSecu);
    setTabOrder(EdtNroSecu, BitBtnAcepta);
    setTabOrder(BitBtnAcepta, BitBtnErrores);
}

void TFrmNmPrgse::FormCreate(QObject *Sender)
{
    ZSDBQbe->SetDataset(DtmNmPrgse->QRyQBE);
    Sesion().gStNombProg = QStringLiteral("ZNmPrgse");
    TFrmFormaProcesos::FormCreate(Sender);
    EdtAnoPres->setText(QString::number(QDate::currentDate().year()));
    DtmGnLibre->gStCodProg = Sesion().gStNombProg;
    DtmGnLibre->gStCodUsua = Sesion().gStCodiUsua;
    DtmGnLibre->gStTituloRpt = QStringLiteral("Reporte de Errores : ");
    DtmGnLibre->gStRptDefinicion = QString();
    DwAsignarRptPreview({DtmNmPrgse});
}

QString TFrmNmPrgse::CodiUsua() const
{
    return Sesion().gStCodiUsua;
}

void TFrmNmPrgse::ValidarDatos()
{
    int32_t value = 0;
    m_refused = EdtAnoPres;
    if (!rtl::TryStrToInt(EdtAnoPres->text(), value))
        throw rtl::Exception(QStringLiteral("Formato de Año de Presupuesto No Válido"));
    gSmAnoPres = int16_t(value); // the low 16 bits: 70000 reads 4464
    m_refused = EdtSecAnte;
    if (!rtl::TryStrToInt(EdtSecAnte->text(), value))
        throw rtl::Exception(QStringLiteral("Formato de Secuencial Anterior No Válido"));
    gInSecAnte = value;
    m_refused = EdtNroSecu;
    if (!rtl::TryStrToInt(EdtNroSecu->text(), value))
        throw rtl::Exception(QStringLiteral("Formato de Nuevo Secuencial No Válido"));
    gInSecPres = value;
    m_refused = nullptr;

    host::SClientDataSet *query = DtmNmPrgse->QRyNmPrepa;
    query->Close();
    query->ParamByName(QStringLiteral("CODEMPR"))->SetAsSmallInt(int16_t(ui::Application().Tag()));
    query->ParamByName(QStringLiteral("ANOPRES"))->SetAsSmallInt(gSmAnoPres);
    // SEC_PRES is a 32-bit column: a sequence checked by its low 16 bits
    // would find 1 for 65537.
    query->ParamByName(QStringLiteral("SECPRES"))->SetAsInteger(gInSecPres);
    query->Open();
    m_tablasCompletas.clear();
    if (query->RecordCount() == 0)
        return;
    const QStringList pendientes = TablasPendientes();
    const QString pregunta =
        QStringLiteral("El secuencial %1 del año %2 quedó incompleto: faltan los datos de %3. "
                       "¿Desea completarlo con los datos del secuencial %4?")
            .arg(gInSecPres)
            .arg(gSmAnoPres)
            .arg(pendientes.join(QStringLiteral(", ")))
            .arg(gInSecAnte);
    // "No" is the default: a sequence with data is completed only when asked.
    if (pendientes.isEmpty() || ui::Application().MessageBox(pregunta, ui::Application().Title(),
                                                             ui::MB_YESNO | ui::MB_ICONQUESTION |
                                                                 ui::MB_DEFBUTTON2) != ui::IDYES) {
        m_refused = EdtNroSecu;
        throw rtl::Exception(QStringLiteral("Ya Existe Ese Secuencial para el Año Seleccionado"));
    }
    for (const QString &tabla : kTablasPresupuesto)
        if (!pendientes.contains(tabla))
            m_tablasCompletas << tabla;
}

QStringList TFrmNmPrgse::TablasPendientes()
{
    rtl::Variant parametros = rtl::Variant::Array(4);
    parametros[0] = rtl::Variant(int32_t(ui::Application().Tag()));
    parametros[1] = rtl::Variant(gSmAnoPres);
    parametros[2] = rtl::Variant(gInSecAnte);
    parametros[3] = rtl::Variant(gInSecPres);
    rtl::Variant estado;
    QString error;
    if (ExecRemoteFunction(QStringLiteral("EstadoSecuencia"), parametros, estado, error) != 0)
        throw rtl::Exception(error);
    QStringList pendientes;
    for (int i = 0; i < estado.ArrayLength(); ++i) {
        const rtl::Variant tabla = estado[i];
        const bool conDatos = tabla[1].ToBool();
        const bool origenConDatos = tabla[2].ToBool();
        if (!conDatos && origenConDatos)
            pendientes << tabla[0].ToString();
    }
    return pendientes;
}

// After the click's messages are closed: the refused box with its text
// selected for retyping, else (a run, or an error that names no box) the
// year.
void TFrmNmPrgse::FocusAfterAccept()
{
    QLineEdit *box = m_refused ? m_refused.data() : EdtAnoPres;
    m_refused = nullptr;
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
}

void TFrmNmPrgse::BitBtnAceptaClick(QObject *)
{
    if (m_running)
        return;
    RunGuard guard(*this);
    m_refused = nullptr;
    ValidarDatos();
    IniciarProceso();
    try {
        try {
            FrmProgress->Inicializar(9);
            ui::Application().ProcessMessages();
            for (const QString &tabla : kTablasPresupuesto) {
                // A table complete already counts as done.
                if (m_tablasCompletas.contains(tabla))
                    FrmProgress->Siguiente(QString());
                else
                    GenerarTabla(tabla);
            }
        } catch (const std::exception &error) {
            DtmGnLibre->GrabarLogQ2Cli(MessageOf(error));
        }
    } catch (...) {
        TerminarProceso();
        throw;
    }
    TerminarProceso();

    if (DtmGnLibre->gBoIndErro) {
        guard.SetErroresEnabled(true);
        ui::ShowMessage(QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique"));
    } else {
        guard.SetErroresEnabled(false);
        ui::ShowMessage(QStringLiteral("Proceso Terminado Exitosamente"));
    }
}

void TFrmNmPrgse::IniciarProceso()
{
    DtmGnLibre->InicLog();
    // The client-only start keeps the log's company as it was (0 in a new
    // module); the error report asks the server for the lines of that
    // company, so it is the session's.
    DtmGnLibre->gSmCodigoEmpresa = int16_t(ui::Application().Tag());
    ui::Application().CreateForm(FrmProgress);
    try {
        FrmProgress->Inicializar(0);
    } catch (...) {
        delete std::exchange(FrmProgress, nullptr);
        throw;
    }
}

void TFrmNmPrgse::GenerarTabla(const QString &pStTabla)
{
    FrmProgress->lblSubMensaje->SetCaption(QStringLiteral("Procesando datos de ") + pStTabla +
                                           QStringLiteral(" en el servidor"));
    ui::Application().ProcessMessages();

    rtl::Variant parametros = rtl::Variant::Array(5);
    parametros[0] = rtl::Variant(pStTabla);
    parametros[1] = rtl::Variant(int32_t(ui::Application().Tag()));
    parametros[2] = rtl::Variant(gSmAnoPres);
    parametros[3] = rtl::Variant(gInSecAnte);
    parametros[4] = rtl::Variant(gInSecPres);
    rtl::Variant salida;
    QString error;
    if (ExecRemoteFunction(QStringLiteral("GenerarDatos"), parametros, salida, error) == 0)
        FrmProgress->Siguiente(QString());
    else
        DtmGnLibre->GrabarLogQ2Cli(error);
}

void TFrmNmPrgse::TerminarProceso()
{
    std::unique_ptr<TFrmProgress> dialog(std::exchange(FrmProgress, nullptr));
    if (dialog)
        dialog->Finalizar();
}

void TFrmNmPrgse::BitBtnErroresClick(QObject *)
{
    if (m_running)
        return;
    DtmGnLibre->GenerarRptError(Sesion().gInSessionID, QryGnEmpre, false);
}
