/*
 * Tests the schema-map file, which holds up to kSchemaMapRows rows for each of applications 2 to
 * 5. Each row pairs an idv name with an app name and carries merge-authority, subscribe, publish
 * and match settings. StoreSchemaMapCell fills cells. It checks and normalises pairs, rejects a
 * pair already held by another row of the same application, and turns page lines into rows. It
 * acts only in the loading and ready UI states and marks the project modified only when ready.
 * WriteSchemaMap writes a block for each application with a nonzero schema count, and
 * ReadSchemaMap puts each block back by its entity-no, reporting bad numbers through
 * ctx.lastFileError and out-of-range ones through the system log.
 */
#include "project/schema_map_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "shell/context.h"
#include "shell/project_files.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;

using test::Join;
using test::ReadBytes;
using test::WriteBytes;

// Reads one cell as text; kind 1 is the "idv#app" pair, 2 merge authority, 3 subscribe, 4 publish
// and 5 match, the order of a rule's lines, and k and row are 1-based as StoreSchemaMapCell takes
// them.
const std::string& Cell(const Context& ctx, int k, int row, int kind) {
    return ctx.project.schemaMap
        .cells[static_cast<std::size_t>(k)][static_cast<std::size_t>(row)]
              [static_cast<std::size_t>(kind)]
        .str();
}

// Header lines of an entity block.
std::vector<std::string> EntityHead(int k, const std::string& type, const std::string& name,
                                    int enabled) {
    // Five lines; each caller appends the closing "</entity>" after its rules.
    return {"<entity>", "<entity-no>" + std::to_string(k) + "</entity-no>",
            "<entity-type>" + type + "</entity-type>",
            "<qav-systemname>" + name + "</qav-systemname>",
            "<qav-system-state>" + std::to_string(enabled) + "</qav-system-state>"};
}

// The eight lines of one map rule.
std::vector<std::string> Rule(const std::string& idv, const std::string& app,
                              const std::string& merge = "IDV", const std::string& sub = "sync",
                              const std::string& pub = "ignore", const std::string& match = "") {
    // By default a rule has merge authority IDV, subscribe sync, publish ignore and no match; the
    // file keeps the pair as two elements, while a cell holds them joined by '#'.
    return {"<qav-rule name=\"qav-schema-map\">", "<idv-name>" + idv + "</idv-name>",
            "<app-name>" + app + "</app-name>",   "<merge-auth>" + merge + "</merge-auth>",
            "<subscribe>" + sub + "</subscribe>", "<publish>" + pub + "</publish>",
            "<match>" + match + "</match>",       "</qav-rule>"};
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

class SchemaMapFileTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(m_ctx); }

    // Project "HR Pilot" number P1 in the test folder, with schemas of 5, 10, 7 and 12 rows
    // for App1..App4 and none for App5, loading as the project opening does.
    void Prepare(Context& ctx) const {
        ctx.project.SetProjName("HR Pilot");
        ctx.project.rec.ProjNo = "P1";
        ctx.project.rec.ProjPath = m_dir.path();
        // Slot k is application k's count, one more than its schema rows (6 for App1's 5); the
        // writer and the duplicate check cover rows 1 through this count.
        ctx.project.SchemaRowCount = {kMaxRecordValues, 6, 11, 8, 13, 0};
        // In kUiLoading StoreSchemaMapCell stores without marking the project modified, so tests
        // can fill cells before switching to kUiReady.
        ctx.project.state.ProjectUIState = kUiLoading;
    }
    // The prefix comes from "HR Pilot" and "P1": space turned into '_', then the number.
    fs::path FilePath() const { return m_dir / "HR_Pilot_P1_schmap.xml"; }

    // A schema-map file with the given lines after its three header lines.
    void WriteMapFile(const std::vector<std::string>& body) const {
        std::vector<std::string> lines = {"<qav_version>1</qav_version>",
                                          "<qav_project>1</qav_project>",
                                          "<qav_project-name>HR Pilot</qav_project-name>"};
        Append(lines, body);
        WriteBytes(FilePath(), Join(lines));
    }

    test::TempFolder m_dir;
    test::RecordingHost m_host;
    // m_host is declared first, so it exists when m_ctx is built from it and outlives it.
    Context m_ctx{m_host};
};

