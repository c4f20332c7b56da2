/*
 * Tests the three side files an application may have: a Unix group file, an auxiliary name#value
 * file and a special-account file of attribute#mask entries. Each loader reads the application's
 * input folder, which is the start folder's input/ for "AUTO" and EntityPath for "MAN". It fills a
 * per-application store and sets a loaded flag that GroupsOfUser, AuxValueOf and MaskMatch depend
 * on. A failed load keeps whatever an earlier load stored and reports the path. LoadSideFiles runs
 * the loaders in order: groups (UNIX input only), aux, then the mask file. It returns false when a
 * mask file needed by selection "2" cannot be read.
 */
#include "loading/side_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loading/account_store.h"
#include "loading/load_time.h"
#include "loading_fixture.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/load_steps.h"
#include "support/recording_host.h"

namespace qav {
namespace {

// Each test gets its own temp folder as start folder and project path. The system name "Unix Box"
// appears in the progress lines that are checked below.
class SideFilesTest : public ::testing::Test {
protected:
    test::TempFolder dir;
    test::RecordingHost host;
    Context ctx{host};

    void SetUp() override {
        ctx.shell.StartFolder = dir.str();
        ctx.project.rec.ProjPath = dir.str();
        ctx.project.SetProjName("Side Test");
        ctx.project.rec.ProjNo = "P1";
        ctx.project.ent.systemname[2] = "Unix Box";
    }
    // A file in the automatic input folder (start folder + "input/").
    void Input(const std::string& name, std::string_view content) {
        test::WriteBytes(dir.fspath() / "input" / name, content);
    }
    // Closes the system log first so that every line written is on disk before it is read.
    std::string Log() {
        CloseSystemLog(ctx);
        return test::ReadBytes(SystemLogPath(ctx));
    }
};

TEST_F(SideFilesTest, AuxEntriesSplitAtFirstHashAndLookUpFirstOfAName) {
    // Lines split at the first "#": "two#a#b" stores value "a#b". A missing value is stored as
    // "-1", as is a missing name ("#noname"). The second "admin" line is stored but never found,
    // because lookup returns the first entry of a name.
    Input("aux.txt", "admin#yes\r\ntwo#a#b\r\nnovalue#\r\n#noname\r\nplain\r\nadmin#second\r\n");
    ctx.project.ent.EntityFileNameAux1[2] = "aux.txt";
    ASSERT_EQ(qavLoadAuxXSystemtoMem(ctx, 2), kSideFileLoaded);
    EXPECT_EQ(ctx.project.rec.AuxStoreLoaded[2], kStoreReady);
    ASSERT_EQ(ctx.stores[2].aux.entries().size(), 6U);
    EXPECT_EQ(ctx.stores[2].aux.entries()[3].EntitlementName, "-1");
    EXPECT_EQ(ctx.stores[2].aux.entries()[4].EntitlementValue, "-1");

    struct Case {
        const char* name;
        int result;
        const char* value;
    };
    // Lookup is case-sensitive ("Admin" is not found). An empty or "NULL" name is reported as not
    // available rather than not found.
    const Case cases[] = {
        {"admin", kAuxFound, "yes"},    {"two", kAuxFound, "a#b"},     {"novalue", kAuxFound, "-1"},
        {"plain", kAuxNotFound, ""},    {"-1", kAuxFound, "noname"},  // lines without a name
        {"Admin", kAuxNotFound, ""},    {"missing", kAuxNotFound, ""}, {"", kAuxNotAvailable, ""},
        {"NULL", kAuxNotAvailable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string value;
        EXPECT_EQ(AuxValueOf(ctx.project, ctx.stores, 2, c.name, value), c.result);
        EXPECT_EQ(value, c.value);
    }
    std::string value;
    // App 3 never loaded an aux file, so any lookup there is not available.
    EXPECT_EQ(AuxValueOf(ctx.project, ctx.stores, 3, "admin", value),
              kAuxNotAvailable);  // nothing loaded
}

// "AUTO" reads from the start folder's input/ and ignores EntityPath. "MAN" reads from EntityPath,
// here the temp folder plus "mine".
TEST_F(SideFilesTest, FilesAreReadFromTheApplicationsInputFolder) {
    struct Case {
        const char* mode;
        const char* manualSub;  // sub-folder of the temp folder for "MAN"
        const char* fileFolder;
    };
    const Case cases[] = {{"AUTO", "", "input"}, {"MAN", "mine", "mine"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        test::RecordingHost h;
        Context cx(h);
        cx.shell.StartFolder = dir.str();
        cx.project.ent.EntityPathAutoMan[3] = c.mode;
        cx.project.ent.EntityPath[3] = dir.str() + c.manualSub;
        test::WriteBytes(dir.fspath() / c.fileFolder / "g.txt", "ops:x:1:ann\n");
        test::WriteBytes(dir.fspath() / c.fileFolder / "a.txt", "ops#1\n");
        test::WriteBytes(dir.fspath() / c.fileFolder / "s.txt", "cn#svc*\n");
        cx.project.ent.EntityFileName2[3] = "g.txt";
        cx.project.ent.EntityFileNameAux1[3] = "a.txt";
        cx.project.ent.EntityFileNameSAM1[3] = "s.txt";
        EXPECT_EQ(GroupFilePath(cx, 3), (dir.fspath() / c.fileFolder / "g.txt").string());
        EXPECT_EQ(qavLoadUnixGrpXSystemtoMem(cx, 3), kSideFileLoaded);
        EXPECT_EQ(qavLoadAuxXSystemtoMem(cx, 3), kSideFileLoaded);
        EXPECT_EQ(qavLoadSAMXSystemtoMem(cx, 3), kSideFileLoaded);
        EXPECT_EQ(GroupsOfUser(cx.project, cx.stores, 3, "ann"), "ops");
        EXPECT_EQ(cx.stores[3].aux.entries().size(), 1U);
        ASSERT_EQ(cx.stores[3].masks.size(), 1U);
        EXPECT_EQ(cx.stores[3].masks[0].MaskAttr, "cn");
        EXPECT_EQ(cx.stores[3].masks[0].MaskValue, "svc*");
        // Removing the folder after each mode means the other mode cannot pass by finding files
        // left behind.
        std::filesystem::remove_all(dir.fspath() / c.fileFolder);
    }
}

// A line gives up to four fields: name, password, GID and user list. The last field keeps any
// further delimiters ("a:b"), and quotes around the name are dropped. Missing fields stay empty,
// and "NULL" gives four empty fields.
TEST_F(SideFilesTest, GroupLinesParseIntoFourFields) {
    struct Case {
        const char* line;
        const char* name;
        const char* password;
        const char* gid;
        const char* users;
    };
    const Case cases[] = {
        {"wheel:x:10:alice,bob", "wheel", "x", "10", "alice,bob"},
        {"\"staff\":x:20:bob", "staff", "x", "20", "bob"},
        {"empty:x:30:", "empty", "x", "30", ""},
        {"nogid:x:40", "nogid", "x", "", ""},  // no delimiter after the GID
        {"only:", "only", "", "", ""},
        {"grp::50:a:b", "grp", "", "50", "a:b"},
        {"", "", "", "", ""},
        {"NULL", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const qavUnixGrpR g = ParseGroupLine(c.line, ":");
        EXPECT_EQ(g.group_name, c.name);
        EXPECT_EQ(g.password, c.password);
        EXPECT_EQ(g.GID, c.gid);
        EXPECT_EQ(g.user_list, c.users);
    }
}

TEST_F(SideFilesTest, GroupListsOfUsers) {
    Input("group",
          "wheel:x:10:alice,bob\n\"staff\":x:20:bob\nempty:x:30:\n"
          "spaced:x:50: carol , dave\n\ndevs:x:60:carol,alice\n");
    ctx.project.ent.EntityFileName2[2] = "group";
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileLoaded);
    // Six records from seven lines: the blank line counts, and the line with an empty user list
    // does too.
    EXPECT_EQ(ctx.stores[2].groups.size(), 6U);  // the blank line is a record too

    struct Case {
        const char* user;
        const char* groups;
    };
    // Groups come back joined by ";" in file order. User names match exactly, without trimming, so
    // " carol " in "spaced" does not match "carol" and "dave " does not match "dave". A user in no
    // group gets "", while an empty or "null" user gets "null".
    const Case cases[] = {
        {"alice", "wheel;devs"}, {"bob", "wheel;staff"}, {"carol", "devs"}, {"dave", ""},
        {"Alice", ""},           {"", "null"},           {"null", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 2, c.user), c.groups);
    }
    // Without a loaded group store the answer is "null", as for an empty user name.
    EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 4, "alice"), "null");  // no group file loaded
}

// EntityCSVdelim2 splits the fields and EntityCSVentitlementdelim2 splits the user list. The
// result is still joined with ";".
TEST_F(SideFilesTest, GroupFileUsesConfiguredDelimiters) {
    Input("grp.txt", "admins|x|1|ann;ben\r\nusers|x|2|ben\r\n");
    ctx.project.ent.EntityFileName2[2] = "grp.txt";
    ctx.project.ent.EntityCSVdelim2[2] = "|";
    ctx.project.ent.EntityCSVentitlementdelim2[2] = ";";
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileLoaded);
    EXPECT_EQ(ctx.stores[2].groups[0].GID, "1");
    EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 2, "ben"), "admins;users");
    EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 2, "ann"), "admins");
}

