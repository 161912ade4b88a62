#include "UGnLibre.h"

TDtmGnLibre::TDtmGnLibre(QObject *owner)
    : ui::TDataModule(owner), GnDatabase(*this), GnErrorLog(*this), GnRecords(*this)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() = default;
