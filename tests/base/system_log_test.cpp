#include "base/system_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/folders.h"
#include "support/fixed_clock.h"
#include "support/temp_folder.h"

namespace qav {
namespace {

using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

constexpr const char* kStamp = "2024-03-03T14:05:09Z\t";

std::string Line(const std::string& text) {
    return kStamp + text + "\r\n";
}

// A project "HR Pilot", number "P1", in a fresh folder, with a fixed clock.
class SystemLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.ok());
        Setup(ctx);
    }
    void Setup(Context& c) const {
        c.clock = test::FixedClock;
        c.project.rec.ProjPath = dir.path() + "/";
        c.project.SetProjName("HR Pilot");
        c.project.rec.ProjNo = "P1";
    }
    std::string logFile() const { return dir / "HR_Pilot_P1_syslog.txt"; }

    // Runs `body` in a child process with its own context on the same project and returns
    // the child's exit status (the log state its open got).
    int InOtherProcess(bool closeAfterOpen) const {
        const pid_t pid = ::fork();
        if (pid == 0) {
            NullHost childHost;
            Context other(childHost);
            Setup(other);
            const int state = OpenSystemLog(other);
            if (closeAfterOpen) CloseSystemLog(other);
            ::_exit(state);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

    TempFolder dir;
    NullHost host;
    Context ctx{host};
};

TEST_F(SystemLogTest, LinesAreStampTabTextCrLf) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_EQ(ctx.syslog.path(), logFile());
    WriteSystemLog(ctx, "Report start - mode: 1");
    ctx.log("");
    CloseSystemLog(ctx);
    EXPECT_EQ(ctx.syslog.state(), SystemLog::kClosed);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started") + Line("Report start - mode: 1") +
                                        Line("") + Line("QAV log normal shutdown"));
}

TEST_F(SystemLogTest, ReopeningTruncates) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    WriteSystemLog(ctx, "first opening");
    CloseSystemLog(ctx);
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started"));

    // Opening while open closes the old log first: its shutdown line is written, then the
    // file starts afresh.
    WriteSystemLog(ctx, "second opening");
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started"));
}

TEST_F(SystemLogTest, SwitchingProjectsShutsDownTheOldLog) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    ctx.project.rec.ProjNo = "P2";
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started") + Line("QAV log normal shutdown"));
    EXPECT_EQ(ReadBytes(dir / "HR_Pilot_P2_syslog.txt"), Line("QAV log started"));
}

TEST_F(SystemLogTest, WritesDroppedUnlessOpen) {
    WriteSystemLog(ctx, "before open");
    CloseSystemLog(ctx);  // nothing to close
    EXPECT_EQ(ctx.syslog.state(), SystemLog::kClosed);
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    CloseSystemLog(ctx);
    WriteSystemLog(ctx, "after close");
    CloseSystemLog(ctx);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started") + Line("QAV log normal shutdown"));
}