TEST_F(SchemaMapFileTest, EveryMapRowSurvivesWriteAndRead) {
    // App5's count of 60 is more than the table holds, so its rows stop at kSchemaMapRows.
    m_ctx.project.SchemaRowCount = {kMaxRecordValues, 6, 11, 8, 13, 60};
    m_ctx.project.StoreSystemType(1, "IDV");
    m_ctx.project.StoreSystemName(1, "Vault");
    m_ctx.project.rec.AppEnabled[1] = 1;
    const char* merges[] = {"IDV", "App", "None"};
    const char* syncs[] = {"sync", "ignore"};
    for (int k = 2; k <= 5; ++k) {
        // Every row the writer covers, up to the end of the table for App5.
        const int last =
            std::min(m_ctx.project.SchemaRowCount[static_cast<std::size_t>(k)], kSchemaMapRows);
        for (int r = 1; r <= last; ++r) {
            const std::string tag = std::to_string(k) + "_" + std::to_string(r);
            // Each value is tagged with its application and row, so a row read back into the wrong
            // place would show.
            ASSERT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, k, r,
                                            "idv" + tag + "#app" + tag, true));
            // r % 3 and r % 2 cycle the settings; publish always takes the opposite of subscribe,
            // and every fourth row gets match "Y".
            StoreSchemaMapCell(m_ctx.project, MapCell::MergeAuthority, k, r, merges[r % 3], true);
            StoreSchemaMapCell(m_ctx.project, MapCell::Subscribe, k, r, syncs[r % 2], true);
            StoreSchemaMapCell(m_ctx.project, MapCell::Publish, k, r, syncs[(r + 1) % 2], true);
            StoreSchemaMapCell(m_ctx.project, MapCell::Match, k, r, r % 4 == 0 ? "Y" : "", true);
        }
    }
    ASSERT_EQ(WriteSchemaMap(m_ctx.project), kFileDone);
    // Writing adds a trailing '/' to the stored project folder.
    EXPECT_EQ(m_ctx.project.rec.ProjPath, m_dir.path() + "/");
    // App1's block is its header and the closing line, nothing else.
    const std::string app1 = Join(EntityHead(1, "IDV", "Vault", 1)) + "</entity>\r\n<entity>";
    EXPECT_NE(ReadBytes(FilePath()).find(app1), std::string::npos);

    test::RecordingHost host;
    Context back(host);
    // A second context, prepared the same way and given the writer's counts, reads the file.
    Prepare(back);
    back.project.SchemaRowCount = m_ctx.project.SchemaRowCount;
    ASSERT_EQ(ReadSchemaMap(back), kFileDone);
    for (int k = 2; k <= 5; ++k) {
        // All kSchemaMapRows rows of every kind are compared, so rows past a count must be empty
        // on both sides.
        for (int r = 1; r <= kSchemaMapRows; ++r) {
            for (int kind = 1; kind <= kSchemaMapCells; ++kind) {
                SCOPED_TRACE(testing::Message() << "app " << k << " row " << r << " kind " << kind);
                EXPECT_EQ(Cell(back, k, r, kind), Cell(m_ctx, k, r, kind));
            }
        }
    }
    // Row 50 is the last row App5 can hold; finding it shows the cap still includes that row.
    EXPECT_EQ(Cell(back, 5, 50, 1), "idv5_50#app5_50");
}

TEST_F(SchemaMapFileTest, FileIsByteExact) {
    m_ctx.project.StoreSystemType(1, "IDV");
    m_ctx.project.StoreSystemName(1, "Vault");
    m_ctx.project.rec.AppEnabled[1] = 1;
    m_ctx.project.StoreSystemType(2, "AD");
    m_ctx.project.StoreSystemName(2, "Corp AD");
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 2, 2, "mail#userPrincipalName", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::MergeAuthority, 2, 2, "App", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::Subscribe, 2, 2, "ignore", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::Publish, 2, 2, "sync", true);
    // A cleared row and a row with settings but no pair are left out.
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 2, 3, "cn#-", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::MergeAuthority, 2, 4, "IDV", true);
    // Past App2's schema rows: not written.
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 2, 12, "sn#sn", true);
    // App3 has rows but App5 has none: no block for App5.
    m_ctx.project.SchemaRowCount = {kMaxRecordValues, 6, 11, 0, 0, 0};

    ASSERT_EQ(WriteSchemaMap(m_ctx.project), kFileDone);
    std::vector<std::string> want = {"<qav_version>1</qav_version>", "<qav_project>1</qav_project>",
                                     "<qav_project-name>HR Pilot</qav_project-name>"};
    // App1 was enabled and writes state 1, App2 never was and writes 0.
    Append(want, EntityHead(1, "IDV", "Vault", 1));
    want.emplace_back("</entity>");
    Append(want, EntityHead(2, "AD", "Corp AD", 0));
    // Only row 2 is written, with its settings as given; the cleared row, the row without a pair
    // and row 12, past App2's count of 11, are left out.
    Append(want, Rule("mail", "userPrincipalName", "App", "ignore", "sync", ""));
    want.emplace_back("</entity>");
    EXPECT_EQ(ReadBytes(FilePath()), Join(want));
}

