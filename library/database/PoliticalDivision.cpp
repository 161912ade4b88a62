#include "library/database/GnDatabase.h"

#include "host/data/SClientDataSet.h"
#include "host/data/SDCOMConnection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/rtl/Exception.h"

namespace {

using rtl::Variant;

const QString kNoExiste = QStringLiteral("NO EXISTE");

// Fetched once: an open lookup dataset keeps the rows of its first fetch,
// whatever connection is passed later.
void OpenOnce(host::SClientDataSet &lookup, host::SDCOMConnection *server)
{
    if (lookup.Active())
        return;
    lookup.SetRemoteServer(server);
    lookup.SetProviderName(QStringLiteral("DtsPTemporal"));
    lookup.Open();
}

// A code that its key field cannot hold (70000 for a small integer) names
// no row: not found rather than the field's range error. A code that is no
// number at all still fails with the conversion error.
bool KeysFit(const host::SClientDataSet &lookup, const QString &keyFields, const Variant &keys)
{
    const QStringList names = keyFields.split(QLatin1Char(';'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        try {
            lookup.FieldByName(names[i])->Convert(names.size() == 1 ? keys : keys[i]);
        } catch (const rtl::EDatabaseError &) {
            return false;
        }
    }
    return true;
}

bool Find(host::SClientDataSet &lookup, const QString &keyFields, const Variant &keys)
{
    return KeysFit(lookup, keyFields, keys) && lookup.Locate(keyFields, keys);
}

QString NameOf(host::SClientDataSet &lookup, const QString &keyFields, const Variant &keys,
               const QString &nameField)
{
    return Find(lookup, keyFields, keys) ? lookup.FieldByName(nameField)->AsString() : kNoExiste;
}

} // namespace

void GnDatabase::LocalQuerys(host::SDCOMConnection *DComConnection, const rtl::Variant &Pais,
                             const rtl::Variant &Dpto, const rtl::Variant &Mpio,
                             const rtl::Variant &Loca, QString &NomPais, QString &NomDpto,
                             QString &NomMpio, QString &NomLoca)
{
    for (host::SClientDataSet *lookup : {QryPais, QryDpto, QryMpio, QryLoca})
        OpenOnce(*lookup, DComConnection);

    NomPais = NameOf(*QryPais, QStringLiteral("cod_pais"), Pais, QStringLiteral("nom_pais"));
    NomDpto = NameOf(*QryDpto, QStringLiteral("cod_pais;cod_dpto"),
                     Variant(QList<Variant>{Pais, Dpto}), QStringLiteral("nom_mpio"));
    NomMpio = NameOf(*QryMpio, QStringLiteral("cod_pais;cod_dpto;cod_mpio"),
                     Variant(QList<Variant>{Pais, Dpto, Mpio}), QStringLiteral("nom_mpio"));

    // The locality is optional: null, empty and 0 mean none, not a missing one.
    NomLoca.clear();
    if (Loca.IsNull())
        return;
    if (Find(*QryLoca, QStringLiteral("cod_pais;cod_dpto;cod_mpio;cod_loca"),
             Variant(QList<Variant>{Pais, Dpto, Mpio, Loca})))
        NomLoca = QryLoca->FieldByName(QStringLiteral("nom_mpio"))->AsString();
    else if (rtl::VarCompare(Loca, Variant(int32_t(0))) != 0)
        NomLoca = kNoExiste;
}

void GnDatabase::DiviPol(host::SDCOMConnection *pDcom, data::TDataSet *pDataSet,
                         const QList<rtl::Variant> &pVrCodigos, const QStringList &pStCampos)
{
    QList<Variant> codes;
    codes.reserve(pVrCodigos.size());
    for (const Variant &code : pVrCodigos)
        codes << (code.IsNull() ? Variant(uint8_t(0)) : code);
    Variant inputs(codes);
    Variant answers = Variant::Array(0);
    QString message;
    const Variant status =
        pDcom->AppServer().Invoke(QStringLiteral("DiviPol"), inputs, answers, message);
    if (rtl::VarCompare(status, Variant(int32_t(0))) != 0)
        throw rtl::Exception(message);
    for (qsizetype i = 0; i < pStCampos.size(); ++i)
        pDataSet->FieldByName(pStCampos[i])->SetAsString(answers[i].ToString());
}
