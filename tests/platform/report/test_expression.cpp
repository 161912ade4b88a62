// Object texts split into their [ ] references, and highlight conditions
// over the line number of a band.
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"
#include "platform/report/RichText.h"

#include <gtest/gtest.h>

using report::EReportError;
using report::TCondition;
using report::TTextPart;

namespace {

struct ConditionCase
{
    const char *text;
    const char *lines1to5; // T or F for lines 1..5
};

} // namespace

TEST(ReportCondition, EvaluatesOverTheLineNumber)
{
    const ConditionCase cases[] = {
        {"(<LINE> MOD 2)<>0", "TFTFT"},
        {"<line> mod 2 = 0", "FTFTF"},
        {"<LINE> > 2 AND <LINE> <= 4", "FFTTF"},
        {"<LINE> < 2 OR <LINE> >= 5", "TFFFT"},
        {"NOT (<LINE> = 3)", "TTFTT"},
        {"(<LINE> - 1) DIV 2 = 1", "FFTTF"},
        {"2 + 3 * <LINE> = 11", "FFTFF"},
        {"-<LINE> MOD 2 = -1", "TFTFT"}, // MOD keeps the dividend's sign
        {"<LINE>", "TTTTT"},
        {"0", "FFFFF"},
    };
    for (const ConditionCase &c : cases) {
        SCOPED_TRACE(c.text);
        const TCondition condition = TCondition::Compile(QString::fromUtf8(c.text));
        // Lines count from 1 and the letters from 0, so a new row needs five letters.
        for (int line = 1; line <= 5; ++line)
            EXPECT_EQ(condition.Evaluate(line), c.lines1to5[line - 1] == 'T') << "line " << line;
    }
}

TEST(ReportCondition, RefusesBadSyntaxNamingTheCondition)
{
    // Each text fails for its own reason: nothing at all, an open parenthesis, a missing operand,
    // an unknown operator, a stray character, a number too large, leftovers after a complete
    // expression, and an unknown name.
    const char *bad[] = {"",           "(<LINE> MOD 2",
                         "<LINE> MOD", "<LINE> XOR 1",
                         "<LINE> $ 2", "99999999999999999999 = 1",
                         "(<LINE>) 2", "<LIN> = 1"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        try {
            TCondition::Compile(QString::fromUtf8(text));
            // Reached only when Compile returns; it records the failure and lets the loop go on to
            // the next text.
            ADD_FAILURE() << "accepted";
        } catch (const EReportError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(text))) << e.what();
        }
    }
}

TEST(ReportCondition, DeepNestingIsRefusedNotOverflowingTheStack)
{
    EXPECT_TRUE(TCondition::Compile(QString(100, u'(') + QStringLiteral("<LINE> MOD 2") +
                                    QString(100, u')') + QStringLiteral("<>0"))
                    .Evaluate(1));
    // Parentheses, signs and NOT are three separate ways to nest, and a limit on one need not stop
    // the others. The refusal has to be an exception, since a stack overflow would end the whole
    // test program.
    for (const QString &deep : {QString(100000, u'(') + QStringLiteral("1"),
                                QString(100000, u'-') + QStringLiteral("1 = 1"),
                                QStringLiteral("NOT ").repeated(100000) + QStringLiteral("1")}) {
        EXPECT_THROW(TCondition::Compile(deep), EReportError);
    }
}

TEST(ReportCondition, DivisionByZeroIsAnErrorWhenItHappens)
{
    const TCondition c = TCondition::Compile(QStringLiteral("10 MOD (<LINE> - 1) = 0"));
    EXPECT_TRUE(c.Evaluate(2));
    EXPECT_THROW(c.Evaluate(1), EReportError);
}

TEST(ReportText, SplitsReferencesFromLiterals)
{
    const auto isVariable = [](const QString &n) { return n == QLatin1String("gStTituloReporte"); };
    // What a part carries depends on its kind: a Field has the alias in text and the column in
    // field, a Literal or Variable uses text alone, and page number, date and time leave both
    // empty.
    struct Expected
    {
        TTextPart::Kind kind;
        const char *text;
        const char *field;
    };
    struct Case
    {
        const char *text;
        std::vector<Expected> parts;
    };
    // Date and time are recognised in any case, aliases and columns may contain blanks, and a
    // single blank between two references is a literal of its own. An empty text gives no parts,
    // not one empty literal.
    const Case cases[] = {
        {"NIT: [QryGnEmpre.\"NIT_EMPR\"]",
         {{TTextPart::Literal, "NIT: ", ""}, {TTextPart::Field, "QryGnEmpre", "NIT_EMPR"}}},
        {"Página: [PAGE#]",
         {{TTextPart::Literal, "Página: ", ""}, {TTextPart::PageNumber, "", ""}}},
        {"[date] [Time]",
         {{TTextPart::Date, "", ""}, {TTextPart::Literal, " ", ""}, {TTextPart::Time, "", ""}}},
        {"[gStTituloReporte]", {{TTextPart::Variable, "gStTituloReporte", ""}}},
        {"[Mi Alias.\"CAMPO X\"]!",
         {{TTextPart::Field, "Mi Alias", "CAMPO X"}, {TTextPart::Literal, "!", ""}}},
        {"sin referencias", {{TTextPart::Literal, "sin referencias", ""}}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<TTextPart> parts =
            report::CompileText(QString::fromUtf8(c.text), isVariable);
        // Must be the fatal ASSERT: the loop indexes both lists by the same i and would run past
        // the shorter one.
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].kind, c.parts[i].kind);
            EXPECT_EQ(parts[i].text, QString::fromUtf8(c.parts[i].text));
            EXPECT_EQ(parts[i].field, QString::fromUtf8(c.parts[i].field));
        }
    }
}

