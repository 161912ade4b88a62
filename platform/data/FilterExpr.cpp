/*
 * Turns a filter text into a tree of FilterExpr nodes and evaluates that tree against one record's
 * values. Compile runs a parser that lives for that one call: Advance keeps a single token of
 * lookahead in m_tok, the parsing methods consume it and build nodes from the leaves up, and a
 * syntax problem leaves through Fail as an EDatabaseError. Fields are resolved while parsing and
 * kept as indexes, so Matches needs no dataset, but the values it gets must stand in the order of
 * the dataset's fields.
 */
#include "platform/data/FilterExpr.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/Exception.h"

namespace data {

using rtl::Variant;

namespace {

// Keywords have no kind of their own: AND, OR, NOT, IS and NULL arrive as Name and are recognized
// by IsKeyword.
enum class Tok
{
    End,
    Name,
    Number,
    Text,
    Op,
    LParen,
    RParen
};

struct Token
{
    Tok kind = Tok::End;
    // Content without delimiters: brackets and outer quotes are gone, and a doubled quote is
    // already reduced to one.
    QString text;
    qsizetype pos = 0;
};

} // namespace

// Recursive descent over: or := and (OR and)*; and := unary (AND unary)*;
// unary := NOT unary | '(' or ')' | field op constant | field IS [NOT] NULL.
class FilterParser
{
public:
    // Keeps references to both arguments, so they must outlive the parser. The first token is
    // loaded here because the parsing methods expect the current one in m_tok.
    FilterParser(const QString &text, const TDataSet &dataSet) : m_text(text), m_dataSet(dataSet)
    {
        Advance();
    }

    std::unique_ptr<FilterExpr> Parse()
    {
        auto e = ParseOr();
        // ParseOr stops at the first token it cannot use. Without this test the tail of "A = 1 B =
        // 2" would be dropped silently and the filter would run as "A = 1".
        if (m_tok.kind != Tok::End)
            Fail(QStringLiteral("se esperaba el fin de la expresión"));
        return e;
    }

private:
    [[noreturn]] void Fail(const QString &why) const
    {
        throw rtl::EDatabaseError(QStringLiteral("Error en el filtro '%1': %2 (posición %3)")
                                      .arg(m_text, why)
                                      .arg(m_tok.pos + 1));
    }

