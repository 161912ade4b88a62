#pragma once

#include "library/records/OutputFiles.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TextFile.h"
#include "platform/rtl/Variant.h"

#include <QString>
#include <cstdint>
#include <optional>

class QObject;
struct GnRunIdentity;

namespace host {
class SDatabase;
class SQuery;
} // namespace host

// Process records of the general library: output file names, process
// flags and table counters.
class GnRecords : public GnOutputFiles
{
public:
    // --- table counters (TableCounters.cpp) ------------------------------------
    // The next number of a company's table, from GN_CORMT. pDataIn is an
    // array of three: the company code (anything that converts to an
    // integer, used as a 16-bit one), the table name and the name of its
    // numbering column. The number is one more than the larger of the
    // counter and the highest number already stored for the company in that
    // column, and the counter row is left holding it (created on the first
    // request, with the table name in upper case).
    //
    // Runs on DBGnLibre as one transaction that locks the counter row, so
    // two callers in any processes never get the same number for the same
    // company and table; inside a transaction the caller already has open on
    // DBGnLibre it runs as part of that one. Table and column names must be
    // plain identifiers (ASCII letters, digits, underscore, not starting
    // with a digit): anything else raises rtl::EDatabaseError before a
    // statement runs. A company code outside the 16-bit range raises
    // rtl::EVariantError. Database errors pass through unchanged, and the
    // counter is then as it was.
    int32_t GenerarRMT(rtl::Variant pDataIn);

    // --- process flags (ProcessFlags.cpp) ----------------------------------------
    // Prepares the flags of a run (after InicLog, whose company and session
    // the flags carry): creates the file's folder, points every SQuery of
    // the data module at pDataBase, creates gQrTemporalB on DBGnLibre, fills
    // a missing program code from the executable's name and a missing user
    // code from pStCodUsua, takes the process date, sets gDataIB, and opens
    // the flags file at pStArchivoBanderas (a Windows path is mapped),
    // extending an existing file, in UTF-8. A file that cannot be opened
    // does not stop it: gBoBanderasAbierto stays False and the first flag
    // fails with the I/O error of the open. Flags left open by an earlier call are
    // closed first.
    void InicBanderas(const QString &pStArchivoBanderas, host::SDatabase *pDataBase,
                      const QString &pStCodUsua, rtl::TDate pDtFecProc);
    // Writes the flag as a line of the file, then as a row of GN_DLOGF
    // numbered by GenerarRMT(gDataIB). A file that is not open raises
    // rtl::EInOutError before any number is taken. Number and row are one
    // transaction on DBGnLibre: a failing insert leaves the counter as it
    // was, while the line stays in the file.
    void GenerarBandera(const QString &pStMenBand);
    // Closes the file when it is open and releases gQrTemporalB. The two
    // times are not used.
    void CerrarBanderas(rtl::TDateTime pDtHorInic, rtl::TDateTime pDtHorFina);

    // --- the flags' state ------------------------------------------------------------
    rtl::TextFile gTxArcBand;
    bool gBoBanderasAbierto = false; // exactly while gTxArcBand is open
    // The flag insert, on DBGnLibre; owned here and not a child of the data
    // module, so that the connection switches of InicLog leave it alone.
    host::SQuery *gQrTemporalB = nullptr;
    rtl::Variant gDataIB; // [company as int16, "GN_DLOGF", "RMT_FLAG"]

protected:
    // `owner` is the data module, `run` its run identity, `library` its
    // connection DBGnLibre.
    GnRecords(QObject &owner, GnRunIdentity &run, host::SDatabase &library)
        : m_owner(owner), m_run(run), m_library(library)
    {
    }
    ~GnRecords();
    GnRecords(const GnRecords &) = delete;
    GnRecords &operator=(const GnRecords &) = delete;

    QObject &m_owner;
    GnRunIdentity &m_run;
    host::SDatabase &m_library;

private:
    void ReleaseFlagQuery();

    // Why InicBanderas could not open the file; the flags raise it.
    std::optional<rtl::EInOutError> m_openFailure;
};