TEST(ReportText, RefusesUnknownAndMalformedReferences)
{
    const auto isVariable = [](const QString &n) { return n == QLatin1String("gStCodUsua"); };
    // Variable names, unlike date and time, must match in case. A column needs its quotes, and an
    // unclosed bracket is an error, not literal text.
    const char *bad[] = {"[gStDesconocida]", "[gstcodusua]", "[QryGnEmpre.NIT_EMPR]",
                         "Página [PAGE#",    "[]",           "[ ]"};
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(report::CompileText(QString::fromUtf8(text), isVariable), EReportError);
    }
}

TEST(ReportTags, SplitTextIntoRunsKeepingBlanksAndUnknownTags)
{
    struct Run
    {
        const char *text;
        // Letters left out are checked too, so a style that leaks into the next run fails the
        // test.
        const char *look; // b i u s, _ sub, ^ sup, r red
    };
    struct Case
    {
        const char *text;
        std::vector<Run> runs;
    };
    // Tags that are not understood stay in the text, while a known closing tag disappears even
    // when nothing is open. That is why <font size="3"> remains but its </font> does not. Entities
    // are decoded without being read again as tags: &lt;b&gt; prints <b> and sets nothing bold.
    const Case cases[] = {
        {"<b>15:</b>  La tabla no respondió", {{"15:", "b"}, {"  La tabla no respondió", ""}}},
        {"<B>x</B>y", {{"x", "b"}, {"y", ""}}},
        {"<i><u>x</u></i>y", {{"x", "iu"}, {"y", ""}}},
        {"a < b & c > d", {{"a < b & c > d", ""}}},
        {"&lt;b&gt; &amp;", {{"<b> &", ""}}},
        {"</b>x", {{"x", ""}}},
        {"<p>x</p>", {{"<p>x</p>", ""}}},
        {"<s>no</s>", {{"no", "s"}}},
        {"H<sub>2</sub>O<sup>+</sup>", {{"H", ""}, {"2", "_"}, {"O", ""}, {"+", "^"}}},
        {"<font color=\"#ff0000\">r</font>n", {{"r", "r"}, {"n", ""}}},
        {"<font size=\"3\">x</font>", {{"<font size=\"3\">x", ""}}},
        // A '<' before the '>' is text: the tag starts at the last one.
        {"<b<b>x</b>", {{"<b", ""}, {"x", "b"}}},
        {"<<b>>", {{"<", ""}, {">", "b"}}},
        {"a <b", {{"a <b", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<report::TTextRun> runs = report::ParseTags(QString::fromUtf8(c.text));
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const std::string look = c.runs[i].look;
            EXPECT_EQ(runs[i].text, QString::fromUtf8(c.runs[i].text));
            EXPECT_EQ(runs[i].bold, look.find('b') != std::string::npos);
            EXPECT_EQ(runs[i].italic, look.find('i') != std::string::npos);
            EXPECT_EQ(runs[i].underline, look.find('u') != std::string::npos);
            EXPECT_EQ(runs[i].strikeOut, look.find('s') != std::string::npos);
            const int script = look.find('_') != std::string::npos   ? -1
                               : look.find('^') != std::string::npos ? 1
                                                                     : 0;
            EXPECT_EQ(runs[i].script, script);
            // Invalid colours are replaced by a default QColor first, so "no colour" compares
            // equal however the parser left it.
            EXPECT_EQ(runs[i].color.isValid() ? runs[i].color : QColor(),
                      look.find('r') != std::string::npos ? QColor(255, 0, 0) : QColor());
        }
    }
}

// Long texts of many '<' are read in one pass. At this size a parser that
// looks ahead to the next '>' from every '<' would take minutes.
TEST(ReportTags, LongTextsFullOfAngleBracketsAreReadInOnePass)
{
    constexpr int kSize = 1 << 20;
    // 104857 copies of ten characters, just under kSize. No '<' here begins a tag, so the text
    // must come back whole in one run.
    const QString comparisons = QStringLiteral("a < b AND ").repeated(kSize / 10);
    const QString opened = QString(kSize, u'<') + u'>';
    const QString nested = QStringLiteral("<sub>").repeated(kSize / 10) + u'x' +
                           QStringLiteral("</sub>").repeated(kSize / 10) + u'y';
    for (const QString &text : {comparisons, opened}) {
        const std::vector<report::TTextRun> runs = report::ParseTags(text);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs.front().text, text);
    }
    const std::vector<report::TTextRun> runs = report::ParseTags(nested);
    // Tags with no text between them leave no empty runs, so only x and y remain.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, QStringLiteral("x"));
    // However many <sub> are open, script is -1 and not a depth. It must be back at 0 for y, after
    // as many closing tags.
    EXPECT_EQ(runs[0].script, -1);
    EXPECT_EQ(runs[1].text, QStringLiteral("y"));
    EXPECT_EQ(runs[1].script, 0);
}
