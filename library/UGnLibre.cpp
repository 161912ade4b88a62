/*
 * Passes the module under construction to its topics as owner and shared run identity.
 */
#include "UGnLibre.h"

TDtmGnLibre::TDtmGnLibre(QObject *owner)
    : ui::TDataModule(owner), GnDatabase(static_cast<QObject &>(*this)), GnErrorLog(*this, *this),
      GnRecords(*this, *this, *DBGnLibre)
{
    setObjectName(QStringLiteral("DtmGnLibre"));
}

TDtmGnLibre::~TDtmGnLibre() = default;
