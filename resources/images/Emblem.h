#pragma once

// The suite's emblem, shared by the artwork generators: a round disc with
// three rising bars, beside the word "Nómina" and a subtitle. Each picture
// gives its own geometry, so every logo keeps its designed proportions.
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

namespace artwork {

inline QFont ArtworkFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

struct EmblemGeometry
{
    QSize size;
    qreal cornerRadius;
    QRectF disc;
    qreal barLeft, barStep, barWidth, barBase;
    qreal barHeights[3];
    int titlePixels;
    QRectF title, subtitle;
};

inline QImage DrawEmblem(const EmblemGeometry &g, const QString &subtitle)
{
    QImage image(g.size, QImage::Format_RGB32);
    image.fill(QColor(0xff, 0xff, 0xff));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1));
    painter.drawRoundedRect(QRectF(0.5, 0.5, g.size.width() - 1, g.size.height() - 1),
                            g.cornerRadius, g.cornerRadius);

    QLinearGradient disc(g.disc.topLeft(), g.disc.bottomRight());
    disc.setColorAt(0, QColor(0x3d, 0x7f, 0xd1));
    disc.setColorAt(1, QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(g.disc);

    painter.setBrush(QColor(0xff, 0xff, 0xff));
    for (int i = 0; i < 3; ++i)
        painter.drawRect(QRectF(g.barLeft + i * g.barStep, g.barBase - g.barHeights[i], g.barWidth,
                                g.barHeights[i]));

    painter.setPen(QColor(0x1f, 0x4e, 0x8c));
    painter.setFont(ArtworkFont(g.titlePixels, true));
    painter.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8("Nómina"));
    painter.setPen(QColor(0x55, 0x5f, 0x6d));
    painter.setFont(ArtworkFont(11, false));
    painter.drawText(g.subtitle, Qt::AlignLeft | Qt::AlignVCenter, subtitle);
    return image;
}

} // namespace artwork
