#include "platform/report/ReportEngine.h"

#include "platform/data/DataSet.h"
#include "platform/report/DataAlias.h"
#include "platform/report/ReportError.h"
#include "platform/report/RichText.h"
#include "platform/report/Units.h"
#include "platform/rtl/DateTimeFormat.h"

#include <QHash>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace report {

namespace {

// An object of one band instance, placed in band coordinates.
struct Placed
{
    const TReportObject *object = nullptr;
    QRectF design;
    QRectF rect;
    QString text;
    QColor fill;
    std::vector<TLineSpan> lines;            // band coordinates; texts only
    std::shared_ptr<const TTextBlock> block; // kept for painting; often none
    QImage image;
};

struct BandLayout
{
    double height = 0;
    std::vector<Placed> objects;
};

bool OverlapsHorizontally(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() - kMmEpsilon && b.left() < a.right() - kMmEpsilon;
}

// Applies a prefix naming the object to an error on its way out.
template <class F> auto InObject(const QString &name, F &&f)
{
    try {
        return f();
    } catch (rtl::Exception &e) {
        e.SetMessage(QStringLiteral("%1: %2").arg(name, e.Message()));
        throw;
    }
}

class Builder
{
public:
    explicit Builder(const TEngineInput &input)
        : m_in(input), m_t(*input.source),
          m_fs(input.settings ? *input.settings : rtl::FormatSettings::Current()),
          m_pageSize(m_t.page.SizeMm())
    {
    }

    TPreparedPages Run()
    {
        BindAliases();
        NewPage();
        for (const TBand &band : m_t.dataBands) {
            data::TDataSet *ds = m_dataSets.value(band.alias);
            int64_t line = 0;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                BandLayout layout = Layout(band, ++line);
                Place(band, layout);
            }
        }
        return std::move(m_pages);
    }

private:
    // --- data ---------------------------------------------------------------

    void BindAlias(const QString &userName)
    {
        if (m_dataSets.contains(userName))
            return;
        TDataAlias *alias = m_in.findAlias ? m_in.findAlias(userName) : nullptr;
        if (!alias)
            throw EReportError(QStringLiteral("El reporte %1 no tiene el conjunto de datos %2")
                                   .arg(m_t.name, userName));
        data::TDataSet *ds = alias->DataSet();
        if (!ds)
            throw EReportError(
                QStringLiteral("El conjunto de datos %1 del reporte no tiene dataset asignado")
                    .arg(userName));
        if (!ds->Active())
            ds->Open();
        m_dataSets.insert(userName, ds);
    }

    // Every alias the template names is found, and its dataset opened,
    // before the first page: a missing one stops the report at once.
    void BindAliases()
    {
        auto bindBand = [this](const TBand &band) {
            if (band.kind == TBandKind::MasterData)
                BindAlias(band.alias);
            for (const TReportObject &o : band.objects) {
                if (const auto *p = std::get_if<TPictureObject>(&o)) {
                    BindAlias(p->alias);
                    continue;
                }
                for (const TTextPart &part : std::get<TTextObject>(o).parts)
                    if (part.kind == TTextPart::Field)
                        BindAlias(part.text);
            }
        };
        if (m_t.pageHeader)
            bindBand(*m_t.pageHeader);
        if (m_t.pageFooter)
            bindBand(*m_t.pageFooter);
        for (const TBand &b : m_t.dataBands)
            bindBand(b);
    }

    QString FieldText(const QString &alias, const QString &field) const
    {
        const rtl::Variant v = m_dataSets.value(alias)->FieldByName(field)->Value();
        return v.IsNull() ? QString() : v.ToString(m_fs);
    }

    QString VariableText(const QString &name) const
    {
        rtl::Variant value;
        if (m_in.onGetValue)
            m_in.onGetValue(name, value);
        return value.IsNull() ? QString() : value.ToString(m_fs);
    }