// The system log must be open for the "cannot open" lines checked at the end.
TEST_F(SideFilesTest, UnreadableFileKeepsEarlierContentAndIsLogged) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    Input("group", "ops:x:1:ann\n");
    Input("aux.txt", "ops#1\n");
    Input("sam.txt", "cn#svc*\n");
    ctx.project.ent.EntityFileName2[2] = "group";
    ctx.project.ent.EntityFileNameAux1[2] = "aux.txt";
    ctx.project.ent.EntityFileNameSAM1[2] = "sam.txt";
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileLoaded);
    ASSERT_EQ(qavLoadAuxXSystemtoMem(ctx, 2), kSideFileLoaded);
    ASSERT_EQ(qavLoadSAMXSystemtoMem(ctx, 2), kSideFileLoaded);

    // A folder where each file should be: nothing can be read.
    std::filesystem::create_directories(dir / "input/folder");
    ctx.project.ent.EntityFileName2[2] = "folder";
    ctx.project.ent.EntityFileNameAux1[2] = "folder";
    ctx.project.ent.EntityFileNameSAM1[2] = "folder";
    // A failed reload returns kSideFileNotRead without clearing the store. The lookups below still
    // see the earlier group, aux and mask entries.
    EXPECT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileNotRead);
    EXPECT_EQ(qavLoadAuxXSystemtoMem(ctx, 2), kSideFileNotRead);
    EXPECT_EQ(qavLoadSAMXSystemtoMem(ctx, 2), kSideFileNotRead);

    EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 2, "ann"), "ops");
    std::string value;
    EXPECT_EQ(AuxValueOf(ctx.project, ctx.stores, 2, "ops", value), kAuxFound);
    EXPECT_EQ(ctx.stores[2].masks.size(), 1U);

    const std::string path = dir / "input/folder";
    const std::string log = Log();
    for (const char* loader :
         {"qavLoadUnixGrpXSystemtoMem", "qavLoadAuxXSystemtoMem", "qavLoadSAMXSystemtoMem"}) {
        SCOPED_TRACE(loader);
        // Each loader writes its own "Issue:<loader>:cannot open <path>" line, ended by CR LF.
        EXPECT_NE(log.find("Issue:" + std::string(loader) + ":cannot open " + path + "\r\n"),
                  std::string::npos);
    }
}

