#pragma once

// The text layout the report engine's line breaks, line heights and
// drawing are defined by: a QTextDocument built through a cursor from the
// text's runs. The engine lays texts out with QTextLayout directly, which is
// much cheaper; the tests hold it to this reference.

#include "platform/report/RichText.h"

#include <QTextDocument>

namespace reporttest {

class TDocumentTextBlock
{
public:
    TDocumentTextBlock(const report::TTextObject &object, const QString &text,
                       double objectWidthMm);

    double HeightMm() const;
    std::vector<report::TLineSpan> Lines() const;
    void Draw(QPainter &painter, QPointF origin, const QRectF &clip) const;

private:
    QTextDocument m_doc;
};

} // namespace reporttest
