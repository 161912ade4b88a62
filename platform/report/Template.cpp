/*
 * Turns an XML report template into a TReportTemplate, or throws an EReportError that says what
 * stopped it. One reader object passes over the XML stream once, forward only: each method that
 * reads an element is entered with the stream on its start tag and leaves it on its end tag, which
 * is what lets the caller's loop find the next sibling. An element's attributes must be read
 * before the stream moves to its content, because the stream holds just those of the current start
 * tag. Along the way the reader gathers the names in use and the line of each text, and it
 * compiles the texts last, when the variables are known.
 */
#include "platform/report/Template.h"

#include "platform/report/ReportError.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>
#include <initializer_list>

namespace report {

QSizeF TPageSpec::SizeMm() const
{
    const QSizeF portrait = pageSize.size(QPageSize::Millimeter);
    return orientation == QPageLayout::Landscape ? portrait.transposed() : portrait;
}

// The comparison is exact, case included. CompileTexts hands this to the text compiler as its test
// for a declared variable.
bool TReportTemplate::HasVariable(const QString &variableName) const
{
    for (const TVariable &v : variables)
        if (v.name == variableName)
            return true;
    return false;
}

// Takes the width after orientation, so the side margins are those of the page as it is printed:
// A4 portrait with margins of 10 gives 210 - 10 - 10 = 190 mm. For a template that came through
// Read() the result is above zero, since margins that fill the page are refused there.
double TReportTemplate::BandWidth() const
{
    return page.SizeMm().width() - page.margins.left() - page.margins.right();
}

namespace {

// Reads one template document. Every failure carries the source and line.
class TemplateReader
{
public:
    TemplateReader(const QByteArray &xml, const QString &source) : m_xml(xml), m_source(source) {}

    // Can run once per reader, since the stream does not rewind and the names already met stay in
    // m_names.
    TReportTemplate Read()
    {
        TReportTemplate t;
        // False covers both malformed XML and a document without a root element; hasError() tells
        // the two apart.
        if (!m_xml.readNextStartElement())
            Fail(m_xml.hasError() ? m_xml.errorString()
                                  : QStringLiteral("el documento está vacío"));
        if (m_xml.name() != QLatin1String("report"))
            Fail(QStringLiteral("se esperaba el elemento <report> y hay <%1>")
                     .arg(m_xml.name().toString()));
        Allow({"name", "title"});
        t.name = Text("name");
        // The name stands in only when the attribute is absent; title="" keeps an empty title.
        t.title = Has("title") ? Text("title") : t.name;
        bool havePage = false;
        // The loop ends at </report>, but also at the first XML error, so leaving it does not mean
        // that the document was read whole. Each branch must consume its element up to the end
        // tag, or the next call would take that end tag for the end of the report.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("page")) {
                ReadPage(t.page);
                havePage = true;
            } else if (name == QLatin1String("preview")) {
                ReadPreview(t.preview);
            } else if (name == QLatin1String("variables")) {
                ReadVariables(t.variables);
            } else if (name == QLatin1String("pageHeader")) {
                if (t.pageHeader)
                    Fail(QStringLiteral("hay más de un <pageHeader>"));
                t.pageHeader = ReadBand(TBandKind::PageHeader);
            } else if (name == QLatin1String("pageFooter")) {
                if (t.pageFooter)
                    Fail(QStringLiteral("hay más de un <pageFooter>"));
                t.pageFooter = ReadBand(TBandKind::PageFooter);
            } else if (name == QLatin1String("masterData")) {
                // Document order is kept, and it is the order in which the bands print.
                t.dataBands.push_back(ReadBand(TBandKind::MasterData));
            } else {
                Unknown();
            }
        }
        // Checked before the missing page: a document cut short ahead of <page> is then reported
        // as broken XML and not as lacking the element.
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        if (!havePage)
            Fail(QStringLiteral("falta el elemento <page>"));
        // Measured after orientation, and margins that exactly meet are refused too: A5 landscape
        // is 210 by 148 mm, so top and bottom margins of 74 each leave 0 and fail.
        const QSizeF size = t.page.SizeMm();
        const QMarginsF &m = t.page.margins;
        if (m.left() + m.right() >= size.width() || m.top() + m.bottom() >= size.height())
            Fail(QStringLiteral("los márgenes no dejan espacio en la página"));
        CompileTexts(t);
        return t;
    }

private:
    // A negative line means the place the stream has reached, which suits errors found while
    // reading. CompileTexts passes a line of its own, because by then the stream stands at the end
    // of the document. Being noreturn, a call to this may end a function that returns a value, as
    // in Bool, Choice and Color.
    [[noreturn]] void Fail(const QString &why, qint64 line = -1) const
    {
        throw EReportError(QStringLiteral("%1, línea %2: %3")
                               .arg(m_source)
                               .arg(line >= 0 ? line : m_xml.lineNumber())
                               .arg(why));
    }