    bool IsKeyword(const char *word) const
    {
        return m_tok.kind == Tok::Name &&
               m_tok.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Reads the token at m_pos into m_tok and leaves m_pos just behind it. At the end of the text
    // the token stays End, however often this is called.
    void Advance()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].unicode() <= 32)
            ++m_pos;
        m_tok = Token{};
        // Set before the token is read, so that an error inside it, such as an unclosed quote, is
        // reported at the token's start.
        m_tok.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c.isLetter() || c == u'_') {
            qsizetype j = m_pos;
            while (j < n && (m_text[j].isLetterOrNumber() || m_text[j] == u'_'))
                ++j;
            m_tok.kind = Tok::Name;
            m_tok.text = m_text.mid(m_pos, j - m_pos);
            m_pos = j;
        } else if (c == u'[') {
            // Brackets admit names with spaces or punctuation. The name ends at the first ']',
            // which cannot be escaped.
            const qsizetype j = m_text.indexOf(u']', m_pos);
            if (j < 0)
                Fail(QStringLiteral("falta ']'"));
            m_tok.kind = Tok::Name;
            m_tok.text = m_text.mid(m_pos + 1, j - m_pos - 1);
            m_pos = j + 1;
        } else if (c.isDigit() || c == u'.' ||
                   ((c == u'-' || c == u'+') && m_pos + 1 < n &&
                    (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == u'.'))) {
            // A sign reaches this branch only with a digit or '.' behind it. Repeated dots pass
            // here; a text like 1.2.3 is refused when ParseComparison converts it.
            qsizetype j = m_pos + 1;
            while (j < n && (m_text[j].isDigit() || m_text[j] == u'.'))
                ++j;
            // The exponent is taken only if it has a digit: 2e+5 is one token, while 2e gives the
            // number 2 followed by the name e.
            if (j < n && (m_text[j] == u'e' || m_text[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (m_text[k] == u'+' || m_text[k] == u'-'))
                    ++k;
                if (k < n && m_text[k].isDigit()) {
                    while (k < n && m_text[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            m_tok.kind = Tok::Number;
            m_tok.text = m_text.mid(m_pos, j - m_pos);
            m_pos = j;
        } else if (c == u'\'') {
            QString value;
            qsizetype j = m_pos + 1;
            for (;;) {
                if (j >= n)
                    Fail(QStringLiteral("texto sin cerrar"));
                if (m_text[j] == u'\'') {
                    // A doubled quote is one quote of the content: 'it''s' gives it's.
                    if (j + 1 < n && m_text[j + 1] == u'\'') {
                        value += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                value += m_text[j++];
            }
            m_tok.kind = Tok::Text;
            m_tok.text = value;
            m_pos = j + 1;
        } else if (c == u'(' || c == u')') {
            m_tok.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            ++m_pos;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            qsizetype j = m_pos + 1;
            if (j < n && c != u'=' && (m_text[j] == u'=' || (c == u'<' && m_text[j] == u'>')))
                ++j;
            m_tok.kind = Tok::Op;
            m_tok.text = m_text.mid(m_pos, j - m_pos);
            m_pos = j;
        } else {
            Fail(QStringLiteral("carácter inesperado '%1'").arg(c));
        }
    }

    std::unique_ptr<FilterExpr> Binary(FilterExpr::Kind kind, std::unique_ptr<FilterExpr> l,
                                       std::unique_ptr<FilterExpr> r)
    {
        auto e = std::make_unique<FilterExpr>(kind);
        e->m_left = std::move(l);
        e->m_right = std::move(r);
        return e;
    }

    // Lowest precedence: operands come from ParseAnd, so "A = 1 OR B = 2 AND C = 3" becomes Or(A =
    // 1, And(B = 2, C = 3)). A chain of ORs nests to the left.
    std::unique_ptr<FilterExpr> ParseOr()
    {
        auto left = ParseAnd();
        while (IsKeyword("OR")) {
            Advance();
            left = Binary(FilterExpr::Kind::Or, std::move(left), ParseAnd());
        }
        return left;
    }

    std::unique_ptr<FilterExpr> ParseAnd()
    {
        auto left = ParseUnary();
        while (IsKeyword("AND")) {
            Advance();
            left = Binary(FilterExpr::Kind::And, std::move(left), ParseUnary());
        }
        return left;
    }

    // NOT takes just the next unary term, so "NOT A = 1 AND B = 2" means (NOT A = 1) AND B = 2.
    std::unique_ptr<FilterExpr> ParseUnary()
    {
        // Limits the recursion through nested NOTs and parentheses, so that extreme nesting ends
        // in a filter error instead of exhausting the stack.
        if (++m_depth > 200)
            Fail(QStringLiteral("expresión demasiado anidada"));
        std::unique_ptr<FilterExpr> e;
        if (IsKeyword("NOT")) {
            Advance();
            e = std::make_unique<FilterExpr>(FilterExpr::Kind::Not);
            e->m_left = ParseUnary();
        } else if (m_tok.kind == Tok::LParen) {
            Advance();
            e = ParseOr();
            if (m_tok.kind != Tok::RParen)
                Fail(QStringLiteral("falta ')'"));
            Advance();
        } else {
            e = ParseComparison();
        }
        // Undone on the way out, so terms standing side by side do not add up; only nesting
        // counts.
        --m_depth;
        return e;
    }

    // Parses one test on a field. The field must be on the left and a constant or NULL on the
    // right; two fields cannot be compared.
    std::unique_ptr<FilterExpr> ParseComparison()
    {
        if (m_tok.kind != Tok::Name)
            Fail(QStringLiteral("se esperaba un nombre de campo"));
        const TField *field = m_dataSet.FindField(m_tok.text);
        if (!field)
            Fail(QStringLiteral("campo '%1' no encontrado").arg(m_tok.text));
        Advance();

        if (IsKeyword("IS")) {
            Advance();
            auto e = std::make_unique<FilterExpr>(FilterExpr::Kind::IsNull);
            // The index is stored rather than the TField pointer; Matches uses it directly as a
            // position in the record's values.
            e->m_field = field->Index();
            if (IsKeyword("NOT")) {
                e->m_negate = true;
                Advance();
            }
            if (!IsKeyword("NULL"))
                Fail(QStringLiteral("se esperaba NULL"));
            Advance();
            return e;
        }

        if (m_tok.kind != Tok::Op)
            Fail(QStringLiteral("se esperaba un operador de comparación"));
        static const struct
        {
            const char *text;
            FilterExpr::Op op;
        } ops[] = {{"=", FilterExpr::Op::Eq},  {"<>", FilterExpr::Op::Ne},
                   {"<", FilterExpr::Op::Lt},  {">", FilterExpr::Op::Gt},
                   {"<=", FilterExpr::Op::Le}, {">=", FilterExpr::Op::Ge}};
        // The initial value is no fallback: Advance produces only the six operator texts in the
        // table.
        FilterExpr::Op op = FilterExpr::Op::Eq;
        for (const auto &o : ops)
            if (m_tok.text == QLatin1String(o.text))
                op = o.op;
        Advance();

        // Only the bare word gets here, as a quoted 'NULL' is a Text token. "= NULL" and "<> NULL"
        // become IS NULL and IS NOT NULL, because a Compare node never matches a null.
        if (IsKeyword("NULL")) {
            if (op != FilterExpr::Op::Eq && op != FilterExpr::Op::Ne)
                Fail(QStringLiteral("NULL solo se compara con = o <>"));
            Advance();
            auto e = std::make_unique<FilterExpr>(FilterExpr::Kind::IsNull);
            e->m_field = field->Index();
            e->m_negate = op == FilterExpr::Op::Ne;
            return e;
        }

        Variant constant;
        if (m_tok.kind == Tok::Text) {
            constant = Variant(m_tok.text);
        } else if (m_tok.kind == Tok::Number) {
            bool ok = false;
            // Integers are tried first to keep all 64 bits exact. 9223372036854775808 is one too
            // large for that and continues as a double, as does 1.5.
            const qlonglong i = m_tok.text.toLongLong(&ok);
            if (ok) {
                constant = Variant(static_cast<long long>(i));
            } else {
                const double d = m_tok.text.toDouble(&ok); // '.' whatever the regional settings
                if (!ok)
                    Fail(QStringLiteral("número no válido '%1'").arg(m_tok.text));
                constant = Variant(d);
            }
        } else {
            Fail(QStringLiteral("se esperaba una constante"));
        }
        auto e = std::make_unique<FilterExpr>(FilterExpr::Kind::Compare);
        e->m_field = field->Index();
        e->m_op = op;
        // A number against a numeric field stays as written, so a constant
        // beyond the field's range still compares; texts take the field's type.
        try {
            // For example, 40000 against an ftSmallint field is kept, where Convert would raise a
            // range error. The test excludes only text and ftUnknown fields, so numbers against
            // dates and Booleans are kept too.
            const bool keep = constant.IsNumeric() && !IsTextType(field->DataType()) &&
                              field->DataType() != ftUnknown;
            e->m_constant = keep ? constant : field->Convert(constant);
        } catch (const rtl::Exception &ex) {
            // The token is still the constant, since Advance comes after the conversion, so the
            // reported position points at it.
            Fail(ex.Message());
        }
        Advance();
        return e;
    }

    const QString &m_text;
    const TDataSet &m_dataSet;
    qsizetype m_pos = 0;
    Token m_tok;
    int m_depth = 0;
};

std::unique_ptr<FilterExpr> FilterExpr::Compile(const QString &text, const TDataSet &dataSet)
{
    return FilterParser(text, dataSet).Parse();
}

// Walks the tree, skipping the right side of AND and OR once the left decides. The values are
// indexed without a bounds check, so there must be one for each field the filter names.
bool FilterExpr::Matches(const std::vector<Variant> &values) const
{
    switch (m_kind) {
    case Kind::And:
        return m_left->Matches(values) && m_right->Matches(values);
    case Kind::Or:
        return m_left->Matches(values) || m_right->Matches(values);
    case Kind::Not:
        return !m_left->Matches(values);
    case Kind::IsNull: {
        const Variant &v = values[size_t(m_field)];
        // The inequality flips the null test when m_negate is set, giving IS NOT NULL.
        return (v.IsNull() || v.IsEmpty()) != m_negate;
    }
    case Kind::Compare:
        break;
    }
    const Variant &v = values[size_t(m_field)];
    // A null on either side makes the comparison false for each operator, <> included. Logic is
    // two-valued, so with A null "A <> 1" is false but "NOT A = 1" is true.
    if (v.IsNull() || v.IsEmpty() || m_constant.IsNull())
        return false;
    int c;
    try {
        c = rtl::VarCompare(v, m_constant);
    } catch (const rtl::Exception &) {
        return false; // an untyped field holding a value of another kind
    }
    switch (m_op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    case Op::Ge:
        return c >= 0;
    }
    return false;
}

} // namespace data
