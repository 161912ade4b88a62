#pragma once

#include <QString>

// The clean-up statements that the general library sends through the
// server's EjecutarSQL, and the only texts EjecutarSQL runs: written once
// here for both sides, which compare them byte for byte. Header only, so
// that a client includes it without linking the server.
namespace server {

// A run's detail lines in GN_DLOGE.
inline const QString kDeleteLogDetail =
    QStringLiteral(" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND "
                   "(RMT_LOGP = :PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = "
                   "UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
                   "UPPER(RTRIM(:PST_COD_PROG))) ");

// A run's header in GN_LOGPR.
inline const QString kDeleteLogHeader =
    QStringLiteral(" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND "
                   "(RMT_LOGP = :PIN_RMT_LOGP)    AND (UPPER(RTRIM(COD_USUA)) = "
                   "UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
                   "UPPER(RTRIM(:PST_COD_PROG))) ");

// A process's row in GN_RGPRO. Trailing blanks do not count on either side,
// as on the suite's first engine: a padded code still finds its row in the
// CHAR(8) columns.
inline const QString kDeleteProcessRow =
    QStringLiteral(" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        "
                   "(RMT_IPRO = :PIN_RMT_IPRO) AND        (UPPER (RTRIM (COD_USUA)) = UPPER "
                   "(RTRIM (:PST_COD_USUA))) AND        (UPPER (RTRIM (COD_PROG)) = UPPER (RTRIM "
                   "(:PST_COD_PROG))) ");

} // namespace server