// What the export reader refuses, every side file refuses too, before reading a byte: a
// folder, an empty device and an endless one (read line by line it would fill memory).
TEST_F(SideFilesTest, FoldersAndDevicesAreRefusedAndNamed) {
    struct Case {
        const char* label;
        std::function<void(const std::filesystem::path&)> make;
        const char* why;
    };
    const Case cases[] = {
        {"a folder", [](const auto& p) { std::filesystem::create_directories(p); },
         "is a folder, not a file"},
        {"a link to /dev/null",
         [](const auto& p) { std::filesystem::create_symlink("/dev/null", p); },
         "is a device or pipe, not a file"},
        {"a link to /dev/zero",
         [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "is a device or pipe, not a file"},
    };
    struct Loader {
        const char* name;
        std::function<int(Context&)> load;
    };
    const Loader loaders[] = {
        {"qavLoadUnixGrpXSystemtoMem", [](Context& c) { return qavLoadUnixGrpXSystemtoMem(c, 2); }},
        {"qavLoadAuxXSystemtoMem", [](Context& c) { return qavLoadAuxXSystemtoMem(c, 2); }},
        {"qavLoadSAMXSystemtoMem", [](Context& c) { return qavLoadSAMXSystemtoMem(c, 2); }},
    };
    // Each case gets a new name (side1, side2, ...), because a symlink cannot be made over an
    // existing path.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "side" + std::to_string(++n);
        c.make(dir.fspath() / "input" / name);
        ctx.project.ent.EntityFileName2[2] = name;
        ctx.project.ent.EntityFileNameAux1[2] = name;
        ctx.project.ent.EntityFileNameSAM1[2] = name;
        const std::string path = dir / ("input/" + name);
        for (const Loader& l : loaders) {
            SCOPED_TRACE(std::string(c.label) + ", " + l.name);
            // Cleared per loader so that each refusal is shown to write exactly one progress line.
            host.progressLines.clear();
            EXPECT_EQ(l.load(ctx), kSideFileNotRead);
            EXPECT_EQ(host.progressLines,
                      std::vector<std::string>{"!.. Cannot read " + path + ": " + c.why});
        }
        // After a refusal no store is marked ready; a refused file is not treated as loaded.
        EXPECT_NE(ctx.project.rec.GroupStoreLoaded[2], kStoreReady);
        EXPECT_NE(ctx.project.rec.AuxStoreLoaded[2], kStoreReady);
        EXPECT_NE(ctx.project.rec.SamStoreLoaded[2], kStoreReady);
    }
}

