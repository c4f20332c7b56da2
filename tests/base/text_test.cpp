/*
 * Table-driven checks of the text helpers: blank and null markers, numeric text, blank collapsing,
 * ASCII upper-casing, splitting at a separator, date-time stamps, calendar-date validation and
 * byte-bounded storage that respects UTF-8. Each loop puts its input in SCOPED_TRACE so a failing
 * expectation names the case that broke.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/fixed_clock.h"

namespace qav {
namespace {

TEST(TextTest, BlankAndNullValues) {
    struct Case {
        const char* v;
        bool blank;
        bool null;
    };
    // Every blank case is also a null case, and matching is exact: "NULL" is null but not blank,
    // while "Null", two spaces and a tab plus a space are neither.
    const Case cases[] = {
        {"", true, true},       {"\\N", true, true},   {" ", true, true},
        {"\t", true, true},     {"null", true, true},  {"NULL", false, true},
        {"-", false, true},     {"-#-", false, true},  {"  ", false, false},
        {"Null", false, false}, {"x", false, false},   {"--", false, false},
        {"\\n", false, false},  {"N\\", false, false}, {"-#", false, false},
        {"-x-", false, false},  {"nul", false, false}, {"nulls", false, false},
        {"\t ", false, false},  {"0", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(IsBlank(c.v), c.blank);
        EXPECT_EQ(IsNullValue(c.v), c.null);
    }
}

TEST(TextTest, NumericText) {
    struct Case {
        const char* v;
        bool numeric;
    };
    // Digits with '.', '/' or a leading '-' count as numeric, but a '+' sign, an inner space, a
    // letter or empty text do not.
    const Case cases[] = {{"0042", true}, {"1.5", true}, {"2024/03/03", true}, {"-7", true},
                          {"", false},    {" ", false},  {"12a", false},       {"1 2", false},
                          {"\\N", false}, {"+1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(IsNumericText(c.v), c.numeric);
    }
}

TEST(TextTest, CollapseBlanksKeepsFirstCharacterOfEachRun) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Each run of spaces and tabs becomes its first character, and runs at either end are dropped.
    // For example, "A\t B" keeps the tab because the run starts with it.
    const Case cases[] = {
        {"  My   Project ", "My Project"},
        {"\tA \t B\t", "A B"},
        {"A\t B", "A\tB"},
        {" ", ""},
        {"\t", ""},
        {"", ""},
        {"ab", "ab"},
        {"a  \t\tb", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CollapseBlanks(c.in), c.out);
    }
}

TEST(TextTest, UpperAsciiChangesOnlyLatinLetters) {
    EXPECT_EQ(UpperAscii("abc-xyz_09"), "ABC-XYZ_09");
    // Windows-1252 letters (é = 0xE9) are left alone.
    EXPECT_EQ(UpperAscii("caf\xE9"), "CAF\xE9");
}

TEST(TextTest, TextBeforeAndAfter) {
    struct Case {
        const char* v;
        const char* before;
        const char* after;
    };
    // A missing separator or an empty side gives "-1". Splitting happens at the first '#', so
    // "a#b#c" has "b#c" after it.
    const Case cases[] = {
        {"cn#uid", "cn", "uid"}, {"#uid", "-1", "uid"}, {"cn#", "cn", "-1"},
        {"cn", "-1", "-1"},      {"a#b#c", "a", "b#c"}, {"", "-1", "-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(TextBefore(c.v, "#"), c.before);
        EXPECT_EQ(TextAfter(c.v, "#"), c.after);
    }
}

TEST(TextTest, DateTimeStampEveryCode) {
    // A fixed time keeps every expected stamp deterministic.
    const std::tm t = test::FixedClock();  // 3 March 2024, 14:05:09
    struct Case {
        int code;
        const char* out;
    };
    // Code 5 has no format and yields empty text.
    const Case cases[] = {
        {1, "03-03-2024"},     {2, "03-03-2024 @ 14:05:09"},
        {3, "20240303"},       {4, "2024-03-03T14:05:09Z"},
        {7, "2024-03-03"},     {9, "09"},
        {10, "240303140509"},  {11, "2403031405"},
        {20, "03 March 2024"}, {5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DateTimeStamp(static_cast<DateTimeFormat>(c.code), t), c.out);
    }
}

TEST(TextTest, CalendarDates) {
    struct Case {
        const char* text;
        bool real;
    };
    // Only exactly eight digits are accepted. Leap days hold in 2000 and 2024 but not in 1900 or
    // 2023, year 0000, month 00 or 13, and day 00 are refused, and a letter O or a leading space
    // fails.
    const Case cases[] = {
        {"20171201", true},   {"20240229", true},  {"20000229", true},  {"20230228", true},
        {"20230131", true},   {"20231231", true},  {"00010101", true},  {"20230229", false},
        {"19000229", false},  {"20230230", false}, {"20230431", false}, {"20231301", false},
        {"20230001", false},  {"20230100", false}, {"00000101", false}, {"2023011", false},
        {"202301011", false}, {"2023-1-1", false}, {"2023O101", false}, {"", false},
        {" 20230101", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsCalendarDate(c.text), c.real);
    }
}

TEST(TextTest, BoundedTextKeepsFirstCharacters) {
    // The 30-byte value is cut to its first 25 bytes on assignment.
    BText<25> name;
    name = "An application name of 30 chr";
    EXPECT_EQ(name.str(), "An application name of 30");
    EXPECT_EQ(name.size(), 25u);
}

// A bound never falls inside a UTF-8 character: the character it would cut is left out
// whole. Bytes that are not UTF-8 are cut at the bound.
TEST(TextTest, BoundedTextIsCutOnACharacterBoundary) {
    struct Case {
        std::string value;
        std::string kept;  // by a bound of 6 bytes
    };
    // With a bound of 6, "abcde\xC3\xA9" is 7 bytes, and its two-byte character would span bytes 6
    // and 7, so only the 5 bytes before it are kept.
    const Case cases[] = {
        {"abcdef", "abcdef"},
        {"abcdefg", "abcdef"},
        {"abcde\xC3\xA9", "abcde"},              // e-acute over the bound
        {"abcd\xC3\xA9x", "abcd\xC3\xA9"},       // ends with it exactly
        {"abcd\xE2\x82\xAC", "abcd"},            // euro sign
        {"abc\xE2\x82\xAC", "abc\xE2\x82\xAC"},  // fits
        {"ab\xF0\x9F\x98\x80!", "ab\xF0\x9F\x98\x80"},
        {"abc\xF0\x9F\x98\x80", "abc"},
        {"a\xC3\xA9\xC3\xA9\xC3\xA9", "a\xC3\xA9\xC3\xA9"},
        {"abcde\x80\x80", "abcde\x80"},  // no first byte before: cut at the bound
        {"abcdef\x80", "abcdef"},
    };
    // BText assignment, StoreBounded and Utf8CutLength must agree on each case.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        BText<6> text;
        text = c.value;
        EXPECT_EQ(text.str(), c.kept);
        std::string field;
        StoreBounded(field, c.value, 6);
        EXPECT_EQ(field, c.kept);
        EXPECT_EQ(Utf8CutLength(c.value, 6), c.kept.size());
    }
}

}  // namespace
}  // namespace qav
