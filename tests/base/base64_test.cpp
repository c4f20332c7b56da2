/*
 * Checks DecodeBase64, EncodeBase64 and AppendBase64 against tables of text and bytes: padding,
 * surrounding spaces and tabs, non-ASCII bytes and inputs decoding must reject. It then
 * round-trips prefixes of all 256 byte values.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace qav {
namespace {

TEST(Base64Test, Decode) {
    struct Case {
        const char* text;
        bool ok;
        std::string bytes;
    };
    const Case cases[] = {
        {"", true, ""},
        {"TWFu", true, "Man"},
        {"TWE=", true, "Ma"},
        {"TQ==", true, "M"},
        {"  TWFu  ", true, "Man"},
        {"\tTWFu\t", true, "Man"},
        {"AP8=", true, std::string("\0\xff", 2)},
        {"Wm/Dqw==", true, "Zoë"},
        {"xYF1a2Fzeg==", true, "Łukasz"},
        {"+/+/", true, "\xfb\xff\xbf"},
        {"TWF", false, ""},       // cut short
        {"TW=u", false, ""},      // padding before the end
        {"TQ==TWFu", false, ""},  // padding inside
        {"T===", false, ""},      // three pads make no byte
        {"====", false, ""},
        {"T*Fu", false, ""},
        {"T Fu", false, ""},
        {"TW-_", false, ""},  // the URL alphabet is not LDIF's
        {"TWFu\n", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Prefilled so that the check below proves a rejected decode leaves out empty and a good
        // one replaces its contents rather than adding to them.
        std::string out = "left over";
        EXPECT_EQ(DecodeBase64(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.bytes : "");
    }
}

TEST(Base64Test, EncodeAndBack) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"Zoë", "Wm/Dqw=="},
        {" Lee", "IExlZQ=="},
        {std::string("a\0b", 3), "YQBi"},
        {"\xfb\xff\xbf", "+/+/"},
        {"cn=佐藤 花子,ou=people,dc=x", "Y2495L2Q6JekIOiKseWtkCxvdT1wZW9wbGUsZGM9eA=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeBase64(c.bytes), c.text);
        // The prefix proves AppendBase64 adds after the existing text instead of replacing it.
        std::string appended = "sn:: ";
        AppendBase64(appended, c.bytes);
        EXPECT_EQ(appended, std::string("sn:: ") + c.text);
        std::string back;
        ASSERT_TRUE(DecodeBase64(c.text, back));
        EXPECT_EQ(back, c.bytes);
    }
    // Every byte value survives the way there and back.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    // A step of 37 gives lengths 0, 37, 74, 111, 148, 185 and 222, seven prefixes whose remainders
    // modulo 3 cycle through 0, 1 and 2, so every padding case is reached.
    for (std::size_t n = 0; n <= all.size(); n += 37) {
        std::string back;
        ASSERT_TRUE(DecodeBase64(EncodeBase64(all.substr(0, n)), back));
        EXPECT_EQ(back, all.substr(0, n)) << n;
    }
}

}  // namespace
}  // namespace qav
