#include "project/match_rules_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "shell/context.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;

using test::Join;
using test::ReadBytes;
using test::WriteBytes;

class MatchRulesFileTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(m_ctx); }

    // A project named "HR Pilot" number P1 in the test folder (given without a trailing
    // slash, as a user may type it), ready to read as the project opening does.
    void Prepare(Context& ctx) const {
        ctx.project.SetProjName("HR Pilot");
        ctx.project.rec.ProjNo = "P1";
        ctx.project.rec.ProjPath = m_dir.path();
        ctx.project.state.ProjectUIState = kUiLoading;
    }
    fs::path FilePath() const { return m_dir / "HR_Pilot_P1_match.xml"; }

    // The matching-rule file with the given lines between the header and the last line.
    void WriteRuleFile(const std::vector<std::string>& body) const {
        std::vector<std::string> lines = {
            "<qav_version>1</qav_version>", "<qav_project>1</qav_project>",
            "<qav_project-name>HR Pilot</qav_project-name>", "<qav-rule name=\"matching\">"};
        lines.insert(lines.end(), body.begin(), body.end());
        lines.emplace_back("</qav-rule>");
        WriteBytes(FilePath(), Join(lines));
    }

    test::TempFolder m_dir;
    test::RecordingHost m_host;
    Context m_ctx{m_host};
};

// The 20 lines of one rule-set block.
std::vector<std::string> Block(const std::string& no, const std::string& type,
                               const std::vector<std::array<std::string, 4>>& conditions) {
    std::vector<std::string> b = {"<attr-name class-name=\"User\" MatchNo=" + no + ">",
                                  "<qav-matchno>" + no + "</qav-matchno>",
                                  "<entity-type>" + type + "</entity-type>"};
    for (const auto& c : conditions) {
        b.push_back("<idv-name>" + c[0] + "</idv-name>");
        b.push_back("<app-name>" + c[1] + "</app-name>");
        b.push_back("<operator>" + c[2] + "</operator>");
        b.push_back("<operatorbrkt>" + c[3] + "</operatorbrkt>");
    }
    b.emplace_back("</attr-name>");
    return b;
}

TEST_F(MatchRulesFileTest, AllNineRuleSetsSurviveWriteAndRead) {
    const char* ops[] = {"and", "or"};
    for (int i = 1; i <= kAppSlots; ++i) {
        auto& set = m_ctx.project.matchRules.sets[static_cast<std::size_t>(i)];
        m_ctx.project.matchRules.StoreMatchNo(i, std::to_string(i));
        set.cell[1] = "Type" + std::to_string(i);
        for (std::size_t p = 3; p <= 6; ++p) {
            const std::string tag = std::to_string(i) + "_" + std::to_string(p);
            set.cell[p] = "idv" + tag + "#app" + tag;
            set.op[p] = ops[(static_cast<std::size_t>(i) + p) % 2];
            if (p >= 4) set.bracket[p] = (static_cast<std::size_t>(i) + p) % 3 == 0 ? ")" : "";
        }
    }
    ASSERT_EQ(WriteMatchRules(m_ctx.project), kFileDone);
    EXPECT_EQ(m_ctx.project.rec.ProjPath, m_dir.path() + "/");

    test::RecordingHost host;
    Context back(host);
    Prepare(back);
    ASSERT_EQ(ReadMatchRules(back.project), kFileDone);
    for (std::size_t i = 1; i <= kAppSlots; ++i) {
        SCOPED_TRACE(i);
        const auto& want = m_ctx.project.matchRules.sets[i];
        const auto& got = back.project.matchRules.sets[i];
        EXPECT_EQ(got.MatchNo, std::to_string(i));
        EXPECT_EQ(got.cell[1], want.cell[1]);
        for (std::size_t p = 3; p <= 6; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(got.cell[p], want.cell[p]);
            EXPECT_EQ(got.op[p], want.op[p]);
            EXPECT_EQ(got.bracket[p], want.bracket[p]);
        }
    }
}

