#include "loading/csv_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/load_io.h"
#include "loading_fixture.h"

namespace qav {
namespace {

std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += "|";
        out += fields[i];
    }
    return out;
}

TEST(CsvSplitTest, FieldsOfALine) {
    using namespace std::string_literals;
    struct Case {
        std::string line;
        std::string delimSetting;
        std::string fields;  // joined with "|"
    };
    const Case cases[] = {
        {"a,b,c", ",", "a|b|c"},
        // A field followed by the delimiter and more fields: every field keeps its text.
        {"ab,cd,efg,h", ",", "ab|cd|efg|h"},
        {"\"a,b\",c", ",", "a,b|c"},                    // delimiter inside quotes
        {"a\"b\"c,d", ",", "abc|d"},                    // quotes inside a field are dropped
        {"\"\",x", ",", "|x"},                          // two quotes: an empty field
        {"\"a\"\"b\",c", ",", "a\"b|c"},                // a doubled quote inside quotes is one
        {"\"a,b", ",", "a,b"},                          // an unclosed quote runs to the end
        {"a,,b", ",", "a||b"},                          // two delimiters enclose an empty field
        {"a,b,", ",", "a|b|"},                          // trailing delimiter: one more field
        {",", ",", "|"},                                //
        {"", ",", ""},                                  // one empty field
        {"a\tb\t\"c\td\"", "#9", "a|b|c\td"},           // "#9" stands for TAB
        {"xabyab", "ab", "xabyab"},                     // a two-character delimiter never splits
        {"\"a\",b", "", "a,b"},                         // no delimiter: one field, quotes still go
        {"a,b\x13,c", ",", "a|b"},                      // DC3 ends the line
        {"\"a\x13,b\",c", ",", "a"},                    // also inside quotes
        {"a\0b,\xff\x80,c"s, ",", "a\0b|\xff\x80|c"s},  // NUL and high bytes are data
        {"a;b,c;d;e", ";", "a|b,c|d|e"},                //
        {"a\"b\"c", "\"", "ab|c"},                      // a quote as delimiter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.line + "] delim [" + c.delimSetting + "]");
        const std::string delim = CsvDelimiterOf(c.delimSetting);
        EXPECT_EQ(Join(SplitCsvFields(c.line, delim)), c.fields);
    }
}

TEST(CsvSplitTest, DoubledQuotesInsideQuotesAreOneQuote) {
    struct Case {
        std::string line;
        std::string fields;  // joined with "|"
    };
    const Case cases[] = {
        {R"("a ""b""",c)", R"(a "b"|c)"},
        {R"("""",x)", R"("|x)"},        // a field that is one quote
        {R"("""a",x)", R"("a|x)"},      //
        {R"("x"",y",z)", R"(x",y|z)"},  // the field stays open after a doubled quote
        {R"(a""b,c)", "ab|c"},          // outside quotes two quotes still open and close
        {"\"a\nb\",c", "a\nb|c"},       // a line break inside quotes is data
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Join(SplitCsvFields(c.line, ",")), c.fields);
        EXPECT_EQ(Join(SplitCsvFieldsStepwise(c.line, ",")), c.fields);
        EXPECT_EQ(Join(SplitCsvFields(c.line, "\t")), Join(SplitCsvFieldsStepwise(c.line, "\t")));
    }
}

// The reader splits with a scanner that skips ahead between special bytes; it must give
// the same fields as stepping through the line one position at a time.
TEST(CsvSplitTest, ScannerAgreesWithStepwiseSplitOnRandomLines) {
    const std::string alphabet = std::string("ab,;\t\"\x13\xff", 8) + std::string(1, '\0');
    const char* const delims[] = {",", "\t", ";", "", "ab", "\xff"};
    std::mt19937 rng(20240607);
    for (int i = 0; i < 20000; ++i) {
        std::string line(rng() % 24, 'a');
        for (char& ch : line) ch = alphabet[rng() % alphabet.size()];
        for (const char* delim : delims) {
            const auto fast = SplitCsvFields(line, delim);
            const auto stepwise = SplitCsvFieldsStepwise(line, delim);
            if (fast != stepwise) {
                ADD_FAILURE() << "line [" << line << "] delim [" << delim << "]: " << Join(fast)
                              << " vs " << Join(stepwise);
                return;
            }
        }
    }
}

