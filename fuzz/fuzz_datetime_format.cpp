#include "FuzzInput.h"
#include "platform/rtl/DateTimeFormat.h"

// Date-time patterns of any shape with any value; a regional format that
// itself holds the elements that expand formats must not recurse for ever
// (the one-second limit of the fuzz run catches runaway expansion).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const double value = in.Double();
    rtl::FormatSettings fs = rtl::FormatSettings::Invariant();
    if (choice & 1)
        fs.ShortDateFormat = in.Line();
    if (choice & 2)
        fs.LongTimeFormat = in.Line();
    const QString pattern = in.Rest();
    (void)rtl::FormatDateTime(pattern, value, fs);
    return 0;
}
