#include "base/letter_case.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text_encoding.h"

namespace qav {
namespace {

TEST(LetterCaseTest, UpperCase) {
    struct Case {
        const char* in;
        const char* up;
    };
    const Case cases[] = {
        {"", ""},
        {"smith-jones 42", "SMITH-JONES 42"},
        {"José", "JOSÉ"},
        {"JOSÉ", "JOSÉ"},
        {"łukasz", "ŁUKASZ"},
        {"Zoë Müller", "ZOË MÜLLER"},
        {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
        {"÷×", "÷×"},  // no letters
        {"ß", "ß"},    // no capital of its own
        {"µ", "µ"},    // its capital is Greek
        {"ÿ", "Ÿ"},    // U+00FF to U+0178
        {"āăąćĉċčďđēĕėęěĝğġģĥħĩīĭįĳĵķ", "ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĲĴĶ"},
        {"ĺļľŀłńņňŋōŏőœŕŗřśŝşšţťŧũūŭůűųŵŷźżž", "ĹĻĽĿŁŃŅŇŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶŹŻŽ"},
        {"ıİĸŉſ", "ıİĸŉſ"},  // no partner of the same length, or none at all
        {"佐藤 花子", "佐藤 花子"},
        {"straße σ", "STRAßE σ"},          // other scripts stay as they are
        {"caf\xE9 \xC3", "CAF\xE9 \xC3"},  // bytes that are not UTF-8 stay
        {"\xC3\xA9\xA9", "\xC3\x89\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const std::string up = UpperUtf8(c.in);
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(UpperUtf8(up), up);
        EXPECT_EQ(IsValidUtf8(up), IsValidUtf8(c.in));
        // A value that is already upper case needs no copy; one that changes is noticed.
        if (up != c.in) {
            EXPECT_TRUE(MayHaveSmallLetters(c.in));
        }
    }
    EXPECT_FALSE(MayHaveSmallLetters("SMITH-JONES 42 佐藤"));
}

TEST(LetterCaseTest, EqualsIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"José", "JOSÉ", true},
        {"Łukasz", "ŁUKASZ", true},
        {"Chef d'équipe", "CHEF D'ÉQUIPE", true},
        {"šœžÿ", "ŠŒŽŸ", true},
        {"þ", "Þ", true},
        {"Smith", "smith", true},
        {"", "", true},
        {"José", "Jose", false},
        {"José", "JOSE", false},
        {"÷", "×", false},
        {"ß", "SS", false},
        {"µ", "Ì", false},
        {"ı", "I", false},
        {"i", "İ", false},
        {"[", "{", false},
        {"@", "`", false},
        {"é", "\xE9 ", false},  // a Windows-1252 é is not the letter
        {"\xE9", "\xC9", false},
        {"ab\xC3", "AB\xC3", true},  // a cut character compares as its byte
        {"ab\xC3", "AB\xC4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "|" + c.b);
        EXPECT_EQ(EqualsIgnoreCaseUtf8(c.a, c.b), c.equal);
        EXPECT_EQ(EqualsIgnoreCaseUtf8(c.b, c.a), c.equal);
        EXPECT_EQ(UpperUtf8(c.a) == UpperUtf8(c.b), c.equal);
    }
}

TEST(Utf8Test, Validity) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"ASCII", "plain ASCII text, longer than one word", true},
        {"two-byte", "Zoë Müller", true},
        {"three-byte", "佐藤 花子", true},
        {"four-byte", "\xF0\x9F\x98\x80", true},
        {"highest", "\xF4\x8F\xBF\xBF", true},
        {"Windows-1252", "Bj\xF6rn", false},
        {"stray continuation", "a\x80", false},
        {"cut short", "abcdefgh\xC3", false},
        {"cut three-byte", "\xE4\xBD", false},
        {"overlong two-byte", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"overlong four-byte", "\xF0\x80\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"F5", "\xF5\x80\x80\x80", false},
        {"NUL", std::string("a\0b", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
        // The same after an ASCII run long enough for the eight-byte steps.
        EXPECT_EQ(IsValidUtf8("0123456789abcdef" + c.text), c.valid);
    }
}

}  // namespace
}  // namespace qav