TEST_F(SystemLogTest, OpenFailsWhenTheFolderIsMissing) {
    ctx.project.rec.ProjPath = dir / "missing";
    EXPECT_EQ(OpenSystemLog(ctx), SystemLog::kFailed);
    EXPECT_EQ(ctx.syslog.state(), SystemLog::kFailed);
    WriteSystemLog(ctx, "dropped");
    CloseSystemLog(ctx);
    EXPECT_EQ(ctx.syslog.state(), SystemLog::kFailed);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(SystemLogTest, SecondProcessCannotOpenAHeldLog) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    WriteSystemLog(ctx, "held by the first copy");
    const std::string held = ReadBytes(logFile());

    EXPECT_EQ(InOtherProcess(false), SystemLog::kFailed);
    // The failed open neither truncated nor wrote anything, and this copy keeps logging.
    EXPECT_EQ(ReadBytes(logFile()), held);
    WriteSystemLog(ctx, "still logging");
    EXPECT_EQ(ReadBytes(logFile()), held + Line("still logging"));

    CloseSystemLog(ctx);
    EXPECT_EQ(InOtherProcess(true), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started") + Line("QAV log normal shutdown"));
}

TEST_F(SystemLogTest, SecondContextInTheSameProcessIsExcludedToo) {
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    NullHost otherHost;
    Context other(otherHost);
    Setup(other);
    EXPECT_EQ(OpenSystemLog(other), SystemLog::kFailed);
    CloseSystemLog(ctx);
    EXPECT_EQ(OpenSystemLog(other), SystemLog::kOpen);
}

// Only a lock held by someone else is "another copy running"; a log that cannot be made
// says where and why.
TEST_F(SystemLogTest, HeldElsewhereIsToldApartFromCannotCreate) {
    struct Case {
        const char* name;
        std::function<int()> prepare;  // returns a file descriptor to close afterwards, or -1
        bool heldElsewhere;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a folder in the log's place",
         [&] {
             std::filesystem::create_directory(logFile());
             return -1;
         },
         false, "Cannot create QAV log file " + logFile() + ": Is a directory"},
        {"the project folder missing",
         [&] {
             ctx.project.rec.ProjPath = dir / "missing";
             return -1;
         },
         false,
         "Cannot create QAV log file " + (dir / "missing") +
             "/HR_Pilot_P1_syslog.txt: No such file or directory"},
        // flock locks belong to an open file description: one of this process's own
        // conflicts exactly as another process's would.
        {"a lock held through another open of the file",
         [&] {
             const int fd = ::open(logFile().c_str(), O_WRONLY | O_CREAT, 0644);
             EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
             return fd;
         },
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(logFile());
        ctx.project.rec.ProjPath = dir.path() + "/";
        const int fd = c.prepare();
        EXPECT_EQ(OpenSystemLog(ctx), SystemLog::kFailed);
        EXPECT_EQ(ctx.syslog.heldElsewhere(), c.heldElsewhere);
        EXPECT_EQ(ctx.syslog.failure(), c.failure);
        if (fd >= 0) ::close(fd);
    }
    // The hold released, the log opens and forgets the failure.
    std::filesystem::remove_all(logFile());
    ctx.project.rec.ProjPath = dir.path() + "/";
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_FALSE(ctx.syslog.heldElsewhere());
    EXPECT_EQ(ctx.syslog.failure(), "");
}

TEST_F(SystemLogTest, LeftoverLogOfAnEarlierRunIsReplaced) {
    WriteBytes(logFile(), "a line of a run that ended without shutdown\r\n");
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(logFile()), Line("QAV log started"));
}

