/*
 * Decodes a picture using only its lower-cased suffix as the format, so "a.PNG" is read as png.
 */
#include "platform/ui/Picture.h"

#include <QFileInfo>
#include <QImageReader>

namespace ui {

QPixmap ResourcePicture(const char *path)
{
    const QString file = QString::fromUtf8(path);
    QImageReader reader(file, QFileInfo(file).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace ui