// The type column keeps whole characters: a type whose twelfth byte falls inside a UTF-8
// character is cut before that character, on reading and on saving, so a saved type reads
// back as it was saved.
TEST_F(MatchRulesFileTest, TypeIsCutOnACharacterBoundary) {
    struct Case {
        std::string type;
        std::string kept;
    };
    const Case cases[] = {
        {"ABCDEFGHIJK\xC3\xA9", "ABCDEFGHIJK"},         // "é" across byte 12
        {"ABCDEFGHIJ\xC3\xA9X", "ABCDEFGHIJ\xC3\xA9"},  // "é" ends at byte 12
        {"\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF",
         "\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF"},
        {"ABCDEFGHI\xE2\x82\xAC", "ABCDEFGHI\xE2\x82\xAC"},  // "€" ends at byte 12
        {"ABCDEFGHIJ\xE2\x82\xAC", "ABCDEFGHIJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WriteRuleFile(Block("1", c.type, {}));
        {
            test::RecordingHost host;
            Context read(host);
            Prepare(read);
            ASSERT_EQ(ReadMatchRules(read.project), kFileDone);
            EXPECT_EQ(read.project.matchRules.sets[1].cell[1], c.kept);
        }
        m_ctx.project.matchRules.sets[1].cell[1] = c.type;
        m_ctx.project.matchRules.StoreMatchNo(1, "1");
        ASSERT_EQ(WriteMatchRules(m_ctx.project), kFileDone);
        const std::string saved = ReadBytes(FilePath());
        EXPECT_NE(saved.find("<entity-type>" + c.kept + "</entity-type>"), std::string::npos);
        test::RecordingHost host;
        Context back(host);
        Prepare(back);
        ASSERT_EQ(ReadMatchRules(back.project), kFileDone);
        EXPECT_EQ(back.project.matchRules.sets[1].cell[1], c.kept);
    }
}

TEST_F(MatchRulesFileTest, FileIsByteExact) {
    auto& sets = m_ctx.project.matchRules.sets;
    m_ctx.project.matchRules.StoreMatchNo(2, "2");
    // Longer than the file's type column: only the first 12 characters are written.
    sets[2].cell[1] = "GenericDirectory";
    sets[2].cell[3] = "mail#email";
    // Not shown in the file: the first condition has no bracket.
    sets[2].bracket[3] = ")";

    ASSERT_EQ(WriteMatchRules(m_ctx.project), kFileDone);
    const std::string bytes = ReadBytes(FilePath());

    // A last line without CR LF is marked "<no CR LF>" and fails the last-line check below.
    const std::vector<std::string> lines = test::CrLfLines(bytes);
    ASSERT_EQ(lines.size(), 185u);
    for (const auto& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos) << l;

    const std::vector<std::string> head = {
        "<qav_version>1</qav_version>", "<qav_project>1</qav_project>",
        "<qav_project-name>HR Pilot</qav_project-name>", "<qav-rule name=\"matching\">"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), head);
    EXPECT_EQ(lines.back(), "</qav-rule>");
    // An unused rule set keeps its default number "0" and writes every condition as unset.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 24),
              Block("0", "",
                    {{"-1", "-1", "", ""},
                     {"-1", "-1", "", ""},
                     {"-1", "-1", "", ""},
                     {"-1", "-1", "", ""}}));
    // One condition: written at the first position, the other three as "-1".
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 24, lines.begin() + 44),
              Block("2", "GenericDirec",
                    {{"mail", "email", "", ""},
                     {"-1", "-1", "", ""},
                     {"-1", "-1", "", ""},
                     {"-1", "-1", "", ""}}));
}

TEST_F(MatchRulesFileTest, ReadingRules) {
    using Cond = std::array<std::string, 4>;
    const Cond unset = {"-1", "-1", "", ""};
    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::size_t set;
        std::string matchNo, type, cond1, cond2, op4, bracket4, bracket5;
    };
    std::vector<std::string> twoBlocks = Block("1", "IDV", {unset, unset, unset, unset});
    for (const auto& l : Block("7", "AD",
                               {{"mail", "upn", "", ")"},
                                {"cn", "sAMAccountName", "or", ")"},
                                {"sn", "sn", "and", "("},
                                unset}))
        twoBlocks.push_back(l);
    std::vector<std::string> longType = Block("1", "Application1234", {{"a", "b", "", ""}});
    std::vector<std::string> noType = Block("1", "x", {{"a", "b", "and", ""}});
    noType.erase(noType.begin() + 2);
    const Case cases[] = {
        // The number in the file is not trusted: a set is numbered by its position.
        {"matchno 7 in block 2", twoBlocks, 2, "2", "AD", "mail#upn", "cn#sAMAccountName", "or",
         ")", "("},
        {"type cut to 12", longType, 1, "1", "Application1", "a#b", "", "", "", ""},
        // Without an entity type the block never reaches its conditions.
        {"no entity-type", noType, 1, "1", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        WriteRuleFile(c.body);
        ASSERT_EQ(ReadMatchRules(ctx.project), kFileDone);
        const auto& s = ctx.project.matchRules.sets[c.set];
        EXPECT_EQ(s.MatchNo, c.matchNo);
        EXPECT_EQ(s.cell[1], c.type);
        EXPECT_EQ(s.cell[3], c.cond1);
        EXPECT_EQ(s.cell[4], c.cond2);
        EXPECT_EQ(s.op[4], c.op4);
        // A bracket at the first condition is never taken.
        EXPECT_EQ(s.bracket[3], "");
        EXPECT_EQ(s.bracket[4], c.bracket4);
        EXPECT_EQ(s.bracket[5], c.bracket5);
    }
}

TEST_F(MatchRulesFileTest, LineFeedOnlyFileReads) {
    std::string text;
    for (const auto& l : Block("1", "IDV", {{"mail", "mail", "", ""}})) text += l + "\n";
    WriteBytes(FilePath(), text);
    ASSERT_EQ(ReadMatchRules(m_ctx.project), kFileDone);
    EXPECT_EQ(m_ctx.project.matchRules.sets[1].cell[1], "IDV");
    EXPECT_EQ(m_ctx.project.matchRules.sets[1].cell[3], "mail#mail");
}

template <std::size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

