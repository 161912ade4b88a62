#pragma once

#include "library/RunIdentity.h"
#include "library/calendar/GnCalendar.h"
#include "library/database/GnDatabase.h"
#include "library/errorlog/GnErrorLog.h"
#include "library/numbers/GnNumbers.h"
#include "library/records/GnRecords.h"
#include "platform/ui/DataModule.h"

// The suite's general library data module (component name "DtmGnLibre").
// Its operations are grouped by topic, one base per topic folder under
// library/. Stateless topics expose static members, so the topics can call
// one another without an instance. Stateful topics get at construction
// only what they use: the data module as the owner of their components,
// the run's identity (GnRunIdentity, shared by the error log and the
// records) and, for the records, the library's connection. The bases are
// built in the order listed (database first: the error log's queries are
// designed against DBGnLibre), and the data module's components, its
// QObject children, outlive every topic.
class TDtmGnLibre : public ui::TDataModule,
                    public GnRunIdentity,
                    public GnCalendar,
                    public GnNumbers,
                    public GnDatabase,
                    public GnErrorLog,
                    public GnRecords
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;
};
