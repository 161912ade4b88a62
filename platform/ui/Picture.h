#pragma once

#include <QPixmap>

namespace ui {

// A PNG picture of the program's resources (":/..."), the pictures of the
// form layouts (their <pixmapfunction>). QPixmap(fileName) first offers the
// file to every installed image-format plugin, loading each (GIF, ICO,
// JPEG and the libraries behind them), which costs a form more than
// decoding its pictures; this decodes with Qt's own PNG reader alone.
// Null when the file is missing or is no PNG.
QPixmap ResourcePicture(const char *path);

} // namespace ui