TEST_F(MatchRulesFileTest, BadInputIsReadWithoutHarm) {
    std::vector<std::string> tenBlocks;
    for (int i = 1; i <= 10; ++i) {
        const std::string n = std::to_string(i);
        for (const auto& l : Block(n, "T" + n, {{"i" + n, "a" + n, "", ""}}))
            tenBlocks.push_back(l);
    }
    std::vector<std::string> unclosed = Block("1", "IDV", {{"cn", "uid", "", ""}});
    unclosed.pop_back();
    const auto& sets = [](const Context& ctx) -> const PerApp<MatchRuleSet>& {
        return ctx.project.matchRules.sets;
    };
    struct Case {
        const char* what;
        std::vector<std::string> body;
        std::function<void(const Context&)> check;
    };
    const Case cases[] = {
        {"ten blocks", tenBlocks,
         [&](const Context& ctx) {
             // The tenth block has no rule set and changes nothing.
             EXPECT_EQ(sets(ctx)[1].cell[3], "i1#a1");
             EXPECT_EQ(sets(ctx)[9].cell[3], "i9#a9");
             EXPECT_EQ(sets(ctx)[9].cell[1], "T9");
         }},
        {"missing closing lines", unclosed,
         [&](const Context& ctx) { EXPECT_EQ(sets(ctx)[1].cell[3], "cn#uid"); }},
        {"binary bytes",
         {Bytes("\0\x13\xff<attr-name>\x01"), Bytes("<attr-name>"),
          Bytes("<entity-type>\x80\x13<x>"), Bytes("<idv-name>\0a\xe9</idv-name>"),
          "<app-name>z</app-name>"},
         // Bytes other than the scanner's stop character are kept; the file is no UTF-8,
         // so it reads as Windows-1252 and 0xE9 is "\xC3\xA9".
         [&](const Context& ctx) { EXPECT_EQ(sets(ctx)[1].cell[3], Bytes("\0a\xC3\xA9#z")); }},
        {"garbage",
         {"<<<>>>", "/>/</", "\"\"=\"=", "<attr-name", "no tags at all", ">", "<"},
         [&](const Context& ctx) { EXPECT_EQ(sets(ctx)[1].cell[1], ""); }},
        {"1 MB line",
         {"<attr-name>", "<entity-type>" + std::string(1 << 20, 'x') + "</entity-type>",
          "<idv-name>" + std::string(1 << 20, 'y') + "</idv-name>", "<app-name>a</app-name>"},
         [&](const Context& ctx) {
             EXPECT_EQ(sets(ctx)[1].cell[1], std::string(12, 'x'));
             EXPECT_EQ(sets(ctx)[1].cell[3], std::string(128, 'y'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingHost host;
        Context ctx(host);
        Prepare(ctx);
        WriteRuleFile(c.body);
        EXPECT_EQ(ReadMatchRules(ctx.project), kFileDone);
        c.check(ctx);
    }
}

TEST_F(MatchRulesFileTest, FolderAndFileFailures) {
    // A blank project folder: neither read nor written.
    m_ctx.project.rec.ProjPath = "";
    EXPECT_EQ(ReadMatchRules(m_ctx.project), kFileFolderBlank);
    EXPECT_EQ(WriteMatchRules(m_ctx.project), kFileFolderBlank);

    // A missing file is skipped with "not opened".
    m_ctx.project.rec.ProjPath = m_dir.path();
    EXPECT_EQ(ReadMatchRules(m_ctx.project), kFileNotOpened);

    // A folder below a regular file cannot hold the file.
    WriteBytes(m_dir / "plain", "x");
    m_ctx.project.rec.ProjPath = m_dir / "plain/sub";
    EXPECT_EQ(WriteMatchRules(m_ctx.project), kFileNotOpened);
}

TEST_F(MatchRulesFileTest, FailedSaveLeavesWhatWasThere) {
    // The file's name is taken by a folder: the save fails and the folder with its content
    // stays, with no temporary file left beside it.
    fs::create_directory(FilePath());
    WriteBytes(FilePath() / "keep.txt", "old");
    EXPECT_EQ(WriteMatchRules(m_ctx.project), kFileNotOpened);
    EXPECT_EQ(ReadBytes(FilePath() / "keep.txt"), "old");
    int entries = 0;
    for (const auto& e : fs::directory_iterator(m_dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    // Reading a folder in its place is "not opened", not an empty rule table.
    EXPECT_EQ(ReadMatchRules(m_ctx.project), kFileNotOpened);
}

TEST_F(MatchRulesFileTest, SaveReplacesOldFileWhole) {
    WriteBytes(FilePath(), std::string(100000, 'x'));
    m_ctx.project.matchRules.sets[3].cell[3] = "cn#uid";
    ASSERT_EQ(WriteMatchRules(m_ctx.project), kFileDone);
    const std::string bytes = ReadBytes(FilePath());
    EXPECT_EQ(bytes.find('x' + std::string(10, 'x')), std::string::npos);
    EXPECT_EQ(bytes.substr(0, 28), "<qav_version>1</qav_version>");
}

}  // namespace
}  // namespace qav