    QString Resolve(const TTextObject &o) const
    {
        QString out;
        for (const TTextPart &part : o.parts) {
            switch (part.kind) {
            case TTextPart::Literal:
                out += part.text;
                break;
            case TTextPart::Field:
                out += FieldText(part.text, part.field);
                break;
            case TTextPart::Variable:
                out += VariableText(part.text);
                break;
            case TTextPart::PageNumber:
                out += QString::number(m_pageNumber);
                break;
            case TTextPart::Date:
                out += rtl::FormatDateTime(m_fs.ShortDateFormat, m_in.dateTime, m_fs);
                break;
            case TTextPart::Time:
                out += rtl::FormatDateTime(m_fs.LongTimeFormat, m_in.dateTime, m_fs);
                break;
            }
        }
        return out;
    }

    // The picture of a blob field; a null field, or bytes that are not an
    // image, draw nothing. Decoded once while the bytes stay the same (the
    // logo of every page header).
    QImage Picture(const TPictureObject &p)
    {
        const rtl::Variant v = m_dataSets.value(p.alias)->FieldByName(p.field)->Value();
        if (!v.IsText())
            return {};
        const QString &raw = v.RawString();
        if (std::any_of(raw.begin(), raw.end(), [](QChar c) { return c.unicode() > 0xFF; }))
            return {};
        const QByteArray bytes = raw.toLatin1();
        CachedPicture &cached = m_pictures[&p];
        if (cached.decoded && cached.bytes == bytes)
            return cached.image;
        QImage image = QImage::fromData(bytes);
        if (!image.isNull()) {
            if (p.transparent) {
                image = image.convertToFormat(QImage::Format_ARGB32);
                const QRgb key = p.transparentColor.rgb() & RGB_MASK;
                for (int y = 0; y < image.height(); ++y) {
                    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
                    for (int x = 0; x < image.width(); ++x)
                        if ((row[x] & RGB_MASK) == key)
                            row[x] = 0;
                }
            } else {
                QImage flat(image.size(), QImage::Format_RGB32);
                flat.fill(Qt::white);
                QPainter(&flat).drawImage(0, 0, image);
                image = flat;
            }
        }
        cached = {bytes, image, true};
        return image;
    }

    // --- one band -------------------------------------------------------------

    // What an object's text measured last.
    struct LastBlock
    {
        bool known = false;
        QString text;
        std::vector<TLineSpan> lines;            // from the text's top
        double height = 0;                       // of the text alone, millimetres
        std::shared_ptr<const TTextBlock> block; // when laid out
        bool kept = false;                       // by the pages
    };
    static constexpr int kMaxKeptBlocks = 1000;

    // The lines and height of an object's text, from QuickLines when it
    // can tell, else from the text laid out. When the text is the one the
    // object printed last (a page header's date on every page, a column
    // repeating its value) the answer serves again, and the text is laid
    // out once for the pages to keep for painting, up to kMaxKeptBlocks
    // layouts (a few megabytes); other texts are laid out again when
    // painted, which keeps pages small.
    const LastBlock &Measure(const TTextObject &t, const QString &text,
                             std::shared_ptr<const TTextBlock> &kept)
    {
        LastBlock &last = m_lastBlocks[&t];
        if (last.known && last.text == text) {
            if (!last.kept && m_keptBlocks < kMaxKeptBlocks) {
                if (!last.block)
                    last.block = std::make_shared<const TTextBlock>(t, text, t.rect.width());
                last.kept = true;
                ++m_keptBlocks;
            }
            if (last.kept)
                kept = last.block;
            return last;
        }
        last.known = true;
        last.text = text;
        last.kept = false;
        last.block.reset();
        if (std::optional<std::vector<TLineSpan>> quick =
                TTextBlock::QuickLines(t, text, t.rect.width())) {
            last.lines = std::move(*quick);
            last.height = last.lines.back().bottom;
        } else {
            last.block = std::make_shared<const TTextBlock>(t, text, t.rect.width());
            last.lines = last.block->Lines();
            last.height = last.block->HeightMm();
        }
        return last;
    }

