/*
 * Fills this dataset with rows fetched through the remote connection. Opening checks the server
 * and provider name, lets the provider fill a temporary dataset, settles which served column feeds
 * each field here, then copies the rows in that order. The temporary dataset ends with the call,
 * so only the local copy remains.
 */
#include "host/data/SClientDataSet.h"

#include "platform/rtl/Exception.h"

namespace host {

using data::TField;

SClientDataSet::SClientDataSet(QObject *owner) : data::TDataSet(owner) {}

SClientDataSet::~SClientDataSet() = default;

QString SClientDataSet::Label() const
{
    return QStringLiteral("SClientDataSet '%1'").arg(objectName());
}

void SClientDataSet::InternalOpen()
{
    // The QPointer turns null when the connection object is destroyed, so this also catches one
    // that is gone.
    if (!m_remoteServer)
        throw rtl::EDatabaseError(
            QStringLiteral("%1: falta el servidor remoto (RemoteServer)").arg(Label()));
    if (m_providerName.trimmed().isEmpty())
        throw rtl::EDatabaseError(
            QStringLiteral("%1: falta el nombre del proveedor (ProviderName)").arg(Label()));

    // The server fills a dataset of its own; the rows are then taken over
    // here, so the fields declared on this one are never the server's to
    // change.
    data::TDataSet served;
    m_remoteServer->AppServer().ProviderGetData(m_providerName, m_commandText, m_params, served);
    if (!served.Active())
        served.Open();
    if (served.FieldCount() == 0)
        throw rtl::EDatabaseError(QStringLiteral("%1: el proveedor '%2' no devolvió campos")
                                      .arg(Label(), m_providerName));

    // The old rows are cleared only after the server has answered with fields; a failed request
    // never reaches this line.
    ClearRecords();
    // With B and A declared here and A, B, C served, this holds the served indexes of B and A, and
    // C is not copied.
    std::vector<int> sourceOf; // by field index
    if (FieldCount() == 0) {
        for (TField *s : served.Fields()) {
            TField *f = AddField(s->FieldName(), s->DataType(), s->Size(), s->Required());
            // A label that only repeats the field name is passed on as empty.
            f->SetDisplayLabel(s->DisplayLabel() == s->FieldName() ? QString() : s->DisplayLabel());
            f->SetProviderFlags(s->ProviderFlags());
            f->SetReadOnly(s->ReadOnly());
            sourceOf.push_back(s->Index());
        }
    } else {
        for (TField *f : Fields()) {
            const TField *s = served.FindField(f->FieldName());
            if (!s)
                throw rtl::EDatabaseError(
                    QStringLiteral("%1: el proveedor '%2' no devuelve el campo '%3'")
                        .arg(Label(), m_providerName, f->FieldName()));
            sourceOf.push_back(s->Index());
        }
    }

    for (served.First(); !served.Eof(); served.Next()) {
        std::vector<rtl::Variant> values;
        values.reserve(sourceOf.size());
        for (int source : sourceOf)
            values.push_back(served.Field(source)->Value());
        AppendLoadedRecord(std::move(values));
    }
}

} // namespace host