// Without its special-account file a run would count service accounts as people: the run
// step shows an error naming the file and tells the run to end; the setting stays.
TEST_F(SideFilesTest, SpecialAccountFileThatCannotBeReadEndsTheRun) {
    std::filesystem::create_directories(dir / "input/masks");
    struct Case {
        const char* label;
        const char* file;
        std::string why;
    };
    const Case cases[] = {
        {"missing", "missing.txt", "cannot be found"},
        {"a folder", "masks", "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        host.errors.clear();
        ctx.project.ent.EntitySpecialAccountMaskSelect[2] = "2";
        ctx.project.ent.EntityFileNameSAM1[2] = c.file;
        // The run step fails and shows one error naming the full path and the reason. Selection
        // "2" is left as it was.
        EXPECT_FALSE(LoadSideFiles(ctx, 2));
        EXPECT_EQ(host.errors, std::vector<std::string>{
                                   "Special account file " + dir / "input/" + c.file + " " + c.why +
                                   " - special accounts would be counted as people. "
                                   "Report will exit..."});
        EXPECT_EQ(ctx.project.ent.EntitySpecialAccountMaskSelect[2], "2");
    }
    Input("sam.txt", "cn#svc*\n");
    ctx.project.ent.EntityFileNameSAM1[2] = "sam.txt";
    host.errors.clear();
    // Once the file is readable the same settings load, with no error, and the mask store is
    // ready.
    EXPECT_TRUE(LoadSideFiles(ctx, 2));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(ctx.project.rec.SamStoreLoaded[2], kStoreReady);
}

TEST_F(SideFilesTest, MissingGroupFileLeavesUsersWithoutGroupList) {
    ctx.project.ent.EntityFileName2[2] = "nowhere";
    // A missing group file leaves no group store, so the lookup answers "null" rather than "".
    EXPECT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileNotRead);
    EXPECT_EQ(GroupsOfUser(ctx.project, ctx.stores, 2, "ann"), "null");
    // A blank auxiliary name is nothing to load, not a failure.
    EXPECT_EQ(qavLoadAuxXSystemtoMem(ctx, 2), kSideFileLoaded);
    EXPECT_EQ(ctx.project.rec.AuxStoreLoaded[2], kStoreEmpty);
}

