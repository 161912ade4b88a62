/*
 * Creates and destroys the query-by-example widget under its Qt parent.
 */
#include "host/data/TZSDBQbe.h"

namespace host {

TZSDBQbe::TZSDBQbe(QWidget *parent) : QWidget(parent) {}

TZSDBQbe::~TZSDBQbe() = default;

} // namespace host
