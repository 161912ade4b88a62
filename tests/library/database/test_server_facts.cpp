// The after-connect statements per driver id and the two server facts read
// from the suite's settings file.
#include "library/UGnLibre.h"
#include "tests/library/database/LibDbSupport.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

using libdb_test::ScopedWindowsRoot;

// The id is compared whole and without regard to case: "mssql" and "MsSql" both give the MSSQL
// pair. There is no trimming and no prefix match, so "MSSQL " with its trailing blank and "ORACLE"
// give an empty list, just as an unlisted driver does.
TEST(GnDatabaseAfterConnect, StatementsFollowTheUpperCasedDriverId)
{
    // The lists are compared element by element, so the order of the two statements is part of
    // what is checked.
    const QStringList mssql{QStringLiteral("SET NOCOUNT OFF"),
                            QStringLiteral("SET DATEFORMAT dmy")};
    const QStringList ora{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    const struct
    {
        const char *driver;
        QStringList expected;
    } rows[] = {
        {"MSSQL", mssql}, {"mssql", mssql}, {"MsSql", mssql}, {"ORA", ora},   {"Ora", ora},
        {"SQLite", {}},   {"PG", {}},       {"", {}},         {"MSSQL ", {}}, {"ORACLE", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.driver);
        EXPECT_EQ(GnDatabase::AfterConnectStatements(QString::fromLatin1(row.driver)),
                  row.expected);
    }
}

// The settings file as the suite keeps it; the library names it
// "c:\talvex\version\textos.ini" and "C:\Talvex\Version\Textos.ini".
const QString kSettingsFile = QStringLiteral("c/Talvex/Version/Textos.ini");

TEST(GnDatabaseVersionMSSQL, ReadsTheVersionOrFallsBackTo65)
{
    const struct
    {
        const char *name;
        const char *content; // nullptr: no file
        // Where a value can't be read as an integer the expected result is 65, the same as for an
        // absent file, section or key; a caller can't tell these cases apart.
        int16_t expected;
    } rows[] = {
        {"no settings file", nullptr, 65},
        {"version given", "[VERSION]\r\nMSSQL=80\r\n", 80},
        {"not an integer", "[VERSION]\r\nMSSQL=abc\r\n", 65},
        {"key missing", "[VERSION]\r\nORA=9\r\n", 65},
        {"section missing", "[OTRA]\r\nMSSQL=80\r\n", 65},
        {"empty value", "[VERSION]\r\nMSSQL=\r\n", 65},
        {"section and key in other case", "[version]\r\nmssql=90\r\n", 90},
        {"among other sections",
         "[FormatoFechaServidor]\r\nFormato=yyyymmdd\r\n"
         "[VERSION]\r\nMSSQL=2000\r\n",
         2000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a root of its own, so a file written for one row can't supply the version
        // for the next. The rows that expect 65 would otherwise be able to pick up an earlier 80.
        ScopedWindowsRoot root;
        // A null content skips the write, which makes "no settings file" a different case from a
        // file that lacks the key.
        if (row.content)
            root.WriteFile(kSettingsFile, row.content);
        EXPECT_EQ(GnDatabase::VersionMSSQL(), row.expected);
    }
}

class GnDatabaseFechaServidor : public testing::Test
{
protected:
    ScopedWindowsRoot m_root;
    // Pins the regional settings for the length of a test, so that expected texts don't depend on
    // the machine. A test may put a further scope on top, as the one with odd separators does.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::Invariant()};
    // Day 5 and month 3 differ, so a pattern that swapped them would show in the result.
    const rtl::TDateTime m_day = rtl::EncodeDate(2013, 3, 5);
};

TEST_F(GnDatabaseFechaServidor, FormatsWithTheConfiguredPattern)
{
    m_root.WriteFile(kSettingsFile, "[FormatoFechaServidor]\r\nFormato=yyyymmdd\r\n");
    EXPECT_EQ(GnDatabase::FechaServidor(m_day), QStringLiteral("20130305"));
}

TEST_F(GnDatabaseFechaServidor, KeepsThePatternAsWrittenUnderTheRegionalSettings)
{
    // In a pattern "/" and ":" stand for the regional separators, while other punctuation is
    // copied. With '-' and '.' set here, "dd/mm/yyyy" gives 05-03-2013 and "hh:nn" gives 02.30,
    // whereas the dashes of "yyyy-mm-dd" are literal.
    rtl::FormatSettings odd = rtl::FormatSettings::Invariant();
    odd.DateSeparator = u'-';
    odd.TimeSeparator = u'.';
    rtl::ScopedFormatSettings scoped(odd);
    // A date-time is a day number plus a fraction of a day, so adding works. An hour past noon is
    // needed to see the AM/PM marker switch "hh" to the 12-hour clock: 14:30 becomes 02.30 PM,
    // with the marker in the case the pattern uses.
    const rtl::TDateTime afternoon = m_day + rtl::EncodeTime(14, 30, 0, 0);
    const struct
    {
        const char *pattern;
        const char *expected;
    } rows[] = {
        {"dd/mm/yyyy", "05-03-2013"},
        {"yyyy-mm-dd hh:nn AM/PM", "2013-03-05 02.30 PM"},
        {"yyyy-mm-dd hh:nn am/pm", "2013-03-05 02.30 pm"},
        {"d/m/yy h:nn a/p", "5-3-13 2.30 p"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.pattern);
        // The same file is overwritten for each row within one root. This works only because
        // FechaServidor reads the file on each call; a remembered pattern would fail from the
        // second row on.
        m_root.WriteFile(kSettingsFile,
                         QByteArray("[FormatoFechaServidor]\r\nFormato=") + row.pattern + "\r\n");
        EXPECT_EQ(GnDatabase::FechaServidor(afternoon), QString::fromLatin1(row.expected));
    }
}

TEST_F(GnDatabaseFechaServidor, WithoutAPatternFailsWithTheMessage)
{
    const struct
    {
        const char *name;
        const char *content;
    } rows[] = {
        {"no settings file", nullptr},
        {"key missing", "[FormatoFechaServidor]\r\nOtro=yyyy\r\n"},
        {"key empty", "[FormatoFechaServidor]\r\nFormato=\r\n"},
        {"key blank", "[FormatoFechaServidor]\r\nFormato=   \r\n"},
        {"key in another section", "[VERSION]\r\nFormato=yyyymmdd\r\n"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // This root is separate from the fixture's m_root and lives for one row, so the row
        // without a file really starts without one.
        ScopedWindowsRoot root;
        if (row.content)
            root.WriteFile(kSettingsFile, row.content);
        try {
            GnDatabase::FechaServidor(m_day);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception &e) {
            // The five causes share one exact message, so a blank pattern is treated like a
            // missing one and never yields an empty date text.
            EXPECT_EQ(e.Message(),
                      QStringLiteral("No se ha configurado un formato para fecha de servidor"));
        }
    }
}

TEST_F(GnDatabaseFechaServidor, ReadsTheFileAgainOnEveryCall)
{
    // The sequence goes from no file to one pattern and then to another, so neither the failure
    // nor the first pattern may be remembered between calls.
    EXPECT_THROW(GnDatabase::FechaServidor(m_day), rtl::Exception);
    m_root.WriteFile(kSettingsFile, "[FormatoFechaServidor]\r\nFormato=dd.mm.yyyy\r\n");
    EXPECT_EQ(GnDatabase::FechaServidor(m_day), QStringLiteral("05.03.2013"));
    m_root.WriteFile(kSettingsFile, "[FormatoFechaServidor]\r\nFormato=yyyy\r\n");
    EXPECT_EQ(GnDatabase::FechaServidor(m_day), QStringLiteral("2013"));
}

} // namespace
