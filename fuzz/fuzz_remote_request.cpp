#include "platform/remote/Codec.h"

#include <cstdlib>

// Any bytes as a request of the application server's protocol, as the
// service decodes it: a message that parses either decodes or raises
// EProtocolError, never anything worse; what decodes encodes again to a
// message that decodes to the same. The first byte picks the message.
namespace {

template <typename Message> bool Parse(Message &m, const uint8_t *data, size_t size)
{
    return m.ParseFromArray(data, int(size));
}

void CheckValue(const remote::pb::Value &m)
{
    rtl::Variant v;
    try {
        v = remote::Decode(m);
    } catch (const remote::EProtocolError &) {
        return;
    }
    remote::pb::Value again;
    remote::Encode(v, &again);
    remote::pb::Value twice;
    remote::Encode(remote::Decode(again), &twice);
    if (again.SerializeAsString() != twice.SerializeAsString())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t kind = data[0] % 4;
    ++data;
    --size;
    try {
        switch (kind) {
        case 0: {
            remote::pb::RemoteFunctionRequest m;
            if (Parse(m, data, size))
                CheckValue(m.params());
            break;
        }
        case 1: {
            remote::pb::InvokeRequest m;
            if (Parse(m, data, size)) {
                CheckValue(m.inputs());
                CheckValue(m.output());
            }
            break;
        }
        case 2: {
            remote::pb::ProviderRequest m;
            if (Parse(m, data, size))
                remote::Decode(m.params());
            break;
        }
        case 3: {
            remote::pb::ProviderChunk m;
            if (Parse(m, data, size)) {
                for (const remote::pb::FieldDef &f : m.fields())
                    remote::Decode(f);
                for (const remote::pb::Row &r : m.rows())
                    remote::Decode(r, m.fields_size());
            }
            break;
        }
        }
    } catch (const remote::EProtocolError &) {
    }
    return 0;
}
