/*
 * Checks two functions. CreateProjectFolders makes the "output" and "input" folders under the
 * project folder. ResolveFolder turns a FolderCode and an application number into a folder path.
 * It builds that path from the project folder and its AUTO/MAN mode, each application's folder and
 * mode, the start folder, a base passed in and the AUTO override switch. The fixture gives each
 * folder test a temporary folder and a context that reports to a NullHost.
 */
#include "shell/folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "shell/context.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

class CreateProjectFoldersTest : public ::testing::Test {
protected:
    // A temporary folder that could not be made would make every check below meaningless, so the
    // test stops there.
    void SetUp() override { ASSERT_TRUE(dir.ok()); }
    TempFolder dir;
    NullHost host;
    Context ctx{host};
};

// The result is 1 when at least one folder had to be made and 0 when both were there. Files in
// folders that already existed survive.
TEST_F(CreateProjectFoldersTest, CreatesOnlyWhatIsMissing) {
    struct Case {
        const char* label;
        bool outputExists;
        bool inputExists;
        int expected;
    };
    const Case cases[] = {
        {"both missing", false, false, 1},
        {"input missing", true, false, 1},
        {"output missing", false, true, 1},
        {"both there", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder project;
        // Existing folders keep what they hold.
        if (c.outputExists) {
            fs::create_directory(project / "output");
            WriteBytes(project / "output/report.txt", "kept");
        }
        if (c.inputExists) {
            fs::create_directory(project / "input");
            WriteBytes(project / "input/export.csv", "kept");
        }
        ctx.project.rec.ProjPath = project.path();  // no trailing "/": one is added
        EXPECT_EQ(CreateProjectFolders(ctx), c.expected);
        EXPECT_TRUE(fs::is_directory(project / "output"));
        EXPECT_TRUE(fs::is_directory(project / "input"));
        if (c.outputExists) {
            EXPECT_EQ(ReadBytes(project / "output/report.txt"), "kept");
        }
        if (c.inputExists) {
            EXPECT_EQ(ReadBytes(project / "input/export.csv"), "kept");
        }
        // A second call finds both folders and makes nothing.
        EXPECT_EQ(CreateProjectFolders(ctx), 0);
    }
}

// Each failure throws FolderCreateError naming "output", the folder tried first. The failing
// folders are a file used as parent, a missing project folder, and a file named "output".
TEST_F(CreateProjectFoldersTest, FailureNamesTheFolder) {
    WriteBytes(dir / "plain", "a regular file");
    fs::create_directory(dir / "hasfile");
    WriteBytes(dir / "hasfile/output", "a file where the folder should be");
    struct Case {
        std::string projPath;
        std::string failing;
    };
    const Case cases[] = {
        // The parent is a regular file.
        {dir / "plain/", dir / "plain/output"},
        // One level only: the project folder itself is not created.
        {dir / "missing/", dir / "missing/output"},
        // "output" exists but is not a folder.
        {dir / "hasfile/", dir / "hasfile/output"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projPath);
        ctx.project.rec.ProjPath = c.projPath;
        try {
            CreateProjectFolders(ctx);
            ADD_FAILURE() << "no error";
        } catch (const FolderCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create directory " + c.failing);
        }
    }
    // A missing project folder is not created along the way, and after "output" fails "input" is
    // not attempted.
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(fs::exists(dir / "hasfile/input"));
}

// A blank project folder makes both folders relative to the current folder, so the test enters the
// temporary folder for the call.
TEST_F(CreateProjectFoldersTest, BlankProjectFolderIsTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    ctx.project.rec.ProjPath = "";
    const int created = CreateProjectFolders(ctx);
    // The previous folder is restored before any check, so later tests do not run inside the
    // temporary folder.
    fs::current_path(before);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(fs::is_directory(dir / "output"));
    EXPECT_TRUE(fs::is_directory(dir / "input"));
}

// Project in /p/HR/ (MAN), started from /tools. App2 manual in /data/in, App3 automatic,
// App4 manual without a folder, App5 with no mode at all (automatic).
struct ResolveCase {
    const char* label;
    FolderCode code;
    int app = 0;
    const char* base = "";
    const char* expected = "";
    const char* projPath = "/p/HR/";
    const char* projMode = "MAN";
    const char* startFolder = "/tools";
    bool autoOverride = false;
};

// Project-folder codes give the project folder with a trailing slash, and default-project-file
// codes give the start folder. Input codes for a manual application give its own folder. For an
// automatic one they give the start folder or the base plus "input/". A manual dialog application
// without a folder falls back to the project's input folder, then to "./". An unknown code gives
// "".
TEST(ResolveFolderTest, EveryCode) {
    const ResolveCase cases[] = {
        {"schema read", FolderCode::SchemaRead, 0, "", "/p/HR/"},
        {"schema write", FolderCode::SchemaWrite, 0, "", "/p/HR/"},
        {"default project read", FolderCode::DefaultProjectFileRead, 0, "", "/tools/"},
        {"default project write", FolderCode::DefaultProjectFileWrite, 0, "", "/tools/"},
        {"proj-path value", FolderCode::ProjectPathValue, 0, "", "/p/HR/"},
        {"after reading", FolderCode::ProjectAfterRead, 0, "", "/p/HR/"},
        {"setup write", FolderCode::SetupFileWrite, 0, "", "/p/HR/"},
        {"load driver", FolderCode::LoadProject, 0, "", "/p/HR/"},
        {"report run", FolderCode::ReportProject, 0, "", "/p/HR/"},
        {"config dialog", FolderCode::DialogProject, 0, "", "/p/HR/"},
        {"slash added", FolderCode::SchemaRead, 0, "", "/p/HR/", "/p/HR"},
        {"aux manual", FolderCode::AuxiliaryInput, 2, "", "/data/in/"},
        {"aux automatic", FolderCode::AuxiliaryInput, 3, "", "/tools/input/"},
        {"aux no mode", FolderCode::AuxiliaryInput, 5, "", "/tools/input/"},
        {"special manual", FolderCode::UnixGroupInput, 2, "", "/data/in/"},
        {"special automatic", FolderCode::UnixGroupInput, 3, "", "/tools/input/"},
        {"groups manual", FolderCode::SpecialAccountInput, 2, "", "/data/in/"},
        {"groups automatic", FolderCode::SpecialAccountInput, 3, "", "/tools/input/"},
        {"aux manual, no folder", FolderCode::AuxiliaryInput, 4, "", ""},
        {"load automatic", FolderCode::LoadInput, 3, "/base", "/base/input/"},
        {"load manual", FolderCode::LoadInput, 2, "/base/", "/data/in/"},
        {"load relative", FolderCode::RelativeInput, 2, "/base/", "input/"},
        {"dialog automatic", FolderCode::DialogInput, 3, "/base", "/base/input/"},
        {"dialog manual", FolderCode::DialogInput, 2, "/base/", "/data/in/"},
        {"dialog manual, no folder", FolderCode::DialogInput, 4, "/base/", "/p/HR/input/"},
        {"dialog manual, nothing", FolderCode::DialogInput, 4, "/base/", "./", ""},
        {"unknown code", static_cast<FolderCode>(99), 2, "/base/", ""},
        // A blank AUTO project folder is the start folder; a blank MAN one stays blank.
        {"blank AUTO project", FolderCode::SchemaRead, 0, "", "/tools/", "", "AUTO"},
        {"blank AUTO proj-path", FolderCode::ProjectPathValue, 0, "", "/tools/", "", "AUTO"},
        {"blank MAN project", FolderCode::ProjectAfterRead, 0, "", "", ""},
        // The AUTO switch makes every path setting automatic.
        {"override project", FolderCode::SetupFileWrite, 0, "", "/tools/", "", "MAN", "/tools",
         true},
        {"override aux", FolderCode::AuxiliaryInput, 2, "", "/tools/input/", "/p/HR/", "MAN",
         "/tools", true},
        {"override load", FolderCode::LoadInput, 2, "/base/", "/base/input/", "/p/HR/", "MAN",
         "/tools", true},
        {"override dialog", FolderCode::DialogInput, 2, "/base/", "/base/input/", "/p/HR/", "MAN",
         "/tools", true},
        // Blank folders give relative paths, never the root of the file system.
        {"blank start folder", FolderCode::AuxiliaryInput, 3, "", "input/", "/p/HR/", "MAN", ""},
        {"blank base", FolderCode::LoadInput, 3, "", "input/"},
        {"blank base dialog", FolderCode::DialogInput, 3, "", "input/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NullHost host;
        Context ctx(host);
        ctx.project.rec.ProjPath = c.projPath;
        ctx.project.rec.ProjPathAutoMan = c.projMode;
        ctx.shell.StartFolder = c.startFolder;
        ctx.shell.PathAutoOverride = c.autoOverride;
        // App 3's path is AUTO and app 5's has no mode, so any result containing their "/not/used"
        // paths would show a mode was ignored. App 4 is manual with no folder set.
        auto& ent = ctx.project.ent;
        ent.EntityPathAutoMan[2] = "MAN";
        ent.EntityPath[2] = "/data/in";
        ent.EntityPathAutoMan[3] = "AUTO";
        ent.EntityPath[3] = "/not/used/";
        ent.EntityPathAutoMan[4] = "MAN";
        ent.EntityPath[5] = "/not/used/either/";
        EXPECT_EQ(ResolveFolder(ctx, c.code, c.app, c.base), c.expected);
    }
}

// For a manual application with no folder, LoadInput both returns the project's input folder and
// writes it into the application's folder setting.
TEST(ResolveFolderTest, LoadDriverStoresTheDefaultInputFolderOfAManualApp) {
    NullHost host;
    Context ctx(host);
    ctx.project.rec.ProjPath = "/p/HR/";
    ctx.project.ent.EntityPathAutoMan[4] = "MAN";
    EXPECT_EQ(ResolveFolder(ctx, FolderCode::LoadInput, 4, "/p/HR/"), "/p/HR/input/");
    EXPECT_EQ(ctx.project.ent.EntityPath[4], "/p/HR/input/");

    // Only code 32 stores, and only for a manual application.
    ctx.project.ent.EntityPath[4].clear();
    EXPECT_EQ(ResolveFolder(ctx, FolderCode::DialogInput, 4, "/p/HR/"), "/p/HR/input/");
    EXPECT_TRUE(ctx.project.ent.EntityPath[4].empty());
    ctx.project.ent.EntityPathAutoMan[3] = "AUTO";
    EXPECT_EQ(ResolveFolder(ctx, FolderCode::LoadInput, 3, "/p/HR/"), "/p/HR/input/");
    EXPECT_TRUE(ctx.project.ent.EntityPath[3].empty());
}

}  // namespace
}  // namespace qav
