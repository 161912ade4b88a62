/*
 * Provides the default row-by-row delivery of a provider's result: the whole result is first
 * gathered in a local dataset, then its field definitions and its rows go to the sink. An
 * exception from the sink ends the loop and passes to the caller.
 */
#include "platform/appserver/AppServer.h"

#include "platform/data/DataSet.h"

namespace appserver {

void IAppServer::ProviderStream(const QString &provider, const QString &commandText,
                                const data::TParams &params, IRowSink &sink)
{
    data::TDataSet served;
    ProviderGetData(provider, commandText, params, served);
    // A server may return the dataset filled but not open; the fields and rows are read only once
    // it is active.
    if (!served.Active())
        served.Open();
    QList<FieldDef> fields;
    // A label equal to the field name travels as an empty text, which FieldDef reads as "use the
    // name".
    for (const data::TField *f : served.Fields())
        fields << FieldDef{f->FieldName(),
                           f->DataType(),
                           f->Size(),
                           f->Required(),
                           f->DisplayLabel() == f->FieldName() ? QString() : f->DisplayLabel(),
                           f->ProviderFlags(),
                           f->ReadOnly()};
    sink.Fields(fields);
    for (served.First(); !served.Eof(); served.Next()) {
        // A new vector for each row, because the sink takes it over by move.
        std::vector<rtl::Variant> row;
        row.reserve(size_t(fields.size()));
        for (const data::TField *f : served.Fields())
            row.push_back(f->Value());
        sink.Row(std::move(row));
    }
}

} // namespace appserver
