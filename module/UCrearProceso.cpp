/*
 * Creates, resizes and frees a process form on behalf of a host program. Both exported loads turn
 * the host's strings into QStrings and end in CargarModulo, which fills the shared session,
 * creates two data modules and the form, and returns the form's window id. DescargarModulo frees
 * the three objects in reverse order of creation and also runs at the start of a load. Global
 * references carry the state between calls: destroying an object sets its reference to null, and
 * the resize and unload paths rely on that. Except for the identity queries, the exported
 * functions do their work inside AlBorde.
 */
#include "module/UCrearProceso.h"

#include "host/data/SDatabase.h"
#include "host/forms/FormaProcesos.h"
#include "host/forms/SessionConnection.h"
#include "host/session/SessionGlobals.h"
#include "host/session/StartupParameters.h"
#include "library/UGnLibre.h"
#include "module/ModuleExports.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberReading.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Application.h"
#include "process/DNmPrgse.h"
#include "process/UNmPrgse.h"
#include "server/Identity.h"

#include <QApplication>

TFrmFormaProcesos *FrmFormaProcesos = nullptr;

namespace servidor {
// The W identity queries hand out the addresses of these arrays, so they need static storage and
// their terminating zero. The extern declarations in the header give them external linkage, which
// a const at namespace scope would otherwise lack.
const char16_t kGuidNet[] = u"{5E2C9B71-3A4D-4F86-9C1E-7B0D2A6F4E93}";
const char16_t kNombreNet[] = u"ZNmPrgseBD.ZNmPrgse";
const char16_t kTokenPublico[] = u"3f9a6c1e8b2d4075";
} // namespace servidor

namespace {

QString Texto(const char16_t *text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// A reference that its object clears when it is destroyed, so neither the
// unload nor the application's shutdown can free an object twice.
template <class T> void ClearOnDestroy(T *&reference)
{
    // The lambda captures the caller's pointer variable itself, not its value, so that variable
    // must outlive the object; the ones passed here are globals. The destroyed signal comes from
    // the QObject destructor, so the reference is still set while the derived destructors run.
    if (reference)
        QObject::connect(reference, &QObject::destroyed, [&reference] { reference = nullptr; });
}

// No exception may cross the C boundary: the host could not catch it. The
// error goes to the application's exception handling instead, as an error
// that reached the host's own would.
template <class F> void AlBorde(F &&body)
{
    try {
        body();
    } catch (const std::exception &error) {
        ui::Application().HandleException(error);
    } catch (...) {
        // What is thrown here does not derive from std::exception and so has no message to read; a
        // fixed text takes its place.
        ui::Application().HandleException(
            rtl::Exception(QStringLiteral("Error desconocido en el módulo ZNmPrgse")));
    }
}

} // namespace

uint32_t CargarModulo(const TArgumentosCarga &pArgumentos)
{
    // The cast gives null both when there is no application object and when the host runs only a
    // QCoreApplication, which cannot carry widgets.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw rtl::Exception(
            QStringLiteral("El módulo ZNmPrgse necesita la aplicación de ventanas del anfitrión"));
    // Has to come before the session is written: during a run it throws, and the session that the
    // run is using then stays as it was.
    DescargarModulo();

    TParametrosSesion &sesion = Sesion();
    sesion.gStParSrv = pArgumentos.Servidor;
    sesion.gStParUsu = pArgumentos.Usuario;
    sesion.gStParPas = pArgumentos.Clave;
    sesion.gStParEmp = pArgumentos.Empresa;
    sesion.gStParHpv = pArgumentos.Parametros;
    sesion.gStAliasCnx = pArgumentos.AliasCnx;
    // The token list is replaced only when the parameters hold more than blanks; otherwise the
    // list already in the session stays.
    if (!rtl::Trim(sesion.gStParHpv).isEmpty())
        sesion.gSlParams =
            std::make_unique<QStringList>(TokenizeStartupParameters(sesion.gStParHpv));
    sesion.gStProtocolo = pArgumentos.Protocolo;

    sesion.gStServerGUID = server::kNmPrgseClassId;
    sesion.gStServerName = server::kNmPrgseProgId;
    sesion.gStServerGUIDNet = QString::fromUtf16(servidor::kGuidNet);
    sesion.gStServerNameNet = QString::fromUtf16(servidor::kNombreNet);
    sesion.gStPublicKeyToken = QString::fromUtf16(servidor::kTokenPublico);

    // Version before the first ";", date up to a second one; the rest is
    // dropped. Without a ";" the date is empty.
    const QStringList partes = pArgumentos.VersionFecha.split(u';');
    // value() gives an empty text past the end of the list, so "3.2" yields version "3.2" and an
    // empty date, while "3.2;2026-01-05;x" yields "3.2" and "2026-01-05".
    sesion.gStVersionCliente = partes.value(0);
    sesion.gStFechaCliente = partes.value(1);

    ui::TApplication &application = ui::Application();
    application.CreateForm(DtmGnLibre);
    // Each object is connected right after its creation, before the next one is created. If a
    // later creation throws, the earlier references already clear themselves and the next unload
    // can free their objects.
    ClearOnDestroy(DtmGnLibre);
    // The library database gets its parameters before the process data module and the form are
    // created.
    DtmGnLibre->DBGnLibre->SetParams(SessionConnectionParams());
    application.CreateForm(DtmNmPrgse);
    ClearOnDestroy(DtmNmPrgse);
    application.CreateForm(FrmNmPrgse);
    ClearOnDestroy(FrmNmPrgse);
    FrmFormaProcesos = FrmNmPrgse;
    // FrmFormaProcesos is a second variable pointing to the same form, so it needs its own
    // clearing; otherwise the resize functions would find a dangling pointer after an unload.
    QObject::connect(FrmNmPrgse, &QObject::destroyed, [] { FrmFormaProcesos = nullptr; });

