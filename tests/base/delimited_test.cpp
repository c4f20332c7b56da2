#include "base/delimited.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qav {
namespace {

// The quote test looks at eight bytes at a time: a quote in any position of the words or
// of the tail, and bytes that differ from a quote by one bit, must be told apart.
TEST(DelimitedTest, HoldsQuoteAtEveryPosition) {
    for (std::size_t size = 0; size <= 20; ++size) {
        const std::string plain(size, '#');  // '#' is '"' + 1
        SCOPED_TRACE(size);
        EXPECT_FALSE(HoldsQuote(plain));
        EXPECT_FALSE(HoldsQuote(std::string(size, '\xa2')));  // '"' with the high bit set
        for (std::size_t at = 0; at < size; ++at) {
            std::string v = plain;
            v[at] = '"';
            SCOPED_TRACE(at);
            EXPECT_TRUE(HoldsQuote(v));
        }
    }
}

TEST(DelimitedTest, SplitLineAsWritten) {
    struct Case {
        const char* what;
        std::string line;
        const char* delimiter;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"plain", "a,b,c", ",", {"a", "b", "c"}},
        {"a quoted field holding the delimiter is one field", "\"a,b\",c", ",", {"a,b", "c"}},
        {"doubled quotes are one quote", "\"say \"\"hi\"\"\",x", ",", {"say \"hi\"", "x"}},
        {"a multi-character delimiter splits on its first character",
         "a||b|c",
         "||",
         {"a", "", "b", "c"}},
        {"an empty delimiter is a comma", "a;b,c", "", {"a;b", "c"}},
        {"empty line: one empty field", "", ",", {""}},
        {"trailing delimiter: an empty last field", "a,", ",", {"a", ""}},
        {"a line end inside quotes stays in the field", "\"x\r\ny\";z", ";", {"x\r\ny", "z"}},
        {"bytes kept as they are", "\"caf\xc3\xa9\",\xff", ",", {"caf\xc3\xa9", "\xff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SplitDelimitedLine(c.line, c.delimiter), c.fields);
    }
    // What the writer quotes reads back as the value.
    for (const std::string v : {"plain", "a,b", "q\"q", "\"\"", "", "line\nend"}) {
        SCOPED_TRACE(v);
        std::string line;
        AppendQuotedField(line, v);
        line += ',';
        AppendQuotedField(line, "next");
        EXPECT_EQ(SplitDelimitedLine(line, ","), (std::vector<std::string>{v, "next"}));
    }
}

}  // namespace
}  // namespace qav
