#include "library/RunIdentity.h"
#include "library/records/GnRecords.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "library/records/DbTransaction.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WinPath.h"
#include "platform/ui/Application.h"

#include <QDir>
#include <QList>

namespace {

// The statement keeps the blanks of the suite's own text.
const char *const InsertFlagSql =
    "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      "
    "COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG,                      "
    "FEC_PROC, RMT_FLAG, TXT_FLAG )               "
    "VALUES(:PSTACT_USUA, :PDTACT_HORA,                      "
    ":PSTACT_ESTA, :PSMCOD_EMPR,                      "
    ":PINRMT_LOGP,                                    "
    ":PSTCOD_USUA, :PSTCOD_PROG,                      "
    ":PDTFEC_PROC, :PINRMT_FLAG,                      "
    ":PSTTXT_FLAG ) ";

QString FolderOf(const QString &path)
{
    const qsizetype slash = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// The executable's file name without its folder and without any ".exe",
// whatever its case: C:\Apps\Nomina.EXE gives Nomina.
QString ProgramFromExecutable()
{
    const QString exe = ui::Application().ExeName();
    const qsizetype slash = qMax(exe.lastIndexOf(u'\\'), exe.lastIndexOf(u'/'));
    return exe.mid(slash + 1).remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

// COD_USUA and COD_PROG of GN_DLOGF (and ACT_USUA) hold 8 characters.
// PostgreSQL refuses a longer code while SQLite would store it whole, so
// a longer code is refused here, the same on both engines. Trailing blanks
// do not count: both engines compare and keep such a code alike.
constexpr qsizetype CodeWidth = 8;

void CheckCodeWidth(const QString &code, const char *what, const char *column)
{
    qsizetype length = code.size();
    while (length > 0 && code[length - 1] == u' ')
        --length;
    if (length > CodeWidth)
        throw rtl::Exception(QStringLiteral("GenerarBandera: el código de %1 '%2' tiene %3 "
                                            "caracteres y %4 admite %5; no se escribió la bandera")
                                 .arg(QLatin1String(what), code)
                                 .arg(length)
                                 .arg(QLatin1String(column))
                                 .arg(CodeWidth));
}

} // namespace

GnRecords::~GnRecords()
{
    ReleaseFlagQuery();
}

void GnRecords::ReleaseFlagQuery()
{
    delete gQrTemporalB;
    gQrTemporalB = nullptr;
}

void GnRecords::InicBanderas(const QString &pStArchivoBanderas, host::SDatabase *pDataBase,
                             const QString &pStCodUsua, rtl::TDate pDtFecProc)
{
    // Starting over: the flags of an earlier start end here.
    if (gBoBanderasAbierto)
        gTxArcBand.CloseFile();
    gBoBanderasAbierto = false;
    m_openFailure.reset();
    ReleaseFlagQuery();

    // A folder that cannot be made shows when the file is opened.
    const QString folder = FolderOf(pStArchivoBanderas);
    if (!folder.isEmpty())
        QDir().mkpath(rtl::MapWindowsPath(folder));

    for (host::SQuery *query : m_owner.findChildren<host::SQuery *>(Qt::FindDirectChildrenOnly))
        query->SetConnection(pDataBase);

    gQrTemporalB = new host::SQuery();
    gQrTemporalB->setObjectName(QStringLiteral("QrTemporalB"));
    gQrTemporalB->SetConnection(&m_library);

    if (m_run.gStCodProg.isEmpty())
        m_run.gStCodProg = ProgramFromExecutable();
    if (m_run.gStCodUsua.isEmpty())
        m_run.gStCodUsua = pStCodUsua;
    m_run.gDtFecProc = pDtFecProc;
    gDataIB = rtl::Variant(QList<rtl::Variant>{rtl::Variant(m_run.gSmCodigoEmpresa),
                                               rtl::Variant(QStringLiteral("GN_DLOGF")),
                                               rtl::Variant(QStringLiteral("RMT_FLAG"))});

    // Extending keeps the flags of earlier runs that used the same file.
    gTxArcBand.AssignFile(pStArchivoBanderas);
    try {
        gTxArcBand.Append();
        gBoBanderasAbierto = true;
    } catch (const rtl::EInOutError &e) {
        m_openFailure = e; // raised by the first flag, which cannot be written
    }
}

void GnRecords::GenerarBandera(const QString &pStMenBand)
{
    // Without InicBanderas, or after CerrarBanderas, the flags file is not
    // open: the runtime's error for writing to a file that is not open.
    if (!gQrTemporalB)
        throw rtl::EInOutError(
            QStringLiteral("Error de E/S 103: archivo no abierto (GenerarBandera sin InicBanderas "
                           "o después de CerrarBanderas)"),
            103);
    if (!gTxArcBand.IsOpen() && m_openFailure)
        throw *m_openFailure;
    // Refused before the line is written, so file and table stay alike.
    CheckCodeWidth(m_run.gStCodProg, "programa", "COD_PROG");
    CheckCodeWidth(m_run.gStCodUsua, "usuario", "COD_USUA");
    // A flag that could not get its number is not written to the file.
    if (!m_library.InTransaction())
        records::RefuseWhileThisProcessWrites(m_library, QStringLiteral("GenerarBandera"));
    gTxArcBand.WriteLn(pStMenBand);

    host::SQuery &query = *gQrTemporalB;
    query.Close();
    query.ClearSQL();
    query.AddSQL(QString::fromLatin1(InsertFlagSql));
    const auto param = [&](const char *name) { return query.ParamByName(QLatin1String(name)); };
    param("PSTACT_USUA")->SetAsString(m_run.gStCodUsua);
    param("PDTACT_HORA")->SetAsDateTime(rtl::Now());
    param("PSTACT_ESTA")->SetAsString(QStringLiteral("A"));
    param("PSMCOD_EMPR")->SetAsSmallInt(m_run.gSmCodigoEmpresa);
    param("PINRMT_LOGP")->SetAsInteger(m_run.gInRmtLogP);
    param("PSTCOD_USUA")->SetAsString(m_run.gStCodUsua);
    param("PSTCOD_PROG")->SetAsString(m_run.gStCodProg);
    param("PDTFEC_PROC")->SetAsDateTime(m_run.gDtFecProc);
    // The number is taken only now that the line is in the file, and in
    // one transaction with the row: an insert that fails gives it back.
    records::JoinedTransaction transaction(m_library, QStringLiteral("GenerarBandera"));
    param("PINRMT_FLAG")->SetAsInteger(GenerarRMT(gDataIB));
    param("PSTTXT_FLAG")->SetAsString(pStMenBand);
    query.ExecSQL();
    transaction.Commit();
}

void GnRecords::CerrarBanderas(rtl::TDateTime /*pDtHorInic*/, rtl::TDateTime /*pDtHorFina*/)
{
    if (gBoBanderasAbierto)
        gTxArcBand.CloseFile();
    gBoBanderasAbierto = false;
    m_openFailure.reset();
    ReleaseFlagQuery();
}