    BandLayout Layout(const TBand &band, int64_t line)
    {
        BandLayout out;
        out.objects.resize(band.objects.size());
        for (std::size_t i = 0; i < band.objects.size(); ++i) {
            Placed &p = out.objects[i];
            p.object = &band.objects[i];
            if (const auto *t = std::get_if<TTextObject>(p.object)) {
                InObject(t->name, [&] {
                    p.design = p.rect = t->rect;
                    p.text = Resolve(*t);
                    const LastBlock &laidOut = Measure(*t, p.text, p.block);
                    p.lines = laidOut.lines;
                    if (t->stretch != TStretchMode::None)
                        p.rect.setHeight(
                            std::max(t->rect.height(), laidOut.height + 2 * kTextGapY));
                    p.fill = t->highlight && t->highlight->condition.Evaluate(line)
                                 ? t->highlight->background
                                 : t->fill;
                });
            } else {
                const auto &pic = std::get<TPictureObject>(*p.object);
                InObject(pic.name, [&] {
                    p.design = p.rect = pic.rect;
                    p.image = Picture(pic);
                });
            }
        }
        Shift(out.objects);
        out.height = band.height;
        if (band.stretch)
            for (const Placed &p : out.objects)
                out.height = std::max(out.height, p.rect.bottom());
        for (Placed &p : out.objects) {
            const auto *t = std::get_if<TTextObject>(p.object);
            if (!t)
                continue;
            if (t->stretch == TStretchMode::MaxHeight)
                p.rect.setBottom(std::max(p.rect.bottom(), out.height));
            // Lines from the text's top to band coordinates, with the
            // vertical alignment the painting will apply.
            const double textHeight = p.lines.empty() ? 0 : p.lines.back().bottom;
            const double free = std::max(0.0, p.rect.height() - 2 * kTextGapY - textHeight);
            const double offset = t->vAlign == TVAlign::Top      ? 0
                                  : t->vAlign == TVAlign::Center ? free / 2
                                                                 : free;
            for (TLineSpan &l : p.lines) {
                l.top += p.rect.top() + kTextGapY + offset;
                l.bottom += p.rect.top() + kTextGapY + offset;
            }
        }
        return out;
    }

    static TShiftMode ShiftOf(const Placed &p)
    {
        return std::visit([](const auto &o) { return o.shift; }, *p.object);
    }

