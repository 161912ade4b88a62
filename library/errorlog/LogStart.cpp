#include "library/ComponentDeclarations.h"
#include "library/RunIdentity.h"
#include "library/errorlog/GnErrorLog.h"
#include "library/errorlog/LogStatements.h"
#include "platform/report/DataAlias.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Application.h"

#include <algorithm>

namespace {

const QString kDeclarations = QStringLiteral(":/datamodules/GnLibreErrorLog.json");

// The host executable's file name without its folder and with every ".exe"
// removed, whatever its case: C:\Nomina\NOMINA.EXE gives NOMINA.
QString ProgramFromExecutable()
{
    QString name = ui::Application().ExeName();
    const qsizetype slash =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(slash + 1);
    return rtl::ReplaceAllIgnoreCase(name, QStringLiteral(".exe"), QString());
}

// Closes the query on every way out of the scope.
struct CloseOnExit
{
    host::SQuery *query;
    ~CloseOnExit() { query->Close(); }
};

} // namespace

GnErrorLog::GnErrorLog(QObject &owner, GnRunIdentity &run) : m_owner(owner), m_run(run)
{
    componentdecl::CreateComponents(owner, kDeclarations);
    using componentdecl::FindComponent;
    CdsRptErrores = FindComponent<data::TDataSet>(owner, QStringLiteral("CdsRptErrores"));
    CdsRptErrorAux = FindComponent<data::TDataSet>(owner, QStringLiteral("CdsRptErrorAux"));
    QryGnProgr = FindComponent<host::SQuery>(owner, QStringLiteral("QryGnProgr"));
    QryGnDlogeCount = FindComponent<host::SQuery>(owner, QStringLiteral("QryGnDlogeCount"));
    QryUpdGnDloge = FindComponent<host::SQuery>(owner, QStringLiteral("QryUpdGnDloge"));
    QryGnDlogeIns = FindComponent<host::SQuery>(owner, QStringLiteral("QryGnDlogeIns"));
    QryInsGnDlogeCache = FindComponent<host::SQuery>(owner, QStringLiteral("QryInsGnDlogeCache"));
    // The report's components are built before the log's (see GnErrorLog.h).
    frxDtsErrorres->SetDataSet(CdsRptErrores);
}

GnErrorLog::~GnErrorLog()
{
    // The components are still alive here: the data module's QObject base,
    // which owns them, is destroyed after every topic.
    try {
        AplicarLogCache();
    } catch (...) {
        // Nobody is left to report to while the module is being freed.
    }
}

void GnErrorLog::EmptyClientList()
{
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
    CdsRptErrores->EmptyDataSet();
}

void GnErrorLog::StartCommon(const QString &pStNomProg, int16_t pSmCodigoEmpresa,
                             int32_t pInSessionID, host::SDatabase *pDataBase,
                             const QString &pStCodUsua, rtl::TDate pDtFecProc, int32_t pInThreadID)
{
    gBoCacheLogErrores = false;
    if (rtl::Trim(m_run.gStCodUsua).isEmpty())
        m_run.gStCodUsua = pStCodUsua;
    m_run.gStCodProg = pStNomProg;
    m_run.gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    EmptyClientList();

    // Every direct query of the module, other topics' included, runs the
    // run's statements on the caller's database; client datasets keep theirs.
    for (host::SQuery *query : m_owner.findChildren<host::SQuery *>(Qt::FindDirectChildrenOnly))
        query->SetConnection(pDataBase);

    if (rtl::Trim(m_run.gStCodProg).isEmpty())
        m_run.gStCodProg = ProgramFromExecutable();
    if (rtl::Trim(m_run.gStCodProg).isEmpty())
        throw rtl::Exception(
            QStringLiteral("Error al iniciar Log de Errores: El código de programa "
                           "no ha sido encontrado en el maestro de programas."));
    {
        CloseOnExit closing{QryGnProgr};
        QryGnProgr->Close();
        QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG"))->SetAsString(m_run.gStCodProg);
        QryGnProgr->Open();
        // The master's spelling; empty when the master lacks the program.
        m_run.gStCodProg =
            rtl::Trim(QryGnProgr->FieldByName(QStringLiteral("COD_PROG"))->AsString());
    }

    m_run.gDtFecProc = pDtFecProc;
    m_run.gInRmtLogP = pInSessionID;
    m_run.gInRmtThrd = pInThreadID;

    QryUpdGnDloge->Close();
    QryUpdGnDloge->ClearSQL();
    QryUpdGnDloge->SetSQL(
        errorlog::AppendStatement(pDataBase ? pDataBase->GetDriverName() : QString()));

    QryGnDlogeIns->Close();
    QryGnDlogeIns->ClearSQL();
    host::SDatabase *insertDb = QryGnDlogeIns->Connection();
    QryGnDlogeIns->SetSQL(
        errorlog::InsertStatement(insertDb ? insertDb->GetDriverName() : QString()));
}

void GnErrorLog::InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                         host::SDatabase *pDataBase, const QString &pStCodUsua,
                         rtl::TDate pDtFecProc, const QString & /*pStSqlQbe*/, int32_t pInThreadID)
{
    StartCommon(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc,
                pInThreadID);
}

void GnErrorLog::InicLog()
{
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    EmptyClientList();
}

void GnErrorLog::InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa,
                              int32_t pInSessionID, host::SDatabase *pDataBase,
                              const QString &pStCodUsua, rtl::TDate pDtFecProc,
                              const QString & /*pStSqlQbe*/, int32_t pInThreadID)
{
    StartCommon(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc,
                pInThreadID);
    host::SDatabase *cacheDb = QryInsGnDlogeCache->Connection();
    data::TField *rmtErro = QryInsGnDlogeCache->FieldByName(QStringLiteral("RMT_ERRO"));
    if (cacheDb && cacheDb->GetDriverName() == QLatin1String("ORA"))
        rmtErro->MakeOrdinary();
    else if (rmtErro->AutoGenerateValue() != data::arAutoInc)
        rmtErro->MakeAutoIncrement(1, 1); // an earlier run on "ORA" made it ordinary
    gBoCacheLogErrores = true;
}

void GnErrorLog::CerrarLog(rtl::TDateTime /*pDtHorInic*/, rtl::TDateTime &pDtHorFina)
{
    pDtHorFina = rtl::Now();
}
