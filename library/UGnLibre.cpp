#include "UGnLibre.h"

TDtmGnLibre::TDtmGnLibre(QObject *owner)
    : ui::TDataModule(owner), GnDatabase(*this), GnErrorLog(*this)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() = default;
