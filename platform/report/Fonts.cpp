#include "platform/report/Fonts.h"

#include "platform/report/Template.h"

#include <QDir>
#include <QFontDatabase>

namespace report {

QString ResolveFontFamily(const QString &family)
{
    struct Mapping
    {
        const char *from;
        const char *to;
    };
    static constexpr Mapping mappings[] = {{"Arial", "Liberation Sans"},
                                           {"Helvetica", "Liberation Sans"},
                                           {"Times New Roman", "Liberation Serif"},
                                           {"Courier New", "Liberation Mono"}};
    for (const Mapping &m : mappings)
        if (family.compare(QLatin1String(m.from), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(m.to);
    return family;
}

bool EnsureReportFonts()
{
    static const bool available = [] {
        QString folder = qEnvironmentVariable("ZNM_REPORT_FONT_DIR");
        if (folder.isEmpty())
            folder = QStringLiteral("/usr/share/fonts/truetype/liberation");
        const QDir dir(folder);
        const QStringList files = dir.entryList({QStringLiteral("LiberationSans-*.ttf"),
                                                 QStringLiteral("LiberationSerif-*.ttf"),
                                                 QStringLiteral("LiberationMono-*.ttf")},
                                                QDir::Files, QDir::Name);
        for (const QString &f : files)
            QFontDatabase::addApplicationFont(dir.filePath(f));
        const bool found = QFontDatabase::families().contains(QStringLiteral("Liberation Sans"));
        if (!found)
            qWarning("report: Liberation Sans not found in %s; texts print with another font",
                     qPrintable(folder));
        return found;
    }();
    return available;
}

QFont MakeFont(const TFontSpec &fontSpec)
{
    EnsureReportFonts();
    QFont font(ResolveFontFamily(fontSpec.family));
    font.setPointSizeF(fontSpec.size);
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

} // namespace report