    // Asking for the id creates the native window; showing it is the host's
    // business. Native ids of X11 windows fit in 32 bits.
    return uint32_t(FrmFormaProcesos->winId());
}

void DescargarModulo()
{
    // A run pumps messages, so a host may ask from inside one; freeing the
    // form then would pull it from under the run.
    if (FrmNmPrgse && FrmNmPrgse->ProcesoEnCurso())
        throw rtl::Exception(
            QStringLiteral("No se puede descargar el módulo ZNmPrgse mientras el proceso está en "
                           "curso"));
    if (FrmNmPrgse) {
        // If closing already destroys the form, the destroyed connection has set FrmNmPrgse to
        // null and the delete below does nothing.
        FrmNmPrgse->Close();
        delete FrmNmPrgse;
    }
    // Deleting a null reference has no effect, so these lines need no test after an earlier unload
    // or a load that failed halfway.
    delete DtmNmPrgse;
    delete DtmGnLibre;
}

extern "C" {

void CambiarTamanoW(rtl::UnicodeString pStAncho, rtl::UnicodeString pStAlto)
{
    // The references are taken outside AlBorde and released after it. Since AlBorde absorbs what
    // its body throws, a failed conversion still reaches both releases.
    rtl::UStrAddRef(pStAncho);
    rtl::UStrAddRef(pStAlto);
    AlBorde([&] {
        // Both texts are converted before the form is touched, so "800" with "abc" changes neither
        // width nor height.
        const int32_t ancho = rtl::StrToInt(rtl::QStringFromUStr(pStAncho));
        const int32_t alto = rtl::StrToInt(rtl::QStringFromUStr(pStAlto));
        if (FrmFormaProcesos)
            FrmFormaProcesos->CambiarTamano(ancho, alto);
    });
    rtl::UStrRelease(pStAlto);
    rtl::UStrRelease(pStAncho);
}

void CambiarTamano(int32_t pInAncho, int32_t pInAlto)
{
    AlBorde([&] {
        if (FrmFormaProcesos)
            FrmFormaProcesos->CambiarTamano(pInAncho, pInAlto);
    });
}

void CambiarAltura(int32_t pInAlto)
{
    AlBorde([&] {
        if (FrmFormaProcesos)
            FrmFormaProcesos->CambiarAltura(pInAlto);
    });
}

void getServerPublicTW(const char16_t **pResultado)
{
    if (pResultado)
        *pResultado = servidor::kTokenPublico;
}

void getServerNameNetW(const char16_t **pResultado)
{
    if (pResultado)
        *pResultado = servidor::kNombreNet;
}

void getServerGuidNetW(const char16_t **pResultado)
{
    if (pResultado)
        *pResultado = servidor::kGuidNet;
}

uint32_t ZOpLoadDllW(uint32_t, const char16_t *pStProtocolo, const char16_t *pStAliasCnx,
                     const char16_t *pStServidor, const char16_t *pStUsuario,
                     const char16_t *pStClave, const char16_t *pStEmpresa,
                     const char16_t *pStParametros, const char16_t *pStVersionFecha)
{
    // Stays 0 unless CargarModulo returns, because an exception skips the assignment; that is how
    // the host learns of a failed load.
    uint32_t handle = 0;
    AlBorde([&] {
        handle = CargarModulo({Texto(pStProtocolo), Texto(pStAliasCnx), Texto(pStServidor),
                               Texto(pStUsuario), Texto(pStClave), Texto(pStEmpresa),
                               Texto(pStParametros), Texto(pStVersionFecha)});
    });
    return handle;
}

namespace {
// The caller's variable must hold null or a valid BSTR on entry, since its old value is freed. An
// uninitialised variable would pass a stray pointer to SysFreeString.
void Reemplazar(rtl::BSTR *pResultado, const char16_t *text)
{
    if (!pResultado)
        return;
    rtl::BSTR nuevo = rtl::SysAllocString(text);
    rtl::SysFreeString(*pResultado);
    *pResultado = nuevo;
}
} // namespace

void getServerPublicT(rtl::BSTR *pResultado)
{
    Reemplazar(pResultado, servidor::kTokenPublico);
}

void getServerNameNet(rtl::BSTR *pResultado)
{
    Reemplazar(pResultado, servidor::kNombreNet);
}

void getServerGuidNet(rtl::BSTR *pResultado)
{
    Reemplazar(pResultado, servidor::kGuidNet);
}

void ZOpUnLoadDll(void)
{
    AlBorde([] { DescargarModulo(); });
}

uint32_t ZOpLoadDll(uint32_t, rtl::BSTR pStProtocolo, rtl::BSTR pStAliasCnx, rtl::BSTR pStServidor,
                    rtl::BSTR pStUsuario, rtl::BSTR pStClave, rtl::BSTR pStEmpresa,
                    rtl::BSTR pStParametros, rtl::BSTR pStVersionFecha)
{
    // QStringFromBStr copies: the caller keeps what it passed.
    uint32_t handle = 0;
    AlBorde([&] {
        handle = CargarModulo(
            {rtl::QStringFromBStr(pStProtocolo), rtl::QStringFromBStr(pStAliasCnx),
             rtl::QStringFromBStr(pStServidor), rtl::QStringFromBStr(pStUsuario),
             rtl::QStringFromBStr(pStClave), rtl::QStringFromBStr(pStEmpresa),
             rtl::QStringFromBStr(pStParametros), rtl::QStringFromBStr(pStVersionFecha)});
    });
    return handle;
}

} // extern "C"
