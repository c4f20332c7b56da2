/*
 * Checks the application configuration dialog code for application 3 of a copied end-to-end test
 * project. The covered functions read a CSV header into field names, save the dialog's schema grid
 * and special-account masks to the config and schema files, report duplicate attribute names and
 * fill in a blank config file name. Each case builds its own Opened. Its constructor opens the
 * copy with a fixed clock from the copy's folder. It then clears the host's messages, so the
 * checks see only what the call under test reports.
 */
#include "shell/app_config_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/records.h"
#include "shell/context.h"
#include "shell/project_files.h"
#include "shell/startup.h"
#include "support/e2e_project.h"
#include "support/fixed_clock.h"
#include "support/recording_host.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::E2EProjectCopy;
using test::ReadBytes;
using test::RecordingHost;

// The test project open, the current folder kept.
struct Opened {
    // Member order matters: previous is captured before the project is opened, and host is built
    // before ctx, which takes host in its constructor.
    fs::path previous = fs::current_path();
    E2EProjectCopy project;
    RecordingHost host;
    Context ctx{host};
    Opened() {
        ctx.clock = test::FixedClock;
        ctx.shell.StartFolder = project.dir();
        EXPECT_EQ(OpenQAVproject(ctx), OpenResult::kOpened);
        // Opening may report messages of its own; without this clear, every expected message list
        // would have to include them.
        host.messages.clear();
    }
    ~Opened() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when the saved folder can no
        // longer be entered.
        fs::current_path(previous, ec);
    }
    void writeInput(const std::string& name, const std::string& bytes) const {
        // Binary mode writes "\r\n" and "\t" exactly as given, so line-ending and delimiter cases
        // see the bytes the case lists.
        std::ofstream(fs::path(project.dir()) / "input" / name, std::ios::binary) << bytes;
    }
};

