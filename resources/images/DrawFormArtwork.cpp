// Draws the process forms' artwork into the folder given as first argument;
// the further arguments name the pictures wanted (all when none is named):
//   formlogo.png  181 x 57, the suite's logo in the process form's logo panel
//   acepta.png    36 x 18, the accept button's glyph: normal and disabled
//   errores.png   32 x 16, the errors button's glyph: normal and disabled,
//                 a palette of 16 colours, one of them transparent
// Run at build time, so the pictures are made here rather than stored.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <map>

#include "Emblem.h"

namespace {

// The same emblem as the progress dialog's logo, larger, with the suite's
// subject and the module's process in words.
QImage DrawFormLogo()
{
    return artwork::DrawEmblem({QSize(181, 57),
                                6,
                                QRectF(7, 7, 43, 43),
                                16,
                                9,
                                6,
                                39,
                                {10, 17, 24},
                                20,
                                QRectF(58, 7, 120, 24),
                                QRectF(59, 31, 120, 18)},
                               QStringLiteral("Presupuesto"));
}

void DrawCheckMark(QPainter &painter, qreal left, const QColor &colour)
{
    painter.setPen(QPen(colour, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF mark[] = {{left + 3.5, 9.5}, {left + 7.5, 13.5}, {left + 14.5, 4.5}};
    painter.drawPolyline(mark, 3);
}

QImage DrawAcceptGlyph()
{
    QImage image(36, 18, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawCheckMark(painter, 0, QColor(0x2e, 0x7d, 0x32));
    DrawCheckMark(painter, 18, QColor(0xa8, 0xa8, 0xa8));
    return image;
}

// The sixteen colours of the classic palette, aqua giving its place to
// transparency.
QList<QRgb> SixteenColours()
{
    return {qRgba(0, 0, 0, 0),      qRgb(0, 0, 0),       qRgb(0x80, 0, 0),
            qRgb(0, 0x80, 0),       qRgb(0x80, 0x80, 0), qRgb(0, 0, 0x80),
            qRgb(0x80, 0, 0x80),    qRgb(0, 0x80, 0x80), qRgb(0xc0, 0xc0, 0xc0),
            qRgb(0x80, 0x80, 0x80), qRgb(0xff, 0, 0),    qRgb(0, 0xff, 0),
            qRgb(0xff, 0xff, 0),    qRgb(0, 0, 0xff),    qRgb(0xff, 0, 0xff),
            qRgb(0xff, 0xff, 0xff)};
}

// A sheet with a warning mark on it; drawn without smoothing, in palette
// colours only, so the reduction to sixteen colours is exact.
void DrawErrorSheet(QPainter &painter, int left, QRgb outline, QRgb sheet, QRgb mark)
{
    painter.setPen(QColor(outline));
    painter.setBrush(QColor(sheet));
    painter.drawRect(left + 2, 1, 10, 13);
    painter.setPen(QColor(outline));
    for (int y = 4; y <= 10; y += 3)
        painter.drawLine(left + 4, y, left + 9, y);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(mark));
    painter.drawEllipse(left + 8, 7, 7, 7);
    painter.setPen(QColor(sheet));
    painter.drawLine(left + 11, 8, left + 11, 10);
    painter.drawPoint(left + 11, 12);
}

QImage DrawErrorsGlyph()
{
    QImage image(32, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        DrawErrorSheet(painter, 0, qRgb(0, 0, 0), qRgb(0xff, 0xff, 0xff), qRgb(0xff, 0, 0));
        DrawErrorSheet(painter, 16, qRgb(0x80, 0x80, 0x80), qRgb(0xc0, 0xc0, 0xc0),
                       qRgb(0x80, 0x80, 0x80));
    }
    return image.convertToFormat(QImage::Format_Indexed8, SixteenColours(),
                                 Qt::ThresholdDither | Qt::AvoidDither);
}

bool Save(const QImage &image, const QString &path)
{
    if (image.save(path, "PNG"))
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
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [PICTURE...]\n", argv[0]);
        return 2;
    }
    const std::map<QString, std::function<QImage()>> pictures = {
        {QStringLiteral("formlogo.png"), DrawFormLogo},
        {QStringLiteral("acepta.png"), DrawAcceptGlyph},
        {QStringLiteral("errores.png"), DrawErrorsGlyph},
    };
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    if (wanted.isEmpty())
        for (const auto &[name, draw] : pictures)
            wanted << name;

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (const QString &name : wanted) {
        const auto picture = pictures.find(name);
        if (picture == pictures.end()) {
            std::fprintf(stderr, "no picture called %s\n", qPrintable(name));
            return 2;
        }
        if (!Save(picture->second(), folder.filePath(name)))
            return 1;
    }
    return 0;
}
