/*
 * Builds the components of the error report and shows it for one session. CreateReportComponents
 * runs once, while the log object is being constructed, when the company dataset is not known yet.
 * GenerarRptError supplies that dataset, reads the log lines through its server connection, and
 * then prepares and shows the report. The report fetches its heading values through
 * RptErroresGetValue.
 */
#include "library/ComponentDeclarations.h"
#include "library/RunIdentity.h"
#include "library/errorlog/GnErrorLog.h"

#include "host/data/SClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"

namespace {

// The ":/" prefix makes Qt read both files from the resources built into the program, not from
// disk.
const QString kDeclarations = QStringLiteral(":/datamodules/GnLibreErrorReport.json");
const QString kTemplate = QStringLiteral(":/reports/RptErrores.xml");

// The alias is created as a child of owner, which frees it, so the member pointers do not own it.
// dataSet may be null when it is bound later.
report::TDataAlias *MakeAlias(QObject &owner, const QString &name, const QString &userName,
                              data::TDataSet *dataSet)
{
    auto *alias = new report::TDataAlias(&owner);
    alias->setObjectName(name);
    alias->SetUserName(userName);
    alias->SetDataSet(dataSet);
    return alias;
}

} // namespace

void GnErrorLog::CreateReportComponents()
{
    QObject &owner = m_owner;
    // Must come first: FindComponent looks up a component that this call creates.
    componentdecl::CreateComponents(owner, kDeclarations);
    QryGnDloge =
        componentdecl::FindComponent<host::SClientDataSet>(owner, QStringLiteral("QryGnDloge"));

    // The client list does not exist yet (the log's own declarations come
    // later); GenerarRptError binds its alias.
    frxDtsErrorres = MakeAlias(owner, QStringLiteral("frxDtsErrorres"),
                               QStringLiteral("CdsRptErrores"), nullptr);
    frxDtsGnDloge =
        MakeAlias(owner, QStringLiteral("frxDtsGnDloge"), QStringLiteral("QryGnDloge"), QryGnDloge);
    frxDtsGnEmpre =
        MakeAlias(owner, QStringLiteral("frxDtsGnEmpre"), QStringLiteral("QryGnEmpre"), nullptr);

    RptErrores = new report::TReport(&owner);
    RptErrores->setObjectName(QStringLiteral("RptErrores"));
    RptErrores->LoadFromFile(kTemplate);
    // The handler captures this, so the report must not ask for values once the log object is
    // gone.
    RptErrores->SetOnGetValue(
        [this](const QString &name, rtl::Variant &value) { RptErroresGetValue(name, value); });
}

void GnErrorLog::GenerarRptError(int32_t pInSessionID, host::SClientDataSet *pQryGnEmpre,
                                 bool /*pBoCliente: no effect*/)
{
    if (!pQryGnEmpre)
        throw rtl::Exception(
            QStringLiteral("GenerarRptError: falta el conjunto de datos de la empresa"));

    // The alias still points to the caller's dataset after this method returns, until the next
    // call replaces it.
    frxDtsGnEmpre->SetDataSet(pQryGnEmpre);
    QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());

    // PST_COD_PROG is never given a value: the server then returns the
    // lines of every program of the run.
    QryGnDloge->Close();
    // The parameters are set while the dataset is closed, so that Open sends a new request with
    // this company and session instead of keeping the lines of an earlier report.
    QryGnDloge->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(m_run.gSmCodigoEmpresa);
    QryGnDloge->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(pInSessionID);
    QryGnDloge->Open();

    RptErrores->PrepareReport(true);
    RptErrores->ShowPreparedReport();
}

// The values are read at the moment the report asks, so the title and definition must be set
// before GenerarRptError is called.
void GnErrorLog::RptErroresGetValue(const QString &VarName, rtl::Variant &Value)
{
    if (VarName == QLatin1String("gStCodUsua"))
        Value = m_run.gStCodUsua;
    else if (VarName == QLatin1String("gStNomProg"))
        Value = m_run.gStCodProg;
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value =
            gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    else if (VarName == QLatin1String("gStRptDefinicion"))
        Value = gStRptDefinicion;
}
