#pragma once

#include <QString>

namespace host {

// Resolves the engine-specific parts of a statement text. A part opens with
// "{IF name}" and closes with "{fi}"; its text takes part in the statement
// only when `driverName` equals the name exactly (case-sensitive). Parts may
// nest: inner text takes part only when every enclosing part does. The
// markers themselves never reach the statement.
//
// A "{fi}" with no open part, an "{IF" without its closing brace, or a part
// still open at the end of the text raises rtl::EDatabaseError naming the
// fault and the text; running a half-resolved statement would be worse.
QString ApplyConditionalParts(const QString &text, const QString &driverName);

} // namespace host
