#pragma once

#include "platform/rtl/Exception.h"

namespace report {

// A failure of the report engine: a template that does not load, a data
// alias that is missing, an output that cannot be written.
class EReportError : public rtl::Exception
{
    using rtl::Exception::Exception;
};

} // namespace report
