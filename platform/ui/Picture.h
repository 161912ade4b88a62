#pragma once

#include <QPixmap>

namespace ui {

// A picture of the program's resources (":/..."), the pictures of the form
// layouts (their <pixmapfunction>), read in the format its suffix names
// (.png, .jpg). QPixmap(fileName) first offers the file to every installed
// image-format plugin, loading each (GIF, ICO, JPEG and the libraries
// behind them), which costs a form more than decoding its pictures; here
// PNG is read by Qt's own reader and another format by its plugin alone.
// Null when the file is missing or is not in that format.
QPixmap ResourcePicture(const char *path);

} // namespace ui
