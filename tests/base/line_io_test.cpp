#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/line_reader.h"
#include "base/line_writer.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;

// The files a folder holds, by name.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Lines copied out of the reader end where the views end: one CR before an LF or at the
// end of the file is not part of a line, any other byte is.
TEST(LineReaderTest, CopiedLinesOfAFileOpenedFromItsPath) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a\r\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\r", {"a", ""}},
        {"x\r\r\ny\r", {"x\r", "y"}},
        {std::string("n\0l\n", 4), {std::string("n\0l", 3)}},
    };
    test::TempFolder dir;
    const std::string path = dir / "in.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        test::WriteBytes(path, c.bytes);
        LineReader in(fs::path{path});
        ASSERT_TRUE(in.isOpen());
        std::vector<std::string> lines;
        std::string line = "left over";
        while (in.next(line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(in.lineNumber(), static_cast<long long>(c.lines.size()));
        EXPECT_FALSE(in.readFailed());
    }
    for (const std::string& unreadable : {dir / "missing.txt", dir.path()}) {
        SCOPED_TRACE(unreadable);
        LineReader in(fs::path{unreadable});
        EXPECT_FALSE(in.isOpen());
        std::string line;
        EXPECT_FALSE(in.next(line));
    }
}

// A file written in place and one written atomically hold the same bytes; an atomic file
// replaces its target only when it is closed, and leaves no temporary file behind.
TEST(LineWriterTest, InPlaceAndAtomicFilesHoldTheLinesWithCrLf) {
    test::TempFolder dir;
    const std::string expected = "first\r\n\r\nbuilt\r\nraw\nbytes\r\n";
    for (const bool atomic : {false, true}) {
        SCOPED_TRACE(atomic ? "atomic" : "in place");
        const std::string path = dir / (atomic ? "atomic.txt" : "direct.txt");
        test::WriteBytes(path, "old\r\n");
        {
            LineWriter out;
            ASSERT_TRUE(atomic ? out.createAtomic(path) : out.create(path));
            EXPECT_EQ(out.path(), path);
            EXPECT_TRUE(out.writeLine("first"));
            EXPECT_TRUE(out.writeLine(""));
            char* at = out.beginLine(100);
            const std::string built = "built";
            built.copy(at, built.size());
            EXPECT_TRUE(out.commitLine(at + built.size()));
            EXPECT_TRUE(out.write("raw\nbytes\r\n"));
            EXPECT_EQ(test::ReadBytes(path), atomic ? "old\r\n" : "");
            EXPECT_TRUE(out.close());
            EXPECT_EQ(out.errorText(), "");
        }
        EXPECT_EQ(test::ReadBytes(path), expected);
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"atomic.txt", "direct.txt"}));
}

// A failed save never touches the old target: not when the writer is dropped unclosed,
// not when the finished file cannot take the target's place; the temporary file goes.
TEST(LineWriterTest, AFailedAtomicSaveLeavesTheTargetWhole) {
    test::TempFolder dir;
    const std::string target = dir / "project.xml";
    test::WriteBytes(target, "old\r\n");
    {
        LineWriter out;
        ASSERT_TRUE(out.createAtomic(target));
        out.writeLine("half");
    }
    EXPECT_EQ(test::ReadBytes(target), "old\r\n");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"project.xml"});

    // A folder holding a file stands where the file should go: the rename fails.
    const std::string folder = dir / "taken.xml";
    test::WriteBytes(folder + "/inside.txt", "kept");
    LineWriter out;
    ASSERT_TRUE(out.createAtomic(folder));
    out.writeLine("new");
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(out.notPutInPlace());
    EXPECT_NE(out.errorText(), "");
    EXPECT_EQ(test::ReadBytes(folder + "/inside.txt"), "kept");
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"project.xml", "taken.xml"}));
}

// A writer whose file could not be created, or whose writes fail, still gives room to
// build a line in but drops every line; the first failure's text stays.
TEST(LineWriterTest, LinesAfterAFailureAreDroppedAndTheFailureIsKept) {
    test::TempFolder dir;
    test::WriteBytes(dir / "plain", "x");
    struct Case {
        std::string path;
        bool atomic;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing/out.txt", false, "No such file or directory"},
        {dir / "plain/out.txt", true, "Not a directory"},
        {dir.path(), false, "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LineWriter out;
        EXPECT_FALSE(c.atomic ? out.createAtomic(c.path) : out.create(c.path));
        EXPECT_FALSE(out.isOpen());
        EXPECT_EQ(out.errorText(), c.error);
        for (int i = 0; i < 3; ++i) {
            char* at = out.beginLine(2 * LineWriter::kBufferBytes);
            ASSERT_NE(at, nullptr);
            at[0] = 'x';
            EXPECT_FALSE(out.commitLine(at + 1));
            EXPECT_FALSE(out.writeLine("lost"));
        }
        EXPECT_FALSE(out.flush());
        EXPECT_TRUE(out.close());  // nothing to close
        EXPECT_EQ(out.errorText(), c.error);
    }

    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    LineWriter full;
    ASSERT_TRUE(full.create("/dev/full"));
    const std::string line(1000, 'f');
    int written = 0;
    while (written < 10000 && full.writeLine(line)) ++written;
    EXPECT_LT(written, 10000);  // the failure shows once a buffer or two went out
    EXPECT_FALSE(full.writeLine(line));
    EXPECT_FALSE(full.close());
    EXPECT_EQ(full.errorText(), "No space left on device");
}

}  // namespace
}  // namespace qav
