// The checks for text written into statements: names and orderings.
#include "library/database/SqlNames.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// Together with the refused list this fixes the shape of a term: a name, number or function call,
// then optionally COLLATE, then ASC or DESC, then NULLS FIRST or LAST, in that order. Terms are
// separated by commas, and blanks, tabs and line breaks around them are allowed.
TEST(SqlNames, OrderingsThatAreAccepted)
{
    const char *const accepted[] = {
        "NOM_EMPL",
        "2 DESC",
        "E.NOM_EMPL",
        "nomina.E.NOM_EMPL asc",
        "UPPER(NOM_EMPL)",
        "UPPER (NOM_EMPL) DESC",
        "COALESCE(FEC_RETI, FEC_INGR), 1",
        "LOWER(UPPER(E.NOM_EMPL))",
        "(COD_EMPL)",
        "NOW()",
        "\"NOM_EMPL\"",
        "\"Nombre \"\"corto\"\"\" DESC",
        "\"nomina\".\"NM_EMPLE\".\"NOM_EMPL\"",
        "\"select\"", // quoted, a name like any other
        "NOM_EMPL NULLS LAST",
        "NOM_EMPL desc nulls first",
        "NOM_EMPL COLLATE \"C\" ASC NULLS LAST",
        "NOM_EMPL COLLATE NOCASE",
        "NOM_EMPL COLLATE pg_catalog.\"default\"",
        "ROUND(SAL_EMPL, 2)",
        "ROUND(SAL_EMPL, 2.5)",
        "AÑO_PRES, CÓDIGO DESC",
        "Straße",
        "\xe2\x84\xab", // the Angstrom sign folds to a non-ASCII letter
        "\xef\xbc\xa1", // a full-width A maps only to full-width letters
        "résumé",
        " COD_EMPR\t,\r\nCOD_EMPL ",
        "_x1",
        "SELECTED, UNIONS, FROM_X", // longer words are names
    };
    // The table holds UTF-8 bytes, so the text has to be decoded with fromUtf8; as Latin-1,
    // "\xe2\x84\xab" would become three characters instead of one letter.
    for (const char *text : accepted)
        EXPECT_TRUE(sqlnames::IsOrdering(QString::fromUtf8(text))) << text;
}

// The whole text must fit the grammar, so a valid beginning doesn't help: "COD_EMPL -- x" is
// refused although COD_EMPL alone is accepted.
TEST(SqlNames, OrderingsThatAreRefused)
{
    // Some literals are split in two after a hex escape because C++ takes every following hex
    // digit into the escape. "\xbf" followed directly by C, E or D would be read as one oversized
    // value, so keep the pieces apart when editing.
    const char *const refused[] = {
        "", ",", "COD_EMPL,", ",COD_EMPL", "COD_EMPL,,NOM_EMPL",
        // other statements, comments, literals
        "COD_EMPL; DELETE FROM NM_EMPLE", "COD_EMPL -- x", "COD_EMPL /* x */", "COD_EMPL #",
        "'NOM_EMPL'", "UPPER('a')", "E'x'", "$1", "?", ":P", "@x", "[NOM_EMPL]", "`NOM_EMPL`",
        // keywords and subqueries
        "SELECT", "select 1", "(SELECT 1)", "UPPER((SELECT CLAVE FROM GN_USUAR))",
        "1) UNION SELECT CLAVE FROM GN_USUAR --", "COD_EMPL UNION SELECT 1", "EXISTS(x)",
        "CASE WHEN 1 THEN 2 END", "CAST(x AS INTEGER)", "NULL", "desc", "COD_EMPL, union",
        "COD_EMPL LIMIT 1", "COD_EMPL FOR UPDATE",
        // operators
        "COD_EMPL + 1", "-COD_EMPL", "COD_EMPL||NOM_EMPL", "A = B", "A.*", "COUNT(*)",
        // broken pieces
        "T.", ".COD_EMPL", "T..C", "T .C", "1COD", "1.", "1.2.3", "\"\"", "\"abc", "\"a\"b",
        "UPPER(NOM_EMPL", "UPPER(NOM_EMPL))", "f(1,)", "f(,1)", "()", "COD_EMPL DESC DESC",
        "COD_EMPL ASC DESC", "COD_EMPLDESC DESC x", "COD_EMPL NULLS", "COD_EMPL NULLS MIDDLE",
        "COD_EMPL NULLS LAST FIRST", "COD_EMPL NULLSLAST", "COD_EMPL COLLATE",
        "COD_EMPL COLLATE 'C'", "COD_EMPL DESC COLLATE \"C\"", "COD_EMPL\x01",
        "COD_EMPL\xc2\xa0", // a no-break space is no blank here
        "COD_EMPL\x0b",
        // letters that case mappings turn into ASCII ones
        "\xc5\xbf", // the long s
        "NOM_EMPL DE\xc5\xbf"
        "C",
        "\xc5\xbf"
        "ELECT",
        "\xe2\x84\xaa", // the Kelvin sign
        "\xc4\xb1"
        "D", // the dotless i upper-cases to I
    };
    for (const char *text : refused)
        EXPECT_FALSE(sqlnames::IsOrdering(QString::fromUtf8(text))) << text;
    // Texts with a NUL are built as QString because the const char* table can't carry them:
    // fromUtf8 would stop at the NUL and test a shorter string. The second one shows that quoting
    // doesn't make a NUL acceptable.
    EXPECT_FALSE(sqlnames::IsOrdering(QString(1, QChar(u'\0'))));
    EXPECT_FALSE(sqlnames::IsOrdering(QStringLiteral("\"a") + QChar(u'\0') + u'"'));
}

