#include "process/DNmPrgse.h"

#include "library/ComponentDeclarations.h"

TDtmNmPrgse::TDtmNmPrgse(QObject *owner) : ui::TDataModule(owner)
{
    setObjectName(QStringLiteral("DtmNmPrgse"));
    componentdecl::CreateComponents(*this, QStringLiteral(":/process/DNmPrgse.json"));
    QRyQBE = componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QRyQBE"));
    QRyQBECOD_EMPR = QRyQBE->FieldByName(QStringLiteral("COD_EMPR"));
    QRyNmPrepa =
        componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QRyNmPrepa"));
    QryInsertar =
        componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QryInsertar"));
}

TDtmNmPrgse::~TDtmNmPrgse() = default;
