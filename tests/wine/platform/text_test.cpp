// The ANSI code page conversions of the Win32 layer.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/text.h"

namespace {

TEST(Win32TextTest, CharactersOutsideTheAnsiCodePageBecomeQuestionMarksNotLookAlikes) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "needs code page 1252 (German settings)";
    // Best-fit mapping would write "Lodz": another, possibly existing, name.
    EXPECT_EQ(platform::Utf8ToAnsi("Łódź €"),
              "?\xF3"
              "d? \x80");
    EXPECT_EQ(platform::AnsiToUtf8("\xC4nderung \x80"), "Änderung €");
}

}  // namespace
