#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

namespace report {

struct TFontSpec;

// The family a template's font name prints with. Layouts name the fonts of
// the platform they were drawn on; each maps to its metric-compatible
// Liberation family so that texts measured in millimetres fit as designed:
// Arial and Helvetica to Liberation Sans, Times New Roman to Liberation
// Serif, Courier New to Liberation Mono. Other names pass through.
QString ResolveFontFamily(const QString &family);

// Registers the Liberation fonts from the folder named by
// ZNM_REPORT_FONT_DIR (default /usr/share/fonts/truetype/liberation) with
// the application's font database, once, so that output does not depend on
// fontconfig's choice. Needs a QGuiApplication. Answers whether Liberation
// Sans is available.
bool EnsureReportFonts();

// The font a text object prints with: the resolved family, the size in
// points, bold, italic, underline; no kerning and no hinting, so that
// advances are the font's design widths on every device.
QFont MakeFont(const TFontSpec &fontSpec);

// Whether text in the font needs no shaping: shaping a text of printable
// Latin-1 characters (see IsPlainLatin1) gives the glyphs and advances of
// the font's character map alone, because the font has a glyph for each of
// them, no substitutions and no positioning other than kerning, which
// MakeFont turns off. Such a text may be laid out without HarfBuzz (Qt's
// QFont::PreferNoShaping), to the same glyphs at the same places at a
// fraction of the cost. Answered once per face and size.
bool NeedsNoShaping(const QFont &font);

// Printable Latin-1 only: U+0020 to U+007E and U+00A0 to U+00FF but the
// soft hyphen. None of them combines, joins, mirrors in a left-to-right
// line or is hidden, so none of them is changed by shaping on its own.
bool IsPlainLatin1(QStringView text);

} // namespace report
