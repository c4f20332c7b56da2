/*
 * Checks the memory report's pure parts: ParseMemInfo turning meminfo-style text into three
 * optional kilobyte figures, GroupThousands adding commas to a number, and MemoryLabels building
 * the three label texts from a MemoryStatus. Each table test runs its cases under SCOPED_TRACE so
 * that a failure names the case. The last test reads the running system and checks only that its
 * figures exist and agree with each other.
 */
#include "base/memory_status.h"

#include <gtest/gtest.h>

namespace qav {
namespace {

TEST(MemoryStatusTest, FiguresFromMemInfoText) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<long long> process;
        std::optional<long long> available;
        std::optional<long long> total;
    };
    // The process figure is CommitLimit less Committed_AS: 12345678 - 2345678 gives the expected
    // 10000000, while 100 - 250 is expected as 0, never negative. Without a CommitLimit line there
    // is no process figure at all. Malformed lines (a word for the number, no colon, MB instead of
    // kB) are skipped and do not take the first-occurrence slot, so 8 and 9 are read. The final
    // line needs no trailing newline.
    const Case cases[] = {
        {"a full file",
         "MemTotal:       16314204 kB\nMemFree:          812344 kB\n"
         "MemAvailable:    9123456 kB\nBuffers:          123 kB\n"
         "CommitLimit:    12345678 kB\nCommitted_AS:    2345678 kB\nHugePages_Total:       0\n",
         10000000, 9123456, 16314204},
        {"committed beyond the limit", "CommitLimit: 100 kB\nCommitted_AS: 250 kB\n", 0,
         std::nullopt, std::nullopt},
        {"no commit limit: no process figure", "MemTotal: 2048 kB\nCommitted_AS: 10 kB\n",
         std::nullopt, std::nullopt, 2048},
        {"CR LF lines and tabs", "MemTotal:\t4096 kB\r\nMemAvailable:\t1024 kB\r\n", std::nullopt,
         1024, 4096},
        {"malformed lines skipped",
         "MemTotal: lots kB\nMemTotal 5 kB\nMemAvailable: 7 MB\nMemAvailable: 8 kB\n"
         "MemTotal: 9 kB",
         std::nullopt, 8, 9},
        {"empty text", "", std::nullopt, std::nullopt, std::nullopt},
        {"a name given twice: the first counts", "MemTotal: 1 kB\nMemTotal: 2 kB\n", std::nullopt,
         std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MemoryStatus s = ParseMemInfo(c.text);
        EXPECT_EQ(s.processAvailableKb, c.process);
        EXPECT_EQ(s.physicalAvailableKb, c.available);
        EXPECT_EQ(s.physicalTotalKb, c.total);
    }
}

TEST(MemoryStatusTest, ThousandsSeparators) {
    struct Case {
        long long n;
        const char* text;
    };
    // The cases sit on grouping edges: 999 against 1000, a minus sign kept outside the groups, and
    // the largest long long.
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {999, "999"},
                          {1000, "1,000"},
                          {12345, "12,345"},
                          {123456, "123,456"},
                          {1234567, "1,234,567"},
                          {-1234, "-1,234"},
                          {9223372036854775807LL, "9,223,372,036,854,775,807"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GroupThousands(c.n), c.text);
    }
}

TEST(MemoryStatusTest, LabelTexts) {
    MemoryStatus s;
    s.processAvailableKb = 10000000;
    s.physicalAvailableKb = 912;
    s.physicalTotalKb = 16314204;
    const MemoryLabelTexts t = MemoryLabels(s);
    // The Avail labels put two spaces after the colon and the Max label only one. A missing figure
    // reads as unknown.
    EXPECT_EQ(t.qavAvailable, "QAV Mem Avail:  10,000,000 KB");
    EXPECT_EQ(t.sysAvailable, "Sys Mem Avail:  912 KB");
    EXPECT_EQ(t.sysMax, "Sys Mem Max: 16,314,204 KB");

    const MemoryLabelTexts none = MemoryLabels(MemoryStatus{});
    EXPECT_EQ(none.qavAvailable, "QAV Mem Avail:  unknown");
    EXPECT_EQ(none.sysAvailable, "Sys Mem Avail:  unknown");
    EXPECT_EQ(none.sysMax, "Sys Mem Max: unknown");
}

TEST(MemoryStatusTest, ThisSystemReportsItsMemory) {
    const MemoryStatus s = ReadMemoryStatus();
    ASSERT_TRUE(s.physicalTotalKb.has_value());
    EXPECT_GT(*s.physicalTotalKb, 0);
    ASSERT_TRUE(s.physicalAvailableKb.has_value());
    EXPECT_LE(*s.physicalAvailableKb, *s.physicalTotalKb);
}

}  // namespace
}  // namespace qav
