#pragma once

#include "platform/rtl/DateTime.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QString>
#include <cstdint>

class QObject;
struct GnRunIdentity;

namespace data {
class TDataSet;
class TField;
} // namespace data
namespace host {
class SClientDataSet;
class SDatabase;
class SDCOMConnection;
class SQuery;
} // namespace host
namespace report {
class TDataAlias;
class TReport;
} // namespace report

// The process error log of the general library: its start, the recording of
// errors into GN_DLOGE or the client error list, the batch cache and the
// clean-up through the application server.
//
// A run is identified in GN_DLOGE by company, session number, user, program
// and thread. Written directly, each identity has one row whose text grows
// by a CR LF line per error; written through the batch cache, each error is
// a row of its own, and rows reach the table 50 at a time (or when the
// caller flushes, or when the data module is freed).
//
// The components (declared in resources/datamodules/GnLibreErrorLog.json)
// are children of the data module.
class GnErrorLog
{
public:
    // --- start and end (LogStart.cpp) --------------------------------------
    // Full start for direct writing: sets the run's identity, empties the
    // client list, points every SQuery of the data module at pDataBase,
    // resolves the program code through GN_PROGR and builds the insert and
    // append statements for pDataBase's driver. A blank program code falls
    // back to the host executable's name without ".exe"; when that is blank
    // too, the start fails (after the identity and connections were set).
    // pStSqlQbe is not used.
    void InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                 host::SDatabase *pDataBase, const QString &pStCodUsua, rtl::TDate pDtFecProc,
                 const QString &pStSqlQbe, int32_t pInThreadID);
    // Client-only start: clears the flags and empties the client list; the
    // identity and statements of an earlier full start stay.
    void InicLog();
    // Full start for batched writing. With the "ORA" driver the cache's
    // RMT_ERRO becomes an ordinary field that the library fills with 0.
    void InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      host::SDatabase *pDataBase, const QString &pStCodUsua, rtl::TDate pDtFecProc,
                      const QString &pStSqlQbe, int32_t pInThreadID);
    // pDtHorFina := now. Nothing else: pending batched rows stay pending.
    void CerrarLog(rtl::TDateTime pDtHorInic, rtl::TDateTime &pDtHorFina);

    // --- recording (LogRecording.cpp) ----------------------------------------
    // Every recording but GrabarTitulo and CopiarErrores sets gBoIndErro
    // first, and every message loses the drivers' prefixes first.
    //
    // A coded entry reads "<b>" + code + ":</b>  " + message; the code is a
    // number formatted with "0" when the variant reads as one, else its text.
    //
    // Into GN_DLOGE: directly, the run's first error inserts a row (coded
    // text cut to 1024 characters) and every later one appends a line to
    // each row of the identity (never cut); a failure is raised again with
    // "Error GrabarLog: " before its message. Batched, a pending row (coded
    // text cut to 1024) joins the cache, which flushes at 50 pending rows.
    void GrabarLog(const rtl::Variant &pVaCodigo, const QString &pStMenErro);
    // As GrabarLog, with the message alone as text, never cut.
    void GrabarLogQ2(const QString &pStMenErro);
    // Into the client list, trimmed and cut to 1024 characters.
    void GrabarLogCli(const rtl::Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2Cli(const QString &pStMenErro);
    // Writes pStMenErro + " " as a line of gTxArcErro, which the caller has
    // opened; rtl::EInOutError when it is not open. The message is kept as
    // it is and gBoIndErro is untouched.
    void GrabarTitulo(const QString &pStMenErro);
    // Writes the pending batched rows (one multi-row insert, row by row only
    // when it fails). Every row that reaches the table is done, inside the
    // caller's open transaction only once that commits (rolled back, the
    // rows are pending again); a row that fails stays pending for the next
    // flush, and no error is raised for it. A failure of the flush as a
    // whole (no connection) propagates, leaving every row pending.
    void AplicarLogCache();
    // Appends the TEX_EROR texts of an XML data packet to the client list
    // (cut to 1024 characters), through CdsRptErrorAux. gBoIndErro is
    // untouched.
    void CopiarErrores(const QString &pStErrores);

    // --- clean-up through the application server (LogCleanup.cpp) ------------
    // Deletes the run's detail lines (GN_DLOGE), then its header (GN_LOGPR),
    // with the server's EjecutarSQL; user and program go trimmed and
    // upper-cased. A refusal (result 1) raises with the server's text; after
    // a refused detail delete the header is not sent.
    void LimpiarLogErrores(host::SDCOMConnection *pDcomCnction, int16_t pSmCodEmpr,
                           int32_t pInSessionID, const QString &pStCodUsua,
                           const QString &pStCodProg);
    // Deletes the run's process-registry row (GN_RGPRO); user and program
    // go as given.
    void LimpiarRegistroProc(host::SDCOMConnection *pDcomCnction, int16_t pSmCodEmpr,
                             int32_t pInSessionID, const QString &pStCodUsua,
                             const QString &pStCodProg);

    // --- error report (ErrorReport.cpp) --------------------------------------
    // Shows the error report of a run: the client list, then the run's
    // GN_DLOGE lines as the application server returns them (provider
    // "DtsPGnDloge", company gSmCodigoEmpresa, session pInSessionID, every
    // program), under the header of the company pQryGnEmpre is positioned
    // on. pQryGnEmpre, open and on the server of the run, lends QryGnDloge
    // its RemoteServer and must not be null (rtl::Exception). Each call
    // reads the lines again and prepares the report anew. A failure to read
    // the lines reaches the caller and nothing is shown. pBoCliente has no
    // effect.
    void GenerarRptError(int32_t pInSessionID, host::SClientDataSet *pQryGnEmpre, bool pBoCliente);
    // The report's value handler: gStCodUsua, gStNomProg (the program code),
    // gStTituloReporte (gStTituloRpt; "Reporte Errores" when it is exactly
    // one blank) and gStRptDefinicion; any other name leaves Value as it
    // came. Names are compared exactly.
    void RptErroresGetValue(const QString &VarName, rtl::Variant &Value);

private:
    bool gBoCacheLogErrores = false;

public:
    // --- the log's state (the run's identity is GnRunIdentity) -----------------
    rtl::TextFile gTxArcErro; // opened and closed by the process, never here
    bool gBoIndErro = false;
    QString gStRptDefinicion;
    QString gStTituloRpt;

    // --- components (children of the data module) ------------------------------
    data::TDataSet *CdsRptErrores = nullptr;  // client error list: TXT_ERRO, 1024
    data::TDataSet *CdsRptErrorAux = nullptr; // CopiarErrores' packet: TEX_EROR memo
    host::SQuery *QryGnProgr = nullptr;
    host::SQuery *QryGnDlogeCount = nullptr;
    host::SQuery *QryUpdGnDloge = nullptr;
    host::SQuery *QryGnDlogeIns = nullptr;
    host::SQuery *QryInsGnDlogeCache = nullptr; // batch cache, cached updates
    // The error report: template RptErrores.xml, value handler
    // RptErroresGetValue, and its aliases by the template's user names.
    report::TReport *RptErrores = nullptr;
    report::TDataAlias *frxDtsErrorres = nullptr; // CdsRptErrores
    report::TDataAlias *frxDtsGnDloge = nullptr;  // QryGnDloge
    report::TDataAlias *frxDtsGnEmpre = nullptr;  // QryGnEmpre: the caller's, at show time
    // The run's server log lines (provider "DtsPGnDloge"); its RemoteServer
    // is the company dataset's, given at show time.
    host::SClientDataSet *QryGnDloge = nullptr;

protected:
    // Creates the components, children of `owner` (the data module), from
    // their declaration file; `run` is the data module's run identity.
    GnErrorLog(QObject &owner, GnRunIdentity &run);
    // Applies the rows still pending in the batch cache; a failure there is
    // swallowed, since nothing is left to report it to.
    ~GnErrorLog();
    GnErrorLog(const GnErrorLog &) = delete;
    GnErrorLog &operator=(const GnErrorLog &) = delete;

    QObject &m_owner;
    GnRunIdentity &m_run;

private:
    // Drivers' prefixes removed, each in every occurrence, ignoring case.
    QString QuitarPrefijosError(const QString &pStMenErro);

    void StartCommon(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                     host::SDatabase *pDataBase, const QString &pStCodUsua, rtl::TDate pDtFecProc,
                     int32_t pInThreadID);
    void EmptyClientList();
    // The entry into GN_DLOGE, direct or batched; `cut` limits inserted and
    // cached texts to 1024 characters.
    void WriteEntry(const QString &entry, bool cut);
    void WriteDirect(const QString &entry, bool cut);
    void WriteCached(const QString &entry, bool cut);
    // The batch cache's fields, found by name once for as long as its
    // field list stays the same.
    struct CacheFields
    {
        QList<data::TField *> List; // the list they were found in
        data::TField *ActUsua, *ActHora, *ActEsta, *CodEmpr, *RmtLogp, *CodUsua, *CodProg, *FecProc,
            *RmtErro, *RmtThrd, *TxtErro;
    };
    const CacheFields &CachedFields();
    CacheFields m_cacheFields{};
    void AppendClientEntry(const QString &text);

    // The error report's components are made while the module is built, by
    // this member: it is declared after m_owner and the component pointers,
    // so both are set when it runs (ErrorReport.cpp).
    void CreateReportComponents();
    struct ReportComponents
    {
        explicit ReportComponents(GnErrorLog &log) { log.CreateReportComponents(); }
    };
    ReportComponents m_reportComponents{*this};
};
