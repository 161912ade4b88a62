/*
 * Checks that ToSqlValue turns a date-time into ISO text with milliseconds, without shifting it
 * through the local time zone.
 */
#include "platform/rtl/DateTime.h"
#include "server/SqlValues.h"

#include <gtest/gtest.h>

// The test runs with TZ=Europe/Berlin, where 31 March 2024 has no 02:30.
TEST(ServerSqlValues, DateTimesAreBoundAsWrittenEvenInAnHourDaylightSavingSkips)
{
    const rtl::TDateTime skipped = rtl::EncodeDate(2024, 3, 31) + rtl::EncodeTime(2, 30, 0, 0);
    EXPECT_EQ(server::ToSqlValue(rtl::Variant::FromDate(skipped)).toString(),
              QStringLiteral("2024-03-31T02:30:00.000"));
    // Single digits show the padding: 9 seconds and 7 milliseconds become 09.007.
    const rtl::TDateTime ordinary = rtl::EncodeDate(2026, 12, 22) + rtl::EncodeTime(18, 5, 9, 7);
    EXPECT_EQ(server::ToSqlValue(rtl::Variant::FromDate(ordinary)).toString(),
              QStringLiteral("2026-12-22T18:05:09.007"));
}
