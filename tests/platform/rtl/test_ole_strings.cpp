/*
 * Checks the string helpers by round trips between QString and the two raw string kinds, each test
 * freeing by hand what it allocates.
 */
#include "platform/rtl/OleStrings.h"

#include <gtest/gtest.h>

using namespace rtl;

TEST(OleStrings, BStrCarriesItsLengthAndATerminator)
{
    BSTR s = BStrFromQString(QStringLiteral("Nómina\u0000x")); // embedded zero kept
    EXPECT_EQ(SysStringLen(s), 8u);
    // Six letters, the embedded zero and the x make 8 counted units, so index 8 is the terminator
    // just past them.
    EXPECT_EQ(s[8], u'\0');
    EXPECT_EQ(QStringFromBStr(s), QStringLiteral("Nómina\u0000x"));
    SysFreeString(s);
    EXPECT_EQ(QStringFromBStr(nullptr), QString());
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR t = SysAllocString(u"800");
    EXPECT_EQ(SysStringLen(t), 3u);
    SysFreeString(t);
}

TEST(OleStrings, UnicodeStringIsFreedWithItsLastReference)
{
    // The creator holds the first reference.
    UnicodeString s = UStrFromQString(QStringLiteral("600"));
    EXPECT_EQ(UStrRefCount(s), 1);
    UStrAddRef(s);
    EXPECT_EQ(UStrRefCount(s), 2);
    UStrRelease(s);
    EXPECT_EQ(UStrRefCount(s), 1);
    EXPECT_EQ(QStringFromUStr(s), QStringLiteral("600"));
    UStrRelease(s); // freed here; the sanitizer build checks for a leak or a double free
    EXPECT_EQ(QStringFromUStr(nullptr), QString());
}