TEST_F(SchemaMapFileTest, StoreChecksPairs) {
    struct Case {
        const char* value;
        const char* stored;  // what row 2's pair holds afterwards
    };
    // "cn#-" and "cn#-x" turn the whole pair into "-#-", as does "-#uid"; blank, "-", "null" in
    // any case, no '#', an empty half, "-1#uid" and "cn#-1" all leave the old pair.
    const Case cases[] = {
        {"cn#uid", "cn#uid"},  {"-#uid", "-#-"},     {"cn#-", "-#-"},     {"cn#-x", "-#-"},
        {"-#-", "-#-"},        {"", "old#one"},      {"-", "old#one"},    {"null", "old#one"},
        {"NuLl", "old#one"},   {"cn", "old#one"},    {"#uid", "old#one"}, {"cn#", "old#one"},
        {"-1#uid", "old#one"}, {"cn#-1", "old#one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        // Stored while loading, so the project is not yet modified when the case begins.
        StoreSchemaMapCell(ctx.project, MapCell::Pair, 3, 2, "old#one", true);
        ctx.project.state.ProjectUIState = kUiReady;
        // Every value here returns false, refused ones included; true only signals a duplicate.
        EXPECT_FALSE(StoreSchemaMapCell(ctx.project, MapCell::Pair, 3, 2, c.value, true));
        EXPECT_EQ(Cell(ctx, 3, 2, 1), c.stored);
        // Only a store marks the project modified.
        EXPECT_EQ(ctx.project.state.ProjectModified, std::string(c.stored) == "old#one" ? 0 : 1);
    }
    // A value longer than a cell keeps its first 128 characters.
    const std::string longPair = std::string(100, 'a') + "#" + std::string(100, 'b');
    EXPECT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 2, 1, longPair, true));
    // The 128 kept characters are the 100 a's, the '#' and 27 b's.
    EXPECT_EQ(Cell(m_ctx, 2, 1, 1), longPair.substr(0, 128));
}

TEST_F(SchemaMapFileTest, StoreRejectsDuplicatePairsOfTheSameApplication) {
    ASSERT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 1, "cn#uid", true));
    ASSERT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 2, "mail#mail", true));
    m_ctx.project.state.ProjectUIState = kUiReady;
    // true: rejected as a duplicate of row 2, so the cell stays empty and the project is not
    // marked modified.
    EXPECT_TRUE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 5, "mail#mail", true));
    EXPECT_EQ(Cell(m_ctx, 4, 5, 1), "");
    EXPECT_EQ(m_ctx.project.state.ProjectModified, 0);
    // Another application may map the same pair.
    EXPECT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 3, 5, "mail#mail", true));
    EXPECT_EQ(Cell(m_ctx, 3, 5, 1), "mail#mail");
    // Rows below an empty row are saved too: a pair they hold is a duplicate as well, above
    // and below the gap.
    ASSERT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 7, "sn#sn", true));
    // Rows 3 to 6 are empty, yet row 7's pair is found from row 8 below and from row 3 above.
    EXPECT_TRUE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 8, "sn#sn", true));
    EXPECT_TRUE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 3, "sn#sn", true));
    EXPECT_EQ(Cell(m_ctx, 4, 8, 1), "");
    EXPECT_EQ(Cell(m_ctx, 4, 3, 1), "");
    // The last row the save keeps (App4's schema has 12 rows) is checked too.
    ASSERT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 13, "uid#uid", true));
    // Row 13 equals App4's count, the last row the writer covers, and its pair blocks row 4.
    EXPECT_TRUE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 4, "uid#uid", true));
    // A row storing the pair it already holds is not its own duplicate.
    EXPECT_FALSE(StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 7, "sn#sn", true));
    EXPECT_EQ(Cell(m_ctx, 4, 7, 1), "sn#sn");
}

