/*
 * Checks how TokenizeStartupParameters splits a start-up text into entries. The function returns
 * the entries and reuses its argument for a second result: the text ends up holding the first
 * condition found, or nothing. A table covers blanks, quotes and conditions, and a second test
 * feeds very large inputs.
 */
#include "host/session/StartupParameters.h"

#include <gtest/gtest.h>

namespace {
struct Case
{
    const char *name;
    QString text;
    QStringList entries;
    QString condition; // what the text ends holding
};

// A condition is any entry that starts with AND in either case, which is why ANDES counts as one.
// An unquoted AND is cut at the blank, so "p1 AND x=1" leaves x=1 among the entries.
const Case cases[] = {
    {"plain words", "a b c", {"a", "b", "c"}, ""},
    {"runs of spaces and trailing blanks", "a   b  c   ", {"a", "b", "c"}, ""},
    {"quoted words stay one entry", "x \"y z\"", {"x", "y z"}, ""},
    {"blanks just inside quotes are dropped", "\"  y   z  \"", {"y   z"}, ""},
    {"empty quotes give an empty entry", "a \"\" b", {"a", "", "b"}, ""},
    {"text after a closing quote is a new token", "\"a b\"c d", {"a b", "c", "d"}, ""},
    {"quoted condition leaves the list", "p1 \"AND cod_empr = 1\"", {"p1"}, "AND cod_empr = 1"},
    {"unquoted AND is a token of its own", "p1 AND x=1", {"p1", "x=1"}, "AND"},
    {"the first condition is kept, all leave",
     "x \"AND a=1\" \"and b=2\" \"And c=3\"",
     {"x"},
     "AND a=1"},
    {"prefix test counts ANDES", "ANDES b", {"b"}, "ANDES"},
    {"duplicates are kept", "a b a", {"a", "b", "a"}, ""},
    {"a tab stays inside its token", "a\tb c", {"a\tb", "c"}, ""},
    {"a leading space gives an empty first entry", " a b", {"", "a", "b"}, ""},
    {"an unclosed quote gives an empty entry, then plain tokens",
     "a \"b c",
     {"a", "", "b", "c"},
     ""},
    {"a quote inside a token joins the quoted text", "ab\"c d\" e", {"abc d", "e"}, ""},
};
} // namespace

TEST(StartupParameters, SplitsAsTheHostExpects)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is needed because the call overwrites its argument.
        QString text = c.text;
        EXPECT_EQ(TokenizeStartupParameters(text), c.entries);
        EXPECT_EQ(text, c.condition);
    }
}

TEST(StartupParameters, HugeInputsEndQuickly)
{
    QString manyTokens;
    for (int i = 0; i < 40000; ++i)
        manyTokens += QStringLiteral("a ");
    QString text = manyTokens;
    EXPECT_EQ(TokenizeStartupParameters(text).size(), 40000);

    QString oneToken(100000, u'x');
    text = oneToken;
    EXPECT_EQ(TokenizeStartupParameters(text), QStringList{oneToken});

    // Conditions between the entries leave the list in one pass: removed
    // one by one, 200,000 of them would take minutes.
    QString pairs;
    // Both %1 marks take the same digit, giving "p0 AND0 p1 AND1" and so on. The last index,
    // 199999, ends in 9, hence p9, and AND0 is the first condition.
    for (int i = 0; i < 200000; ++i)
        pairs += QStringLiteral("p%1 AND%1 ").arg(i % 10);
    text = pairs;
    const QStringList kept = TokenizeStartupParameters(text);
    ASSERT_EQ(kept.size(), 200000);
    EXPECT_EQ(kept.front(), QStringLiteral("p0"));
    EXPECT_EQ(kept.back(), QStringLiteral("p9"));
    EXPECT_EQ(text, QStringLiteral("AND0"));

    // The 50001 quotes form 25000 empty pairs, and the unclosed last one adds another empty entry:
    // 25001.
    QString quotes(50001, u'"');
    text = quotes;
    EXPECT_EQ(TokenizeStartupParameters(text).size(), 25001);
}
