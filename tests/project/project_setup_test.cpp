/*
 * Tests for the project setup file: its exact line layout, how each write mode and read mode finds
 * its file, how read values are trimmed, cut and defaulted, and how the path mode decides the
 * working folder. They also cover refusing project names and numbers that could lead out of a
 * folder, the dialog save checks, log lines, and failed writes that leave earlier files as they
 * were. The fixture gives each test fresh start and project folders, a recording host that
 * collects shown messages, and a fixed clock. Tests that must not share state build their own
 * folders and Context inside the loop.
 */
#include "project/project_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_files.h"
#include "support/fixed_clock.h"
#include "support/recording_host.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::Join;
using test::ReadBytes;
using test::RecordingHost;
using test::TempFolder;
using test::WriteBytes;

// The example project's setup file, seventeen lines, every one ended by CR LF.
std::string ExampleFile(const std::string& path, const std::string& fileName) {
    // Joined output of ProjectSetupLines must equal this text byte for byte. Only the path line
    // and the file-name line change between the project file and the default file, so one helper
    // serves both.
    return "<qav_version>1</qav_version>\r\n"
           "<default_project>1</default_project>\r\n"
           "<qav_project projno=\"P1\">\r\n"
           "<qav_project_Name>HR Pilot</qav_project_Name>\r\n"
           "<qav_projUID>P1HRPilot2403031405</qav_projUID>\r\n"
           "<qav_cust_Name>Acme</qav_cust_Name>\r\n"
           "<qav_si_Name></qav_si_Name>\r\n"
           "<qav-proj-path-automan>MAN</qav-proj-path-automan>\r\n"
           "<qav-proj-repout-delim>,</qav-proj-repout-delim>\r\n"
           "<qav-proj-path>" +
           path +
           "</qav-proj-path>\r\n"
           "<qav-proj-file>" +
           fileName +
           "</qav-proj-file>\r\n"
           "<qav-entity-1>1</qav-entity-1>\r\n"
           "<qav-entity-2>1</qav-entity-2>\r\n"
           "<qav-entity-3>0</qav-entity-3>\r\n"
           "<qav-entity-4>0</qav-entity-4>\r\n"
           "<qav-entity-5>0</qav-entity-5>\r\n"
           "</qav_project>\r\n";
}

// A start folder and a project folder (both fresh), a recording host and a fixed clock.
class ProjectSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests must not run on a folder that failed to be created, because later directory counts
        // and emptiness checks would mean nothing.
        ASSERT_TRUE(start.ok() && project.ok());
        // The fixed clock makes generated UIDs and log time stamps the same on every run, so exact
        // strings such as "P1HRPilot2403031405" can be compared.
        ctx.clock = test::FixedClock;
        // The default setup file qav_setup_proj.xml and the system log are placed under this
        // folder.
        ctx.shell.StartFolder = start.path();
    }

    // The example project: P1, HR Pilot, Acme, MAN in the project folder, apps 1 and 2.
    void FillExample(const std::string& projPath) {
        auto& r = ctx.project.rec;
        r.ProjNo = "P1";
        // The name and the delimiter go through setters rather than plain assignment to the record
        // fields.
        ctx.project.SetProjName("HR Pilot");
        r.ProjUID = "P1HRPilot2403031405";
        r.CustName = "Acme";
        r.SIName = "";
        r.ProjPathAutoMan = "MAN";
        ctx.project.SetRepOutDelim(",");
        r.ProjPath = projPath;
        // Apps 1 and 2 in use give the entity lines "1", "1", "0", "0", "0" in ExampleFile.
        r.AppEnabled[1] = 1;
        r.AppEnabled[2] = 1;
    }

    // Dialog form of the example project, used by the save tests; pathMode 1 is saved as "MAN",
    // pathMode 0 is taken as AUTO, and the other values are refused.
    ProjectDialogFields ExampleFields() const {
        ProjectDialogFields f;
        f.custName = "Acme";
        f.projNo = "P1";
        f.projName = "HR Pilot";
        f.path = project.path();
        f.pathMode = 1;
        f.delim = ",";
        return f;
    }

    // Blanks in the project name become underscores, followed by the number: "HR Pilot" with P1
    // gives HR_Pilot_P1_setup.xml.
    std::string projectFile() const { return project / "HR_Pilot_P1_setup.xml"; }
    std::string defaultFile() const { return start / "qav_setup_proj.xml"; }

    TempFolder start;
    TempFolder project;
    RecordingHost host;
    Context ctx{host};
};

