#pragma once

#include <QFont>
#include <QString>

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

} // namespace report
