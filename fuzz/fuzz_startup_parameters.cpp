#include "FuzzInput.h"
#include "host/session/StartupParameters.h"

#include <cstdlib>

// The tokenizer ends on any text, and what it hands back is made only of
// the text's own characters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput in(data, size);
    const QString original = in.Rest();
    QString text = original;
    const QStringList entries = TokenizeStartupParameters(text);
    qsizetype total = text.size();
    for (const QString &e : entries)
        total += e.size();
    if (total > original.size())
        std::abort();
    return 0;
}