// Builds the lines without touching disk; the folder comes from ResolveFolder with
// ProjectPathValue, and a path that already ends in "/" is written unchanged.
TEST_F(ProjectSetupTest, ExampleLinesByteForByte) {
    FillExample("/projects/HR/");
    EXPECT_EQ(ProjectSetupFileName(ctx.project), "HR_Pilot_P1_setup.xml");
    EXPECT_EQ(
        Join(ProjectSetupLines(ctx.project.rec, ResolveFolder(ctx, FolderCode::ProjectPathValue, 0),
                               ProjectSetupFileName(ctx.project))),
        ExampleFile("/projects/HR/", "HR_Pilot_P1_setup.xml"));
}

TEST_F(ProjectSetupTest, WritesBothFilesByteForByte) {
    FillExample(project.path());  // no trailing "/": the path line gets one
    // Writes into the project folder under the name built from name and number.
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteProjectFile), kFileDone);
    // Writes the same record into the start folder as qav_setup_proj.xml, so the file line names
    // that fixed file instead.
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteDefaultProject), kFileDone);
    EXPECT_EQ(ReadBytes(projectFile()), ExampleFile(project.path() + "/", "HR_Pilot_P1_setup.xml"));
    EXPECT_EQ(ReadBytes(defaultFile()), ExampleFile(project.path() + "/", "qav_setup_proj.xml"));
    // Nothing else (no temporary file) is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(project.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(start.path()), fs::directory_iterator()), 1);
    // A value that is not one of the write modes gives kFileNothingAttempted.
    EXPECT_EQ(WriteProjectSetup(ctx, static_cast<SetupWriteMode>(3)), kFileNothingAttempted);
}

