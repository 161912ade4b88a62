#pragma once

#include "platform/report/PreparedReport.h"

class QPrinter;

namespace report {

// Prints the pages on a printer already chosen, each page at its own
// paper size and orientation, without margins of the printer's own.
void PrintPages(const TPreparedPages &pages, QPrinter &printer);

// Prints on the system's default printer, without a dialog. Raises
// EReportError when there is no default printer.
void PrintOnDefaultPrinter(const TPreparedPages &pages);

} // namespace report
