#pragma once

#include <QString>

namespace server {

// The budget sequence process's application server as connections name
// it: by program id or by class id, either of them.
inline const QString kNmPrgseProgId = QStringLiteral("ZNmPrgse.ZNmPrgseDmr");
inline const QString kNmPrgseClassId = QStringLiteral("{8D3F4A2B-6C71-4E59-A0B4-2F9C1D7E5B36}");

} // namespace server