// Round trip through each write mode paired with its read mode. The values carry "&", ";", "=",
// "|" and a hyphen to show they come back unchanged, and a blank mode must also survive.
TEST_F(ProjectSetupTest, WriteThenReadBackFieldForField) {
    struct Case {
        const char* label;
        const char* mode;
        SetupWriteMode writeMode;
        SetupReadMode readMode;
    };
    const Case cases[] = {
        {"project file, MAN", "MAN", kWriteProjectFile, kReadChosenFile},
        {"default file, MAN", "MAN", kWriteDefaultProject, kReadDefaultProject},
        {"project file, no mode", "", kWriteProjectFile, kReadChosenFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto& r = ctx.project.rec;
        r.ProjNo = "P-42";
        ctx.project.SetProjName("Big Iron Migration");
        r.ProjUID = "P-42BigIronM2403031405";
        r.CustName = "Acme & Sons; Ltd";
        r.SIName = "Integrator=Partner";
        r.ProjPathAutoMan = c.mode;
        ctx.project.SetRepOutDelim("|");
        r.ProjPath = project.path() + "/";
        // An alternating pattern, so a read that shifts or drops a slot shows up.
        r.AppEnabled = {0, 1, 0, 1, 0, 1};
        const ProjectRecord written = r;
        ASSERT_EQ(WriteProjectSetup(ctx, c.writeMode), kFileDone);

        // The record is wiped first, so every field compared below can only have come from the
        // file.
        ctx.project.ClearProjectRecord();
        // "Big Iron Migration" with P-42 gives Big_Iron_Migration_P-42_setup.xml; the default
        // write always uses the start folder's fixed name.
        const std::string file = c.writeMode == kWriteProjectFile
                                     ? project / "Big_Iron_Migration_P-42_setup.xml"
                                     : defaultFile();
        ASSERT_EQ(ReadProjectSetup(ctx, c.readMode, file), kFileDone);
        EXPECT_EQ(r.ProjNo, written.ProjNo);
        EXPECT_EQ(r.ProjName, written.ProjName);
        EXPECT_EQ(r.ProjUID, written.ProjUID);
        EXPECT_EQ(r.CustName, written.CustName);
        EXPECT_EQ(r.SIName, written.SIName);
        EXPECT_EQ(r.ProjPathAutoMan, written.ProjPathAutoMan);
        EXPECT_EQ(r.RepOutDelim, written.RepOutDelim);
        EXPECT_EQ(r.ProjPath, written.ProjPath);
        EXPECT_EQ(r.AppEnabled, written.AppEnabled);
        // Reading a MAN or blank-mode file also sets the shell's working folder to the path read.
        EXPECT_EQ(ctx.shell.ProjectWorkFolder, project.path() + "/");
    }
}

TEST_F(ProjectSetupTest, ReadQuirksTheStoredFilesRelyOn) {
    using Field = std::function<std::string(const ProjectRecord&)>;
    // Each Field picks one part of the record as a string, so one table can check different
    // fields.
    const Field cust = [](const ProjectRecord& r) { return r.CustName.str(); };
    const Field name = [](const ProjectRecord& r) { return r.ProjName.str(); };
    const Field delim = [](const ProjectRecord& r) { return r.RepOutDelim.str(); };
    const Field apps = [](const ProjectRecord& r) {
        std::string s;
        // Slots 1 to 5 as digits, slot 1 first; for example, entity-3 set to "1" reads as "00100".
        for (int k = 1; k <= 5; ++k) s += std::to_string(r.AppEnabled[static_cast<std::size_t>(k)]);
        return s;
    };
    struct Case {
        std::string line;
        Field field;
        std::string expected;
    };
    // Bounds seen here: customer name 50 characters, project name 25. Project names also lose
    // leading and trailing blanks, and inner runs of blanks shrink to one.
    const Case cases[] = {
        {"<qav_cust_Name>Acme</qav_cust_Name>", cust, "Acme"},
        // Tags are exact and case-sensitive; indentation makes a tag unknown.
        {"<QAV_CUST_NAME>Acme</QAV_CUST_NAME>", cust, ""},
        {"  <qav_cust_Name>Acme</qav_cust_Name>", cust, ""},
        // Values are cut at "<", lose their double quotes and are cut to the field's bound.
        {"<qav_cust_Name>A<B</qav_cust_Name>", cust, "A"},
        {"<qav_cust_Name>Acme \"North\" Ltd</qav_cust_Name>", cust, "Acme North Ltd"},
        {"<qav_cust_Name>" + std::string(60, 'c') + "</qav_cust_Name>", cust, std::string(50, 'c')},
        {"<qav_project_Name>  My   Project </qav_project_Name>", name, "My Project"},
        {"<qav_project_Name>" + std::string(30, 'n') + "</qav_project_Name>", name,
         std::string(25, 'n')},
        // Only "1" puts an application in use.
        {"<qav-entity-3>1</qav-entity-3>", apps, "00100"},
        {"<qav-entity-3>yes</qav-entity-3>", apps, "00000"},
        {"<qav-entity-3> 1</qav-entity-3>", apps, "00000"},
        {"<qav-entity-6>1</qav-entity-6>", apps, "00000"},
        {"<qav-entity-0>1</qav-entity-0>", apps, "00000"},
        // A blank or null delimiter reads as ",".
        {"<qav-proj-repout-delim>;</qav-proj-repout-delim>", delim, ";"},
        {"<qav-proj-repout-delim></qav-proj-repout-delim>", delim, ","},
        {"<qav-proj-repout-delim>NULL</qav-proj-repout-delim>", delim, ","},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared before each case, so a field set by an earlier case cannot make a later one
        // pass.
        ctx.project.ClearProjectRecord();
        const std::string file = start / "case.xml";
        // A minimal file: the version line, the line under test, and the closing line, each ended
        // by CR LF.
        WriteBytes(file, "<qav_version>1</qav_version>\r\n" + c.line + "\r\n</qav_project>\r\n");
        ASSERT_EQ(ReadProjectSetup(ctx, kReadChosenFile, file), kFileDone);
        EXPECT_EQ(c.field(ctx.project.rec), c.expected);
    }
}

// When every line is indented, no tag is known. The read still reports kFileDone, but the record
// comes out blank rather than keeping what was there before.
TEST_F(ProjectSetupTest, IndentedFileOpensBlank) {
    FillExample(project.path() + "/");
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteDefaultProject), kFileDone);
    std::string indented;
    for (char ch : ReadBytes(defaultFile())) {
        // Two blanks go at the very start and after every LF, so every line, the closing one
        // included, is indented.
        if (indented.empty() || indented.back() == '\n') indented += "  ";
        indented += ch;
    }
    WriteBytes(defaultFile(), indented);

    ctx.project.ClearProjectRecord();
    // These stale values prove the read replaces the record instead of merging into it.
    ctx.project.rec.ProjNo = "OLD";
    ctx.project.rec.CustName = "Old customer";
    ASSERT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileDone);
    const auto& r = ctx.project.rec;
    EXPECT_TRUE(r.ProjNo.empty() && r.ProjName.empty() && r.ProjUID.empty() && r.CustName.empty() &&
                r.SIName.empty() && r.ProjPathAutoMan.empty());
    // The in-use flags fall back to those of a default-constructed record.
    EXPECT_EQ(r.AppEnabled, ProjectRecord{}.AppEnabled);
}

