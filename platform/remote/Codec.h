#pragma once

#include "platform/appserver/AppServer.h"
#include "platform/data/Params.h"
#include "platform/remote/appserver_remote.pb.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QStringDecoder>

namespace remote {

namespace pb = znm::remote::v1;

// A message that does not decode into the runtime's values: a kind out of
// range, an integer too wide for its kind, arrays nested too deep, a type
// number the platform does not have. The message says which.
class EProtocolError : public rtl::Exception
{
    using Exception::Exception;
};

// Arrays nest at most this deep in a message; deeper ones are refused
// rather than decoded by unbounded recursion.
inline constexpr int kMaxNesting = 16;

// Variants travel kind for kind: every width of integer, single, double,
// currency, date, Boolean, text (exactly, unpaired surrogates too), null,
// empty and arrays, so a value reads back as the kind it was sent as.
void Encode(const rtl::Variant &value, pb::Value *out);
rtl::Variant Decode(const pb::Value &value);

void Encode(const data::TParams &params, google::protobuf::RepeatedPtrField<pb::Param> *out);
data::TParams Decode(const google::protobuf::RepeatedPtrField<pb::Param> &params);

void Encode(const appserver::FieldDef &field, pb::FieldDef *out);
appserver::FieldDef Decode(const pb::FieldDef &field);

// A row of `fieldCount` values; a row of another length is refused.
std::vector<rtl::Variant> Decode(const pb::Row &row, int fieldCount);

// Texts of a message: valid UTF-8 by the protocol's rules. A leading
// U+FEFF is part of the text: QString::fromUtf8 would drop it as a byte
// order mark.
inline QString Text(const std::string &utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}
inline std::string Utf8(const QString &text)
{
    return text.toStdString();
}

} // namespace remote
