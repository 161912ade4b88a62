/*
 * Decides whether a text is just a name or just an ORDER BY list, by recursive descent over its
 * characters; nothing is built or rewritten. Parser keeps the text and one position, and its
 * methods move that position over what they accept. After a false result the position may stand in
 * the middle of a piece, so a caller either rejects the whole text or returns to a position it
 * saved. IsName and IsOrdering also demand that the end was reached, since otherwise a valid
 * beginning would let any tail through.
 */
#include "library/database/SqlNames.h"

#include <QChar>
#include <QLatin1StringView>

namespace sqlnames {
namespace {

// Words that begin or join a clause, a statement or an operation: as plain
// names they could make a list that reads as more than an ordering.
const char *const Reserved[] = {
    "ALL",      "ALTER",    "AND",      "ANY",   "AS",      "ASC",    "ATTACH",    "BEGIN",
    "BETWEEN",  "BY",       "CASE",     "CAST",  "COLLATE", "COMMIT", "CREATE",    "DELETE",
    "DESC",     "DETACH",   "DISTINCT", "DROP",  "ELSE",    "END",    "ESCAPE",    "EXCEPT",
    "EXEC",     "EXECUTE",  "EXISTS",   "FALSE", "FETCH",   "FOR",    "FROM",      "GLOB",
    "GRANT",    "GROUP",    "HAVING",   "ILIKE", "IN",      "INSERT", "INTERSECT", "INTO",
    "IS",       "JOIN",     "LIKE",     "LIMIT", "MATCH",   "NOT",    "NULL",      "NULLS",
    "OFFSET",   "ON",       "OR",       "ORDER", "OVER",    "PRAGMA", "REGEXP",    "RETURNING",
    "REVOKE",   "ROLLBACK", "SELECT",   "SET",   "SOME",    "TABLE",  "THEN",      "TRUE",
    "TRUNCATE", "UNION",    "UPDATE",   "USING", "VALUES",  "WHEN",   "WHERE",     "WINDOW",
};

// Bounds the recursion of Expression, so a long run of "(" cannot exhaust the stack. The outermost
// call has depth 0: a name inside 32 parentheses is read at depth 32 and passes, one inside 33 is
// refused. Function arguments count as a level too.
constexpr int MaxDepth = 32;

bool isAsciiLetter(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

bool isAsciiDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// A non-ASCII letter that no case mapping turns into ASCII.
bool isOtherLetter(char32_t c)
{
    // For example ñ (U+00F1) has the upper form U+00D1 and passes, while the long s (U+017F) has
    // the upper form "S" (0x53) and is refused.
    return c >= 0x80 && QChar::isLetter(c) && QChar::toUpper(c) >= 0x80 &&
           QChar::toLower(c) >= 0x80 && QChar::toCaseFolded(c) >= 0x80;
}

bool isMark(char32_t c)
{
    // Lets a decomposed letter, such as n followed by U+0303, continue a name.
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining;
}

// Holds a view and not a copy, so the text must outlive the parser. The position stays between 0
// and the text's size, and each read of a character comes after an AtEnd check.
class Parser
{
public:
    explicit Parser(QStringView text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            const QChar c = m_text[m_pos];
            if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
                break;
            ++m_pos;
        }
    }

    bool Take(char16_t c)
    {
        if (AtEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    // The next plain word if it is `keyword` (ASCII case ignored).
    bool TakeKeyword(QLatin1StringView keyword)
    {
        const qsizetype start = m_pos;
        QStringView word;
        // The whole word is read before comparing, so "DESCR" is not taken as DESC with a rest.
        // Ignoring case cannot match a non-ASCII spelling, because isOtherLetter admits no letter
        // that maps to ASCII.
        if (!PlainPart(word) || word.compare(keyword, Qt::CaseInsensitive) != 0) {
            m_pos = start;
            return false;
        }
        return true;
    }

    // name := part { "." part }
    bool Name()
    {
        if (!Part())
            return false;
        // A dot commits to another part: "T." is refused, and so is "T. C", because no blanks are
        // skipped here.
        while (Take(u'.'))
            if (!Part())
                return false;
        return true;
    }

    // expr := name [ "(" args ")" ] | number | "(" expr ")"
    bool Expression(int depth)
    {
        if (depth > MaxDepth)
            return false;
        if (Take(u'(')) {
            SkipBlanks();
            if (!Expression(depth + 1))
                return false;
            SkipBlanks();
            return Take(u')');
        }
        if (!AtEnd() && isAsciiDigit(m_text[m_pos].unicode()))
            return Number();
        if (!Name())
            return false;
        // Blanks after a name belong to the expression only if "(" follows. Otherwise they are
        // handed back, because Item needs to see a blank before a keyword: without this, "COD
        // DESC" would be refused.
        const qsizetype afterName = m_pos;
        SkipBlanks();
        if (!Take(u'(')) {
            m_pos = afterName;
            return true;
        }
        SkipBlanks();
        // Only here may the argument list be empty. After a comma an expression must follow, so
        // "F()" passes and "F(A,)" does not.
        if (Take(u')'))
            return true;
        for (;;) {
            if (!Expression(depth + 1))
                return false;
            SkipBlanks();
            if (Take(u')'))
                return true;
            if (!Take(u','))
                return false;
            SkipBlanks();
        }
    }

    // item := expr [COLLATE name] [ASC|DESC] [NULLS FIRST|LAST]; the blanks
    // around the item are taken too.
    bool Item()
    {
        SkipBlanks();
        if (!Expression(0))
            return false;
        // Each keyword needs blanks before it: "COD_EMPLDESC" is one name.
        const auto blanksThen = [this](QLatin1StringView keyword) {
            const qsizetype start = m_pos;
            SkipBlanks();
            if (m_pos > start && TakeKeyword(keyword))
                return true;
            // The blanks are given back along with the word, so the next keyword can be tried from
            // the same place. In "COD NULLS LAST" the tries for COLLATE, ASC and DESC all fail
            // before NULLS is found.
            m_pos = start;
            return false;
        };
        if (blanksThen(QLatin1StringView("COLLATE"))) {
            SkipBlanks();
            if (!Name())
                return false;
        }
        // At most one direction is taken. In "COD ASC DESC" the second word stays unread, and
        // IsOrdering refuses the text because neither a comma nor the end follows.
        if (!blanksThen(QLatin1StringView("ASC")))
            blanksThen(QLatin1StringView("DESC"));
        if (blanksThen(QLatin1StringView("NULLS"))) {
            const qsizetype start = m_pos;
            SkipBlanks();
            // Once NULLS is taken there is no way back: without a blank and then FIRST or LAST the
            // whole text is refused.
            if (m_pos == start || !(TakeKeyword(QLatin1StringView("FIRST")) ||
                                    TakeKeyword(QLatin1StringView("LAST"))))
                return false;
        }
        SkipBlanks();
        return true;
    }

private:
    char32_t CodePointAt(qsizetype pos, qsizetype &length) const
    {
        const QChar c = m_text[pos];
        // A surrogate pair is read as one code point of length 2. A lone surrogate is returned as
        // it is; it is not a letter, so it ends the word.
        if (c.isHighSurrogate() && pos + 1 < m_text.size() && m_text[pos + 1].isLowSurrogate()) {
            length = 2;
            return QChar::surrogateToUcs4(c, m_text[pos + 1]);
        }
        length = 1;
        return c.unicode();
    }

    // A plain identifier, reserved or not.
    bool PlainPart(QStringView &word)
    {
        const qsizetype start = m_pos;
        bool first = true;
        while (!AtEnd()) {
            qsizetype length;
            const char32_t c = CodePointAt(m_pos, length);
            const bool letter = isAsciiLetter(c) || c == U'_' || isOtherLetter(c);
            // Digits and combining marks can continue a name but not start it.
            const bool ok = first ? letter : letter || isAsciiDigit(c) || isMark(c);
            if (!ok)
                break;
            m_pos += length;
            first = false;
        }
        word = m_text.sliced(start, m_pos - start);
        // A name may not run straight into a character it cannot hold.
        return !word.isEmpty();
    }

    bool Part()
    {
        if (Take(u'"')) {
            const qsizetype start = m_pos;
            for (;;) {
                if (AtEnd())
                    return false;
                const QChar c = m_text[m_pos++];
                if (c == QChar(u'\0'))
                    return false;
                if (c == u'"') {
                    if (Take(u'"'))
                        continue;
                    // The closing quote is at m_pos - 1 and the content begins at start. For two
                    // quotes alone both are 1, so the name is empty and refused; four quotes give
                    // 3 > 1, a name made of one quote.
                    return m_pos - 1 > start; // not empty
                }
            }
        }
        QStringView word;
        if (!PlainPart(word))
            return false;
        // Applies to every plain part, also after a dot: T.ORDER is refused, while T."ORDER"
        // passes because quoted parts return earlier.
        for (const char *reserved : Reserved)
            if (word.compare(QLatin1StringView(reserved), Qt::CaseInsensitive) == 0)
                return false;
        return true;
    }

    // Called only when the position is on a digit, so there is no sign or leading dot to handle.
    // "1.5" passes, "1." does not.
    bool Number()
    {
        while (!AtEnd() && isAsciiDigit(m_text[m_pos].unicode()))
            ++m_pos;
        if (Take(u'.')) {
            const qsizetype start = m_pos;
            while (!AtEnd() && isAsciiDigit(m_text[m_pos].unicode()))
                ++m_pos;
            if (m_pos == start)
                return false;
        }
        // 1COD is neither a number nor a name.
        if (AtEnd())
            return true;
        qsizetype length;
        const char32_t c = CodePointAt(m_pos, length);
        return !(isAsciiLetter(c) || c == U'_' || isOtherLetter(c) || c == U'"');
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

bool IsName(QStringView text)
{
    Parser parser(text);
    return parser.Name() && parser.AtEnd();
}

bool IsOrdering(QStringView text)
{
    Parser parser(text);
    // The loop reads at least one item, and another after each comma, so an empty text and a
    // trailing comma are both refused.
    do {
        if (!parser.Item())
            return false;
    } while (parser.Take(u','));
    return parser.AtEnd();
}

} // namespace sqlnames