TEST_F(SchemaMapFileTest, StoreActsOnlyWhileLoadingOrReady) {
    struct Case {
        std::uint8_t ui;
        bool stores;
        std::uint8_t modified;
    };
    const Case cases[] = {{kUiCleared, false, 0},
                          {kUiLoading, true, 0},
                          {kUiRefreshing, false, 0},
                          {kUiReloadCheck, false, 0},
                          {kUiReady, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ui));
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        ctx.project.state.ProjectUIState = c.ui;
        // Both calls return false in every state; only the cells and the modified flag show
        // whether they acted.
        EXPECT_FALSE(StoreSchemaMapCell(ctx.project, MapCell::Pair, 2, 1, "cn#uid", true));
        EXPECT_FALSE(StoreSchemaMapCell(ctx.project, MapCell::MergeAuthority, 2, 1, "App", true));
        EXPECT_EQ(Cell(ctx, 2, 1, 1), c.stores ? "cn#uid" : "");
        EXPECT_EQ(Cell(ctx, 2, 1, 2), c.stores ? "App" : "");
        EXPECT_EQ(ctx.project.state.ProjectModified, c.modified);
    }
}

TEST_F(SchemaMapFileTest, StoreRowsAndApplications) {
    struct Case {
        const char* what;
        int k, row;
        bool absolute;
        int page;
        int storedRow;  // 0: nothing stored
    };
    const Case cases[] = {
        {"line 2 of page 2", 3, 2, false, 2, 10},
        {"absolute row ignores the page", 3, 2, true, 2, 2},
        {"line 8 of page 1", 3, 8, false, 1, 8},
        {"page never set counts as page 1", 3, 3, false, 0, 3},
        {"line 3 of page 7 is past the table", 3, 3, false, 7, 0},
        {"row 50", 5, 50, true, 1, 50},
        {"row 51", 5, 51, true, 1, 0},
        {"row 0", 2, 0, true, 1, 0},
        {"App1 has no map", 1, 1, true, 1, 0},
        {"application 6", 6, 1, true, 1, 0},
        {"application 0", 0, 1, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        ctx.project.state.ProjectUIState = kUiReady;
        // MapPage has slots only for applications 1 to kAppCount, so the out-of-range cases skip
        // it.
        if (c.k >= 1 && c.k <= kAppCount)
            ctx.project.schemaMap.MapPage[static_cast<std::size_t>(c.k)] =
                static_cast<std::uint8_t>(c.page);
        EXPECT_FALSE(
            StoreSchemaMapCell(ctx.project, MapCell::Pair, c.k, c.row, "cn#uid", c.absolute));
        int found = 0;
        // Searching every application and row finds a value stored in an unexpected place; found
        // keeps the last matching row.
        for (int k = 1; k <= kAppCount; ++k) {
            for (int r = 1; r <= kSchemaMapRows; ++r) {
                if (Cell(ctx, k, r, 1) == "cn#uid") found = r;
            }
        }
        EXPECT_EQ(found, c.storedRow);
        EXPECT_EQ(ctx.project.state.ProjectModified, c.storedRow != 0 ? 1 : 0);
    }
}

TEST_F(SchemaMapFileTest, ReadingMaps) {
    std::vector<std::string> gapRows;  // pairs written after an emptied row
    Append(gapRows, EntityHead(1, "IDV", "Vault", 1));
    gapRows.emplace_back("</entity>");
    Append(gapRows, EntityHead(2, "AD", "Corp", 1));
    Append(gapRows, Rule("cn", "sAMAccountName"));
    // Every setting differs from the defaults, so each kind is shown landing in its own cell.
    Append(gapRows, Rule("mail", "mail", "App", "ignore", "sync", "Y"));
    gapRows.emplace_back("</entity>");

    std::vector<std::string> duplicate;
    Append(duplicate, EntityHead(3, "LDAP", "Dir", 1));
    Append(duplicate, Rule("cn", "uid"));
    // The same pair as the first rule, with settings of its own.
    Append(duplicate, Rule("cn", "uid", "None", "ignore", "ignore", "Y"));
    Append(duplicate, Rule("sn", "sn"));
    duplicate.emplace_back("</entity>");

    // App3 without schema rows between App1 and App4: App4's block comes second.
    std::vector<std::string> skipped;
    Append(skipped, EntityHead(1, "IDV", "Vault", 1));
    skipped.emplace_back("</entity>");
    Append(skipped, EntityHead(4, "JDBC", "HR", 1));
    Append(skipped, Rule("givenName", "FIRST"));
    skipped.emplace_back("</entity>");

    // Each rule has "-" as one of its halves.
    std::vector<std::string> cleared;
    Append(cleared, EntityHead(2, "AD", "Corp", 1));
    Append(cleared, Rule("cn", "-"));
    Append(cleared, Rule("-", "uid"));
    cleared.emplace_back("</entity>");

    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::function<void(const Context&)> check;
    };
    const Case cases[] = {
        {"rows close up", gapRows,
         [](const Context& ctx) {
             EXPECT_EQ(Cell(ctx, 2, 1, 1), "cn#sAMAccountName");
             EXPECT_EQ(Cell(ctx, 2, 2, 1), "mail#mail");
             EXPECT_EQ(Cell(ctx, 2, 2, 2), "App");
             EXPECT_EQ(Cell(ctx, 2, 2, 3), "ignore");
             EXPECT_EQ(Cell(ctx, 2, 2, 4), "sync");
             EXPECT_EQ(Cell(ctx, 2, 2, 5), "Y");
             EXPECT_EQ(Cell(ctx, 2, 3, 1), "");
         }},
        {"duplicate pair dropped, its settings kept", duplicate,
         [](const Context& ctx) {
             EXPECT_EQ(Cell(ctx, 3, 1, 1), "cn#uid");
             EXPECT_EQ(Cell(ctx, 3, 1, 2), "IDV");
             // The second cn#uid is refused as a duplicate, yet its row is taken and its settings
             // kept, so sn#sn moves on to row 3.
             EXPECT_EQ(Cell(ctx, 3, 2, 1), "");
             EXPECT_EQ(Cell(ctx, 3, 2, 2), "None");
             EXPECT_EQ(Cell(ctx, 3, 2, 3), "ignore");
             EXPECT_EQ(Cell(ctx, 3, 2, 4), "ignore");
             EXPECT_EQ(Cell(ctx, 3, 2, 5), "Y");
             EXPECT_EQ(Cell(ctx, 3, 3, 1), "sn#sn");
         }},
        {"block goes to its entity-no", skipped,
         [](const Context& ctx) {
             EXPECT_EQ(Cell(ctx, 4, 1, 1), "givenName#FIRST");
             // Nothing reaches App2 although App4's block is the second in the file.
             EXPECT_EQ(Cell(ctx, 2, 1, 1), "");
         }},
        {"half pairs stored as cleared", cleared,
         [](const Context& ctx) {
             EXPECT_EQ(Cell(ctx, 2, 1, 1), "-#-");
             EXPECT_EQ(Cell(ctx, 2, 2, 1), "-#-");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        WriteMapFile(c.body);
        ASSERT_EQ(ReadSchemaMap(ctx), kFileDone);
        c.check(ctx);
        // Reading never marks the project modified.
        EXPECT_EQ(ctx.project.state.ProjectModified, 0);
    }
}

TEST_F(SchemaMapFileTest, MapOfLaterApplicationSurvivesGap) {
    m_ctx.project.SchemaRowCount = {kMaxRecordValues, 6, 0, 0, 13, 9};
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 4, 1, "givenName#FIRST", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::MergeAuthority, 4, 1, "App", true);
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 5, 1, "sn#LAST", true);
    ASSERT_EQ(WriteSchemaMap(m_ctx.project), kFileDone);

    test::RecordingHost host;
    Context back(host);
    Prepare(back);
    back.project.SchemaRowCount = m_ctx.project.SchemaRowCount;
    ASSERT_EQ(ReadSchemaMap(back), kFileDone);
    EXPECT_EQ(Cell(back, 4, 1, 1), "givenName#FIRST");
    EXPECT_EQ(Cell(back, 4, 1, 2), "App");
    EXPECT_EQ(Cell(back, 5, 1, 1), "sn#LAST");
    EXPECT_EQ(Cell(back, 2, 1, 1), "");
    EXPECT_EQ(Cell(back, 3, 1, 1), "");
}

