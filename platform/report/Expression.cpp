/*
 * Compiles report texts and highlight conditions once so that they can be applied repeatedly
 * without parsing again. CompileText cuts a text into literals and bracketed references, and
 * CompileReference classifies each reference. For conditions, ConditionParser reads one token
 * ahead by recursive descent and emits postfix steps, which TCondition::Evaluate runs on a stack
 * of integers for a given line. Syntax errors therefore surface while compiling, and arithmetic
 * errors while evaluating.
 */
#include "platform/report/Expression.h"

#include "platform/report/ReportError.h"

#include <QRegularExpression>
#include <limits>

namespace report {

namespace {

// The order of the tests is the precedence: a variable declared as DATE is hidden by the built-in
// name. The text arrives untrimmed, so "[ DATE ]" is not the date and is accepted only if a
// variable has that exact name, blanks included. A null isVariable means there are no variables.
TTextPart CompileReference(const QString &inner,
                           const std::function<bool(const QString &)> &isVariable)
{
    // Alias."FIELD": the alias is everything before the dot that opens the
    // quoted field name, so an alias may hold blanks.
    static const QRegularExpression fieldRef(QStringLiteral(R"re(^(.+)\."([^"]+)"$)re"));
    // The first group is greedy, so the last dot before the quoted name splits the two: A.B."F"
    // gives alias A.B and field F. An alias of blanks alone falls through to the later tests.
    if (const auto m = fieldRef.match(inner); m.hasMatch()) {
        const QString alias = m.captured(1).trimmed();
        if (!alias.isEmpty())
            return {TTextPart::Field, alias, m.captured(2)};
    }
    if (inner.compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0)
        return {TTextPart::PageNumber, {}, {}};
    if (inner.compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0)
        return {TTextPart::Date, {}, {}};
    if (inner.compare(QLatin1String("TIME"), Qt::CaseInsensitive) == 0)
        return {TTextPart::Time, {}, {}};
    if (isVariable && isVariable(inner))
        return {TTextPart::Variable, inner, {}};
    throw EReportError(QStringLiteral("Expresión desconocida [%1]").arg(inner));
}

} // namespace

// "Hoja [PAGE#] de hoy" becomes the literal "Hoja ", a PageNumber and the literal " de hoy". An
// empty text gives no parts, and adjacent references get no empty literal between them.
std::vector<TTextPart> CompileText(const QString &text,
                                   const std::function<bool(const QString &)> &isVariable)
{
    std::vector<TTextPart> parts;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(u'[', pos);
        if (open < 0) {
            parts.push_back({TTextPart::Literal, text.mid(pos), {}});
            break;
        }
        if (open > pos)
            parts.push_back({TTextPart::Literal, text.mid(pos, open - pos), {}});
        // The first "]" closes the reference, so brackets do not nest and a field name cannot
        // contain one. A "]" outside a reference is ordinary literal text.
        const qsizetype close = text.indexOf(u']', open + 1);
        if (close < 0)
            throw EReportError(QStringLiteral("Falta el ] de la expresión que empieza en \"%1\"")
                                   .arg(text.mid(open, 30)));
        const QString inner = text.mid(open + 1, close - open - 1);
        if (inner.trimmed().isEmpty())
            throw EReportError(QStringLiteral("Expresión vacía []"));
        parts.push_back(CompileReference(inner, isVariable));
        pos = close + 1;
    }
    return parts;
}

// --- conditions ---------------------------------------------------------

class ConditionParser
{
public:
    using Op = TCondition::Op;

    explicit ConditionParser(const QString &text) : m_text(text) {}

    std::vector<TCondition::Step> Parse()
    {
        // Loads the first token; every parsing method expects its first token to be current
        // already and leaves the one after its construct current.
        Next();
        ParseOr();
        // "1 2" stops after the 1; without this test the rest would be silently ignored. An empty
        // text fails earlier, in ParseUnary, which needs a value.
        if (m_token != Tok::End)
            Fail(QStringLiteral("sobra \"%1\"").arg(m_tokenText));
        // Moves the steps out, so a parser serves for one Parse.
        return std::move(m_code);
    }

private:
    enum class Tok
    {
        End,
        Number,
        Line,
        LParen,
        RParen,
        Plus,
        Minus,
        Star,
        Div,
        Mod,
        And,
        Or,
        Not,
        Eq,
        Ne,
        Lt,
        Gt,
        Le,
        Ge
    };

    [[noreturn]] void Fail(const QString &why) const
    {
        // Positions are reported from 1 and point at the start of the token last read.
        throw EReportError(QStringLiteral("Condición \"%1\" no válida en la posición %2: %3")
                               .arg(m_text)
                               .arg(m_tokenStart + 1)
                               .arg(why));
    }

    void Next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tokenStart = m_pos;
        if (m_pos >= m_text.size()) {
            m_token = Tok::End;
            m_tokenText = QStringLiteral("fin");
            return;
        }
        const QChar c = m_text[m_pos];
        if (c.isDigit()) {
            qsizetype end = m_pos;
            while (end < m_text.size() && m_text[end].isDigit())
                ++end;
            m_tokenText = m_text.mid(m_pos, end - m_pos);
            bool ok = false;
            // The sign is a token of its own, so the digits must fit by themselves:
            // 9223372036854775807 is the largest literal, and the smallest 64-bit value has to be
            // written as -9223372036854775807 - 1.
            m_number = m_tokenText.toLongLong(&ok);
            if (!ok)
                Fail(QStringLiteral("el número %1 es demasiado grande").arg(m_tokenText));
            m_pos = end;
            m_token = Tok::Number;
            return;
        }
        if (c.isLetter()) {
            // Takes the whole word before comparing it, so "MODO" is refused as an unknown name
            // instead of being read as MOD followed by O.
            qsizetype end = m_pos;
            while (end < m_text.size() && (m_text[end].isLetterOrNumber() || m_text[end] == u'_'))
                ++end;
            m_tokenText = m_text.mid(m_pos, end - m_pos);
            m_pos = end;
            const QString word = m_tokenText.toUpper();
            if (word == QLatin1String("MOD"))
                m_token = Tok::Mod;
            else if (word == QLatin1String("DIV"))
                m_token = Tok::Div;
            else if (word == QLatin1String("AND"))
                m_token = Tok::And;
            else if (word == QLatin1String("OR"))
                m_token = Tok::Or;
            else if (word == QLatin1String("NOT"))
                m_token = Tok::Not;
            else
                Fail(QStringLiteral("nombre desconocido \"%1\"").arg(m_tokenText));
            return;
        }
        static const QString line = QStringLiteral("<LINE>");
        // Must come before the symbols, or "<LINE>" would be read as a less-than sign followed by
        // an unknown name.
        if (m_text.mid(m_pos, line.size()).compare(line, Qt::CaseInsensitive) == 0) {
            m_tokenText = m_text.mid(m_pos, line.size());
            m_pos += line.size();
            m_token = Tok::Line;
            return;
        }
        const QString two = m_text.mid(m_pos, 2);
        struct Sym
        {
            const char *text;
            Tok tok;
        };
        // The two-character symbols stand first because the first prefix match wins: with "<"
        // ahead of "<=", the input "<=" would give Lt and leave a stray "=".
        static constexpr Sym symbols[] = {{"<>", Tok::Ne},    {"<=", Tok::Le},    {">=", Tok::Ge},
                                          {"=", Tok::Eq},     {"<", Tok::Lt},     {">", Tok::Gt},
                                          {"(", Tok::LParen}, {")", Tok::RParen}, {"+", Tok::Plus},
                                          {"-", Tok::Minus},  {"*", Tok::Star}};
        for (const Sym &s : symbols) {
            const QLatin1String sym(s.text);
            if (two.startsWith(sym)) {
                m_tokenText = sym;
                m_pos += sym.size();
                m_token = s.tok;
                return;
            }
        }
        m_tokenText = c;
        Fail(QStringLiteral("carácter inesperado \"%1\"").arg(c));
    }

    void Emit(Op op, int64_t value = 0) { m_code.push_back({op, value}); }

    // The operator is emitted after both operands and inside the loop, which groups to the left: a
    // OR b OR c becomes a, b, Or, c, Or.
    void ParseOr()
    {
        ParseAnd();
        while (m_token == Tok::Or) {
            Next();
            ParseAnd();
            Emit(Op::Or);
        }
    }

    // AND binds looser than the comparisons, unlike in Pascal, so "<LINE> > 1 AND <LINE> < 5"
    // needs no parentheses.
    void ParseAnd()
    {
        ParseNot();
        while (m_token == Tok::And) {
            Next();
            ParseNot();
            Emit(Op::And);
        }
    }

    // Each nested operator or parenthesis goes one level deeper; a bound
    // keeps a hostile condition from exhausting the stack.
    static constexpr int MaxNesting = 200;
    // Counts a level for as long as it is in scope, so returning from a parsing method gives the
    // level back. A plain value takes one level too: 199 parentheses around a number reach the
    // limit of 200, and one more is refused. Long chains such as 1+1+1 do not accumulate, since
    // each operand releases its level before the next one.
    struct Nesting
    {
        explicit Nesting(ConditionParser &p) : parser(p)
        {
            if (++parser.m_depth > MaxNesting)
                parser.Fail(QStringLiteral("anidamiento de más de %1 niveles").arg(MaxNesting));
        }
        ~Nesting() { --parser.m_depth; }
        ConditionParser &parser;
    };

    // NOT applies to a whole comparison: "NOT <LINE> = 1" emits Line, Push 1, Eq, Not.
    void ParseNot()
    {
        if (m_token == Tok::Not) {
            const Nesting deeper(*this);
            Next();
            ParseNot();
            Emit(Op::Not);
            return;
        }
        ParseComparison();
    }

    // Takes at most one comparison, so in "1 < 2 < 3" the second "<" is left over and refused by
    // the caller. Without an operator the sum itself is the result, which makes "<LINE> MOD 2"
    // true on odd lines.
    void ParseComparison()
    {
        ParseSum();
        Op op;
        switch (m_token) {
        case Tok::Eq:
            op = Op::Eq;
            break;
        case Tok::Ne:
            op = Op::Ne;
            break;
        case Tok::Lt:
            op = Op::Lt;
            break;
        case Tok::Gt:
            op = Op::Gt;
            break;
        case Tok::Le:
            op = Op::Le;
            break;
        case Tok::Ge:
            op = Op::Ge;
            break;
        default:
            return;
        }
        Next();
        ParseSum();
        Emit(op);
    }

    // Left grouping matters for subtraction: "10 - 3 - 2" emits 10, 3, Sub, 2, Sub and gives 5,
    // not 9.
    void ParseSum()
    {
        ParseTerm();
        while (m_token == Tok::Plus || m_token == Tok::Minus) {
            const Op op = m_token == Tok::Plus ? Op::Add : Op::Sub;
            Next();
            ParseTerm();
            Emit(op);
        }
    }

    void ParseTerm()
    {
        ParseUnary();
        while (m_token == Tok::Star || m_token == Tok::Div || m_token == Tok::Mod) {
            // The operator is saved before Next overwrites the current token.
            const Op op = m_token == Tok::Star ? Op::Mul : m_token == Tok::Div ? Op::Div : Op::Mod;
            Next();
            ParseUnary();
            Emit(op);
        }
    }

    // The sign binds tighter than the multiplying operators: "-7 MOD 3" negates 7 first and gives
    // -1.
    void ParseUnary()
    {
        const Nesting deeper(*this);
        if (m_token == Tok::Minus) {
            Next();
            ParseUnary();
            Emit(Op::Neg);
            return;
        }
        switch (m_token) {
        case Tok::Number:
            // Emitted before Next, which may replace m_number with the following literal.
            Emit(Op::Push, m_number);
            Next();
            return;
        case Tok::Line:
            Emit(Op::Line);
            Next();
            return;
        case Tok::LParen:
            Next();
            // Inside parentheses parsing restarts at the loosest operator, which is how they
            // override precedence.
            ParseOr();
            if (m_token != Tok::RParen)
                Fail(QStringLiteral("se esperaba \")\" y hay \"%1\"").arg(m_tokenText));
            Next();
            return;
        default:
            Fail(QStringLiteral("se esperaba un valor y hay \"%1\"").arg(m_tokenText));
        }
    }

    // A reference, so the text must outlive the parser; Compile uses the parser within a single
    // expression.
    const QString &m_text;
    qsizetype m_pos = 0;
    int m_depth = 0;
    qsizetype m_tokenStart = 0;
    Tok m_token = Tok::End;
    QString m_tokenText;
    int64_t m_number = 0;
    std::vector<TCondition::Step> m_code;
};

TCondition TCondition::Compile(const QString &text)
{
    TCondition c;
    c.m_text = text;
    c.m_code = ConditionParser(text).Parse();
    return c;
}

bool TCondition::Evaluate(int64_t line) const
{
    // No steps means a default-constructed condition, as Compile rejects empty text.
    if (m_code.empty())
        return true;
    const auto fail = [this](const char *why) {
        throw EReportError(
            QStringLiteral("Condición \"%1\": %2").arg(m_text, QString::fromUtf8(why)));
    };
    std::vector<int64_t> stack;
    stack.reserve(m_code.size());
    for (const Step &s : m_code) {
        switch (s.op) {
        case Op::Push:
            stack.push_back(s.value);
            continue;
        case Op::Line:
            stack.push_back(line);
            continue;
        case Op::Neg:
            // The smallest value has no positive counterpart in 64 bits, and negating it would be
            // undefined behaviour.
            if (stack.back() == std::numeric_limits<int64_t>::min())
                fail("desbordamiento");
            stack.back() = -stack.back();
            continue;
        case Op::Not:
            stack.back() = stack.back() == 0 ? 1 : 0;
            continue;
        default:
            break;
        }
        // The right operand was pushed last, so it comes off first. The left one stays on the
        // stack and is overwritten by the result, which keeps subtraction, division and ordering
        // the right way round.
        const int64_t b = stack.back();
        stack.pop_back();
        int64_t &a = stack.back();
        bool overflow = false;
        switch (s.op) {
        case Op::Add:
            overflow = __builtin_add_overflow(a, b, &a);
            break;
        case Op::Sub:
            overflow = __builtin_sub_overflow(a, b, &a);
            break;
        case Op::Mul:
            overflow = __builtin_mul_overflow(a, b, &a);
            break;
        case Op::Div:
        case Op::Mod:
            if (b == 0)
                fail("división por cero");
            // The one quotient that does not fit: the smallest value by -1.
            if (a == std::numeric_limits<int64_t>::min() && b == -1) {
                // C++ leaves both operators undefined for this pair, so neither is executed: DIV
                // reports an overflow, while MOD has the exact answer 0.
                overflow = s.op == Op::Div;
                a = 0;
            } else {
                a = s.op == Op::Div ? a / b : a % b;
            }
            break;
        case Op::Eq:
            a = a == b;
            break;
        case Op::Ne:
            a = a != b;
            break;
        case Op::Lt:
            a = a < b;
            break;
        case Op::Gt:
            a = a > b;
            break;
        case Op::Le:
            a = a <= b;
            break;
        case Op::Ge:
            a = a >= b;
            break;
        case Op::And:
            a = (a != 0 && b != 0) ? 1 : 0;
            break;
        case Op::Or:
            a = (a != 0 || b != 0) ? 1 : 0;
            break;
        default:
            break;
        }
        if (overflow)
            fail("desbordamiento");
    }
    return stack.back() != 0;
}

} // namespace report
