#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/Template.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

#include <functional>
#include <memory>

namespace report {

class TDataAlias;

// The report's value handler: called with a variable's name and a value to
// fill; a value left as it came prints as it came (empty prints nothing).
using TGetValueEvent = std::function<void(const QString &varName, rtl::Variant &value)>;

struct TEngineInput
{
    std::shared_ptr<const TReportTemplate> source;
    std::function<TDataAlias *(const QString &userName)> findAlias;
    TGetValueEvent onGetValue;
    rtl::TDateTime dateTime = 0; // what [DATE] and [TIME] print
    const rtl::FormatSettings *settings = nullptr;
    int firstPageNumber = 1;
};

// Lays a template out into pages:
// - every page gets the page header at its top margin and the page footer
//   at its bottom margin, both laid out again for each page ([PAGE#]);
// - the master data bands follow one another, each printing one line per
//   record of its alias's dataset, from First to Eof, numbering its lines
//   from 1 for <LINE>;
// - in a band, objects that stretch grow with their text, objects that
//   shift move down with the growth of the objects above them, a band that
//   stretches grows to hold its objects, and objects stretched to the
//   maximum reach down to the band's bottom;
// - a band that does not fit in what is left of the page continues on the
//   next one: when it may split, the page takes as much of it as fits
//   without cutting a line of text or a picture; otherwise it moves to the
//   next page whole. A band that fits on no page is cut where pages end.
// Raises EReportError for an alias that is missing or has no dataset, and
// passes on the data layer's errors (an unknown field) with the object's
// name in front.
TPreparedPages BuildPages(const TEngineInput &input);

} // namespace report