// Two projects whose files share one folder share its output folder, and with it the names
// of the account dumps and export copies: while one copy holds the folder, a copy on the
// other project is turned away, naming the folder, however it reaches the folder, and its
// own log keeps what it held. The same project in a second copy is still told another copy
// is running.
TEST_F(SystemLogTest, OutputFolderSharedByTwoProjectsIsHeldByOne) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::create_directory(dir / "output"));
    fs::create_directory_symlink(dir.path(), dir / "link");
    ASSERT_EQ(OpenSystemLog(ctx), SystemLog::kOpen);
    const std::string real = fs::canonical(dir.path()).string() + "/output/";
    EXPECT_EQ(ctx.syslog.folder(), real);

    struct Case {
        const char* name;
        std::string projPath;
        const char* projNo;
        bool otherProcess;
        bool logHeld;     // the same project: "another copy is running"
        bool folderHeld;  // another project in the folder
    };
    const std::vector<Case> cases = {
        {"another project in the folder", dir.path() + "/", "P2", false, false, true},
        {"another project reaching the folder through a link", dir / "link", "P2", false, false,
         true},
        {"another project in another process", dir.path() + "/", "P2", true, false, true},
        {"the same project", dir.path() + "/", "P1", false, true, false},
    };
    const std::string otherLog = dir / "HR_Pilot_P2_syslog.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(otherLog, "the last opening of P2\r\n");
        NullHost otherHost;
        Context other(otherHost);
        Setup(other);
        other.project.rec.ProjPath = c.projPath;
        other.project.rec.ProjNo = c.projNo;
        if (c.otherProcess) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                const bool refused = OpenSystemLog(other) == SystemLog::kFailed &&
                                     other.syslog.folderHeldElsewhere() &&
                                     other.syslog.folder() == real;
                ::_exit(refused ? 0 : 1);
            }
            int status = -1;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            EXPECT_EQ(OpenSystemLog(other), SystemLog::kFailed);
            EXPECT_EQ(other.syslog.heldElsewhere(), c.logHeld);
            EXPECT_EQ(other.syslog.folderHeldElsewhere(), c.folderHeld);
            EXPECT_EQ(other.syslog.failure(), "");
            if (c.folderHeld) {
                EXPECT_EQ(other.syslog.folder(), real);
                EXPECT_EQ(other.syslog.folderHolder(), logFile());
                EXPECT_EQ(OutputFolderHeldText(other.syslog),
                          "Issue with QAV output folder " + real +
                              " - another copy of QAV is already working in it (QAV log file " +
                              logFile() + ")");
            }
        }
        EXPECT_EQ(ReadBytes(otherLog), "the last opening of P2\r\n");
    }

    // A project in a folder of its own is not held up.
    TempFolder elsewhere;
    ASSERT_TRUE(fs::create_directory(elsewhere / "output"));
    NullHost thirdHost;
    Context third(thirdHost);
    Setup(third);
    third.project.rec.ProjPath = elsewhere.path() + "/";
    EXPECT_EQ(OpenSystemLog(third), SystemLog::kOpen);

    // Once the first copy closes its project, the other project opens in the folder.
    CloseSystemLog(ctx);
    NullHost otherHost;
    Context other(otherHost);
    Setup(other);
    other.project.rec.ProjNo = "P2";
    EXPECT_EQ(OpenSystemLog(other), SystemLog::kOpen);
    EXPECT_EQ(ReadBytes(otherLog), Line("QAV log started"));
}

// The lock file is the program's own: something else put in its place is not written through.
TEST_F(SystemLogTest, OutputFolderLockThatIsNoFileIsRefused) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(fs::create_directory(dir / "output"));
    const std::string lock = dir / (std::string("output/") + SystemLog::kFolderLockName);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a link to a file",
         [&] {
             WriteBytes(dir / "target", "keep");
             fs::create_symlink(dir / "target", lock);
         },
         "Cannot create QAV output folder lock " + fs::canonical(dir.path()).string() + "/output/" +
             SystemLog::kFolderLockName + ": Too many levels of symbolic links"},
        {"a folder", [&] { fs::create_directory(lock); },
         "Cannot create QAV output folder lock " + fs::canonical(dir.path()).string() + "/output/" +
             SystemLog::kFolderLockName + ": Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(lock);
        c.prepare();
        EXPECT_EQ(OpenSystemLog(ctx), SystemLog::kFailed);
        EXPECT_FALSE(ctx.syslog.folderHeldElsewhere());
        EXPECT_EQ(ctx.syslog.failure(), c.failure);
    }
    EXPECT_EQ(ReadBytes(dir / "target"), "keep");
}

TEST(SystemLogPathTest, NameAndFolder) {
    struct Case {
        const char* projPath;
        const char* name;
        const char* no;
        const char* expected;
    };
    const Case cases[] = {
        {"/projects/HR/", "HR Pilot", "P1", "/projects/HR/HR_Pilot_P1_syslog.txt"},
        {"/projects/HR", "HR Pilot", "P1", "/projects/HR/HR_Pilot_P1_syslog.txt"},
        {"/p/", "My  Big Project", "7", "/p/My_Big_Project_7_syslog.txt"},
        // A blank project folder is the current folder, never the file system's root.
        {"", "HR Pilot", "P1", "HR_Pilot_P1_syslog.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        NullHost host;
        Context ctx(host);
        ctx.project.rec.ProjPath = c.projPath;
        ctx.project.SetProjName(c.name);
        ctx.project.rec.ProjNo = c.no;
        EXPECT_EQ(SystemLogPath(ctx), c.expected);
    }
}

}  // namespace
}  // namespace qav
