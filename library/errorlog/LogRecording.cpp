#include "library/RunIdentity.h"
#include "library/errorlog/GnErrorLog.h"
#include "library/numbers/GnNumbers.h"

#include "host/data/SDatabase.h"
#include "host/data/SQuery.h"
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Strings.h"

#include <array>

namespace {

// Longest text kept by inserted rows and by the client list.
constexpr qsizetype kMaxText = 1024;

// Prefixes that database drivers put before their messages, removed in this
// order.
const std::array<QString, 9> &DriverPrefixes()
{
    static const std::array<QString, 9> prefixes{QStringLiteral("[Phys]"),
                                                 QStringLiteral("[ODBC]"),
                                                 QStringLiteral("[Microsoft]"),
                                                 QStringLiteral("[SQL Server Native Client 10.0]"),
                                                 QStringLiteral("[SQL Server Native Client 11.0]"),
                                                 QStringLiteral("[SQL Server Native Client 12.0]"),
                                                 QStringLiteral("[SQL Server]"),
                                                 QStringLiteral("dbo."),
                                                 QStringLiteral("[Firedac]")};
    return prefixes;
}

// "<b>" + code + ":</b>  " + message; a code that reads as a number is
// written as a whole number, halves away from zero.
QString CodedEntry(const rtl::Variant &code, const QString &message)
{
    QString codeText;
    switch (code.Type()) {
    case rtl::VarType::Int8:
    case rtl::VarType::Int16:
    case rtl::VarType::Int32:
        // What "0" makes of a whole number of fewer than 18 digits: its
        // digits, with the minus sign of a negative one.
        codeText = QString::number(code.RawInt());
        break;
    default:
        codeText = GnNumbers::EsNumero(code)
                       ? rtl::FormatFloat(QStringLiteral("0"), code.ToExtended())
                       : code.ToString();
        break;
    }
    QString entry;
    entry.reserve(codeText.size() + message.size() + 10);
    entry.append(QLatin1String("<b>")).append(codeText).append(QLatin1String(":</b>  "));
    return entry.append(message);
}

// "dbo." anywhere, ignoring case: found from its dot, which a plain search
// for one character finds fastest.
bool HoldsDbo(QStringView text)
{
    for (qsizetype dot = text.indexOf(u'.', 3); dot >= 0; dot = text.indexOf(u'.', dot + 1))
        if (text.sliced(dot - 3, 3).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsOracle(const host::SQuery *query)
{
    return query->Connection() && query->Connection()->GetDriverName() == QLatin1String("ORA");
}

} // namespace

QString GnErrorLog::QuitarPrefijosError(const QString &pStMenErro)
{
    // Every prefix but "dbo." holds a '['; no character but those of the
    // prefixes themselves matches them ignoring case. Most messages hold
    // neither and are kept as they are without nine searches.
    if (!pStMenErro.contains(u'[') && !HoldsDbo(pStMenErro))
        return pStMenErro;
    QString text = pStMenErro;
    for (const QString &prefix : DriverPrefixes())
        text = rtl::ReplaceAllIgnoreCase(text, prefix, QString());
    return text;
}

void GnErrorLog::GrabarLog(const rtl::Variant &pVaCodigo, const QString &pStMenErro)
{
    const QString message = QuitarPrefijosError(pStMenErro);
    gBoIndErro = true;
    WriteEntry(CodedEntry(pVaCodigo, message), true);
}

void GnErrorLog::GrabarLogQ2(const QString &pStMenErro)
{
    gBoIndErro = true;
    WriteEntry(QuitarPrefijosError(pStMenErro), false);
}

void GnErrorLog::GrabarLogCli(const rtl::Variant &pVaCodigo, const QString &pStMenErro)
{
    gBoIndErro = true;
    const QString message = QuitarPrefijosError(pStMenErro);
    AppendClientEntry(CodedEntry(pVaCodigo, rtl::Trim(message)));
}

void GnErrorLog::GrabarLogQ2Cli(const QString &pStMenErro)
{
    const QString message = QuitarPrefijosError(pStMenErro);
    gBoIndErro = true;
    AppendClientEntry(rtl::Trim(message));
}

void GnErrorLog::AppendClientEntry(const QString &text)
{
    CdsRptErrores->Append();
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))
        ->SetAsString(rtl::LeftStr(text, kMaxText));
    CdsRptErrores->Post();
}

void GnErrorLog::GrabarTitulo(const QString &pStMenErro)
{
    gTxArcErro.WriteLn(pStMenErro + QLatin1Char(' '));
}

void GnErrorLog::WriteEntry(const QString &entry, bool cut)
{
    if (gBoCacheLogErrores) {
        WriteCached(entry, cut);
        return;
    }
    try {
        WriteDirect(entry, cut);
    } catch (rtl::Exception &e) {
        e.SetMessage(QStringLiteral("Error GrabarLog: ") + e.Message());
        throw;
    }
}

