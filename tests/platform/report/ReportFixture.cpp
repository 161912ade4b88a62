/*
 * Sets up the error report over in-memory datasets, renders it to a PDF and reads that file back
 * with command-line tools. The ErrorReport constructor creates the datasets, ties an alias to each
 * of them, then loads the template and registers the aliases. A test adds its lines with AddClient
 * and AddServer and calls RenderPdf, which prepares and exports in that order. The path it returns
 * is what the Pdf functions take.
 */
#include "ReportFixture.h"

#include "tests/support/RunProgram.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace reporttest {

QString TempDir(const QString &name)
{
    // The system's temporary folder is the fallback when the variable is not set.
    const QString root = qEnvironmentVariable("ZNM_TEST_TMP", QDir::tempPath());
    const QString dir = QDir(root).filePath(QStringLiteral("report/") + name);
    QDir().mkpath(dir);
    return dir;
}

QByteArray MakeLogoPng()
{
    QImage image(200, 125, QImage::Format_RGB32);
    image.fill(QColor(20, 60, 160));
    QPainter painter(&image);
    painter.setBrush(QColor(250, 140, 20));
    painter.setPen(Qt::NoPen);
    // Centre and radii: the disc spans 55 to 145 across and 17 to 107 down, so the corners keep
    // the plain blue that a test can look up.
    painter.drawEllipse(QPoint(100, 62), 45, 45);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ErrorReport::ErrorReport()
{
    company.AddField(QStringLiteral("NOM_EMPR"), data::ftString, 60);
    company.AddField(QStringLiteral("NIT_EMPR"), data::ftString, 20);
    company.AddField(QStringLiteral("PAI_EMPR"), data::ftString, 3);
    company.AddField(QStringLiteral("BMP_REPO"), data::ftBlob);
    company.CreateDataSet();
    // The picture travels as a string. Latin-1 maps each byte to the character of the same code,
    // so nothing is lost; decoding as UTF-8 would already spoil the first PNG byte, 0x89.
    company.AppendRecord({rtl::Variant("Compañía Andina de Servicios S.A."),
                          rtl::Variant("900123456-7"), rtl::Variant("169"),
                          rtl::Variant(QString::fromLatin1(MakeLogoPng()))});

    clientErrors.AddField(QStringLiteral("TXT_ERRO"), data::ftMemo, 1024);
    clientErrors.CreateDataSet();

    serverLines.AddField(QStringLiteral("COD_EMPR"), data::ftSmallint, 0, true);
    serverLines.AddField(QStringLiteral("RMT_LOGP"), data::ftInteger, 0, true);
    serverLines.AddField(QStringLiteral("COD_USUA"), data::ftFixedChar, 8, true);
    serverLines.AddField(QStringLiteral("COD_PROG"), data::ftFixedChar, 8, true);
    serverLines.AddField(QStringLiteral("FEC_PROC"), data::ftDateTime, 0, true);
    serverLines.AddField(QStringLiteral("RMT_ERRO"), data::ftInteger, 0, true);
    serverLines.AddField(QStringLiteral("TXT_ERRO"), data::ftMemo);
    serverLines.CreateDataSet();

    companyAlias.SetUserName(QStringLiteral("QryGnEmpre"));
    companyAlias.SetDataSet(&company);
    clientAlias.SetUserName(QStringLiteral("CdsRptErrores"));
    clientAlias.SetDataSet(&clientErrors);
    serverAlias.SetUserName(QStringLiteral("QryGnDloge"));
    serverAlias.SetDataSet(&serverLines);

    report.setObjectName(QStringLiteral("RptErrores"));
    report.LoadFromFile(QStringLiteral(":/reports/RptErrores.xml"));
    report.AddDataSet(&companyAlias);
    report.AddDataSet(&clientAlias);
    report.AddDataSet(&serverAlias);
    // Set by hand so that the printed date and time do not depend on when the test runs.
    report.SetReportDateTime(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
    // The handler reads the members at each call, so a test may change user or title up to the
    // moment of preparing. It holds this object's address, so the object must stay where it was
    // built. A name not listed leaves the value as it came.
    report.SetOnGetValue([this](const QString &name, rtl::Variant &value) {
        if (name == QLatin1String("gStCodUsua"))
            value = user;
        else if (name == QLatin1String("gStNomProg"))
            value = program;
        else if (name == QLatin1String("gStTituloReporte"))
            value = title == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : title;
        else if (name == QLatin1String("gStRptDefinicion"))
            value = definition;
    });
}

void ErrorReport::AddClient(const QString &text)
{
    clientErrors.AppendRecord({rtl::Variant(text)});
}

void ErrorReport::AddServer(const QString &text)
{
    // Numbers the lines from 1 in order of arrival; the other key columns are the same in every
    // record.
    const int n = serverLines.RecordCount() + 1;
    serverLines.AppendRecord({rtl::Variant(int16_t(1)), rtl::Variant(int32_t(77)),
                              rtl::Variant("ADMIN"), rtl::Variant("ZNmPrgse"),
                              rtl::Variant::FromDate(rtl::EncodeDate(2024, 3, 5)),
                              rtl::Variant(int32_t(n)), rtl::Variant(text)});
}

QString ErrorReport::RenderPdf(const QString &fileName)
{
    const QString path = QDir(TempDir(QStringLiteral("pdf"))).filePath(fileName);
    // Passing true drops the pages of an earlier call; otherwise a second render would follow them
    // in the same PDF.
    report.PrepareReport(true);
    report.ExportPdf(path);
    return path;
}

using znmtest::ToolOutput;

QString PdfText(const QString &pdf, int first, int last)
{
    // The qualifier matters: a bare PdfText here would call this function again, without end.
    return znmtest::PdfText(pdf, first, last);
}

QString PdfInfo(const QString &pdf, const QString &key)
{
    const QString info = QString::fromUtf8(ToolOutput(
        QStringLiteral("pdfinfo"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf}));
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(key + u':'))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

int PdfPageCount(const QString &pdf)
{
    const QString pages = PdfInfo(pdf, QStringLiteral("Pages"));
    // -1 keeps a missing entry apart from a count.
    return pages.isEmpty() ? -1 : pages.toInt();
}

QString PdfFonts(const QString &pdf)
{
    return QString::fromUtf8(ToolOutput(QStringLiteral("pdffonts"), {pdf}));
}

QImage PdfPageImage(const QString &pdf, int page, int dpi)
{
    const QString prefix = pdf + QStringLiteral(".p") + QString::number(page);
    // With -singlefile the tool adds no page number to the name, so page 2 of a.pdf lands in
    // a.pdf.p2.png, the name read below.
    ToolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                QString::number(page), QStringLiteral("-r"), QString::number(dpi),
                QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace reporttest
