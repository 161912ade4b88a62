#pragma once

#include "platform/data/ConnectionParams.h"
#include "platform/data/Field.h"
#include "platform/rtl/Variant.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace data {
class TDataSet;
class TParams;
} // namespace data

namespace appserver {

// A field of a provider's result, as a client dataset takes it over.
struct FieldDef
{
    QString Name;
    data::TFieldType Type = data::ftUnknown;
    int Size = 0;
    bool Required = false;
    QString DisplayLabel; // empty: the name
    data::TProviderFlags Flags = data::TProviderFlags(data::pfInUpdate | data::pfInWhere);
    bool ReadOnly = false;

    bool operator==(const FieldDef &) const = default;
};

// Receives a provider's result as it is read: the fields once, then each
// row (one value per field, in field order). An exception from the sink
// stops the provider and reaches its caller.
class IRowSink
{
public:
    virtual ~IRowSink() = default;
    virtual void Fields(const QList<FieldDef> &fields) = 0;
    virtual void Row(std::vector<rtl::Variant> values) = 0;
};

// The application server as its clients see it: providers that fill client
// datasets, remote functions called by name, and late-bound methods with
// three by-reference arguments. Implementations run in-process on their
// own connection to the session's database and only ever execute
// statements they know; caller text never becomes SQL.
class IAppServer
{
public:
    virtual ~IAppServer() = default;

    // Fills `into` (closed on entry; fields defined and rows appended by the
    // server) with the rows that `provider` serves for `commandText` and
    // `params`. An unknown provider or command text throws rtl::Exception
    // with a clear message; nothing is executed then.
    virtual void ProviderGetData(const QString &provider, const QString &commandText,
                                 const data::TParams &params, data::TDataSet &into) = 0;

    // The same result handed over row by row, so that a server that reads
    // its rows one at a time need not hold them all (a network service
    // streams them on). The default fills a dataset with ProviderGetData
    // and then hands its rows over.
    virtual void ProviderStream(const QString &provider, const QString &commandText,
                                const data::TParams &params, IRowSink &sink);

    // A remote function ("GenerarDatos"): 0 on success, otherwise non-zero
    // with the reason in `errorText`. `params` is a variant array.
    virtual int32_t ExecRemoteFunction(const QString &name, const rtl::Variant &params,
                                       rtl::Variant &output, QString &errorText) = 0;

    // A late-bound method ("EjecutarSQL", "DiviPol"), arguments by
    // reference as the caller passes them. An unknown method throws.
    virtual rtl::Variant Invoke(const QString &method, rtl::Variant &inputs, rtl::Variant &output,
                                QString &message) = 0;
};

using ServerFactory = std::function<std::unique_ptr<IAppServer>(const data::ConnectionParams &)>;

// Servers are registered by program id and class id, as on the original
// platform; a connection names either.
void RegisterServer(const QString &progId, const QString &classId, ServerFactory factory);
void UnregisterServer(const QString &progId);
// Throws rtl::Exception when nothing is registered under the id.
std::unique_ptr<IAppServer> CreateServer(const QString &progIdOrClassId,
                                         const data::ConnectionParams &params);

} // namespace appserver
