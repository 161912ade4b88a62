/*
 * The input gives a choice byte, a value and the pattern for two float formatters; their results
 * are dropped, so only a crash or hang shows.
 */
#include "FuzzInput.h"
#include "platform/rtl/NumberFormat.h"

// Number patterns of any shape, with any value, under both separators.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const double value = in.Double();
    const QString pattern = in.Rest();
    rtl::FormatSettings fs = rtl::FormatSettings::Invariant();
    if (choice & 1) {
        fs.DecimalSeparator = u',';
        fs.ThousandSeparator = u'.';
    }
    // The factor leaves double's range: 1e10 becomes 1e310.
    const long double v = (choice & 2) ? (long double)value * 1e300L : (long double)value;
    (void)rtl::FormatFloat(pattern, v, fs);
    (void)rtl::FloatToStrGeneral(v, fs);
    return 0;
}