TEST_F(ProjectSetupTest, WorkingFolderByPathMode) {
    struct Case {
        const char* label;
        const char* mode;
        bool autoOverride;
        SetupReadMode readMode;
        bool inStartFolder;  // else in the folder the file names
    };
    // MAN and blank mode take the folder written in the file. AUTO, or MAN with the shell's
    // PathAutoOverride switch on, take the start folder with a trailing "/".
    const Case cases[] = {
        {"MAN", "MAN", false, kReadDefaultProject, false},
        {"no mode", "", false, kReadDefaultProject, false},
        {"AUTO", "AUTO", false, kReadDefaultProject, true},
        {"MAN with the AUTO switch", "MAN", true, kReadDefaultProject, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ctx.shell.PathAutoOverride = c.autoOverride;
        // Cleared so the folder checked below is the one this read set.
        ctx.shell.ProjectWorkFolder.clear();
        FillExample("/projects/HR/");
        ctx.project.rec.ProjPathAutoMan = c.mode;
        ASSERT_EQ(WriteProjectSetup(ctx, kWriteDefaultProject), kFileDone);
        ctx.project.ClearProjectRecord();
        ASSERT_EQ(ReadProjectSetup(ctx, c.readMode), kFileDone);
        const std::string expected = c.inStartFolder ? start.path() + "/" : "/projects/HR/";
        EXPECT_EQ(ctx.project.rec.ProjPath, expected);
        EXPECT_EQ(ctx.shell.ProjectWorkFolder, expected);
        // Even when the override forces the start folder, the stored mode stays as the file gave
        // it.
        EXPECT_EQ(ctx.project.rec.ProjPathAutoMan, c.mode);
    }
}

// Unlike the default read, choosing an AUTO file leaves both the record's path and the working
// folder blank. The earlier "/previous/" is overwritten rather than kept.
TEST_F(ProjectSetupTest, ChosenAutoFileHasNoFolderYet) {
    FillExample("/projects/HR/");
    ctx.project.rec.ProjPathAutoMan = "AUTO";
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteDefaultProject), kFileDone);
    ctx.project.ClearProjectRecord();
    ctx.shell.ProjectWorkFolder = "/previous/";
    ASSERT_EQ(ReadProjectSetup(ctx, kReadChosenFile, defaultFile()), kFileDone);
    EXPECT_EQ(ctx.project.rec.ProjPath, "");
    EXPECT_EQ(ctx.shell.ProjectWorkFolder, "");
    // With no folder, the AUTO project resolves to the start folder.
    EXPECT_EQ(ResolveFolder(ctx, FolderCode::ProjectAfterRead, 0), start.path() + "/");
}

// A missing file and a folder standing where the file should be both give kFileNotOpened, and the
// record from FillExample is left as it was.
TEST_F(ProjectSetupTest, MissingOrUnreadableFileLeavesTheRecord) {
    FillExample("/projects/HR/");
    fs::create_directory(start / "folder.xml");
    for (const std::string& file : {start / "missing.xml", start / "folder.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadProjectSetup(ctx, kReadChosenFile, file), kFileNotOpened);
        EXPECT_EQ(ctx.project.rec.ProjName, "HR Pilot");
    }
    // This test writes no default file into the start folder, so the default read finds nothing to
    // open.
    EXPECT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileNotOpened);
    // A value that is not one of the read modes gives kFileNothingAttempted, and the record is
    // still left alone.
    EXPECT_EQ(ReadProjectSetup(ctx, static_cast<SetupReadMode>(2), defaultFile()),
              kFileNothingAttempted);
    EXPECT_EQ(ctx.project.rec.CustName, "Acme");
}

