/*
 * Constructs an alias with an empty name and no dataset.
 */
#include "platform/report/DataAlias.h"

namespace report {

TDataAlias::TDataAlias(QObject *owner) : QObject(owner) {}

} // namespace report