TEST(AppConfigEditTest, ReadCsvHeaderMessagesAndFields) {
    struct Case {
        const char* what;
        const char* inputType;
        const char* delim;
        const char* skip;
        const char* file;  // written into input/ as "h.csv" unless null
        const char* name;  // EntityFileName
        std::vector<bool> answers;
        std::vector<std::string> messages;
        std::vector<std::string> questions;
        std::vector<std::string> fields;
        const char* shown;
    };
    // The question asked only when the skip setting is a number above 0; the "#9" case has skip
    // "x" and the others "0", and none of them ask.
    const std::string skipQ =
        "The setting for lines to skip is set to 2 - Click Yes to use this value or No to read "
        "from the first line of the file...";
    std::string fiftyOne;
    for (int i = 0; i < 51; ++i) fiftyOne += (i ? ",f" : "f") + std::to_string(i);
    const std::string fiftyOneLine = fiftyOne + "\r\n";
    // In "quotes dropped" the quotes are removed but the comma inside them still splits, giving
    // four fields. "#9" is read as a tab. Declining the skip reads the first line as the header.
    // Skipping past the end counts as a blank header.
    const Case cases[] = {
        {"not CSV", "LDIF", ",", "0", "a,b\r\n", "h.csv", {}, {kNotCsvText}, {}, {}, ""},
        {"no delimiter", "CSV", "", "0", "a,b\r\n", "h.csv", {}, {kNoDelimiterText}, {}, {}, ""},
        {"missing file",
         "CSV",
         ",",
         "0",
         nullptr,
         "nope.csv",
         {},
         {"Cannot open input file: <input>nope.csv"},
         {},
         {},
         ""},
        {"blank header", "CSV", ",", "0", "\r\nx\r\n", "h.csv", {}, {kHeaderBlankText}, {}, {}, ""},
        {"empty file", "CSV", ",", "0", "", "h.csv", {}, {kHeaderBlankText}, {}, {}, ""},
        {"quotes dropped",
         "CSV",
         ",",
         "0",
         "\"uid\",\"given,Name\",sn\r\n",
         "h.csv",
         {},
         {},
         {},
         {"uid", "given", "Name", "sn"},
         "uid,given,Name,sn"},
        {"tab as #9", "CSV", "#9", "x", "a\tb\n", "h.csv", {}, {}, {}, {"a", "b"}, "a\tb"},
        {"skip used",
         "CSV",
         ";",
         "2",
         "junk\r\nmore\r\nx;y\r\n",
         "h.csv",
         {true},
         {},
         {skipQ},
         {"x", "y"},
         "x;y"},
        {"skip declined",
         "CSV",
         ";",
         "2",
         "junk\r\nmore\r\nx;y\r\n",
         "h.csv",
         {false},
         {},
         {skipQ},
         {"junk"},
         "junk"},
        {"skip past the end",
         "CSV",
         ";",
         "2",
         "only\r\n",
         "h.csv",
         {true},
         {kHeaderBlankText},
         {skipQ},
         {},
         ""},
        {"more fields than a schema takes",
         "CSV",
         ",",
         "0",
         fiftyOneLine.c_str(),
         "h.csv",
         {},
         {"The CSV header has 51 fields; a schema is made from at most 50 - <input>h.csv line 1"},
         {},
         {},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o;
        const std::size_t app = Ix(3);
        o.ctx.project.ent.EntityInputType[app] = c.inputType;
        o.ctx.project.ent.EntityCSVdelim[app] = c.delim;
        o.ctx.project.ent.EntityHeaderSkipLines[app] = c.skip;
        o.ctx.project.ent.EntityFileName[app] = c.name;
        if (c.file != nullptr) o.writeInput("h.csv", c.file);
        o.host.answers = c.answers;
        const CsvHeaderRead r = ReadCsvHeader(o.ctx, 3);
        // Expected messages name the folder the dialog reads from; "<input>" is 7 characters and
        // is replaced by it, e.g. "<input>nope.csv" becomes that folder followed by "nope.csv".
        const std::string input = DialogInputFolder(o.ctx, 3);
        std::vector<std::string> expected;
        for (std::string m : c.messages) {
            if (const auto at = m.find("<input>"); at != std::string::npos) m.replace(at, 7, input);
            expected.push_back(m);
        }
        EXPECT_EQ(o.host.messages, expected);
        EXPECT_EQ(o.host.questions, c.questions);
        // A successful read is exactly the case in which no message was shown.
        EXPECT_EQ(r.read, c.messages.empty());
        EXPECT_EQ(r.fields, c.fields);
        EXPECT_EQ(r.shown, c.shown);
    }
}

// Each row is a schema attribute named a1..aN, and the last xRows of them carry a lower-case "x".
// With 35 rows and 5 excluded, only 30 count toward the memory limit, so no warning is given. With
// 31 rows and none excluded, the limit is passed and the warning is shown.
TEST(AppConfigEditTest, SaveWritesMasksSchemaAndWarnsAboutMemoryRows) {
    struct Case {
        const char* what;
        int rows;
        int xRows;  // of them, marked "x"
        std::vector<std::string> masks;
        int mapPages;  // -1: left as it was
        std::vector<std::string> messages;
    };
    const std::string warn31 =
        "Schema saved but Rows loaded to memory = 31.. should be 30 or less.. use special X to "
        "exclude";
    const Case cases[] = {
        {"17 rows", 17, 0, {"svc", "adm"}, 3, {}},
        {"31 rows warn", 31, 0, {}, 4, {warn31}},
        {"35 rows, 5 excluded in lower case", 35, 5, {}, 5, {}},
        {"empty grid keeps the page count", 0, 0, {}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o;
        const std::size_t app = Ix(3);
        // A page count no case expects, so a save that leaves it alone is told apart from one that
        // writes it.
        o.ctx.project.schemaMap.MapPageCount[app] = 7;
        SchemaGrid grid;
        for (int i = 1; i <= c.rows; ++i) {
            grid.push_back(
                {"a" + std::to_string(i), "", "CIS", "SV", "10", i > c.rows - c.xRows ? "x" : ""});
        }
        const std::string schemaPath =
            o.project.dir() + "/" + o.ctx.project.ent.EntitySchFileName[app].str();
        const std::string schemaBefore = ReadBytes(schemaPath);
        SaveAppConfigDialog(o.ctx, 3, grid, c.masks);
        EXPECT_EQ(o.host.messages, c.messages);
        EXPECT_EQ(o.ctx.project.schemaMap.MapPageCount[app], c.mapPages < 0 ? 7 : c.mapPages);
        EXPECT_EQ(o.ctx.project.ent.EntitySpecialAccountMask[app].str(), JoinMasks(c.masks));
        const std::string config = ReadBytes(o.project.path("E2E_Test_T1_Ent_3_conf.xml"));
        EXPECT_NE(config.find("<qav-spaccmsk>" + JoinMasks(c.masks) + "</qav-spaccmsk>"),
                  std::string::npos);
        const std::string schema = ReadBytes(schemaPath);
        // An empty grid leaves the schema file byte for byte as it was; a filled one replaces its
        // attributes, so the copy's empno is gone.
        if (c.rows == 0) {
            EXPECT_EQ(schema, schemaBefore);
        } else {
            EXPECT_NE(schema.find("<attr-name>a" + std::to_string(c.rows) + "</attr-name>"),
                      std::string::npos);
            EXPECT_EQ(schema.find("<attr-name>empno</attr-name>"), std::string::npos);
        }
        // A lower-case "x" in the grid is written as upper-case "X" in the schema file.
        EXPECT_EQ(schema.find("<attr-sp1>X</attr-sp1>") != std::string::npos, c.xRows > 0);
    }
}

// Each duplicated name is listed once, in order of first appearance: "a" appears three times and
// "b" twice, while "c" is unique, giving {"a", "b"}.
TEST(AppConfigEditTest, DuplicateNamesAndConfFileName) {
    const SchemaGrid grid = {{"a", "", "", "", "1", ""}, {"b", "", "", "", "1", ""},
                             {"a", "", "", "", "1", ""}, {"a", "", "", "", "1", ""},
                             {"b", "", "", "", "1", ""}, {"c", "", "", "", "1", ""}};
    EXPECT_EQ(DuplicateNames(grid), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(DuplicateNames({}).empty());

    Opened o;
    // A name of only a space counts as blank and gets the default built from the project name and
    // application number; a name already set is kept.
    o.ctx.project.ent.EntityConfFileName[Ix(3)] = " ";
    EnsureConfFileName(o.ctx, 3);
    EXPECT_EQ(o.ctx.project.ent.EntityConfFileName[Ix(3)], "E2E_Test_T1_Ent_3_conf.xml");
    o.ctx.project.ent.EntityConfFileName[Ix(3)] = "mine.xml";
    EnsureConfFileName(o.ctx, 3);
    EXPECT_EQ(o.ctx.project.ent.EntityConfFileName[Ix(3)], "mine.xml");
}

}  // namespace
}  // namespace qav