TEST_F(ProjectSetupTest, NameOrNumberThatLeadsOutOfTheFolderIsRefusedWhenRead) {
    struct Case {
        const char* label;
        std::string from;     // a text of the example file
        std::string to;       // what it becomes
        long long line;       // the line named
        std::string message;  // the start of the diagnostic
    };
    // Common start of the diagnostic. Each case adds the value as read and the element it came
    // from.
    const std::string name = "Project name with \"/\", \"\\\" or \"..\" refused: ";
    const std::string number = "Project number with \"/\", \"\\\" or \"..\" refused: ";
    const Case cases[] = {
        {"name two folders up", ">HR Pilot<", ">../../x<", 4,
         name + "\"../../x\" in element <qav_project_Name>"},
        {"name with a folder", ">HR Pilot<", ">HR/Pilot<", 4,
         name + "\"HR/Pilot\" in element <qav_project_Name>"},
        {"name with a backslash", ">HR Pilot<", ">HR\\Pilot<", 4,
         name + "\"HR\\Pilot\" in element <qav_project_Name>"},
        {"name with two dots", ">HR Pilot<", ">HR..Pilot<", 4,
         name + "\"HR..Pilot\" in element <qav_project_Name>"},
        // The line scanner drops a "/" inside the element's opening, so "../P1" reads as
        // "..P1"; a backslash stays.
        {"number one folder up", "projno=\"P1\"", "projno=\"../P1\"", 3,
         number + "\"..P1\" in element <qav_project projno>"},
        {"number with a backslash", "projno=\"P1\"", "projno=\"P\\1\"", 3,
         number + "\"P\\1\" in element <qav_project projno>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = ExampleFile("/projects/HR/", "qav_setup_proj.xml");
        // Each from-text occurs once in the example file, so find hits the intended line.
        bytes.replace(bytes.find(c.from), c.from.size(), c.to);
        WriteBytes(defaultFile(), bytes);
        std::string folder = "unchanged";
        ctx.shell.ProjectWorkFolder = folder;
        // Reset so the message checked below can only come from this read.
        ctx.lastFileError = FileDiagnostic{};
        EXPECT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileUnsafeName);
        EXPECT_EQ(ctx.lastFileError.message(),
                  c.message + " at line " + std::to_string(c.line) + " of " + defaultFile());
        // Nothing is left from which a path could be made.
        EXPECT_TRUE(ctx.project.rec.ProjName.empty());
        EXPECT_TRUE(ctx.project.rec.ProjNo.empty());
        // A refused file must not move the working folder.
        EXPECT_EQ(ctx.shell.ProjectWorkFolder, folder);
    }
    // Dots and blanks that stay inside a file name are fine.
    std::string bytes = ExampleFile("/projects/HR/", "qav_setup_proj.xml");
    // 10 is the length of ">HR Pilot<". The new name has dots, but no two in a row, and no slash.
    bytes.replace(bytes.find(">HR Pilot<"), 10, ">HR.Pilot v2.1<");
    WriteBytes(defaultFile(), bytes);
    EXPECT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileDone);
    EXPECT_EQ(ctx.project.rec.ProjName, "HR.Pilot v2.1");
}

TEST_F(ProjectSetupTest, BadFileReadsTheKnownFields) {
    const std::string big(1 << 20, 'x');
    std::string bytes =
        "garbage without any element\r\n"
        "<<<>>>\"\"==//\r\n"
        "\r\n"
        "<qav_project projno=\"P1\">\r\n" +
        std::string("\x00\x01\x02\xff\xfe<\x00>\r\n", 10) + "<qav_project_Name>" + big +
        "</qav_project_Name>\r\n"
        "<qav_si_Name>" +
        big +
        "\r\n"  // no closing tag: no value
        "<qav_projUID>A" +
        std::string("\0", 1) +
        "B</qav_projUID>\n"  // LF only
        "<qav_cust_Name>Ac\x13me</qav_cust_Name>\r\n"
        "<qav-entity-2>1</qav-entity-2>\r\n"
        "<qav-proj-path-automan>MAN</qav-proj-path-automan>";  // no last line end, no closing line
    // The bytes cover lines with no element, binary bytes with an embedded NUL, 1 MiB values, an
    // unclosed element, an LF-only line, a control character, and a last line with no end.
    const std::string file = start / "bad.xml";
    WriteBytes(file, bytes);
    // None of this makes the read fail; each known element is taken or skipped on its own line.
    ASSERT_EQ(ReadProjectSetup(ctx, kReadChosenFile, file), kFileDone);
    const auto& r = ctx.project.rec;
    EXPECT_EQ(r.ProjNo, "P1");
    // The 1 MiB name is cut to the 25-character bound.
    EXPECT_EQ(r.ProjName, std::string(25, 'x'));
    // Without its closing tag, the SI name line gives no value at all, not even a cut one.
    EXPECT_EQ(r.SIName, "");
    // The NUL is kept inside the UID, and the LF-only ending still ends the line.
    EXPECT_EQ(r.ProjUID, std::string("A\0B", 3));
    EXPECT_EQ(r.CustName, "");  // character 19 ends the scan before the value is taken
    EXPECT_EQ(r.AppEnabled[2], 1);
    // The last line has no line end and no closing project line, yet it is still read.
    EXPECT_EQ(r.ProjPathAutoMan, "MAN");
}