TEST_F(SchemaMapFileTest, NonNumericEntityNoStopsTheRead) {
    std::vector<std::string> body;
    Append(body, EntityHead(2, "AD", "Corp", 1));
    Append(body, Rule("cn", "uid"));
    body.emplace_back("</entity>");
    body.emplace_back("<entity>");
    // A number that does not parse stops the read with kFileConversionError and records where it
    // happened.
    body.emplace_back("<entity-no>three</entity-no>");
    Append(body, Rule("sn", "sn"));
    body.emplace_back("</entity>");
    WriteMapFile(body);

    EXPECT_EQ(ReadSchemaMap(m_ctx), kFileConversionError);
    const FileDiagnostic& d = m_ctx.lastFileError;
    EXPECT_EQ(d.file, FilePath().string());
    EXPECT_EQ(d.line, 19);
    EXPECT_EQ(d.element, "entity-no");
    EXPECT_EQ(d.value, "three");
    EXPECT_EQ(d.message(), "Invalid number \"three\" in element <entity-no> at line 19 of " +
                               FilePath().string());
    // The block read before the error keeps its row, and the rule after the bad number is not
    // stored.
    EXPECT_EQ(Cell(m_ctx, 2, 1, 1), "cn#uid");
    EXPECT_EQ(Cell(m_ctx, 3, 1, 1), "");
}

