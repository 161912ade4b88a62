#pragma once

#include "host/data/SClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/PdfExport.h"
#include "platform/ui/DataModule.h"

// The data module of the budget sequence process (component name
// "DtmNmPrgse"): the form's client datasets, declared in
// resources/forms/DNmPrgse.json. Their RemoteServer is the process form's
// DCOMCnction, which the form sets when it is created (the form comes after
// the data module).
//
//   QRyQBE       "DtsPQBE", "select cod_empr from gn_empre"; the
//                query-by-example's dataset; field COD_EMPR (16-bit)
//   QRyNmPrepa   "DtsPNmPrepa", the budget header of CODEMPR, ANOPRES
//                (16-bit input parameters) and SECPRES (32-bit, as its
//                column); every column
//   QryInsertar  "DtsPInsertar", no command; nothing uses it
//   frxPDFExport1 the report platform's PDF export filter: file cache,
//                progress shown, no overwrite prompt, quality 95, printing,
//                changes, copying and annotations allowed; the module's
//                code does not use it, it is there for the reports' exports
class TDtmNmPrgse : public ui::TDataModule
{
    Q_OBJECT
public:
    explicit TDtmNmPrgse(QObject *owner = nullptr);
    ~TDtmNmPrgse() override;

    host::SClientDataSet *QRyQBE = nullptr;
    data::TField *QRyQBECOD_EMPR = nullptr;
    host::SClientDataSet *QRyNmPrepa = nullptr;
    host::SClientDataSet *QryInsertar = nullptr;
    report::TPdfExport *frxPDFExport1 = nullptr;
};
