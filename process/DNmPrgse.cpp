/*
 * Creates the datasets from a JSON resource, looks them up by component name to fill the public
 * pointers, and adds the PDF export filter in code.
 */
#include "process/DNmPrgse.h"

#include "library/ComponentDeclarations.h"

TDtmNmPrgse::TDtmNmPrgse(QObject *owner) : ui::TDataModule(owner)
{
    setObjectName(QStringLiteral("DtmNmPrgse"));
    componentdecl::CreateComponents(*this, QStringLiteral(":/process/DNmPrgse.json"));
    QRyQBE = componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QRyQBE"));
    // The resource has to declare QRyQBE, because the lookup's result is used at once.
    QRyQBECOD_EMPR = QRyQBE->FieldByName(QStringLiteral("COD_EMPR"));
    QRyNmPrepa =
        componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QRyNmPrepa"));
    QryInsertar =
        componentdecl::FindComponent<host::SClientDataSet>(*this, QStringLiteral("QryInsertar"));

    // The module is the filter's owner, so the destructor needs no delete.
    frxPDFExport1 = new report::TPdfExport(this);
    frxPDFExport1->setObjectName(QStringLiteral("frxPDFExport1"));
    frxPDFExport1->UseFileCache = true;
    frxPDFExport1->ShowProgress = true;
    frxPDFExport1->OverwritePrompt = false;
    frxPDFExport1->Quality = 95;
    frxPDFExport1->ProtectionFlags =
        report::ePrint | report::eModify | report::eCopy | report::eAnnot;
}

TDtmNmPrgse::~TDtmNmPrgse() = default;