// With the log open, only the default read writes an Info line, with the project name and file
// path. The chosen read fixes projectSlot 0 to 1 silently, while the write fixes it and logs an
// Issue line.
TEST_F(ProjectSetupTest, LogLinesOnlyWhileTheLogIsOpen) {
    FillExample(project.path() + "/");
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteDefaultProject), kFileDone);
    // Opening writes the "QAV log started" line first.
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);

    ASSERT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileDone);
    ctx.project.projectSlot = 0;
    ASSERT_EQ(ReadProjectSetup(ctx, kReadChosenFile, defaultFile()), kFileDone);
    EXPECT_EQ(ctx.project.projectSlot, 1);  // set silently when reading
    ctx.project.projectSlot = 0;
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteProjectFile), kFileDone);
    EXPECT_EQ(ctx.project.projectSlot, 1);
    // Closing adds the "normal shutdown" line; the log is read only afterwards.
    CloseSystemLog(ctx);
    const std::string log = ReadBytes(SystemLogPath(ctx));
    // Every stamp is the same because the clock is fixed.
    EXPECT_EQ(log,
              "2024-03-03T14:05:09Z\tQAV log started\r\n"
              "2024-03-03T14:05:09Z\tInfo:qavOpenProject:arg1:Open Project:HR Pilot -path:" +
                  start.path() +
                  "/qav_setup_proj.xml\r\n"
                  "2024-03-03T14:05:09Z\tIssue:qavSaveProject:Invalid project number "
                  "returned. Setting to 1\r\n"
                  "2024-03-03T14:05:09Z\tQAV log normal shutdown\r\n");

    // Closed log: the same calls write nothing.
    ctx.project.projectSlot = 0;
    // With the log closed, the same calls again fix projectSlot 0 but append nothing.
    ASSERT_EQ(ReadProjectSetup(ctx, kReadDefaultProject), kFileDone);
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteProjectFile), kFileDone);
    EXPECT_EQ(ReadBytes(SystemLogPath(ctx)), log);
}

