#include <gtest/gtest.h>

#include "storage/UnicodeValue.h"

namespace velmora::settings {
namespace {

// What the code page holds is stored as earlier versions stored it; anything else whole, after
// a mark, and every value comes back as typed.
TEST(UnicodeValueTest, ValuesTheCodePageHoldsStayInItAndOthersComeBackWhole) {
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"/home/player/.wine", "/home/player/.wine"},
        {"", ""},
        {"B=путь", "B=\xEF\xF3\xF2\xFC"},
        {"WINEDEBUG=-all?", "WINEDEBUG=-all?"},
        {"/home/zoë/prefix", "\xEF\xBB\xBF/home/zo\xC3\xAB/prefix"},
        {"NAME=Łódź ✓", "\xEF\xBB\xBFNAME=\xC5\x81\xC3\xB3\x64\xC5\xBA \xE2\x9C\x93"},
        // The mark's own bytes read in the code page: marked too, or it would be taken for one.
        {"п»їx", "\xEF\xBB\xBF\xD0\xBF\xC2\xBB\xD1\x97x"},
    };
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(UnicodeValueToStored(typed), stored) << typed;
        EXPECT_EQ(UnicodeValueFromStored(stored), typed) << typed;
    }
    // What earlier versions wrote for these reads in the code page, a stray mark-like start
    // included only where the whole mark is there.
    EXPECT_EQ(UnicodeValueFromStored("\xE8\xEC\xFF"), "имя");
    EXPECT_EQ(UnicodeValueFromStored("\xEF\xBB"), "п»");
}

}  // namespace
}  // namespace velmora::settings