TEST(CsvSplitTest, MemberOfListsBecomeGroupNames) {
    struct Case {
        const char* value;
        const char* sep;
        const char* groups;
    };
    const Case cases[] = {
        {"CN=g1,OU=x,O=y;CN=g2,OU=x", ";", "g1;g2"},
        {"cn=admins,ou=groups", ";", "admins"},
        {"CN=a,O=x|CN=b,O=y", "|", "a|b"},
        {"CN=g1", ";", "-1"},                   // no "," left: the not-found text
        {"CN=g1,OU=x;", ";", "g1;-1"},          // nothing after the last separator
        {"OU=x;CN=g2,O=y", ";", "x;CN=g2;g2"},  // the first "," may lie in the next element
        {"", ";", "null"},
        {"NULL", ";", "null"},
        {"CN=a,O=1", "1", "a1-1"},  // a separator inside "-1" does not loop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MemberOfGroupNames(c.value, c.sep), c.groups);
    }
}

TEST(LineReaderTest, LinesAcrossBlocksAndLineEnds) {
    const std::string longLine(100, 'L');
    std::string content = "a\r\nbb\n\nccc\r\n" + longLine + "\nx\r\r\n";
    std::vector<std::string> expected = {"a", "bb", "", "ccc", longLine, "x\r"};
    // Many lines of every length around the block sizes, and one far longer than a block.
    for (int i = 0; i < 300; ++i) {
        expected.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 70), '.'));
        content += expected.back() + (i % 2 == 0 ? "\r\n" : "\n");
    }
    expected.push_back(std::string(5000, 'H'));
    content += expected.back() + "\n";
    expected.push_back("last");
    content += "last\r";
    test::TempFolder dir;
    const std::string path = dir / "in.txt";
    test::WriteBytes(path, content);
    // Tiny blocks make lines cross block ends and force the buffer to grow.
    for (std::size_t block :
         {std::size_t{16}, std::size_t{17}, std::size_t{64}, std::size_t{1} << 20}) {
        SCOPED_TRACE(block);
        LineReader in(block);
        ASSERT_TRUE(in.open(path));
        std::vector<std::string> lines;
        std::string_view line;
        while (in.next(line)) lines.emplace_back(line);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(in.lineNumber(), static_cast<long long>(expected.size()));
        EXPECT_FALSE(in.readFailed());
    }
    LineReader in;
    EXPECT_FALSE(in.open(dir / "missing.txt"));
    EXPECT_FALSE(in.open(dir.path()));  // a folder is not an export
}

TEST(LineEndConversionTest, EveryLineEndsInOneCrLf) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},  // an existing CR LF stays one CR LF
        {"a\nb", "a\r\nb\r\n"},      // the last line gets its line end
        {"a\r", "a\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {"a\r\r\nb", "a\r\r\nb\r\n"},  // a stray CR of the export is data
        // A CR LF split by the block boundary is still one line end.
        {std::string((1 << 20) - 1, 'x') + "\r\ny\n",
         std::string((1 << 20) - 1, 'x') + "\r\ny\r\n"},
        {std::string(1 << 20, 'x') + "\ny", std::string(1 << 20, 'x') + "\r\ny\r\n"},
    };
    test::TempFolder dir;
    const std::string from = dir / "in.txt";
    const std::string to = from + ".CRLF.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.size() < 20 ? c.in : std::to_string(c.in.size()) + " bytes");
        test::WriteBytes(from, c.in);
        ASSERT_EQ(ConvertLfToCrLf(from, to), kConversionDone);
        EXPECT_TRUE(test::ReadBytes(to) == c.out);
    }
    EXPECT_EQ(ConvertLfToCrLf(dir / "missing", to), kConversionSourceNotRead);
    std::filesystem::create_directories(dir / "blocked.CRLF.txt");
    test::WriteBytes(dir / "blocked", "a\n");
    EXPECT_EQ(ConvertLfToCrLf(dir / "blocked", dir / "blocked.CRLF.txt"),
              kConversionCopyNotWritten);
}

// A large export is converted while the window keeps turning: the caller's wait is called
// after every block (1 MiB), and the copy is the same as without it.
TEST(LineEndConversionTest, ALargeConversionLetsTheWindowTurn) {
    test::TempFolder dir;
    const std::string from = dir / "in.txt";
    const std::string to = from + ".CRLF.txt";
    std::string in;
    std::string out;
    for (int i = 0; in.size() < (std::size_t{7} << 19); ++i) {
        in += "line " + std::to_string(i) + "\n";
        out += "line " + std::to_string(i) + "\r\n";
    }
    test::WriteBytes(from, in);
    int calls = 0;
    ASSERT_EQ(ConvertLfToCrLf(from, to, TextEncoding::kDetect, [&] { ++calls; }), kConversionDone);
    EXPECT_GE(calls, 3);
    EXPECT_TRUE(test::ReadBytes(to) == out);
}

}  // namespace
}  // namespace qav