TEST_F(ProjectSetupTest, SaveChecksShowTheLastFailure) {
    struct Case {
        const char* label;
        std::function<void(ProjectDialogFields&)> edit;
        int result;
        const char* message;  // nullptr: saved without a message
    };
    // Checks run in the order customer, number, name, path mode, path, and only the last one that
    // fails is shown. For example, a blank customer and number shows the number message, and a bad
    // number with no MAN path shows the path message. AUTO with no path is accepted.
    const Case cases[] = {
        {"all valid", [](ProjectDialogFields&) {}, 0, nullptr},
        {"AUTO without path",
         [](ProjectDialogFields& f) {
             f.pathMode = 0;
             f.path = "";
         },
         0, nullptr},
        {"customer blank", [](ProjectDialogFields& f) { f.custName = ""; }, 2,
         "Invalid Customer Name - aborting project save"},
        {"customer null", [](ProjectDialogFields& f) { f.custName = "null"; }, 2,
         "Invalid Customer Name - aborting project save"},
        {"number blank", [](ProjectDialogFields& f) { f.projNo = " "; }, 2,
         "Invalid Project No - aborting project save"},
        {"customer and number blank",
         [](ProjectDialogFields& f) {
             f.custName = "";
             f.projNo = "";
         },
         2, "Invalid Project No - aborting project save"},
        {"name blank", [](ProjectDialogFields& f) { f.projName = "\t"; }, 2,
         "Invalid Project Name - aborting project save"},
        {"name of blanks only", [](ProjectDialogFields& f) { f.projName = "   "; }, 2,
         "Invalid Project Name - aborting project save"},
        {"no path mode", [](ProjectDialogFields& f) { f.pathMode = 2; }, 2,
         "Path Auto or Manual not selected - aborting project save"},
        {"no path mode, none chosen", [](ProjectDialogFields& f) { f.pathMode = -1; }, 2,
         "Path Auto or Manual not selected - aborting project save"},
        {"MAN without path", [](ProjectDialogFields& f) { f.path = ""; }, 2,
         "Path invalid for Manual setting - aborting project save"},
        {"everything wrong",
         [](ProjectDialogFields& f) {
             f = ProjectDialogFields{};
             f.pathMode = 1;
         },
         2, "Path invalid for Manual setting - aborting project save"},
        {"everything blank, no path mode",
         [](ProjectDialogFields& f) { f = ProjectDialogFields{}; }, 2,
         "Path Auto or Manual not selected - aborting project save"},
        // The project's files are named after number and name.
        {"number with a folder", [](ProjectDialogFields& f) { f.projNo = "P/1"; }, 2,
         "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting "
         "project save"},
        {"number with a backslash", [](ProjectDialogFields& f) { f.projNo = "P\\1"; }, 2,
         "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting "
         "project save"},
        {"number of two dots", [](ProjectDialogFields& f) { f.projNo = ".."; }, 2,
         "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting "
         "project save"},
        {"name with a folder", [](ProjectDialogFields& f) { f.projName = "HR/Pilot"; }, 2,
         "Invalid Project Name - it may not contain \"/\", \"\\\" or \"..\" - aborting "
         "project save"},
        {"name with two dots", [](ProjectDialogFields& f) { f.projName = "..HR"; }, 2,
         "Invalid Project Name - it may not contain \"/\", \"\\\" or \"..\" - aborting "
         "project save"},
        {"bad number, then no path",
         [](ProjectDialogFields& f) {
             f.projNo = "P/1";
             f.path = "";
         },
         2, "Path invalid for Manual setting - aborting project save"},
    };
    // Each case gets fresh folders, host and context, so emptiness checks and message lists see
    // only this save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder s;
        TempFolder p;
        RecordingHost h;
        Context x(h);
        x.clock = test::FixedClock;
        x.shell.StartFolder = s.path();
        ProjectDialogFields f;
        f.custName = "Acme";
        f.projNo = "P1";
        f.projName = "HR Pilot";
        f.path = p.path();
        f.pathMode = 1;
        c.edit(f);
        // 0 means saved; 2 means refused by a check.
        EXPECT_EQ(SaveProjectFromDialog(x, f, true), c.result);
        if (c.message == nullptr) {
            // An accepted save shows nothing and leaves the default file in the start folder.
            EXPECT_TRUE(h.messages.empty());
            EXPECT_TRUE(fs::exists(s / "qav_setup_proj.xml"));
        } else {
            // Exactly one message, even when several checks fail.
            EXPECT_EQ(h.messages, std::vector<std::string>{c.message});
            // A rejected save stores and writes nothing.
            EXPECT_TRUE(x.project.rec.ProjNo.empty());
            // Both folders stay empty: no setup file and no temporary file.
            EXPECT_TRUE(fs::is_empty(s.path()));
            EXPECT_TRUE(fs::is_empty(p.path()));
        }
    }
}

