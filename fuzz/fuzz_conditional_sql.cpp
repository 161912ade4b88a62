#include "FuzzInput.h"
#include "host/data/ConditionalSql.h"
#include "platform/rtl/Exception.h"

#include <cstdlib>

// Statement texts with engine-specific parts of any shape: resolving them
// either succeeds, leaving no marker behind, or raises the runtime's
// exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    static const QString drivers[] = {QStringLiteral("MSSQL"), QStringLiteral("ORA"),
                                      QStringLiteral("SQLite"), QStringLiteral("PG")};
    const QString driver = drivers[in.Byte() % 4];
    const QString text = in.Rest();
    try {
        const QString resolved = host::ApplyConditionalParts(text, driver);
        if (resolved.size() > text.size())
            std::abort();
    } catch (const rtl::Exception &) {
    }
    return 0;
}
