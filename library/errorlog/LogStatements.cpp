/*
 * Builds the SQL text for writing and deleting log rows. StartCommon loads the append and insert
 * texts into their queries at each full start, and WriteDirect later binds the parameters by name,
 * so a renamed parameter must change in both places. The deletions pass on constants shared with
 * the server.
 */
#include "library/errorlog/LogStatements.h"

#include "server/CleanupStatements.h"

namespace errorlog {

QStringList AppendStatement(const QString &driverName)
{
    QStringList lines;
    lines << QStringLiteral(" UPDATE GN_DLOGE SET ");
    // An empty driver name, which StartCommon passes when there is no database, takes the || form.
    // The cast keeps the joined text from being cut at 8000 bytes.
    if (driverName == QLatin1String("MSSQL"))
        lines << QStringLiteral(
            " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ");
    else
        lines << QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ");
    // WriteDirect binds user and program trimmed and in upper case, while inserted rows keep them
    // as given, so the columns are normalised here.
    lines << QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ")
          << QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP ")
          << QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ")
          << QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ")
          << QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ");
    return lines;
}

QStringList InsertStatement(const QString &driverName)
{
    const bool oracle = driverName == QLatin1String("ORA");
    QStringList lines;
    lines << QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ")
          << QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, ")
          << QStringLiteral("                       COD_PROG, FEC_PROC, ")
          << QStringLiteral("                       RMT_THRD, TXT_ERRO  ");
    if (oracle)
        lines << QStringLiteral(", RMT_ERRO ");
    lines << QStringLiteral(") ")
          << QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ")
          << QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ")
          << QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, ")
          << QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
    // Must follow the same test as the column list above, or columns and values differ in number.
    if (oracle)
        lines << QStringLiteral(", :PIN_RMT_ERRO ");
    lines << QStringLiteral(") ");
    return lines;
}

QString DeleteDetailStatement()
{
    return server::kDeleteLogDetail;
}

QString DeleteHeaderStatement()
{
    return server::kDeleteLogHeader;
}

QString DeleteProcessStatement()
{
    return server::kDeleteProcessRow;
}

} // namespace errorlog