TEST_F(ProjectSetupTest, SaveStoresTheFieldsAndWritesBothFiles) {
    // The save runs with the UI state set to ready; the in-use flags come from the record, not the
    // dialog.
    ctx.project.state.ProjectUIState = kUiReady;
    ctx.project.rec.AppEnabled[1] = 1;
    ctx.project.rec.AppEnabled[2] = 1;
    ProjectDialogFields f = ExampleFields();
    // This name becomes "HR Pilot" after trimming and collapsing blanks, so the files match the
    // example.
    f.projName = "  HR   Pilot ";
    f.delim = "";
    std::string shown;
    // In new mode a UID is generated and reported through the optional shown string as "ProjUID:"
    // plus the UID.
    ASSERT_EQ(SaveProjectFromDialog(ctx, f, true, &shown), 0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(shown, "ProjUID:P1HRPilot2403031405");
    EXPECT_EQ(ctx.project.state.ProjectModified, 1);
    const auto& r = ctx.project.rec;
    EXPECT_EQ(r.ProjName, "HR Pilot");
    // The dialog path had no trailing "/"; the stored one does.
    EXPECT_EQ(r.ProjPath, project.path() + "/");
    EXPECT_EQ(r.ProjPathAutoMan, "MAN");
    EXPECT_EQ(r.RepOutDelim, ",");
    // A blank delimiter is saved as ",": the files are exactly the example.
    EXPECT_EQ(ReadBytes(projectFile()), ExampleFile(project.path() + "/", "HR_Pilot_P1_setup.xml"));
    EXPECT_EQ(ReadBytes(defaultFile()), ExampleFile(project.path() + "/", "qav_setup_proj.xml"));
}

TEST_F(ProjectSetupTest, SaveKeepsAnExistingUidOutsideNewMode) {
    struct Case {
        const char* label;
        const char* uidBefore;
        bool newMode;
        const char* uidAfter;
        const char* shown;
    };
    // A UID is generated in new mode or when the record has none, and only then is shown written.
    // An edit with an existing UID keeps it, and shown stays "untouched".
    const Case cases[] = {
        {"edit keeps the UID", "KEEPME", false, "KEEPME", "untouched"},
        {"edit of a project without UID", "", false, "P1HRPilot2403031405",
         "ProjUID:P1HRPilot2403031405"},
        {"new replaces the UID", "KEEPME", true, "P1HRPilot2403031405",
         "ProjUID:P1HRPilot2403031405"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The context carries over between cases, so each case sets the UID it starts from.
        ctx.project.rec.ProjUID = c.uidBefore;
        std::string shown = "untouched";
        ASSERT_EQ(SaveProjectFromDialog(ctx, ExampleFields(), c.newMode, &shown), 0);
        EXPECT_EQ(ctx.project.rec.ProjUID, c.uidAfter);
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(ProjectSetupTest, SaveFailureNamesTheFileAndKeepsWhatWasThere) {
    struct Case {
        const char* label;
        bool blockDefault;
        bool blockProject;
        int result;
        std::vector<std::string> messages;
    };
    // Result 3 when only the default file fails, and 4 when the project file fails, also when both
    // fail. Both writes are tried: "file 1" is the default file and "file 2" is the project file.
    const Case cases[] = {
        {"default file blocked", true, false, 3, {"Could not save Project file 1!"}},
        {"project file blocked", false, true, 4, {"Could not save Project file 2!"}},
        {"both blocked",
         true,
         true,
         4,
         {"Could not save Project file 1!", "Could not save Project file 2!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder s;
        TempFolder p;
        RecordingHost h;
        Context x(h);
        x.clock = test::FixedClock;
        x.shell.StartFolder = s.path();
        // A folder where a file should go (root ignores permissions), holding a file that
        // must survive the failed save.
        const std::string defaultTarget = s / "qav_setup_proj.xml";
        const std::string projectTarget = p / "HR_Pilot_P1_setup.xml";
        // Blocks a target by putting a folder in its place, with a file inside that a save might
        // otherwise remove.
        for (const auto& [blocked, target] :
             {std::pair{c.blockDefault, defaultTarget}, std::pair{c.blockProject, projectTarget}}) {
            if (!blocked) continue;
            fs::create_directory(target);
            WriteBytes(target + "/inside.txt", "kept");
        }
        ProjectDialogFields f = ExampleFields();
        f.path = p.path();
        // f.path points at this case's own project folder, not the fixture's.
        EXPECT_EQ(SaveProjectFromDialog(x, f, true), c.result);
        EXPECT_EQ(h.messages, c.messages);
        for (const auto& [blocked, target] :
             {std::pair{c.blockDefault, defaultTarget}, std::pair{c.blockProject, projectTarget}}) {
            // A blocked folder keeps its content, and an unblocked target is written as a regular
            // file.
            if (blocked) {
                EXPECT_EQ(ReadBytes(target + "/inside.txt"), "kept");
            } else {
                EXPECT_TRUE(fs::is_regular_file(target));
            }
        }
        // No temporary file is left in either folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(s.path()), fs::directory_iterator()), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(p.path()), fs::directory_iterator()), 1);
    }
}

TEST_F(ProjectSetupTest, FailedWriteLeavesTheOldFileWhole) {
    FillExample(project.path() + "/");
    ASSERT_EQ(WriteProjectSetup(ctx, kWriteProjectFile), kFileDone);
    const std::string before = ReadBytes(projectFile());
    // The project folder becomes unusable below a regular file: the write cannot even start.
    ctx.project.rec.ProjPath = projectFile() + "/";
    EXPECT_EQ(WriteProjectSetup(ctx, kWriteProjectFile), kFileNotOpened);
    // The earlier project file is left byte for byte as it was.
    EXPECT_EQ(ReadBytes(projectFile()), before);
}

}  // namespace
}  // namespace qav