void GnErrorLog::WriteDirect(const QString &entry, bool cut)
{
    const QString user = rtl::UpperCase(rtl::Trim(m_run.gStCodUsua));
    const QString program = rtl::UpperCase(rtl::Trim(m_run.gStCodProg));
    // The run's identity, as the count and the append compare it.
    auto setIdentity = [&](host::SQuery *q) {
        q->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(m_run.gSmCodigoEmpresa);
        q->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(m_run.gInRmtLogP);
        q->ParamByName(QStringLiteral("PST_COD_USUA"))->SetAsString(user);
        q->ParamByName(QStringLiteral("PST_COD_PROG"))->SetAsString(program);
        q->ParamByName(QStringLiteral("PIN_RMT_THRD"))->SetAsInteger(m_run.gInRmtThrd);
    };

    QryGnDlogeCount->Close();
    setIdentity(QryGnDlogeCount);
    QryGnDlogeCount->Open();
    if (QryGnDlogeCount->FieldByName(QStringLiteral("CONTEO"))->AsInteger() > 0) {
        QryUpdGnDloge->Close();
        QryUpdGnDloge->ParamByName(QStringLiteral("PST_TXT_ERRO"))->SetAsString(entry);
        setIdentity(QryUpdGnDloge);
        QryUpdGnDloge->ExecSQL();
        return;
    }
    host::SQuery *ins = QryGnDlogeIns;
    ins->Close();
    ins->ParamByName(QStringLiteral("PST_ACT_USUA"))->SetAsString(m_run.gStCodUsua);
    ins->ParamByName(QStringLiteral("PDT_ACT_HORA"))->SetAsDateTime(rtl::Now());
    ins->ParamByName(QStringLiteral("PST_ACT_ESTA"))->SetAsString(QStringLiteral("A"));
    ins->ParamByName(QStringLiteral("PSM_COD_EMPR"))->SetAsSmallInt(m_run.gSmCodigoEmpresa);
    ins->ParamByName(QStringLiteral("PIN_RMT_LOGP"))->SetAsInteger(m_run.gInRmtLogP);
    ins->ParamByName(QStringLiteral("PST_COD_USUA"))->SetAsString(m_run.gStCodUsua);
    ins->ParamByName(QStringLiteral("PST_COD_PROG"))->SetAsString(m_run.gStCodProg);
    ins->ParamByName(QStringLiteral("PDT_FEC_PROC"))->SetAsDateTime(m_run.gDtFecProc);
    if (IsOracle(ins))
        ins->ParamByName(QStringLiteral("PIN_RMT_ERRO"))->SetAsInteger(0);
    ins->ParamByName(QStringLiteral("PIN_RMT_THRD"))->SetAsInteger(m_run.gInRmtThrd);
    ins->ParamByName(QStringLiteral("PST_TXT_ERRO"))
        ->SetAsString(cut ? rtl::LeftStr(entry, kMaxText) : entry);
    ins->ExecSQL();
}

void GnErrorLog::WriteCached(const QString &entry, bool cut)
{
    host::SQuery *cache = QryInsGnDlogeCache;
    if (!cache->Active())
        cache->Open();
    const CacheFields &f = CachedFields();
    cache->Append();
    f.ActUsua->SetAsString(m_run.gStCodUsua);
    f.ActHora->SetAsDateTime(rtl::Now());
    f.ActEsta->SetAsString(QStringLiteral("A"));
    f.CodEmpr->SetAsInteger(m_run.gSmCodigoEmpresa);
    f.RmtLogp->SetAsInteger(m_run.gInRmtLogP);
    f.CodUsua->SetAsString(m_run.gStCodUsua);
    f.CodProg->SetAsString(m_run.gStCodProg);
    f.FecProc->SetAsDateTime(m_run.gDtFecProc);
    if (IsOracle(cache))
        f.RmtErro->SetAsInteger(0);
    f.RmtThrd->SetAsInteger(m_run.gInRmtThrd);
    f.TxtErro->SetAsString(cut ? rtl::LeftStr(entry, kMaxText) : entry);
    cache->Post();
    if (cache->ChangeCount() >= 50)
        AplicarLogCache();
}

const GnErrorLog::CacheFields &GnErrorLog::CachedFields()
{
    // The pointers stay good while the cache's field list is the one they
    // were found in: the copy kept in List shares its data, so any change
    // to the list (fields added, cleared) gives the list other data.
    host::SQuery *cache = QryInsGnDlogeCache;
    if (m_cacheFields.List.constData() == cache->Fields().constData() &&
        !m_cacheFields.List.isEmpty())
        return m_cacheFields;
    const auto field = [cache](const char *name) {
        return cache->FieldByName(QLatin1String(name));
    };
    CacheFields f;
    f.ActUsua = field("ACT_USUA");
    f.ActHora = field("ACT_HORA");
    f.ActEsta = field("ACT_ESTA");
    f.CodEmpr = field("COD_EMPR");
    f.RmtLogp = field("RMT_LOGP");
    f.CodUsua = field("COD_USUA");
    f.CodProg = field("COD_PROG");
    f.FecProc = field("FEC_PROC");
    f.RmtErro = field("RMT_ERRO");
    f.RmtThrd = field("RMT_THRD");
    f.TxtErro = field("TXT_ERRO");
    f.List = cache->Fields();
    m_cacheFields = f;
    return m_cacheFields;
}

void GnErrorLog::AplicarLogCache()
{
    host::SQuery *cache = QryInsGnDlogeCache;
    if (!cache->Active() || !cache->UpdatesPending())
        return;
    // Rows that reach the table are marked done; a failing row stays
    // pending with its error, for the next flush. Inside the caller's
    // transaction the rows written are held until it ends (done when it
    // commits, pending again when it does not).
    cache->ApplyUpdates(-1);
    // Done rows serve nothing once written: drop them, so that a long run
    // does not keep every error it ever wrote in memory. Held rows stay.
    if (!cache->UpdatesPending() && cache->HeldCount() == 0)
        cache->EmptyDataSet();
}

void GnErrorLog::CopiarErrores(const QString &pStErrores)
{
    data::LoadFromXml(*CdsRptErrorAux, pStErrores);
    data::TField *text = CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR"));
    for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next())
        AppendClientEntry(text->AsString());
}
