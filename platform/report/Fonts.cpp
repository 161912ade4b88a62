/*
 * Turns a template's font description into a QFont, replacing common font names with Liberation
 * families registered on first use. It also tells when text can be laid out character by
 * character: NeedsNoShaping examines a font's tables and glyphs, and IsPlainLatin1 bounds the
 * characters that examination covers, so the two answers belong together.
 */
#include "platform/report/Fonts.h"

#include "platform/report/Template.h"

#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>

namespace report {

// The Liberation families have the same character widths as the fonts they replace, so text keeps
// its measure. Names outside the table pass through unchanged.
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
    // Runs on the first call and keeps its answer, so changing the environment variable later has
    // no effect. The answer concerns Liberation Sans alone, and a copy installed on the system
    // counts even when the folder is empty.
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
    // Registration comes first so that the family name can resolve to the files just added.
    EnsureReportFonts();
    QFont font(ResolveFontFamily(fontSpec.family));
    font.setPointSizeF(fontSpec.size);
    font.setBold(fontSpec.bold);
    font.setItalic(fontSpec.italic);
    font.setUnderline(fontSpec.underline);
    // CheckNeedsNoShaping rejects a font with kerning on, so turning it on here would make every
    // font built here fail that test.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

namespace {

// The feature tags of an OpenType layout table (GSUB, GPOS); an absent
// table has none. False when the table does not read.
bool FeatureTags(const QByteArray &table, QList<QByteArray> &tags)
{
    if (table.isEmpty())
        return true;
    const auto *data = reinterpret_cast<const uchar *>(table.constData());
    const qsizetype size = table.size();
    if (size < 10)
        return false;
    // Bytes 6 and 7 of the header hold the offset of the feature list, where zero means there is
    // none.
    const qsizetype list = qFromBigEndian<quint16>(data + 6);
    if (list == 0)
        return true;
    if (list + 2 > size)
        return false;
    const qsizetype count = qFromBigEndian<quint16>(data + list);
    // The list is a two-byte count followed by six-byte records that each start with a four-byte
    // tag: two features at offset 100 need a table of at least 114 bytes.
    if (list + 2 + 6 * count > size)
        return false;
    for (qsizetype i = 0; i < count; ++i)
        tags.append(table.mid(list + 2 + 6 * i, 4));
    return true;
}

// Anything unreadable or unexpected answers false, so a true result means that every test passed.
bool CheckNeedsNoShaping(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return false;
    // Tables of the other shaping models HarfBuzz applies.
    for (const char *other : {"morx", "mort", "kerx", "trak", "Silf"})
        if (!raw.fontTable(other).isEmpty())
            return false;
    QList<QByteArray> substitutions, positionings;
    // Any substitution feature disqualifies the font, since it may swap glyphs. Among positioning
    // features "kern" is tolerated, because the font must have kerning off.
    if (!FeatureTags(raw.fontTable("GSUB"), substitutions) || !substitutions.isEmpty() ||
        !FeatureTags(raw.fontTable("GPOS"), positionings))
        return false;
    if (font.kerning() || std::any_of(positionings.begin(), positionings.end(),
                                      [](const QByteArray &tag) { return tag != "kern"; }))
        return false;
    // A character without a glyph would be drawn from a fallback font, to which these checks do
    // not apply.
    for (char16_t c = 0x20; c <= 0xFF; ++c)
        if (IsPlainLatin1(QStringView(&c, 1)) && !raw.supportsCharacter(QChar(c)))
            return false;
    return true;
}

} // namespace

bool NeedsNoShaping(const QFont &font)
{
    // The examination reads several font tables and close to two hundred characters, so its answer
    // is kept under the font's key.
    static QHash<QString, bool> answers;
    const QString key = font.key();
    const auto found = answers.constFind(key);
    if (found != answers.constEnd())
        return *found;
    return answers[key] = CheckNeedsNoShaping(font);
}

// Leaves out the control characters and U+00AD, the soft hyphen, which normally shows only at a
// line break. "año" passes, the euro sign (U+20AC) does not, and an empty text passes.
bool IsPlainLatin1(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF && u != 0xAD);
    });
}

} // namespace report