TEST_F(SchemaMapFileTest, EntityNoOutsideApplicationsIsIgnoredAndLogged) {
    // Values outside 1 to kAppCount that still parse, plus one too long to convert.
    for (const char* no : {"0", "6", "99", "-2", "9999999999999999999999"}) {
        SCOPED_TRACE(no);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        const std::string logPath = m_dir / "syslog.txt";
        ASSERT_EQ(ctx.syslog.open(logPath), SystemLog::kOpen);
        std::vector<std::string> body = {"<entity>",
                                         std::string("<entity-no>") + no + "</entity-no>"};
        Append(body, Rule("cn", "uid"));
        body.emplace_back("</entity>");
        Append(body, EntityHead(3, "LDAP", "Dir", 1));
        Append(body, Rule("mail", "mail"));
        body.emplace_back("</entity>");
        WriteMapFile(body);

        const int result = ReadSchemaMap(ctx);
        // The log is closed before its file is read back below.
        ctx.syslog.close();
        // More than 18 digits counts as unconvertible rather than out of range.
        if (std::string(no).size() > 18) {
            // Too large for a number at all: a conversion error like any other.
            EXPECT_EQ(result, kFileConversionError);
            continue;
        }
        EXPECT_EQ(result, kFileDone);
        for (int k = 1; k <= kAppCount; ++k) {
            // The out-of-range block's rule lands nowhere, and App3's block after it is still
            // read.
            for (int r = 1; r <= kSchemaMapRows; ++r) EXPECT_NE(Cell(ctx, k, r, 1), "cn#uid");
        }
        EXPECT_EQ(Cell(ctx, 3, 1, 1), "mail#mail");
        EXPECT_NE(ReadBytes(logPath).find("Issue:qavReadSchemaMap:entity-no " + std::string(no) +
                                          " at line 5 of " + FilePath().string()),
                  std::string::npos);
    }
}

// Takes all N − 1 bytes of a literal, embedded NULs included; a string built from a plain char
// pointer would stop at the first NUL.
template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

