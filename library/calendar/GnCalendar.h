#pragma once

#include "platform/rtl/DateTime.h"

#include <QString>
#include <cstdint>

using rtl::TDate;
using rtl::TDateTime;

// Calendar and time operations of the general library: calendar primitives,
// date addition, day counts, stopwatches and time spans.
class GnCalendar
{
public:
};
