#include "platform/ui/Picture.h"

#include <QImageReader>

namespace ui {

QPixmap ResourcePicture(const char *path)
{
    QImageReader reader(QString::fromUtf8(path), "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace ui
