#pragma once

#include "library/calendar/GnCalendar.h"
#include "library/numbers/GnNumbers.h"
#include "library/records/GnRecords.h"
#include "platform/ui/DataModule.h"

// The suite's general library data module (component name "DtmGnLibre").
// Its operations are grouped by topic, one base per topic folder under
// library/; stateless topics expose static members, so the topics can call
// one another without an instance.
class TDtmGnLibre : public ui::TDataModule, public GnCalendar, public GnNumbers,
                    public GnRecords
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;
};
