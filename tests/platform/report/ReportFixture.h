#pragma once

// Shared pieces of the report tests: the error report over in-memory
// datasets, and the PDF read back with poppler's tools.

#include "platform/data/DataSet.h"
#include "platform/report/DataAlias.h"
#include "platform/report/Report.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace reporttest {

// A folder of its own under ZNM_TEST_TMP (created).
QString TempDir(const QString &name);

// A 200 x 125 PNG logo: a blue field with an orange disc.
QByteArray MakeLogoPng();

// The error report template with its three aliases over in-memory
// datasets, the value handler the library would give it, the invariant
// regional settings and a fixed moment (5 March 2024, 14:07:09).
struct ErrorReport
{
    ErrorReport();

    void AddClient(const QString &text);
    void AddServer(const QString &text);
    // Prepares anew and writes the PDF; returns its path.
    QString RenderPdf(const QString &fileName);

    rtl::ScopedFormatSettings settings{rtl::FormatSettings::Invariant()};
    data::TDataSet company;
    data::TDataSet clientErrors;
    data::TDataSet serverLines;
    report::TReport report;
    report::TDataAlias companyAlias;
    report::TDataAlias clientAlias;
    report::TDataAlias serverAlias;
    QString title = QStringLiteral("Reporte de Errores : ");
    QString definition = QStringLiteral("Generación Secuencial de Presupuesto");
    QString user = QStringLiteral("ADMIN");
    QString program = QStringLiteral("ZNmPrgse");
};

// pdftotext of the whole file or of pages first..last (from 1); pages
// end with a form feed.
QString PdfText(const QString &pdf, int first = 0, int last = 0);
int PdfPageCount(const QString &pdf);
// One entry of pdfinfo's table ("Title", "Pages", ...); empty when missing.
QString PdfInfo(const QString &pdf, const QString &key);
// pdffonts' table.
QString PdfFonts(const QString &pdf);
// One page rasterised by pdftoppm at the given resolution.
QImage PdfPageImage(const QString &pdf, int page, int dpi);

// Millimetres on a page image of the given resolution to pixels.
inline int Px(double mm, int dpi)
{
    return int(mm * dpi / 25.4);
}

} // namespace reporttest
