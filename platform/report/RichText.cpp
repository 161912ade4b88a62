#include "platform/report/RichText.h"

#include "platform/report/Fonts.h"
#include "platform/report/Units.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace report {

namespace {

struct TagState
{
    int bold = 0;
    int italic = 0;
    int underline = 0;
    int strikeOut = 0;
    std::vector<int> scripts;
    std::vector<QColor> colors;
};

// The next place of one character at or after a position, for positions
// asked in increasing order: an answer serves until the position passes it
// and each search starts past the last answer, so all the questions about
// one text cost one pass over it (a text full of '<' is not scanned to the
// next '>' again for every '<').
class NextChar
{
public:
    NextChar(const QString &text, QChar c) : m_text(text), m_c(c) {}

    qsizetype From(qsizetype from)
    {
        if (m_at == kUnknown || (m_at >= 0 && m_at < from))
            m_at = m_text.indexOf(m_c, from);
        return m_at;
    }

private:
    static constexpr qsizetype kUnknown = -2;
    const QString &m_text;
    QChar m_c;
    qsizetype m_at = kUnknown;
};

// Reads the tag starting at text[pos] == '<' and closed at text[close];
// answers its length, or 0 when it is not one of ours. When it is one,
// before() is called, then s changes.
template <class Before>
qsizetype ApplyTag(const QString &text, qsizetype pos, qsizetype close, TagState &s, Before before)
{
    // Compared in place, ignoring case: no string is built for a tag.
    const QStringView tag = QStringView(text).mid(pos + 1, close - pos - 1).trimmed();
    const qsizetype length = close - pos + 1;
    auto is = [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    auto counter = [&s, &is](QStringView name) -> int * {
        if (is(name, u"b"))
            return &s.bold;
        if (is(name, u"i"))
            return &s.italic;
        if (is(name, u"u"))
            return &s.underline;
        if (is(name, u"s"))
            return &s.strikeOut;
        return nullptr;
    };
    if (int *c = counter(tag)) {
        before();
        ++*c;
        return length;
    }
    if (tag.startsWith(u'/')) {
        const QStringView name = tag.mid(1).trimmed();
        if (int *c = counter(name)) {
            before();
            *c = std::max(0, *c - 1);
            return length;
        }
        if (is(name, u"sub") || is(name, u"sup")) {
            before();
            if (!s.scripts.empty())
                s.scripts.pop_back();
            return length;
        }
        if (is(name, u"font")) {
            before();
            if (!s.colors.empty())
                s.colors.pop_back();
            return length;
        }
        return 0;
    }
    if (is(tag, u"sub") || is(tag, u"sup")) {
        before();
        s.scripts.push_back(is(tag, u"sub") ? -1 : 1);
        return length;
    }
    if (tag.startsWith(QLatin1String("font "), Qt::CaseInsensitive)) {
        QString value = tag.mid(5).toString().toLower().trimmed();
        if (!value.startsWith(QLatin1String("color")))
            return 0;
        value = value.mid(5).trimmed();
        if (!value.startsWith(u'='))
            return 0;
        value = value.mid(1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        const QColor color = QColor::fromString(value);
        if (!color.isValid())
            return 0;
        before();
        s.colors.push_back(color);
        return length;
    }
    return 0;
}

qsizetype ReadEntity(const QString &text, qsizetype pos, QChar &out)
{
    struct Entity
    {
        const char *name;
        char16_t ch;
    };
    static constexpr Entity entities[] = {
        {"&lt;", u'<'}, {"&gt;", u'>'}, {"&amp;", u'&'}, {"&quot;", u'"'}, {"&nbsp;", 0xA0}};
    for (const Entity &e : entities) {
        const QLatin1String name(e.name);
        if (QStringView(text).mid(pos).startsWith(name, Qt::CaseInsensitive)) {
            out = QChar(e.ch);
            return name.size();
        }
    }
    return 0;
}

// Text is measured on a raster device of the layout resolution; with
// design metrics and no hinting its widths are those of every device.
QPaintDevice *LayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// The fonts of the text objects, made for the layout device once: a font
// made anew for every text looks its face up again, and each of its four
// faces is asked once whether it needs shaping. Reports use a handful.
struct LayoutFont
{
    TFontSpec look;
    QFont font;
    QFont unshaped;                             // the same with QFont::PreferNoShaping
    int noShaping[2][2] = {{-1, -1}, {-1, -1}}; // [bold][italic]; -1: not asked yet
    // For QuickLines: each face's design advances of the plain characters
    // (layout pixels, empty until asked), and the height of one line in
    // each set of faces (bit 2 * bold + italic; negative until asked).
    std::vector<double> advances[2][2];
    double lineHeight[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

LayoutFont &LayoutFontFor(const TFontSpec &look)
{
    // Never destroyed: a font must not outlive the application's font
    // engines, which go before static objects do.
    static auto &fonts = *new std::vector<std::unique_ptr<LayoutFont>>;
    for (const auto &f : fonts)
        if (f->look.size == look.size && f->look.bold == look.bold &&
            f->look.italic == look.italic && f->look.underline == look.underline &&
            f->look.family == look.family)
            return *f;
    auto made = std::make_unique<LayoutFont>();
    made->look = look;
    made->font = QFont(MakeFont(look), LayoutDevice());
    made->unshaped = made->font;
    made->unshaped.setStyleStrategy(
        QFont::StyleStrategy(made->font.styleStrategy() | QFont::PreferNoShaping));
    fonts.push_back(std::move(made));
    return *fonts.back();
}

// Whether the runs may be laid out without shaping (see NeedsNoShaping):
// plain characters, in faces that shaping leaves alone. Sub- and
// superscripts are left to the shaper.
bool SkipsShaping(LayoutFont &font, const std::vector<TTextRun> &runs)
{
    for (const TTextRun &run : runs) {
        if (run.script != 0)
            return false;
        for (qsizetype from = 0; from < run.text.size();) {
            qsizetype to = from;
            while (to < run.text.size() && run.text[to] != u'\n')
                ++to;
            if (!IsPlainLatin1(QStringView(run.text).mid(from, to - from)))
                return false;
            from = to + 1;
        }
        const bool bold = font.look.bold || run.bold, italic = font.look.italic || run.italic;
        int &answer = font.noShaping[bold][italic];
        if (answer < 0) {
            QFont face = font.font;
            face.setBold(bold);
            face.setItalic(italic);
            answer = NeedsNoShaping(face);
        }
        if (!answer)
            return false;
    }
    return true;
}

} // namespace

std::vector<TTextRun> ParseTags(const QString &text)
{
    std::vector<TTextRun> runs;
    TagState state;
    QString pending;
    auto flush = [&] {
        if (pending.isEmpty())
            return;
        TTextRun r;
        r.text = pending;
        r.bold = state.bold > 0;
        r.italic = state.italic > 0;
        r.underline = state.underline > 0;
        r.strikeOut = state.strikeOut > 0;
        r.script = state.scripts.empty() ? 0 : state.scripts.back();
        r.color = state.colors.empty() ? QColor() : state.colors.back();
        runs.push_back(std::move(r));
        pending.clear();
    };
    NextChar nextOpen(text, u'<'), nextClose(text, u'>');
    for (qsizetype pos = 0; pos < text.size();) {
        const QChar c = text[pos];
        if (c == u'<') {
            // None of our tags holds a '<': a '<' before the next '>' means
            // this one is printed as written.
            const qsizetype close = nextClose.From(pos);
            const qsizetype open = nextOpen.From(pos + 1);
            if (close >= 0 && (open < 0 || open > close)) {
                if (const qsizetype n = ApplyTag(text, pos, close, state, flush)) {
                    pos += n;
                    continue;
                }
            }
        } else if (c == u'&') {
            QChar decoded;
            if (const qsizetype n = ReadEntity(text, pos, decoded)) {
                pending += decoded;
                pos += n;
                continue;
            }
        }
        // Up to the next character that may open a tag or an entity.
        qsizetype end = pos + 1;
        while (end < text.size() && text[end] != u'<' && text[end] != u'&')
            ++end;
        pending += QStringView(text).mid(pos, end - pos);
        pos = end;
    }
    flush();
    return runs;
}

QString VisibleText(const QString &text, bool allowHtml)
{
    if (!allowHtml)
        return text;
    QString out;
    for (const TTextRun &r : ParseTags(text))
        out += r.text;
    return out;
}

QTextOption TextOptionFor(const TTextObject &object)
{
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(object.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                       : QTextOption::NoWrap);
    switch (object.hAlign) {
    case THAlign::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case THAlign::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case THAlign::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case THAlign::Justify:
        option.setAlignment(Qt::AlignJustify);
        break;
    }
    return option;
}

TTextBlock::TTextBlock(const TTextObject &object, const QString &text, double objectWidthMm)
{
    const QTextOption option = TextOptionFor(object);
    const double width = std::max(0.0, MmToLayout(objectWidthMm - 2 * kTextGapX));

    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    std::vector<TTextRun> runs;
    if (object.allowHtml) {
        runs = ParseTags(normalized);
    } else {
        runs.emplace_back();
        runs.back().text = normalized;
    }
    LayoutFont &layoutFont = LayoutFontFor(object.font);
    const QFont &font = SkipsShaping(layoutFont, runs) ? layoutFont.unshaped : layoutFont.font;
    // Paragraphs break where a text document's cursor starts a new block.
    auto isBreak = [](QChar c) {
        return c == u'\n' || c == QChar::ParagraphSeparator || c == u'\xFDD0' || c == u'\xFDD1';
    };
    QString paragraph;
    QList<QTextLayout::FormatRange> formats;
    // An empty paragraph is as high as the look of the text before it (a
    // document's block takes the cursor's format); the first, the object's.
    QTextCharFormat carried, paragraphLook;
    auto endParagraph = [&] {
        const QFont paragraphFont = paragraph.isEmpty() ? paragraphLook.font().resolve(font) : font;
        auto layout = std::make_unique<QTextLayout>(paragraph, paragraphFont, LayoutDevice());
        layout->setTextOption(option);
        layout->setFormats(formats);
        layout->setCacheEnabled(true); // drawing reuses the glyphs shaped for the lines
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        layout->setPosition(QPointF(0, m_height));
        m_height += y;
        m_paragraphs.push_back(std::move(layout));
        paragraph.clear();
        formats.clear();
        paragraphLook = carried;
    };
    for (const TTextRun &run : runs) {
        QTextCharFormat format;
        format.setFontWeight(object.font.bold || run.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(object.font.italic || run.italic);
        format.setFontUnderline(object.font.underline || run.underline);
        format.setFontStrikeOut(run.strikeOut);
        if (run.script != 0)
            format.setVerticalAlignment(run.script < 0 ? QTextCharFormat::AlignSubScript
                                                       : QTextCharFormat::AlignSuperScript);
        format.setForeground(run.color.isValid() ? run.color : QColor(Qt::black));
        const bool plain = !run.bold && !run.italic && !run.underline && !run.strikeOut &&
                           run.script == 0 && !run.color.isValid();
        const QString &t = run.text;
        for (qsizetype from = 0;;) {
            qsizetype to = from;
            while (to < t.size() && !isBreak(t[to]))
                ++to;
            if (to > from) {
                // Text in the object's own look needs no format range: the
                // layout's font and the painter's black pen are that look.
                if (!plain)
                    formats.append({int(paragraph.size()), int(to - from), format});
                paragraph += QStringView(t).mid(from, to - from);
                carried = format;
            }
            if (to == t.size())
                break;
            endParagraph();
            from = to + 1;
        }
    }
    endParagraph();
}

std::optional<std::vector<TLineSpan>>
TTextBlock::QuickLines(const TTextObject &object, const QString &text, double objectWidthMm)
{
    std::vector<TTextRun> runs;
    if (object.allowHtml) {
        runs = ParseTags(text);
    } else {
        runs.emplace_back();
        runs.back().text = text;
    }
    // An empty paragraph takes the look before it; more than one is more
    // than one line.
    if (runs.empty() || std::any_of(runs.begin(), runs.end(),
                                    [](const TTextRun &run) { return run.text.contains(u'\n'); }))
        return std::nullopt;
    LayoutFont &font = LayoutFontFor(object.font);
    if (!SkipsShaping(font, runs))
        return std::nullopt; // and the other paragraph breaks: none is plain
    int faces = 0;
    double width = 0;
    for (const TTextRun &run : runs) {
        const bool bold = object.font.bold || run.bold, italic = object.font.italic || run.italic;
        // A face only blanks stand in might not count in the line's height.
        if (std::all_of(run.text.begin(), run.text.end(),
                        [](QChar c) { return c == u' ' || c == u'\xA0'; }))
            return std::nullopt;
        faces |= 1 << (2 * bold + italic);
        std::vector<double> &advances = font.advances[bold][italic];
        if (advances.empty()) {
            QFont face = font.unshaped;
            face.setBold(bold);
            face.setItalic(italic);
            const QRawFont raw = QRawFont::fromFont(face);
            QString all;
            for (char16_t c = 0; c <= 0xFF; ++c)
                all += QChar(c);
            const QList<QPointF> glyphAdvances = raw.advancesForGlyphIndexes(
                raw.glyphIndexesForString(all), QRawFont::UseDesignMetrics);
            advances.resize(256);
            for (int c = 0; c < 256 && c < glyphAdvances.size(); ++c)
                advances[c] = glyphAdvances[c].x();
        }
        for (const QChar c : run.text)
            width += advances[c.unicode()];
    }
    // Clearly narrower: far more room than the rounding of each advance to
    // Qt's fixed point, or the right bearing of the last glyph, could take.
    const double room = MmToLayout(objectWidthMm - 2 * kTextGapX);
    if (object.wordWrap && width > room * 0.98 - 64)
        return std::nullopt;
    double &height = font.lineHeight[faces];
    if (height < 0) {
        // A line of one character in each face, laid out.
        TTextObject sample = object;
        sample.allowHtml = true;
        sample.wordWrap = false;
        QString text;
        for (int face = 0; face < 4; ++face) {
            if (!(faces & (1 << face)))
                continue;
            const bool bold = face & 2, italic = face & 1;
            text += QLatin1String(bold && !object.font.bold ? "<b>" : "") +
                    QLatin1String(italic && !object.font.italic ? "<i>" : "") + u'x' +
                    QLatin1String(italic && !object.font.italic ? "</i>" : "") +
                    QLatin1String(bold && !object.font.bold ? "</b>" : "");
        }
        const std::vector<TLineSpan> lines = TTextBlock(sample, text, objectWidthMm).Lines();
        if (lines.size() != 1)
            return std::nullopt;
        height = lines.front().bottom;
    }
    return std::vector<TLineSpan>{{0, height}};
}

double TTextBlock::HeightMm() const
{
    return LayoutToMm(m_height);
}

QRectF TTextBlock::BoundsMm() const
{
    QRectF bounds;
    for (const auto &layout : m_paragraphs)
        bounds |= layout->boundingRect().translated(layout->position());
    return QRectF(bounds.topLeft() * LayoutToMm(1), bounds.size() * LayoutToMm(1));
}

std::vector<TLineSpan> TTextBlock::Lines() const
{
    std::vector<TLineSpan> lines;
    for (const auto &layout : m_paragraphs) {
        const double top = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QRectF r = layout->lineAt(i).rect();
            lines.push_back({LayoutToMm(top + r.top()), LayoutToMm(top + r.bottom())});
        }
    }
    return lines;
}

void TTextBlock::Draw(QPainter &painter, QPointF origin, const QRectF &clip) const
{
    painter.save();
    painter.translate(origin);
    const double toMm = LayoutToMm(1);
    painter.scale(toMm, toMm);
    painter.setPen(Qt::black);
    const QRectF local = clip.translated(-origin);
    // One layout pixel inside the clip: a line that only touches it, the
    // first line after a page break, is not drawn at all, so the text of a
    // split object is written on one page only.
    const QRectF inside = QRectF(local.topLeft() / toMm, local.size() / toMm).adjusted(0, 1, 0, -1);
    for (const auto &layout : m_paragraphs) {
        const QRectF r = layout->boundingRect().translated(layout->position());
        if (r.bottom() < inside.top() || r.top() > inside.bottom())
            continue;
        layout->draw(&painter, QPointF(0, 0), {}, inside);
    }
    painter.restore();
}

} // namespace report