    // Objects are taken from the top down; each that shifts moves by the
    // largest amount an object above it, overlapping it horizontally, grew
    // or moved (for "when overlapped", only such objects that now reach
    // into it).
    static void Shift(std::vector<Placed> &objects)
    {
        std::vector<std::size_t> order(objects.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return objects[a].design.top() < objects[b].design.top();
        });
        for (std::size_t k = 0; k < order.size(); ++k) {
            Placed &b = objects[order[k]];
            const TShiftMode mode = ShiftOf(b);
            if (mode == TShiftMode::Never)
                continue;
            double delta = 0;
            for (std::size_t j = 0; j < k; ++j) {
                const Placed &a = objects[order[j]];
                if (a.design.top() >= b.design.top() - kMmEpsilon ||
                    !OverlapsHorizontally(a.design, b.design))
                    continue;
                const double grown = a.rect.bottom() - a.design.bottom();
                if (grown <= kMmEpsilon)
                    continue;
                if (mode == TShiftMode::WhenOverlapped &&
                    a.rect.bottom() <= b.design.top() + kMmEpsilon)
                    continue;
                delta = std::max(delta, grown);
            }
            b.rect.moveTop(b.design.top() + delta);
        }
    }

    // --- pages ----------------------------------------------------------------

    void NewPage()
    {
        m_pageNumber = m_in.firstPageNumber + int(m_pages.size());
        TPreparedPage &page = m_pages.emplace_back();
        page.source = m_in.source;
        page.number = m_pageNumber;
        m_y = m_t.page.margins.top();
        m_footerTop = m_pageSize.height() - m_t.page.margins.bottom();
        m_pageHasData = false;
        if (m_t.pageHeader) {
            const BandLayout header = Layout(*m_t.pageHeader, 0);
            Emit(header, 0, header.height, m_y);
            m_y += header.height;
        }
        if (m_t.pageFooter) {
            const BandLayout footer = Layout(*m_t.pageFooter, 0);
            m_footerTop -= footer.height;
            Emit(footer, 0, footer.height, m_footerTop);
        }
        if (!m_t.dataBands.empty() && m_footerTop - m_y <= kMmEpsilon)
            throw EReportError(
                QStringLiteral(
                    "El encabezado y el pie de página de %1 no dejan espacio para los datos")
                    .arg(m_t.name));
    }

    // Adds the part [from, to) of a band to the page, with the band's top
    // at `at` minus `from`.
    void Emit(const BandLayout &layout, double from, double to, double at)
    {
        TPreparedPage &page = m_pages.back();
        const double dx = m_t.page.margins.left();
        const double dy = at - from;
        for (const Placed &p : layout.objects) {
            const QRectF rect = p.rect.translated(dx, dy);
            const double top = std::max(rect.top(), at);
            const double bottom = std::min(rect.bottom(), at + (to - from));
            if (bottom - top <= kMmEpsilon)
                continue;
            const QRectF clip(rect.left(), top, rect.width(), bottom - top);
            if (const auto *t = std::get_if<TTextObject>(p.object))
                page.items.emplace_back(TPreparedText{t, rect, clip, p.text, p.fill, p.block});
            else
                page.items.emplace_back(
                    TPreparedPicture{&std::get<TPictureObject>(*p.object), rect, clip, p.image});
        }
    }

    // The place furthest down in (from, limit] where the band can be cut
    // without cutting a line of text or a picture; -1 when there is none.
    // A text's first line reaches up to the object's top and its last line
    // down to its bottom, so that the gap above the text and the space
    // below it go with their line: a cut never leaves a page a sliver of a
    // shaded entry without its text.
    static double FindCut(const BandLayout &layout, double from, double limit)
    {
        std::vector<double> candidates{limit};
        for (const Placed &p : layout.objects) {
            candidates.push_back(p.rect.top());
            candidates.push_back(p.rect.bottom());
            for (const TLineSpan &l : p.lines) {
                candidates.push_back(l.top);
                candidates.push_back(l.bottom);
            }
        }
        std::sort(candidates.begin(), candidates.end(), std::greater<>());
        auto inside = [](double c, double top, double bottom) {
            return top + kMmEpsilon < c && c < bottom - kMmEpsilon;
        };
        for (const double c : candidates) {
            if (c > limit + kMmEpsilon)
                continue;
            if (c <= from + kMmEpsilon)
                break;
            const bool cutsSomething =
                std::any_of(layout.objects.begin(), layout.objects.end(), [&](const Placed &p) {
                    if (std::holds_alternative<TPictureObject>(*p.object))
                        return inside(c, p.rect.top(), p.rect.bottom());
                    for (std::size_t i = 0; i < p.lines.size(); ++i) {
                        const double top = i == 0 ? p.rect.top() : p.lines[i].top;
                        const double bottom =
                            i + 1 == p.lines.size() ? p.rect.bottom() : p.lines[i].bottom;
                        if (inside(c, top, bottom))
                            return true;
                    }
                    return false;
                });
            if (!cutsSomething)
                return c;
        }
        return -1;
    }

    void Place(const TBand &band, const BandLayout &layout)
    {
        double offset = 0;
        for (;;) {
            const double avail = m_footerTop - m_y;
            if (layout.height - offset <= avail + kMmEpsilon) {
                Emit(layout, offset, layout.height, m_y);
                m_y += layout.height - offset;
                m_pageHasData = true;
                return;
            }
            double cut = band.allowSplit ? FindCut(layout, offset, offset + avail) : -1;
            if (cut < 0 && !m_pageHasData)
                cut = offset + avail; // it would not fit on an empty page either
            if (cut > offset) {
                Emit(layout, offset, cut, m_y);
                offset = cut;
            }
            NewPage();
        }
    }

    struct CachedPicture
    {
        QByteArray bytes;
        QImage image;
        bool decoded = false;
    };

    const TEngineInput &m_in;
    const TReportTemplate &m_t;
    const rtl::FormatSettings &m_fs;
    const QSizeF m_pageSize;
    QHash<QString, data::TDataSet *> m_dataSets;
    QHash<const TPictureObject *, CachedPicture> m_pictures;
    QHash<const TTextObject *, LastBlock> m_lastBlocks;
    int m_keptBlocks = 0;
    TPreparedPages m_pages;
    int m_pageNumber = 1;
    double m_y = 0;
    double m_footerTop = 0;
    bool m_pageHasData = false;
};

} // namespace

TPreparedPages BuildPages(const TEngineInput &input)
{
    if (!input.source)
        throw EReportError(QStringLiteral("El reporte no tiene plantilla"));
    return Builder(input).Run();
}

} // namespace report
