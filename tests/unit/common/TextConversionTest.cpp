/*
 * Fixes the text conversion rules. TryTextToInt gives a value only for plain decimal text with at
 * most one leading sign that fits an int. TextToInt reports a failure as a ConversionError that
 * quotes the text. TextToBool takes a number, where any nonzero value is true, or true/false in
 * any case, and throws for anything else.
 */
#include "TextConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(TextConversion, IntegersAcceptOnlyDecimalTextWithOneSign) {
    struct Case {
        const char* text;
        std::optional<int> expected;
    };
    // 2147483647 is the largest int and is accepted, while one more is refused. Blanks on either
    // side, a second sign, a decimal point and a hex prefix are refused too.
    const Case cases[] = {
        {"10", 10},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TryTextToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextConversion, IntegerErrorQuotesTheText) {
    try {
        TextToInt("x1");
        FAIL() << "no error";
    } catch (const ConversionError& error) {
        EXPECT_STREQ(error.what(), "'x1' ist kein gültiger Integerwert");
    }
}

TEST(TextConversion, TruthValuesAreNumbersOrTrueFalseInAnyCase) {
    struct Case {
        const char* text;
        bool expected;
    };
    // Numbers are read as real values: "0.0" is false and "2.5" true.
    const Case cases[] = {
        {"-1", true},   {"1", true},    {"0", false},     {"0.0", false},   {"2.5", true},
        {"True", true}, {"tRUE", true}, {"FALSE", false}, {"false", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToBool(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextConversion, OtherTruthTextsAreConversionErrors) {
    // "nan" and "inf" are refused as well, even where a real-number parser would take them, and so
    // is the empty text.
    for (const char* text : {"", "yes", "Y", "truee", "nan", "inf", "+-1"}) {
        try {
            TextToBool(text);
            ADD_FAILURE() << '"' << text << "\" was accepted";
        } catch (const ConversionError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "'" + std::string(text) + "' ist kein gültiger Boolescher Wert");
        }
    }
}

}  // namespace