    [[noreturn]] void Unknown() const
    {
        Fail(QStringLiteral("elemento desconocido <%1>").arg(m_xml.name().toString()));
    }

    // Refuses attributes outside the list, so that a misspelt one is not
    // silently ignored.
    void Allow(std::initializer_list<const char *> names) const
    {
        for (const QXmlStreamAttribute &a : m_xml.attributes()) {
            bool known = false;
            for (const char *n : names)
                known = known || a.name() == QLatin1String(n);
            if (!known)
                Fail(QStringLiteral("atributo desconocido \"%1\" en <%2>")
                         .arg(a.name().toString(), m_xml.name().toString()));
        }
    }

    // An attribute that is present but empty counts as present, so it gets no default and its
    // value is checked like any other.
    bool Has(const char *attr) const
    {
        return m_xml.attributes().hasAttribute(QLatin1String(attr));
    }

    // The value comes back untrimmed. An optional attribute that is absent gives an empty string,
    // which callers cannot tell from one written empty; those who need the difference ask Has()
    // first.
    QString Text(const char *attr, bool required = true) const
    {
        if (!Has(attr)) {
            if (required)
                Fail(QStringLiteral("falta el atributo \"%1\" en <%2>")
                         .arg(QLatin1String(attr), m_xml.name().toString()));
            return {};
        }
        return m_xml.attributes().value(QLatin1String(attr)).toString();
    }

    // The fallback serves only an absent attribute; one that is there but does not read as a
    // number fails. Without a fallback, Text() reports the absence. Negative values pass.
    double Number(const char *attr, std::optional<double> fallback = std::nullopt) const
    {
        if (!Has(attr) && fallback)
            return *fallback;
        const QString text = Text(attr);
        bool ok = false;
        // A decimal comma is refused whatever the user's locale: "12.5" is read, "12,5" fails.
        const double v = text.trimmed().toDouble(&ok); // always the C locale
        if (!ok || !std::isfinite(v))
            Fail(QStringLiteral("\"%1\" no es un número en el atributo \"%2\"")
                     .arg(text, QLatin1String(attr)));
        return v;
    }

    double NonNegative(const char *attr, std::optional<double> fallback = std::nullopt) const
    {
        const double v = Number(attr, fallback);
        if (v < 0)
            Fail(QStringLiteral("el atributo \"%1\" no puede ser negativo")
                     .arg(QLatin1String(attr)));
        return v;
    }

    // Only the exact lower-case words are taken; "True" or "1" fails instead of falling back.
    bool Bool(const char *attr, bool fallback) const
    {
        if (!Has(attr))
            return fallback;
        const QString v = Text(attr);
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        Fail(QStringLiteral("el atributo \"%1\" debe ser true o false, no \"%2\"")
                 .arg(QLatin1String(attr), v));
    }

