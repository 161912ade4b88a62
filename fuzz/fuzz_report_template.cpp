#include "platform/report/Template.h"
#include "platform/rtl/Exception.h"

// Report templates of any text: loading either gives a template or raises
// the runtime's exception with the line and the reason.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const report::TReportTemplate t = report::ParseTemplate(xml, QStringLiteral("fuzz"));
        (void)t.BandWidth();
    } catch (const rtl::Exception &) {
    }
    return 0;
}
