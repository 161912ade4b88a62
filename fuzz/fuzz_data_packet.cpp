#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>

// XML data packets of any text: loading either succeeds or raises the
// runtime's exception, and a packet that loads saves and loads again to
// the same packet.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    data::TDataSet first;
    try {
        data::LoadFromXml(first, xml);
    } catch (const rtl::Exception &) {
        return 0;
    }
    const QString saved = data::SaveToXml(first);
    data::TDataSet second;
    data::LoadFromXml(second, saved);
    if (data::SaveToXml(second) != saved)
        std::abort();
    return 0;
}