TEST_F(SideFilesTest, RunStepLoadsInOrderAndStopsAtAnUnreadableMaskFile) {
    Input("group", "ops:x:1:ann\n");
    Input("aux.txt", "ops#1\n");
    ctx.project.ent.EntityInputType[2] = "UNIX";
    ctx.project.ent.EntityFileName2[2] = "group";
    ctx.project.ent.EntityFileNameAux1[2] = "aux.txt";
    ctx.project.ent.EntityFileNameSAM1[2] = "missing.txt";
    ctx.project.ent.EntitySpecialAccountMaskSelect[2] = "2";

    // The run step reads groups, then aux, then the mask file; the missing mask file under
    // selection "2" makes it fail. The "!.. Could NOT load" line follows the mask attempt, and the
    // stores loaded before it stay ready.
    EXPECT_FALSE(LoadSideFiles(ctx, 2));
    const std::vector<std::string> expected = {
        "-> Loading Unix Box Unix Groups",
        "-> Loading Unix Box Aux File",
        "-> Loading Unix Box Special Account Mask from file",
        "!.. Could NOT load Unix Box Special Account Mask from file",
    };
    EXPECT_EQ(host.progressLines, expected);
    EXPECT_EQ(host.errors.size(), 1U);
    EXPECT_EQ(ctx.project.ent.EntitySpecialAccountMaskSelect[2], "2");
    EXPECT_EQ(ctx.project.rec.GroupStoreLoaded[2], kStoreReady);
    EXPECT_EQ(ctx.project.rec.AuxStoreLoaded[2], kStoreReady);

    // A CSV application does not read its group file.
    host.progressLines.clear();
    // A CSV application skips its group file, and with no aux name and selection "0" no step runs,
    // so no progress line appears.
    ctx.project.ent.EntityInputType[2] = "CSV";
    ctx.project.ent.EntityFileNameAux1[2] = "";
    ctx.project.ent.EntitySpecialAccountMaskSelect[2] = "0";
    EXPECT_TRUE(LoadSideFiles(ctx, 2));
    EXPECT_TRUE(host.progressLines.empty());
}

TEST_F(SideFilesTest, VerboseLinesAndTheProgressListKeptShort) {
    std::string content = "first:x:1:ann\n";
    // 5003 lines in all: "first" plus g2 to g5003.
    for (int i = 2; i <= 5003; ++i) content += "g" + std::to_string(i) + ":x:" + "1:ann\n";
    Input("group", content);
    ctx.project.ent.EntityFileName2[2] = "group";
    ctx.report.verboseDisplay = 1;

    // Every line after the 5000th clears the list once it has been added.
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 2), kSideFileLoaded);
    EXPECT_EQ(host.progressClears, 3);
    EXPECT_TRUE(host.progressLines.empty());
    EXPECT_EQ(ctx.stores[2].groups.size(), 5003U);

    test::RecordingHost quiet;
    Context cx(quiet);
    cx.shell.StartFolder = dir.str();
    cx.project.ent.EntityFileName2[2] = "group";
    cx.report.verboseDisplay = 1;
    Input("group", "first:x:1:ann\r\nsecond:x:2:\r\n");
    // A short file never clears the list. Verbose lines read "<number> - <line>" with the CR LF
    // removed.
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(cx, 2), kSideFileLoaded);
    const std::vector<std::string> expected = {"1 - first:x:1:ann", "2 - second:x:2:"};
    EXPECT_EQ(quiet.progressLines, expected);
    EXPECT_EQ(quiet.progressClears, 0);
}

TEST_F(SideFilesTest, SpecialAccountFileEntriesAreMasksPerAttribute) {
    Input("sam.txt", "cn#svc*\ncn#*adm\nmail#*@robots.example\n");
    ctx.project.ent.EntityFileNameSAM1[2] = "sam.txt";
    // Entries are grouped by attribute, and several masks for the same attribute (cn) all apply.
    ASSERT_EQ(qavLoadSAMXSystemtoMem(ctx, 2), kSideFileLoaded);
    struct Case {
        const char* attribute;
        const char* value;
        bool hit;
    };
    // With selection "2" the attribute name matches without regard to case ("CN" and "cn"), and so
    // does the value ("SVC-backup" hits "svc*"). An attribute with no entries (UID) never hits,
    // and cn masks do not apply to MAIL values.
    const Case cases[] = {
        {"CN", "SVC-backup", true},
        {"cn", "webadm", true},
        {"CN", "alice", false},
        {"MAIL", "svc-backup", false},
        {"mail", "x@robots.example", true},
        {"UID", "svc1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.value);
        EXPECT_EQ(MaskMatch(ctx.project, ctx.stores, 2, "2", c.attribute, c.value), c.hit);
    }
}

}  // namespace
}  // namespace qav
