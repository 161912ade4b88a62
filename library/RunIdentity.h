#pragma once

#include "platform/rtl/DateTime.h"

#include <QString>
#include <cstdint>

// The identity of a run: set by the error log's start, completed by the
// process flags' start, and written by both with every row. The library
// data module holds one (its fields keep the names the suite's modules
// use); the error log and the records topics share it by reference.
struct GnRunIdentity
{
    int16_t gSmCodigoEmpresa = 0;
    QString gStCodUsua;
    QString gStCodProg;
    rtl::TDate gDtFecProc = 0;
    int32_t gInRmtLogP = 0; // the session number
    int32_t gInRmtThrd = 0;
};
