#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/line_reader.h"
#include "base/line_writer.h"
#include "support/encodings.h"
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

// The same lines written in each encoding an export comes in read back as the same UTF-8
// lines, the mark dropped, with blocks small enough to cut characters, UTF-16 pairs and
// line ends anywhere (and the default block).
TEST(LineReaderTest, EveryEncodingReadsAsTheSameUtf8Lines) {
    const std::vector<std::string> lines = {
        "uid,givenName,sn",
        "jose,Jos\xC3\xA9,G\xC3\xB3mez",
        "",
        "lukasz,\xC5\x81ukasz,W\xC3\xB3jcik \xF0\x9F\x98\x80",
        "bjorn,Bj\xC3\xB6rn,\xC3\x85str\xC3\xB6m \xE2\x82\xAC",
    };
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    test::TempFolder dir;
    const std::string path = dir / "people.csv";
    for (const test::Written w : test::kEveryWritten) {
        // Windows-1252 has neither U+0141 nor U+1F600.
        std::vector<std::string> expected = lines;
        std::string utf8 = text;
        if (w == test::Written::kWindows1252) {
            utf8.erase(utf8.find(" \xF0\x9F\x98\x80"), 5);
            utf8.replace(utf8.find("\xC5\x81"), 2, "L");
            expected[3].erase(expected[3].find(" \xF0"), 5);
            expected[3].replace(expected[3].find("\xC5\x81"), 2, "L");
        }
        test::WriteBytes(path, test::WriteAs(w, utf8));
        for (const std::size_t block : {16, 17, 23, 4096}) {
            SCOPED_TRACE(std::string(test::WrittenName(w)) + ", blocks of " +
                         std::to_string(block));
            LineReader in(block);
            ASSERT_TRUE(in.open(path));
            std::vector<std::string> got;
            std::string line;
            while (in.next(line)) {
                EXPECT_TRUE(in.lineProblems().empty()) << line;
                got.push_back(line);
            }
            EXPECT_EQ(got, expected);
        }
    }
}

// A byte that does not decode reads as U+FFFD and is named with its line and character;
// a named encoding is used for a file without a mark.
TEST(LineReaderTest, UndecodableBytesAreNamedWithTheirLineAndCharacter) {
    struct Case {
        const char* what;
        TextEncoding named;
        std::string bytes;
        std::vector<std::string> lines;
        std::vector<std::string> problems;  // "<line>:" + DescribeLineProblem
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"stray byte in UTF-8",
         TextEncoding::kDetect,
         "a,Jos\xC3\xA9\nb,Ren\xC3\xA9 \xC3\xA9\xE9t\xC3\xA9\nc,x\n",
         {"a,Jos\xC3\xA9", "b,Ren\xC3\xA9 \xC3\xA9" + r + "t\xC3\xA9", "c,x"},
         {"2:line 2, character 9 of F: byte E9 is not UTF-8 (read as U+FFFD)"}},
        {"UTF-8 named for a Windows-1252 file",
         TextEncoding::kUtf8,
         "ok\nM\xFCller,\x80\n",
         {"ok", "M" + r + "ller," + r},
         {"2:line 2, character 2 of F: byte FC is not UTF-8 (read as U+FFFD)",
          "2:line 2, character 8 of F: byte 80 is not UTF-8 (read as U+FFFD)"}},
        {"Windows-1252 named",
         TextEncoding::kWindows1252,
         "M\xFCller\r\n\x81",
         {"M\xC3\xBCller", r},
         {"2:line 2, character 1 of F: byte 81 is not Windows-1252 (read as U+FFFD)"}},
        {"UTF-16LE named, no mark, odd byte at the end",
         TextEncoding::kUtf16Le,
         std::string("a\0\n\0b\0c", 7),
         {"a", "b" + r},
         {"2:line 2, character 2 of F: byte 63 is not UTF-16LE (read as U+FFFD)"}},
    };
    test::TempFolder dir;
    const std::string path = dir / "in.txt";
    for (const Case& c : cases) {
        for (const std::size_t block : {16, 4096}) {
            SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
            test::WriteBytes(path, c.bytes);
            LineReader in(block);
            ASSERT_TRUE(in.open(path, c.named));
            std::vector<std::string> lines;
            std::vector<std::string> problems;
            std::string line;
            while (in.next(line)) {
                lines.push_back(line);
                for (const LineDecodeProblem& p : in.lineProblems()) {
                    problems.push_back(std::to_string(in.lineNumber()) + ":" +
                                       DescribeLineProblem("F", in.lineNumber(), p));
                }
            }
            EXPECT_EQ(lines, c.lines);
            EXPECT_EQ(problems, c.problems);
        }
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