    // Matches the value exactly against the listed names and returns the value paired with it. The
    // names passed over are collected so that the error can list what is admitted, in the order of
    // the call.
    template <class E>
    E Choice(const char *attr, E fallback,
             std::initializer_list<std::pair<const char *, E>> choices) const
    {
        if (!Has(attr))
            return fallback;
        const QString v = Text(attr);
        QStringList names;
        for (const auto &[n, e] : choices) {
            if (v == QLatin1String(n))
                return e;
            names << QLatin1String(n);
        }
        Fail(QStringLiteral("el atributo \"%1\" admite %2, no \"%3\"")
                 .arg(QLatin1String(attr), names.join(QStringLiteral(", ")), v));
    }

    // A colour as the platform stores it, a decimal integer with blue in the
    // high byte (15329769 is red, green and blue 233), or #RRGGBB.
    QColor Color(const char *attr, QColor fallback = {}) const
    {
        // With no fallback given, an absent attribute yields an invalid QColor, which is how a
        // caller can tell that no colour was set.
        if (!Has(attr))
            return fallback;
        const QString v = Text(attr).trimmed();
        if (v.startsWith(u'#')) {
            const QColor c = QColor::fromString(v);
            // QColor also reads shorter and longer # forms, such as #RGB and #AARRGGBB; the length
            // of 7 leaves just #RRGGBB.
            if (v.size() == 7 && c.isValid())
                return c;
        } else {
            bool ok = false;
            const qlonglong n = v.toLongLong(&ok, 10);
            // The lowest byte is red: 255 gives pure red and 16711680 (0xFF0000) pure blue. A
            // larger number does not fit in three bytes and falls through to the error.
            if (ok && n >= 0 && n <= 0xFFFFFF)
                return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF));
        }
        Fail(QStringLiteral("\"%1\" no es un color en el atributo \"%2\"")
                 .arg(v, QLatin1String(attr)));
    }

    // Left and top may be negative. The height may be 0 but the width may not.
    QRectF Rect() const
    {
        const QRectF r(Number("left"), Number("top"), NonNegative("width"), NonNegative("height"));
        if (r.width() <= 0)
            Fail(QStringLiteral("el ancho debe ser mayor que cero"));
        return r;
    }

    TShiftMode Shift() const
    {
        return Choice<TShiftMode>("shift", TShiftMode::Never,
                                  {{"never", TShiftMode::Never},
                                   {"always", TShiftMode::Always},
                                   {"whenOverlapped", TShiftMode::WhenOverlapped}});
    }

    TFrameSpec Frame() const
    {
        TFrameSpec f;
        // Sides are words separated by spaces, in any order, and they add up: "left top" sets two,
        // and repeating one changes nothing. Without the attribute no side is set here.
        const QStringList sides = Text("frame", false).split(u' ', Qt::SkipEmptyParts);
        for (const QString &s : sides) {
            if (s == QLatin1String("all"))
                f.left = f.top = f.right = f.bottom = true;
            else if (s == QLatin1String("left"))
                f.left = true;
            else if (s == QLatin1String("top"))
                f.top = true;
            else if (s == QLatin1String("right"))
                f.right = true;
            else if (s == QLatin1String("bottom"))
                f.bottom = true;
            else
                Fail(QStringLiteral("lado de marco desconocido \"%1\"").arg(s));
        }
        // Width and colour are read and checked even when no side is named, so a bad value fails
        // in either case.
        f.width = NonNegative("frameWidth", f.width);
        f.color = Color("frameColor", f.color);
        return f;
    }

    void ReadPage(TPageSpec &page)
    {
        Allow({"paper", "width", "height", "orientation", "marginLeft", "marginTop", "marginRight",
               "marginBottom"});
        if (Has("paper")) {
            if (Has("width") || Has("height"))
                Fail(QStringLiteral("<page> lleva paper o width y height, no ambos"));
            page.pageSize = QPageSize(Choice<QPageSize::PageSizeId>("paper", QPageSize::A4,
                                                                    {{"letter", QPageSize::Letter},
                                                                     {"legal", QPageSize::Legal},
                                                                     {"A3", QPageSize::A3},
                                                                     {"A4", QPageSize::A4},
                                                                     {"A5", QPageSize::A5}}));
        } else {
            // NonNegative lets 0 through, and isEmpty() then refuses a page with either side at 0.
            const QSizeF size(NonNegative("width"), NonNegative("height"));
            if (size.isEmpty())
                Fail(QStringLiteral("la página debe tener ancho y alto"));
            // ExactMatch keeps the size as written; a fuzzy match could replace it with a standard
            // paper of nearly the same measures.
            page.pageSize =
                QPageSize(size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        }
        page.orientation = Choice<QPageLayout::Orientation>(
            "orientation", QPageLayout::Portrait,
            {{"portrait", QPageLayout::Portrait}, {"landscape", QPageLayout::Landscape}});
        // Margins belong to the sides of the printed page and do not turn with the paper: in
        // landscape, marginLeft is still at the left.
        page.margins = QMarginsF(NonNegative("marginLeft", 10), NonNegative("marginTop", 10),
                                 NonNegative("marginRight", 10), NonNegative("marginBottom", 10));
        // Moves to </page>, passing over any content. Without it, the next readNextStartElement()
        // in Read() would meet this end tag, return false and end the loop with the rest of the
        // report unread.
        m_xml.skipCurrentElement();
    }

    void ReadPreview(TPreviewSettings &preview)
    {
        Allow({"zoom", "allowEdit", "buttons"});
        const double zoom = Number("zoom", 100);
        // The range is checked before rounding, so the conversion to int cannot overflow and the
        // result stays within 10 to 1000; 99.5 becomes 100.
        if (zoom < 10 || zoom > 1000)
            Fail(QStringLiteral("el zoom va de 10 a 1000"));
        preview.zoomPercent = int(std::lround(zoom));
        preview.allowEdit = Bool("allowEdit", false);
        preview.buttons = Text("buttons", false).split(u' ', Qt::SkipEmptyParts);
        static const QStringList known = {
            QStringLiteral("print"),   QStringLiteral("load"),      QStringLiteral("save"),
            QStringLiteral("export"),  QStringLiteral("zoom"),      QStringLiteral("find"),
            QStringLiteral("outline"), QStringLiteral("pageSetup"), QStringLiteral("tools"),
            QStringLiteral("edit"),    QStringLiteral("navigator"), QStringLiteral("exportQuick")};
        // The list keeps the order and any repeats of the attribute, and is empty when the
        // attribute is absent.
        for (const QString &b : preview.buttons)
            if (!known.contains(b))
                Fail(QStringLiteral("botón de vista previa desconocido \"%1\"").arg(b));
        m_xml.skipCurrentElement();
    }

    // Categories are flattened: each variable carries its category's name, empty for one declared
    // directly under <variables>. A category holds variables only, not further categories.
    void ReadVariables(std::vector<TVariable> &variables)
    {
        Allow({});
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("category")) {
                Allow({"name"});
                const QString category = Text("name");
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() != QLatin1String("variable"))
                        Unknown();
                    ReadVariable(category, variables);
                }
            } else if (m_xml.name() == QLatin1String("variable")) {
                ReadVariable(QString(), variables);
            } else {
                Unknown();
            }
        }
    }

    void ReadVariable(const QString &category, std::vector<TVariable> &variables)
    {
        Allow({"name"});
        const QString name = Text("name");
        // Texts mark their fields with brackets, as in [DATE], so a name may not contain one.
        if (name.isEmpty() || name.contains(u'[') || name.contains(u']'))
            Fail(QStringLiteral("nombre de variable no válido \"%1\"").arg(name));
        // The list spans all categories, so the same name in two of them is still a duplicate.
        for (const TVariable &v : variables)
            if (v.name == name)
                Fail(QStringLiteral("la variable %1 está declarada dos veces").arg(name));
        variables.push_back({category, name});
        m_xml.skipCurrentElement();
    }

    // A header or footer prints no records, so allowSplit and dataSet are refused there as unknown
    // attributes, and those fields keep their defaults. Objects are stored in document order.
    TBand ReadBand(TBandKind kind)
    {
        TBand band;
        band.kind = kind;
        if (kind == TBandKind::MasterData)
            Allow({"name", "height", "stretch", "allowSplit", "dataSet"});
        else
            Allow({"name", "height", "stretch"});
        band.name = Text("name");
        CheckName(band.name);
        band.height = NonNegative("height");
        band.stretch = Bool("stretch", false);
        if (kind == TBandKind::MasterData) {
            band.allowSplit = Bool("allowSplit", false);
            band.alias = Text("dataSet");
        }
        // Ends on the band's own end tag, so no skip is needed afterwards. An XML error ends it
        // too, and the partly read band is dropped when Read() finds the error and throws.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("text"))
                band.objects.emplace_back(ReadText(kind));
            else if (m_xml.name() == QLatin1String("picture"))
                band.objects.emplace_back(ReadPicture());
            else
                Unknown();
        }
        return band;
    }

    // Bands, texts and pictures share one set of names across the whole report. Unique names also
    // let m_textLines be keyed by name alone.
    void CheckName(const QString &name)
    {
        if (name.isEmpty())
            Fail(QStringLiteral("el nombre no puede estar vacío"));
        if (m_names.contains(name))
            Fail(QStringLiteral("el nombre %1 está repetido").arg(name));
        m_names.insert(name);
    }

    TTextObject ReadText(TBandKind kind)
    {
        Allow({"name",          "left",   "top",
               "width",         "height", "font",
               "size",          "bold",   "italic",
               "underline",     "hAlign", "vAlign",
               "stretch",       "shift",  "html",
               "wordWrap",      "frame",  "frameWidth",
               "frameColor",    "fill",   "highlightCondition",
               "highlightColor"});
        TTextObject o;
        o.name = Text("name");
        CheckName(o.name);
        o.rect = Rect();
        o.font.family = Has("font") ? Text("font") : o.font.family;
        o.font.size = Number("size", o.font.size);
        // Zero is refused as well as negative sizes, which is why NonNegative would not be enough.
        if (o.font.size <= 0)
            Fail(QStringLiteral("el tamaño de la letra debe ser mayor que cero"));
        o.font.bold = Bool("bold", false);
        o.font.italic = Bool("italic", false);
        o.font.underline = Bool("underline", false);
        o.hAlign = Choice<THAlign>("hAlign", THAlign::Left,
                                   {{"left", THAlign::Left},
                                    {"center", THAlign::Center},
                                    {"right", THAlign::Right},
                                    {"justify", THAlign::Justify}});
        o.vAlign = Choice<TVAlign>(
            "vAlign", TVAlign::Top,
            {{"top", TVAlign::Top}, {"center", TVAlign::Center}, {"bottom", TVAlign::Bottom}});
        o.stretch = Choice<TStretchMode>("stretch", TStretchMode::None,
                                         {{"none", TStretchMode::None},
                                          {"actualHeight", TStretchMode::ActualHeight},
                                          {"maxHeight", TStretchMode::MaxHeight}});
        o.shift = Shift();
        o.allowHtml = Bool("html", false);
        // Wrapping is on unless turned off, unlike the other switches of a text.
        o.wordWrap = Bool("wordWrap", true);
        o.frame = Frame();
        o.fill = Color("fill");
        // True when exactly one of the two is present: a condition without a colour, or a colour
        // without a condition.
        if (Has("highlightCondition") != Has("highlightColor"))
            Fail(QStringLiteral("highlightCondition y highlightColor van juntos"));
        if (Has("highlightCondition")) {
            if (kind != TBandKind::MasterData)
                Fail(QStringLiteral("un resaltado solo puede ir en una banda de datos"));
            // A condition that does not compile is reported with the object's name, and Fail adds
            // the source and the line of this element.
            try {
                o.highlight = THighlight{TCondition::Compile(Text("highlightCondition")),
                                         Color("highlightColor")};
            } catch (const EReportError &e) {
                Fail(QStringLiteral("%1: %2").arg(o.name, e.Message()));
            }
        }
        // Taken before the content is read, since readElementText() moves the stream to the end
        // tag: an error in a text of several lines then points at its start.
        const qint64 line = m_xml.lineNumber();
        // A child element is an XML error here, so formatting tags must be written escaped, as
        // &lt;b&gt;, or inside CDATA. This call leaves the start tag, so every attribute has to be
        // read above it.
        o.text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            Fail(m_xml.errorString());
        m_textLines.insert(o.name, line);
        return o;
    }

    TPictureObject ReadPicture()
    {
        Allow({"name", "left", "top", "width", "height", "dataSet", "field", "center",
               "keepAspectRatio", "transparent", "transparentColor", "shift", "frame", "frameWidth",
               "frameColor"});
        TPictureObject p;
        p.name = Text("name");
        CheckName(p.name);
        p.rect = Rect();
        p.alias = Text("dataSet");
        p.field = Text("field");
        // Centring and keeping the proportions are on by default, transparency is off.
        p.center = Bool("center", true);
        p.keepAspectRatio = Bool("keepAspectRatio", true);
        p.transparent = Bool("transparent", false);
        p.transparentColor = Color("transparentColor", p.transparentColor);
        p.shift = Shift();
        p.frame = Frame();
        m_xml.skipCurrentElement();
        return p;
    }

    // Texts are compiled once the whole document is read, since the
    // variables they name may be declared after them.
    void CompileTexts(TReportTemplate &t)
    {
        const auto isVariable = [&t](const QString &n) { return t.HasVariable(n); };
        // Works on the bands inside t, storing the compiled parts next to the source text.
        // Pictures have no text, and get_if() gives null for them.
        auto compileBand = [&](TBand &band) {
            for (TReportObject &object : band.objects) {
                auto *text = std::get_if<TTextObject>(&object);
                if (!text)
                    continue;
                try {
                    text->parts = CompileText(text->text, isVariable);
                } catch (const EReportError &e) {
                    // The stream is at the end by now, so the line comes from the one ReadText
                    // saved for this object.
                    Fail(QStringLiteral("%1: %2").arg(text->name, e.Message()),
                         m_textLines.value(text->name));
                }
            }
        };
        if (t.pageHeader)
            compileBand(*t.pageHeader);
        if (t.pageFooter)
            compileBand(*t.pageFooter);
        for (TBand &b : t.dataBands)
            compileBand(b);
    }

    QXmlStreamReader m_xml;
    QString m_source;
    QSet<QString> m_names;
    QHash<QString, qint64> m_textLines; // text object name -> line of its element
};

} // namespace

// sourceName serves only for error messages and need not be a file. Each call makes its own
// reader, so nothing carries over from one template to the next.
TReportTemplate ParseTemplate(const QByteArray &xml, const QString &sourceName)
{
    return TemplateReader(xml, sourceName).Read();
}

TReportTemplate LoadTemplate(const QString &path)
{
    QFile file(path);
    // Opened without the Text flag, so the bytes arrive unchanged and the XML reader works out the
    // encoding from them. A failure here has no line to give, so it is thrown directly.
    if (!file.open(QIODevice::ReadOnly))
        throw EReportError(
            QStringLiteral("No se pudo abrir la plantilla %1: %2").arg(path, file.errorString()));
    return ParseTemplate(file.readAll(), path);
}

} // namespace report
