#include "UGnLibre.h"

TDtmGnLibre::TDtmGnLibre(QObject *owner) : ui::TDataModule(owner)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() = default;