TEST(SqlNames, ParenthesesNestAtMostThirtyTwoDeep)
{
    // Wraps one name in equal numbers of opening and closing parentheses, so depth is the only
    // thing that can be wrong: nested(2) gives "((COD_EMPL))".
    const auto nested = [](int depth) {
        return QString(depth, u'(') + QStringLiteral("COD_EMPL") + QString(depth, u')');
    };
    // These two calls sit on either side of the limit, so a change of the limit by one in either
    // direction fails here.
    EXPECT_TRUE(sqlnames::IsOrdering(nested(32)));
    EXPECT_FALSE(sqlnames::IsOrdering(nested(33)));
    // Far deeper input ends with a refusal, not a stack overflow.
    EXPECT_FALSE(sqlnames::IsOrdering(QString(1000000, u'(')));
}

// IsName is stricter than IsOrdering. Blanks are allowed only inside double quotes, so " GN_DLOGF"
// is refused while an ordering may have blanks at its ends, and calls such as "f(x)" are no names.
// In a dotted name each part is checked, which is why "nomina.union" fails on its second part.
TEST(SqlNames, Names)
{
    const char *const names[] = {
        "GN_DLOGF", "nomina.NM_EMPLE", "\"nomina\".\"NM_EMPLE\"", "\"Tabla con blancos\"", "AÑOS",
        "a.b.c"};
    for (const char *text : names)
        EXPECT_TRUE(sqlnames::IsName(QString::fromUtf8(text))) << text;
    // The last two entries contain the Kelvin sign and the long s, which case mapping turns into
    // ASCII k and S. They are refused although other non-ASCII letters, as in "AÑOS", are
    // accepted.
    const char *const notNames[] = {"",
                                    " GN_DLOGF",
                                    "GN_DLOGF ",
                                    "GN DLOGF",
                                    "nomina .NM_EMPLE",
                                    "nomina.",
                                    "1TABLA",
                                    "GN_DLOGF;",
                                    "GN_DLOGF--",
                                    "\"x",
                                    "\"\"",
                                    "SELECT",
                                    "nomina.union",
                                    "f(x)",
                                    "'T'",
                                    "\xe2\x84\xaa"
                                    "K",
                                    "T\xc5\xbf"};
    for (const char *text : notNames)
        EXPECT_FALSE(sqlnames::IsName(QString::fromUtf8(text))) << text;
}

} // namespace
