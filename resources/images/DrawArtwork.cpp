// Draws the progress dialog's artwork into the folder given as argument:
//   logo.jpg       138 x 48, the dialog's logo picture
//   btncancel.png  36 x 18, the cancel button's glyph: normal and disabled
// Run at build time, so the pictures are made here rather than stored.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "Emblem.h"

namespace {

// A round emblem with three rising bars, then the suite's subject in words.
QImage DrawLogo()
{
    return artwork::DrawEmblem({QSize(138, 48),
                                5,
                                QRectF(6, 6, 36, 36),
                                14,
                                7.5,
                                5,
                                33,
                                {8, 14, 20},
                                17,
                                QRectF(48, 6, 88, 22),
                                QRectF(49, 27, 88, 14)},
                               QStringLiteral("Procesos"));
}

void DrawCancelMark(QPainter &painter, qreal left, const QColor &disc, const QColor &cross)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(left + 1, 1, 16, 16));
    painter.setPen(QPen(cross, 2.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(left + 5.5, 5.5), QPointF(left + 12.5, 12.5));
    painter.drawLine(QPointF(left + 12.5, 5.5), QPointF(left + 5.5, 12.5));
}

QImage DrawCancelGlyph()
{
    QImage image(36, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawCancelMark(painter, 0, QColor(0xc6, 0x28, 0x28), QColor(0xff, 0xff, 0xff));
    DrawCancelMark(painter, 18, QColor(0xa8, 0xa8, 0xa8), QColor(0xe8, 0xe8, 0xe8));
    return image;
}

bool Save(const QImage &image, const QString &path, const char *format, int quality)
{
    if (image.save(path, format, quality))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Text needs the font system, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    const bool saved =
        Save(DrawLogo(), folder.filePath(QStringLiteral("logo.jpg")), "JPEG", 92) &&
        Save(DrawCancelGlyph(), folder.filePath(QStringLiteral("btncancel.png")), "PNG", -1);
    return saved ? 0 : 1;
}