TEST_F(SchemaMapFileTest, BadInputIsReadWithoutHarm) {
    std::vector<std::string> manyRules = EntityHead(2, "AD", "Corp", 1);
    // Sixty rules for App2, whose count is set to 60 below; only the first kSchemaMapRows fit.
    for (int r = 1; r <= 60; ++r) Append(manyRules, Rule("i" + std::to_string(r), "a"));
    manyRules.emplace_back("</entity>");
    Append(manyRules, EntityHead(3, "LDAP", "Dir", 1));
    Append(manyRules, Rule("cn", "uid"));
    manyRules.emplace_back("</entity>");

    // Neither the rule nor the block is closed.
    std::vector<std::string> unclosed = EntityHead(2, "AD", "Corp", 1);
    Append(unclosed, {"<qav-rule name=\"qav-schema-map\">", "<idv-name>cn</idv-name>",
                      "<app-name>uid</app-name>", "<merge-auth>App</merge-auth>"});

    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::function<void(const Context&)> check;
    };
    const Case cases[] = {
        {"more than 50 rules", manyRules,
         [](const Context& ctx) {
             // Rule 50 is the last one stored, and the block after the overflow is still read.
             EXPECT_EQ(Cell(ctx, 2, 50, 1), "i50#a");
             EXPECT_EQ(Cell(ctx, 3, 1, 1), "cn#uid");
         }},
        {"missing closing lines", unclosed,
         [](const Context& ctx) {
             // A rule cut off before its closing lines is still stored with the fields it had.
             EXPECT_EQ(Cell(ctx, 2, 1, 1), "cn#uid");
             EXPECT_EQ(Cell(ctx, 2, 1, 2), "App");
         }},
        {"binary bytes",
         {Bytes("\0\x13<entity>\xff"), Bytes("<entity>"), Bytes("<entity-no>2</entity-no>"),
          Bytes("<qav-rule>"), Bytes("<idv-name>c\0n\xe9</idv-name>"),
          Bytes("<app-name>\x01</app-name>")},
         // The file is no UTF-8: it reads as Windows-1252, 0xE9 as "\xC3\xA9".
         [](const Context& ctx) { EXPECT_EQ(Cell(ctx, 2, 1, 1), Bytes("c\0n\xC3\xA9#\x01")); }},
        {"garbage",
         {"<<<>>>", "/>/</", "\"\"=\"=", "<entity", "no tags at all", ">", "<", "<entity-no>"},
         [](const Context& ctx) { EXPECT_EQ(Cell(ctx, 2, 1, 1), ""); }},
        {"1 MB line",
         {"<entity>", "<entity-no>2</entity-no>", "<qav-rule>",
          "<idv-name>" + std::string(1 << 20, 'y') + "</idv-name>", "<app-name>a</app-name>",
          "<merge-auth>" + std::string(1 << 20, 'm') + "</merge-auth>"},
         [](const Context& ctx) {
             // Each value is cut to 128 characters.
             EXPECT_EQ(Cell(ctx, 2, 1, 1), std::string(128, 'y'));
             EXPECT_EQ(Cell(ctx, 2, 1, 2), std::string(128, 'm'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        // App2's count of 60 lets every case use rows up to kSchemaMapRows.
        ctx.project.SchemaRowCount = {kMaxRecordValues, 6, 60, 8, 13, 0};
        WriteMapFile(c.body);
        EXPECT_EQ(ReadSchemaMap(ctx), kFileDone);
        c.check(ctx);
    }
}

TEST_F(SchemaMapFileTest, FolderAndFileFailures) {
    m_ctx.project.rec.ProjPath = "";
    // A blank project folder is refused by both reader and writer.
    EXPECT_EQ(ReadSchemaMap(m_ctx), kFileFolderBlank);
    EXPECT_EQ(WriteSchemaMap(m_ctx.project), kFileFolderBlank);

    m_ctx.project.rec.ProjPath = m_dir.path();
    // The folder exists, but no map file has been written there yet.
    EXPECT_EQ(ReadSchemaMap(m_ctx), kFileNotOpened);

    WriteBytes(m_dir / "plain", "x");
    m_ctx.project.rec.ProjPath = m_dir / "plain/sub";
    // A regular file in the path cannot be opened as a folder.
    EXPECT_EQ(WriteSchemaMap(m_ctx.project), kFileNotOpened);
}

TEST_F(SchemaMapFileTest, FailedSaveLeavesWhatWasThere) {
    // A folder in the file's place makes the write fail.
    fs::create_directory(FilePath());
    WriteBytes(FilePath() / "keep.txt", "old");
    StoreSchemaMapCell(m_ctx.project, MapCell::Pair, 2, 1, "cn#uid", true);
    EXPECT_EQ(WriteSchemaMap(m_ctx.project), kFileNotOpened);
    EXPECT_EQ(ReadBytes(FilePath() / "keep.txt"), "old");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(m_dir.path())) {
        (void)e;
        ++entries;
    }
    // The directory holds only that folder, so the failed write left no other file.
    EXPECT_EQ(entries, 1);
    // Reading a folder as the map file fails in the same way.
    EXPECT_EQ(ReadSchemaMap(m_ctx), kFileNotOpened);
}

}  // namespace
}  // namespace qav
