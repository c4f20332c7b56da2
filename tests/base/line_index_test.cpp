#include "base/line_index.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace qav {
namespace {

std::vector<std::string> RowsOf(const LineIndex& index) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < index.rows(); ++i) rows.emplace_back(index.row(i));
    return rows;
}

TEST(LineIndexTest, RowsOfBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::size_t maxRows;
        std::vector<std::string> rows;
        bool more;
    };
    const Case cases[] = {
        {"empty", "", 0, {}, false},
        {"CR LF ends", "a\r\nbb\r\n", 0, {"a", "bb"}, false},
        {"LF ends, last line without one", "a\nb", 0, {"a", "b"}, false},
        {"blank rows kept", "h\r\n\r\nx\r\n", 0, {"h", "", "x"}, false},
        {"a line end inside quotes belongs to the row",
         "\"x\r\ny\",z\r\nw\r\n",
         0,
         {"\"x\r\ny\",z", "w"},
         false},
        {"doubled quotes keep the row closed", "\"a\"\"b\"\nc\n", 0, {"\"a\"\"b\"", "c"}, false},
        {"an unclosed quote runs to the end: nothing is lost",
         "\"abc\nd\n",
         0,
         {"\"abc\nd"},
         false},
        {"a quoted value over many blocks of quotes counted at once",
         "\"" + std::string(9000, 'x') + "\r\n" + std::string(9000, '"') + "y\"\r\nz\r\n",
         0,
         {"\"" + std::string(9000, 'x') + "\r\n" + std::string(9000, '"') + "y\"", "z"},
         false},
        {"stops at the limit and says there is more", "1\n2\n3\n", 2, {"1", "2"}, true},
        {"the limit reached by the last row", "1\n2\n3\n", 3, {"1", "2", "3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineIndex index;
        index.index(c.bytes, c.maxRows);
        EXPECT_EQ(RowsOf(index), c.rows);
        EXPECT_EQ(index.more(), c.more);
        EXPECT_EQ(index.row(c.rows.size()), "");  // past the end
    }
}

// Quotes are counted eight bytes at a time: one at any position of a word or of the tail
// must open the value (joining the next line), two must close it again.
TEST(LineIndexTest, QuotesAtEveryPosition) {
    for (std::size_t size = 1; size <= 20; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            SCOPED_TRACE(std::to_string(size) + " at " + std::to_string(at));
            std::string one(size, '#');  // '#' is '"' + 1
            one[at] = '"';
            LineIndex index;
            const std::string opened = one + "\nnext\n";
            index.index(opened, 0);
            EXPECT_EQ(index.rows(), 1U);
            std::string two = one + '"';
            const std::string closed = two + "\nnext\n";
            index.index(closed, 0);
            EXPECT_EQ(RowsOf(index), (std::vector<std::string>{two, "next"}));
        }
    }
}

// Row starts are kept in 4 bytes from their block's first row; a block whose rows span more
// than that keeps 8 bytes each. A small span reaches that case here: every row must read the
// same as through the default index, in blocks of either kind and across block ends.
TEST(LineIndexTest, WideBlocksReadTheSameRows) {
    std::string bytes;
    for (int i = 0; i < 20000; ++i) {
        bytes += std::to_string(i);
        if (i >= 9000 && i < 9100) bytes += std::string(500, 'w');  // only the second block
        bytes += i % 3 == 0 ? "\r\n" : "\n";
    }
    LineIndex narrow;
    narrow.index(bytes, 0);
    LineIndex wide(100000);
    wide.index(bytes, 0);
    ASSERT_EQ(narrow.rows(), 20000U);
    EXPECT_EQ(RowsOf(wide), RowsOf(narrow));
    EXPECT_EQ(wide.row(9050), std::to_string(9050) + std::string(500, 'w'));
    // Only the block that needed it is wide.
    EXPECT_EQ(wide.memoryBytes(), narrow.memoryBytes() + 8192 * 4);
}

TEST(LineIndexTest, OpensAFileAndNamesOneItCannotOpen) {
    test::TempFolder dir;
    const std::string path = dir / "rows.csv";
    constexpr std::size_t kRows = 100000;
    {
        std::ofstream out(path, std::ios::binary);
        for (std::size_t i = 0; i < kRows; ++i) out << "\"" << i << "\",\"value\"\r\n";
    }
    LineIndex index;
    std::string error;
    ASSERT_TRUE(index.open(path, 0, error)) << error;
    ASSERT_EQ(index.rows(), kRows);
    EXPECT_EQ(index.row(0), "\"0\",\"value\"");
    EXPECT_EQ(index.row(kRows - 1), "\"99999\",\"value\"");
    EXPECT_LT(index.memoryBytes(), kRows * 5);

    // Moved, the rows stay readable through the new owner.
    LineIndex moved = std::move(index);
    EXPECT_EQ(moved.row(1), "\"1\",\"value\"");

    LineIndex missing;
    EXPECT_FALSE(missing.open(dir / "none.csv", 0, error));
    EXPECT_NE(error.find(dir / "none.csv"), std::string::npos) << error;
    EXPECT_EQ(missing.rows(), 0U);
    EXPECT_FALSE(missing.open(dir.path(), 0, error));  // a folder is not a file
    EXPECT_NE(error.find(dir.path()), std::string::npos) << error;
}

}  // namespace
}  // namespace qav
