/*
 * Runs templates through host::ApplyConditionalParts, which keeps the text between {IF driver} and
 * {fi} when the driver name matches and drops it otherwise. One test walks a table of template,
 * driver and exact expected text. The other passes templates whose markers do not pair up and
 * expects an rtl::EDatabaseError that quotes the template.
 */
#include "host/data/ConditionalSql.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *name;
    const char *text;
    const char *driver;
    const char *expected;
};

// Only markers and rejected parts go; line breaks around them stay. The row with line breaks
// therefore expects an empty line where each marker stood.
const Case kCases[] = {
    {"no markers", "SELECT 1", "MSSQL", "SELECT 1"},
    {"MSSQL part kept for MSSQL", "SELECT A{IF MSSQL}, B{fi} FROM T", "MSSQL",
     "SELECT A, B FROM T"},
    {"MSSQL part dropped for ORA", "SELECT A{IF MSSQL}, B{fi} FROM T", "ORA", "SELECT A FROM T"},
    {"MSSQL part dropped for SQLite", "SELECT A{IF MSSQL}, B{fi} FROM T", "SQLite",
     "SELECT A FROM T"},
    {"driver compared exactly", "X{IF MSSQL}Y{fi}Z", "mssql", "XZ"},
    {"two parts, one each", "{IF MSSQL}TOP 1 {fi}{IF ORA}ROWNUM {fi}A", "ORA", "ROWNUM A"},
    {"nested both hold", "A{IF ORA}B{IF ORA}C{fi}D{fi}E", "ORA", "ABCDE"},
    {"nested inner fails", "A{IF ORA}B{IF MSSQL}C{fi}D{fi}E", "ORA", "ABDE"},
    {"nested outer fails hides inner", "A{IF MSSQL}B{IF ORA}C{fi}D{fi}E", "ORA", "AE"},
    {"line breaks inside a part", "SELECT A\n{IF MSSQL}\n, B\n{fi}\nFROM T", "MSSQL",
     "SELECT A\n\n, B\n\nFROM T"},
    {"other braces untouched", "SELECT '{x}' FROM T", "ORA", "SELECT '{x}' FROM T"},
};

TEST(ConditionalSql, KeepsOnlyThePartsOfTheDriver)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            host::ApplyConditionalParts(QString::fromUtf8(c.text), QString::fromUtf8(c.driver)),
            QString::fromUtf8(c.expected));
    }
}

TEST(ConditionalSql, UnbalancedMarkersRaiseADatabaseErrorNamingTheText)
{
    // The second text is refused although ORA would drop its part, so balance matters even in
    // parts that do not apply.
    for (const char *text :
         {"A{fi}B", "A{IF MSSQL}B", "A{IF MSSQL B{fi}", "{IF ORA}{IF ORA}x{fi}"}) {
        SCOPED_TRACE(text);
        try {
            host::ApplyConditionalParts(QString::fromUtf8(text), QStringLiteral("ORA"));
            ADD_FAILURE() << "no error";
        } catch (const rtl::EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(text))) << e.what();
        }
    }
}

} // namespace
