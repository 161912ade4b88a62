#include "library/ComponentDeclarations.h"
#include "library/UGnLibre.h"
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

GnErrorLog::GnErrorLog(TDtmGnLibre &self) : m_self(self)
{
    QObject &owner = self;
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
    if (rtl::Trim(gStCodUsua).isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    EmptyClientList();

    // Every direct query of the module, other topics' included, runs the
    // run's statements on the caller's database; client datasets keep theirs.
    for (host::SQuery *query :
         static_cast<QObject &>(m_self).findChildren<host::SQuery *>(Qt::FindDirectChildrenOnly))
        query->SetConnection(pDataBase);

    if (rtl::Trim(gStCodProg).isEmpty())
        gStCodProg = ProgramFromExecutable();
    if (rtl::Trim(gStCodProg).isEmpty())
        throw rtl::Exception(
            QStringLiteral("Error al iniciar Log de Errores: El código de programa "
                           "no ha sido encontrado en el maestro de programas."));
    {
        CloseOnExit closing{QryGnProgr};
        QryGnProgr->Close();
        QryGnProgr->ParamByName(QStringLiteral("PSTCODPROG"))->SetAsString(gStCodProg);
        QryGnProgr->Open();
        // The master's spelling; empty when the master lacks the program.
        gStCodProg = rtl::Trim(QryGnProgr->FieldByName(QStringLiteral("COD_PROG"))->AsString());
    }

    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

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
