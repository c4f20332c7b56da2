// `qav run` from end to end: the test project of tests/fixtures/e2e/project is copied into a
// fresh folder, run there, and what the command wrote (standard output and error, the report
// files, the system log) is compared with the files of tests/fixtures/e2e/<case>/, byte for
// byte once date-times and the report identifier are masked.
//
// After a deliberate change of the output, QAV_E2E_WRITE=1 rewrites the expected files;
// review the difference before keeping it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/system_log.h"
#include "cli/cli.h"
#include "cli/cli_host.h"
#include "support/e2e_project.h"
#include "support/temp_folder.h"

namespace qav::cli {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;

const std::string kE2E = std::string(QAV_FIXTURES_DIR) + "/e2e";
constexpr const char* kPrefix = "E2E_Test_T1_";
constexpr const char* kLogBusy =
    "Issue with opening QAV log file - cause maybe that another copy of QAV is already "
    "running - QAV will exit\n";

// Date-times and the report identifier change from run to run.
std::string Mask(const std::string& text) {
    static const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    static const std::regex uid("Report UID\t:[^\r\n]*");
    return std::regex_replace(std::regex_replace(text, time, "<time>"), uid, "Report UID\t:<uid>");
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A copy of the test project in a folder of its own, run by the command.
class Project : public test::E2EProjectCopy {
public:
    // `qav run --start-folder <dir> ...` in this process.
    Outcome Run(std::vector<std::string> options, const Environment& env = {}) const {
        std::vector<std::string> args = {"run", "--start-folder", dir()};
        args.insert(args.end(), options.begin(), options.end());
        std::ostringstream out;
        std::ostringstream err;
        Outcome o;
        o.status = cli::Run(args, out, err, env);
        o.out = out.str();
        o.err = err.str();
        return o;
    }

    // The report files of the output folder and the system log, by name.
    std::map<std::string, std::string> ReportFiles() const {
        std::map<std::string, std::string> files;
        if (fs::is_directory(path("output"))) {
            for (const auto& e : fs::directory_iterator(path("output"))) {
                const std::string name = e.path().filename().string();
                if (name.rfind(kPrefix, 0) == 0) files[name] = ReadBytes(e.path().string());
            }
        }
        const std::string log = std::string(kPrefix) + "syslog.txt";
        if (fs::exists(path(log))) files[log] = ReadBytes(path(log));
        return files;
    }
    std::vector<std::string> OutputNames() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path("output"))) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string SystemLog() const {
        return Mask(ReadBytes(path(std::string(kPrefix) + "syslog.txt")));
    }
};

// Compares the run with tests/fixtures/e2e/<name>/: stdout.txt, stderr.txt and every report
// file and the system log, masked.
void ExpectSameAsFixture(const std::string& name, const Project& p, const Outcome& o) {
    std::map<std::string, std::string> actual = p.ReportFiles();
    actual["stdout.txt"] = o.out;
    actual["stderr.txt"] = o.err;
    for (auto& [file, bytes] : actual) bytes = Mask(bytes);

    const std::string folder = kE2E + "/" + name;
    if (std::getenv("QAV_E2E_WRITE") != nullptr) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [file, bytes] : actual) WriteBytes(folder + "/" + file, bytes);
    }
    std::map<std::string, std::string> expected;
    for (const auto& e : fs::directory_iterator(folder)) {
        expected[e.path().filename().string()] = ReadBytes(e.path().string());
    }
    std::vector<std::string> actualNames;
    std::vector<std::string> expectedNames;
    for (const auto& [file, bytes] : actual) actualNames.push_back(file);
    for (const auto& [file, bytes] : expected) expectedNames.push_back(file);
    EXPECT_EQ(actualNames, expectedNames);
    for (const auto& [file, bytes] : expected) {
        SCOPED_TRACE(name + "/" + file);
        EXPECT_EQ(actual[file], bytes);
    }
}

TEST(RunCommandTest, ParallelRunWithSelfAnalysisWritesTheExpectedFiles) {
    Project p;
    const Outcome o = p.Run({"--apps", "1,2,3", "--self-analysis"});
    EXPECT_EQ(o.status, kExitOk) << o.err;
    ExpectSameAsFixture("parallel", p, o);
    // The diagnostics of the loads are there too (their content belongs to the loaders).
    const std::vector<std::string> names = p.OutputNames();
    for (const char* n :
         {"zentloadfilelog1.txt", "zentloadfilexport3.txt", "zentmemdmp2.txt", "zentsysdmp1.txt"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    }
}

TEST(RunCommandTest, CascadeRunOverThreeApplicationsWritesTheExpectedFiles) {
    Project p;
    const Outcome o = p.Run({"--apps", "3,1,2", "--mode", "cascade", "--multiple-matches"});
    EXPECT_EQ(o.status, kExitOk) << o.err;
    ExpectSameAsFixture("cascade", p, o);
}

// Runs that end early: what the user is told, the exit status, which report files exist and
// what the system log says. Every case ends with the log closed normally.
TEST(RunCommandTest, AbortedRunsReportTheirCodeAndCloseTheirFiles) {
    const std::string loaded =
        "..Report Start: <time>\n"
        "-> Loading eDir - App name:Vault\n----\n-> Loading Vault Aux File\n====\n"
        "-> Loading AD - App name:Corp AD\n----\n====\n";
    const std::string allLoaded = loaded +
                                  "-> Loading JDBC - App name:HR DB\n----\n====\n"
                                  "eDir - Vault loaded into memory\n"
                                  "AD - Corp AD loaded into memory\n"
                                  "JDBC - HR DB loaded into memory\n"
                                  "====\n Processing... parallel mode\n====\n";
    const std::vector<std::string> rect123 = {
        "E2E_Test_T1_App1_Rect_Rollback_Vault.txt", "E2E_Test_T1_App1_Rect_Vault.txt",
        "E2E_Test_T1_App2_Rect_Corp AD.txt",        "E2E_Test_T1_App2_Rect_Rollback_Corp AD.txt",
        "E2E_Test_T1_App3_Rect_HR DB.txt",          "E2E_Test_T1_App3_Rect_Rollback_HR DB.txt"};

    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::string out;
        std::string err;
        std::vector<std::string> reportFiles;  // plus the system log
        std::string logLines;                  // between "started" and "normal shutdown"
    };
    const std::vector<Case> cases = {
        {"22: an export without records",
         [](Project& p) {
             WriteBytes(p.path("input/hr.csv"), "empno,login,first,last,email,jobTitle,status\r\n");
         },
         loaded + "-> Loading JDBC - App name:HR DB\n----\n====\n"
                  "Status: Report abort - issue setting up App! 22\n",
         "No records loaded for App 3..check config.. Report will exit...\n"
         "Report issue - code: 22\n",
         rect123, ""},
        {"120: a loader stops the run (skip count past the end of the file)",
         [](Project& p) {
             p.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-header-skip-lines>0<",
                       "<qav-header-skip-lines>40<");
         },
         loaded + "eDir - Vault loaded into memory\n====\n Processing... parallel mode\n====\n"
                  "Status: Report stopped! 120\n",
         "Report stopped: 120\n", rect123,
         "<time>\tIssue:qavLoadEntXSystemtoMem:end of file while skipping lines in "},
        {"3: an export that cannot be opened",
         [](Project& p) { fs::remove(p.path("input/hr.csv")); },
         loaded + "-> Loading JDBC - App name:HR DB\n----\n====\n"
                  "Status: Report abort - issue setting up App! 3\n",
         "Issue loading App 3 file..check config.. Report will exit...\n"
         "Report issue - code: 3\n",
         rect123, "<time>\tIssue:qavLoadEntXSystemtoMem:cannot open "},
        {"77: a record with more than 30 values",
         [](Project& p) {
             std::string line = "E011";
             for (int i = 0; i < 30; ++i) line += "," + std::to_string(i);
             WriteBytes(p.path("input/hr.csv"), ReadBytes(p.path("input/hr.csv")) + line + "\r\n");
         },
         loaded + "-> Loading JDBC - App name:HR DB\n----\n====\n"
                  "Status: Report abort - issue setting up App! 77\n",
         "Attr/Field Count exceeded 30 for Entity: 3 - HR DB ..Exclude loaded attrs using X in "
         "schema - #77\n"
         "Issue loading App 3 file..check config.. Report will exit...\n",
         rect123,
         "<time>\tAttr/Field Count exceeded 30 for Entity: 3 - HR DB ..Exclude loaded attrs using "
         "X in schema - #77\r\n<time>\tIssue:qavLoadEntXSystemtoMem:more than 30 values in line 9 "
         "of "},
        {"103: a report file cannot be created",
         [](Project& p) { fs::create_directories(p.path("output/E2E_Test_T1_busrulegen.csv")); },
         allLoaded + "Status: Report abort - issue setting up App! 103\n",
         "Report issue - code: 103\n",
         [&] {
             auto v = rect123;
             // The business-rule file's place is taken by the folder.
             v.push_back("E2E_Test_T1_matchorphans.csv");
             return v;
         }(),
         "<time>\tReport file BusRules - cannot create\r\n"},
        {"123: a rectification file cannot be created",
         [](Project& p) {
             fs::create_directories(p.path("output/E2E_Test_T1_App2_Rect_Rollback_Corp AD.txt"));
         },
         "Status: Report abort - issue setting up App! 123\n",
         "Report issue - cannot open rectification file: 123\nReport issue - code: 123\n",
         // The rollback file's place is taken by the folder; App3 is never reached.
         {"E2E_Test_T1_App1_Rect_Rollback_Vault.txt", "E2E_Test_T1_App1_Rect_Vault.txt",
          "E2E_Test_T1_App2_Rect_Corp AD.txt"},
         ""},
        {"3: the rule-1 attribute of App3 is not in its schema",
         [](Project& p) {
             p.Replace("E2E_Test_T1_match.xml", "<app-name>empno</app-name>",
                       "<app-name>empNumber</app-name>");
         },
         allLoaded + "Status: Report abort - issue setting up App! 3\n", "Report issue - code: 3\n",
         [&] {
             auto v = rect123;
             v.insert(v.end(), {"E2E_Test_T1_App3_Rect_Control_HR DB.txt",
                                "E2E_Test_T1_App3_Rect_Control_Rollback_HR DB.txt",
                                "E2E_Test_T1_busrulegen.csv", "E2E_Test_T1_busrulegenwide.csv",
                                "E2E_Test_T1_matchorphans.csv", "E2E_Test_T1_reportlogen.csv"});
             return v;
         }(),
         "<time>\tReport start - mode: 14\r\n"
         "<time>\tqavRepCheckEnt1EntX - cannot init App for matching - 3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        c.change(p);
        const Outcome o = p.Run({"--apps", "1,2,3"});
        EXPECT_EQ(o.status, kExitStopped);
        EXPECT_EQ(Mask(o.out), c.out);
        EXPECT_EQ(o.err, c.err);

        std::map<std::string, std::string> files = p.ReportFiles();
        std::vector<std::string> names;
        for (const auto& [name, bytes] : files) {
            if (!fs::is_directory(p.path("output/" + name))) names.push_back(name);
        }
        // What the unfinished run wrote is kept under partial names.
        std::vector<std::string> expected = c.reportFiles;
        for (std::string& name : expected) name += ".partial";
        expected.push_back("E2E_Test_T1_syslog.txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected);

        const std::string log = p.SystemLog();
        const std::string start = "<time>\tQAV log started\r\n";
        const std::string end = "<time>\tQAV log normal shutdown\r\n";
        ASSERT_GE(log.size(), start.size() + end.size());
        EXPECT_EQ(log.substr(0, start.size()), start);
        EXPECT_EQ(log.substr(log.size() - end.size()), end);
        EXPECT_EQ(log.substr(start.size(), c.logLines.size()), c.logLines);
        // Nothing is written after the run: no statistics file, no "Report complete".
        EXPECT_EQ(log.find("Report complete"), std::string::npos);
    }
}

// Everything a run writes from the accounts (load logs, export copies, dumps, the converted
// export, report, change and statistics files, the system log) is the owner's alone, also
// when an earlier run left the same file readable by others; the converted export is made
// in the output folder, not beside the export.
TEST(RunCommandTest, FilesWithAccountDataAreTheOwnersAlone) {
    Project p;
    p.Replace("E2E_Test_T1_Ent_3_conf.xml", "<qav-ent-returnmethod>CRLF<",
              "<qav-ent-returnmethod>LF<");
    const std::string log = std::string(kPrefix) + "syslog.txt";
    // What an earlier version left: every file readable by everyone.
    ASSERT_EQ(p.Run({"--apps", "1,2,3", "--self-analysis"}).status, kExitOk);
    for (const auto& e : fs::directory_iterator(p.path("output"))) {
        fs::permissions(e.path(), fs::perms(0644));
    }
    fs::permissions(p.path(log), fs::perms(0644));

    struct Case {
        const char* label;
        bool sinceEarlierRun;
    };
    for (const Case c : {Case{"an earlier run's files", true}, Case{"new files", false}}) {
        SCOPED_TRACE(c.label);
        if (!c.sinceEarlierRun) {
            fs::remove_all(p.path("output"));
            fs::remove(p.path(log));
        }
        const Outcome o = p.Run({"--apps", "1,2,3", "--self-analysis"});
        ASSERT_EQ(o.status, kExitOk) << o.err;
        EXPECT_TRUE(fs::exists(p.path("output/hr.csv.CRLF.txt")));
        EXPECT_FALSE(fs::exists(p.path("input/hr.csv.CRLF.txt")));

        std::vector<std::string> names = p.OutputNames();
        names.push_back("../" + log);
        int checked = 0;
        for (const std::string& name : names) {
            // Schema dumps hold attribute names, not accounts.
            if (name.rfind("zentmemdmp", 0) == 0) continue;
            SCOPED_TRACE(name);
            struct stat st {};
            ASSERT_EQ(::stat(p.path("output/" + name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600U);
            ++checked;
        }
        // Load logs, export copies and dumps of three applications, the reports, six change
        // files, the statistics file and the log at least.
        EXPECT_GE(checked, 20);
    }
}

TEST(RunCommandTest, UnreadableSpecialAccountFileEndsTheRun) {
    Project p;
    p.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-spaccmsk-sel>0<", "<qav-spaccmsk-sel>2<");
    p.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-ent-samfile1><", "<qav-ent-samfile1>masks<");
    fs::create_directories(p.path("input/masks"));
    const Outcome o = p.Run({"--apps", "1,2,3"});
    EXPECT_EQ(o.status, kExitStopped);
    EXPECT_EQ(o.err, "Special account file " + p.path("input/masks") +
                         " is a folder, not a file - special accounts would be counted as "
                         "people. Report will exit...\nReport issue - code: 2\n");
    EXPECT_NE(Mask(o.out).find("-> Loading AD - App name:Corp AD\n----\n"
                               "-> Loading Corp AD Special Account Mask from file\n"
                               "!.. Cannot read " +
                               p.path("input/masks") +
                               ": is a folder, not a file\n"
                               "!.. Could NOT load Corp AD Special Account Mask from file\n"
                               "Status: Report abort - issue setting up App! 2\n"),
              std::string::npos)
        << o.out;
    // Nothing was counted: no statistics, no match files.
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_repstats.txt")));
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_matchorphans.csv")));
}

// A directory export whose enabled accounts carry other account-control bits (password never
// expires, password not required, workstation trust): only accounts with the disabled bit
// are reported not enabled, and a person inactive in App1 whose directory account is enabled
// with such bits is reported.
TEST(RunCommandTest, DirectoryAccountControlByTheDisabledBit) {
    Project p;
    WriteBytes(p.path("input/ad.csv"), ReadBytes(kE2E + "/../ad/ad_users.csv"));
    const Outcome o = p.Run({"--apps", "1,2", "--self-analysis"});
    ASSERT_EQ(o.status, kExitOk) << o.err;

    std::vector<std::string> found;
    std::istringstream rows(ReadBytes(p.path("output/E2E_Test_T1_busrulegen.csv")));
    std::string row;
    while (std::getline(rows, row)) {
        for (const char* kind : {"self-acntctrl", "Acntctrl"}) {
            if (row.find(std::string(R"("Corp AD",")") + kind + "\",") == std::string::npos) {
                continue;
            }
            const std::size_t at = row.rfind(",\"");
            ASSERT_NE(at, std::string::npos) << row;
            found.push_back(std::string(kind) + " " +
                            row.substr(at + 2, row.find_last_of('"') - at - 2));
        }
    }
    std::sort(found.begin(), found.end());
    struct Case {
        const char* account;
        const char* finding;
    };
    const Case cases[] = {
        {"carol",
         "Acntctrl Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=66050"},
        {"dave",
         "Acntctrl Primary App1 Active:status=ACTIVE - App Inactive:userAccountControl=546"},
        {"erin",
         "Acntctrl Primary App1 Inactive:status=DISABLED - App Active:userAccountControl=66048"},
        {"dave", "self-acntctrl User NOT enabled:546"},
        {"olduser", "self-acntctrl User NOT enabled:514"},
        {"carol", "self-acntctrl User NOT enabled:66050"},
        {"Guest", "self-acntctrl User NOT enabled:66082"},
        {"kiosk", "self-acntctrl User NOT enabled:262658"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        EXPECT_TRUE(std::binary_search(found.begin(), found.end(), std::string(c.finding)))
            << c.finding;
    }
    // Nothing else: alice 66048, bob 544, frank 66080, hank 512 and SCAN01$ 4096 are enabled.
    EXPECT_EQ(found.size(), std::size(cases));
    const std::string stats = ReadBytes(p.path("output/E2E_Test_T1_repstats.txt"));
    EXPECT_NE(stats.find("Corp AD"), std::string::npos);
}

// A statistics file that cannot be created or written fails the run, naming the file.
TEST(RunCommandTest, StatisticsFileThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> block;
        std::string message;  // after the file's path
    };
    const std::vector<Case> cases = {
        {"its place taken by a folder",
         [](const std::string& stats) { fs::create_directories(stats); }, ": Is a directory"},
        // The run writes the file under its partial name until it has completed.
        {"a full disk",
         [](const std::string& stats) { fs::create_symlink("/dev/full", stats + ".partial"); },
         ".partial: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        ASSERT_EQ(p.Run({"--apps", "1,2"}).status, kExitOk);
        const std::string stats = p.path("output/E2E_Test_T1_repstats.txt");
        fs::remove(stats);
        c.block(stats);
        const Outcome o = p.Run({"--apps", "1,2"});
        EXPECT_EQ(o.status, kExitStopped);
        EXPECT_NE(o.err.find(stats + c.message + "\n"), std::string::npos) << o.err;
        EXPECT_EQ(o.out.substr(o.out.rfind("Status:")),
                  "Status: Report abort - issue setting up App! " +
                      std::string(fs::is_directory(stats) ? "103" : "104") + "\n");
    }
}

TEST(RunCommandTest, RefusedSelectionsAndUnopenableProjects) {
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::vector<std::string> options;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {"two applications without App1 and without self analysis",
         [](Project&) {},
         {"--apps", "2,3"},
         kExitUsage,
         "Please click on the Primary App 1 (ID Vault) and one or more other App - click on a "
         "single App for Self Analysis..\n"},
        {"no default project file",
         [](Project& p) { fs::remove(p.path("qav_setup_proj.xml")); },
         {"--apps", "1,2"},
         kExitUsage,
         "Issue with Project Setup File - QAV will exit\n"},
        {"a project folder that cannot be created",
         [](Project& p) {
             // A MAN project whose folder lies below a regular file.
             p.Replace("qav_setup_proj.xml", "<qav-proj-path-automan>AUTO<",
                       "<qav-proj-path-automan>MAN<");
             p.Replace("qav_setup_proj.xml", "<qav-proj-path></qav-proj-path>",
                       "<qav-proj-path>" + p.path("qav_setup_proj.xml") + "/sub/</qav-proj-path>");
         },
         {"--apps", "1,2"},
         kExitUsage,
         ""},
        {"a tracking flag that is not a number",
         [](Project& p) {
             p.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-accsec-teent-didv>1<",
                       "<qav-accsec-teent-didv>yes<");
         },
         {"--apps", "1,2"},
         kExitUsage,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        c.change(p);
        const Outcome o = p.Run(c.options);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(o.err, c.err);
        }
        EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_repstats.txt")));
    }

    // The two whose message names the file.
    Project folder;
    folder.Replace("qav_setup_proj.xml", "<qav-proj-path-automan>AUTO<",
                   "<qav-proj-path-automan>MAN<");
    const std::string below = folder.path("qav_setup_proj.xml") + "/sub/";
    folder.Replace("qav_setup_proj.xml", "<qav-proj-path></qav-proj-path>",
                   "<qav-proj-path>" + below + "</qav-proj-path>");
    EXPECT_EQ(folder.Run({"--apps", "1"}).err, "Cannot create directory " + below + "output\n");

    Project number;
    number.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-accsec-teent-didv>1<",
                   "<qav-accsec-teent-didv>yes<");
    const Outcome bad = number.Run({"--apps", "1,2"});
    EXPECT_NE(bad.err.find("\"yes\""), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("E2E_Test_T1_Ent_2_conf.xml"), std::string::npos) << bad.err;
    // The log was opened before the configuration was read: it is closed normally.
    const std::string log = number.SystemLog();
    EXPECT_EQ(log, "<time>\tQAV log started\r\n<time>\tQAV log normal shutdown\r\n");
}

// Every way a run can end gives the exit status `qav run --help` promises: 0 completed, 1
// aborted or stopped, 2 usage error (a selection that makes no report, found before or after
// the loads) or a project that cannot be opened. A project that cannot be opened leaves no
// trace: no nameless log, no output folder.
TEST(RunCommandTest, ExitStatusesMatchTheHelp) {
    struct Case {
        const char* name;
        std::function<void(Project&)> change;
        std::vector<std::string> apps;
        int status;
        std::string err;  // the messages, with <dir> for the project folder
        bool holdLog = false;
        bool neverOpened = false;  // the setup file names no project
        bool holdOutputFolder = false;
    };
    const std::string noProject =
        "Project setup file <dir>/qav_setup_proj.xml names no project "
        "(no project name or number in it)\n"
        "Issue with Project Setup File - QAV will exit\n";
    const std::vector<Case> cases = {
        {"completed", [](Project&) {}, {"1,2,3"}, kExitOk, ""},
        {"aborted: an export that cannot be opened",
         [](Project& p) { fs::remove(p.path("input/hr.csv")); },
         {"1,2,3"},
         kExitStopped,
         "Issue loading App 3 file..check config.. Report will exit...\n"
         "Report issue - code: 3\n"},
        {"stopped while loading",
         [](Project& p) {
             p.Replace("E2E_Test_T1_Ent_2_conf.xml", "<qav-header-skip-lines>0<",
                       "<qav-header-skip-lines>40<");
         },
         {"1,2,3"},
         kExitStopped,
         "Report stopped: 120\n"},
        {"a selection refused before the loads",
         [](Project&) {},
         {"2,3"},
         kExitUsage,
         "Please click on the Primary App 1 (ID Vault) and one or more other App - click on a "
         "single App for Self Analysis..\n"},
        {"a selected application without an export file name (App1)",
         [](Project& p) {
             p.Replace("E2E_Test_T1_Ent_1_conf.xml", "<qav-ent-systemfile>vault.csv<",
                       "<qav-ent-systemfile><");
         },
         {"1,2,3"},
         kExitUsage,
         "App 1 (Vault) cannot be run: its configuration file <dir>/E2E_Test_T1_Ent_1_conf.xml "
         "names no export file\n"},
        {"a selected application whose configuration file is missing",
         [](Project& p) { fs::remove(p.path("E2E_Test_T1_Ent_3_conf.xml")); },
         {"1,2,3"},
         kExitUsage,
         "App 3 configuration file <dir>/E2E_Test_T1_Ent_3_conf.xml cannot be found\n"
         "App 3 cannot be run: its configuration file <dir>/E2E_Test_T1_Ent_3_conf.xml cannot be "
         "found\n"},
        {"a selected application whose schema file is unreadable",
         [](Project& p) {
             fs::remove(p.path("E2E_Test_T1_HR_DB_sch.xml"));
             fs::create_directory(p.path("E2E_Test_T1_HR_DB_sch.xml"));
         },
         {"1,2,3"},
         kExitUsage,
         "App 3 schema file <dir>/E2E_Test_T1_HR_DB_sch.xml is a folder, not a file\n"
         "App 3 (HR DB) cannot be run: its schema file <dir>/E2E_Test_T1_HR_DB_sch.xml is a "
         "folder, not a file\n"},
        {"an application not selected whose configuration file is missing",
         [](Project& p) { fs::remove(p.path("E2E_Test_T1_Ent_3_conf.xml")); },
         {"1,2"},
         kExitOk,
         "App 3 configuration file <dir>/E2E_Test_T1_Ent_3_conf.xml cannot be found\n"},
        {"an empty project setup file",
         [](Project& p) { WriteBytes(p.path("qav_setup_proj.xml"), ""); },
         {"1,2"},
         kExitUsage,
         noProject,
         false,
         true},
        {"a project setup file that is not one",
         [](Project& p) {
             static const char kGarbage[] = "\x89PNG\r\n\x1a\n\0\0<html><body>x</body></html>\r\n";
             WriteBytes(p.path("qav_setup_proj.xml"), std::string(kGarbage, sizeof kGarbage - 1));
         },
         {"1,2"},
         kExitUsage,
         noProject,
         false,
         true},
        {"a system log that cannot be created (a folder in its place)",
         [](Project& p) { fs::create_directories(p.path("E2E_Test_T1_syslog.txt")); },
         {"1,2"},
         kExitUsage,
         "Cannot create QAV log file <dir>/E2E_Test_T1_syslog.txt: Is a directory - QAV will "
         "exit\n"},
        {"a system log held by another process",
         [](Project&) {},
         {"1,2"},
         kExitUsage,
         kLogBusy,
         true},
        {"the output folder held by a copy on another project",
         [](Project& p) { fs::create_directory(p.path("output")); },
         {"1,2"},
         kExitUsage,
         "Issue with QAV output folder <dir>/output/ - another copy of QAV is already working "
         "in it (QAV log file /elsewhere/Other_T2_syslog.txt) - QAV will exit\n",
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Project p;
        c.change(p);
        // A lock taken through a file description of its own conflicts with the command's,
        // as another process's would.
        int held = -1;
        if (c.holdLog) {
            held = ::open(p.path("E2E_Test_T1_syslog.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        // The output folder's lock as a copy on another project in the folder holds it.
        if (c.holdOutputFolder) {
            const std::string lock = p.path("output/") + SystemLog::kFolderLockName;
            held = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
            ASSERT_GE(held, 0);
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
            const std::string holder = "/elsewhere/Other_T2_syslog.txt\n";
            ASSERT_EQ(::write(held, holder.data(), holder.size()),
                      static_cast<ssize_t>(holder.size()));
        }
        const std::string logBefore =
            fs::exists(p.path("E2E_Test_T1_syslog.txt")) ? p.SystemLog() : "";
        const Outcome o = p.Run({"--apps", c.apps.front()});
        if (held >= 0) ::close(held);
        EXPECT_EQ(o.status, c.status);
        std::string err = c.err;
        for (std::size_t at; (at = err.find("<dir>")) != std::string::npos;) {
            err.replace(at, 5, p.dir());
        }
        EXPECT_EQ(o.err, err);
        if (c.holdOutputFolder) {
            // Turned away before its log was emptied or written, and nothing was run.
            EXPECT_EQ(p.SystemLog(), logBefore);
            EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_App1_Rect_Vault.txt")));
        }
        if (c.neverOpened) {
            // The project was never opened: nothing was written for it.
            EXPECT_FALSE(fs::exists(p.path("__syslog.txt")));
            EXPECT_FALSE(fs::exists(p.path("output")));
            EXPECT_EQ(o.out, "");
        }
    }
}

TEST(RunCommandTest, OptionsReachTheReportOptions) {
    // The statistics file names every option the run used.
    struct Case {
        std::vector<std::string> options;
        std::string conf;    // after "Report Conf\t:1|2|3|4|5\t|"
        std::string select;  // after "App Select\t:"
    };
    const std::vector<Case> cases = {
        {{},
         "MultiMatch:OFF|FuzzyMatch:OFF|BusRuleStrictCase:ON|MatchStrictCase:ON|LDAP Inactive "
         "Users:ON|",
         "parallel~1|2\t|Self:OFF|Test Mode:OFF|"},
        {{"--multiple-matches", "--fuzzy", "--no-bus-rule-strict-case", "--no-match-strict-case",
          "--no-include-inactive", "--self-analysis", "--test-mode", "3"},
         "MultiMatch:ON|FuzzyMatch:ON|BusRuleStrictCase:OFF|MatchStrictCase:OFF|LDAP Inactive "
         "Users:OFF|",
         "parallel~1|2\t|Self:ON|Test Mode:ON-3|"},
        // Cascade turns multiple matches off; asked for as well, they stay on.
        {{"--mode", "cascade"},
         "MultiMatch:OFF|FuzzyMatch:OFF|BusRuleStrictCase:ON|MatchStrictCase:ON|LDAP Inactive "
         "Users:ON|",
         "cascade~1|2\t|Self:OFF|Test Mode:OFF|"},
        {{"--multiple-matches", "--mode=cascade"},
         "MultiMatch:ON|FuzzyMatch:OFF|BusRuleStrictCase:ON|MatchStrictCase:ON|LDAP Inactive "
         "Users:ON|",
         "cascade~1|2\t|Self:OFF|Test Mode:OFF|"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& s : c.options) joined += s + " ";
        SCOPED_TRACE(joined);
        Project p;
        std::vector<std::string> options = {"--apps", "1,2"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(p.Run(options).status, kExitOk);
        const std::string stats = ReadBytes(p.path("output/E2E_Test_T1_repstats.txt"));
        EXPECT_NE(stats.find("Report Conf\t:1|2|3|4|5\t|" + c.conf + "\r\n"), std::string::npos)
            << stats;
        EXPECT_NE(stats.find("App Select\t:" + c.select + "\r\n"), std::string::npos) << stats;
    }

    // Test mode caps every load; the cut-off date moves accounts into the dormant count.
    Project capped;
    ASSERT_EQ(capped.Run({"--apps", "1", "--test-mode", "2", "--date-cutoff", "20230501"}).status,
              kExitOk);
    const std::string stats = ReadBytes(capped.path("output/E2E_Test_T1_repstats.txt"));
    EXPECT_NE(stats.find("App 1\t\teDir\t\t2\t\t2\t\tVault\r\n"), std::string::npos) << stats;
    // Alice logged on 3 April 2023, Bob in January 2022: both before 1 May 2023.
    EXPECT_NE(stats.find("Dormant Users Old Last Logon:\t\t2\r\n"), std::string::npos) << stats;

    // Verbose display adds one progress line per loaded account.
    Project verbose;
    const Outcome v = verbose.Run({"--apps", "1", "--verbose"});
    EXPECT_NE(v.out.find("empNo E001 givenName Alice sn Archer\n"), std::string::npos) << v.out;
}

TEST(RunCommandTest, UsageErrorsAndHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string problem;  // the first line on stderr
    };
    const std::vector<Case> cases = {
        {{"run"}, "qav run: --apps is required"},
        {{"run", "--apps"}, "qav run: option '--apps' needs a value"},
        {{"run", "--apps", "1,6"},
         "qav run: --apps wants application numbers 1 to 5 joined by commas, not '1,6'"},
        {{"run", "--apps", "1,,2"},
         "qav run: --apps wants application numbers 1 to 5 joined by commas, not '1,,2'"},
        {{"run", "--apps", "1", "--mode", "serial"},
         "qav run: --mode is parallel or cascade, not 'serial'"},
        {{"run", "--apps", "1", "--test-mode", "0"},
         "qav run: --test-mode wants a number of accounts from 1, not '0'"},
        {{"run", "--apps", "1", "--test-mode", "1.5"},
         "qav run: --test-mode wants a number of accounts from 1, not '1.5'"},
        {{"run", "--apps", "1", "--date-cutoff", "2017-12-01"},
         "qav run: --date-cutoff wants a date written YYYYMMDD, not '2017-12-01'"},
        {{"run", "--apps", "1", "--date-cutoff", "20230230"},
         "qav run: --date-cutoff wants a date written YYYYMMDD, not '20230230'"},
        {{"run", "--apps", "1", "--date-cutoff", "20231301"},
         "qav run: --date-cutoff wants a date written YYYYMMDD, not '20231301'"},
        {{"run", "--apps", "1", "--fuzzy=yes"}, "qav run: option '--fuzzy' takes no value"},
        {{"run", "--apps", "1", "--frobnicate"}, "qav run: unknown option '--frobnicate'"},
        {{"run", "--apps", "1", "--start-folder", "/nonexistent/qav-start"},
         "qav run: cannot use start folder '/nonexistent/qav-start': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::Run(c.args, out, err), kExitUsage);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().substr(0, err.str().find('\n')), c.problem);
    }

    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(cli::Run({"run", "--help"}, out, err), kExitOk);
    for (const char* option :
         {"--apps LIST", "--start-folder DIR", "--mode parallel|cascade", "--self-analysis",
          "--multiple-matches", "--fuzzy", "--no-bus-rule-strict-case", "--no-match-strict-case",
          "--no-include-inactive", "--test-mode N", "--ldif-ver1", "--date-cutoff YYYYMMDD",
          "--verbose", "--auto", "Exit status", "Ctrl-C", "Status: Complete!"}) {
        EXPECT_NE(out.str().find(option), std::string::npos) << option;
    }
    std::ostringstream top;
    EXPECT_EQ(cli::Run({"--help"}, top, err), kExitOk);
    EXPECT_NE(top.str().find("run "), std::string::npos);
}

TEST(RunCommandTest, AutoSwitchWorksInTheStartFolderAndSaysSo) {
    // A MAN project whose folder does not exist: /AUTO makes it work in the start folder.
    Project p;
    p.Replace("qav_setup_proj.xml", "<qav-proj-path-automan>AUTO<", "<qav-proj-path-automan>MAN<");
    p.Replace("qav_setup_proj.xml", "<qav-proj-path></qav-proj-path>",
              "<qav-proj-path>/nonexistent/qav-project/</qav-proj-path>");
    const Outcome o = p.Run({"--apps", "1,2", "--auto"});
    EXPECT_EQ(o.status, kExitOk) << o.err;
    EXPECT_EQ(o.err, "QAV AUTO override set from command line parameter\n");
    EXPECT_TRUE(fs::exists(p.path("output/E2E_Test_T1_repstats.txt")));
}

TEST(RunCommandTest, ProgressBarOnATerminalClearsItself) {
    Project plain;
    const Outcome expected = plain.Run({"--apps", "1,2,3"});
    Project p;
    Environment env;
    env.progressBar = true;
    env.width = 40;
    const Outcome o = p.Run({"--apps", "1,2,3"}, env);
    EXPECT_EQ(o.status, kExitOk);
    EXPECT_EQ(Mask(o.out), Mask(expected.out));
    // The bar is drawn on one line (carriage return, text, clear to the end of the line) and
    // the last thing written is its clearing.
    ASSERT_NE(o.err.find('\r'), std::string::npos);
    EXPECT_EQ(o.err.find('\n'), std::string::npos);
    EXPECT_EQ(o.err.substr(o.err.size() - 4), "\r\033[K");
    static const std::regex bar("\r([^\r\033]*)\033\\[K");
    for (auto it = std::sregex_iterator(o.err.begin(), o.err.end(), bar);
         it != std::sregex_iterator(); ++it) {
        EXPECT_LT((*it)[1].length(), 40);
    }
    EXPECT_EQ(std::regex_replace(o.err, bar, ""), "");
}

TEST(RunCommandTest, ProgressBarTextFollowsLoadingThenMatching) {
    std::ostringstream out;
    std::ostringstream err;
    Environment env;
    env.progressBar = true;
    CliHost host(out, err, env);
    EXPECT_EQ(host.barText(80), "Starting");
    host.addProgressLine("-> Loading AD - App name:Corp AD");
    host.setWorkingWith("Working with:12 Record:  Smith");
    EXPECT_EQ(host.barText(80), "Loading AD - App name:Corp AD  Working with:12 Record:  Smith");
    EXPECT_EQ(host.barText(20), "Loading AD - App na");
    host.advanceProgress(3);  // the loading steps do not count towards the matching bar
    host.setProgressMax(8);
    host.advanceProgress(2);
    EXPECT_EQ(host.barText(80), "[######..................] 25% 2/8");
    host.advanceProgress(20);
    EXPECT_EQ(host.barText(80), "[########################] 100% 8/8");
}

// ---- the real program ------------------------------------------------------------------

// `qav` in a process of its own. Its standard output is a small pipe that the test reads
// only when it wants to: a program that prints while the pipe is full waits inside its
// write, which holds it at a known step (its log held, its load under way) for as long as
// the test needs. Standard error goes to a file.
class Child {
public:
    static constexpr int kPipeBytes = 4096;

    Child(const std::vector<std::string>& args, const std::string& errFile) : m_err(errFile) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        ::fcntl(fds[0], F_SETPIPE_SZ, kPipeBytes);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fds[1], 1);
            ::dup2(e, 2);
            ::close(fds[0]);
            std::vector<char*> argv;
            std::string program = QAV_CLI_PATH;
            argv.push_back(program.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~Child() {
        if (m_out >= 0) ::close(m_out);
        if (m_pid > 0 && !m_waited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return m_pid; }

    // True once the output pipe is so full that the next line cannot go in: the program
    // waits in its write. False when it ended or nothing changed for 30 seconds.
    bool waitUntilBlocked() {
        for (int i = 0; i < 3000; ++i) {
            int pending = 0;
            ::ioctl(m_out, FIONREAD, &pending);
            if (pending > kPipeBytes - 256) return true;
            if (exited()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Reads the output to its end, then waits for the program (at most 30 seconds each);
    // the exit status, or -1 when the program did not end.
    int wait() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        char buf[4096];
        while (m_out >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n <= 0) {
                ::close(m_out);
                m_out = -1;
                break;
            }
            m_text.append(buf, static_cast<std::size_t>(n));
        }
        while (!exited() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_waited ? m_status : -1;
    }
    const std::string& out() const { return m_text; }
    std::string err() const { return ReadBytes(m_err); }

private:
    bool exited() {
        if (m_waited) return true;
        int st = 0;
        if (::waitpid(m_pid, &st, WNOHANG) == m_pid) {
            m_waited = true;
            m_status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        return m_waited;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    bool m_waited = false;
    int m_status = -1;
    std::string m_text;
    std::string m_err;
};

// A Vault export long enough that its verbose progress lines overflow the output pipe.
void WriteLongVault(const Project& p) {
    std::string csv = "dn,cn,givenName,sn,empNo,mail,title,status,lastLogin,manager,groups\r\n";
    for (int i = 1; i <= 3000; ++i) {
        const std::string n = std::to_string(i);
        csv += "\"cn=user" + n + ",ou=users,o=e2e\",user" + n + ",Given" + n + ",Family" + n +
               ",X" + n + ",user" + n + "@e2e.test,Clerk,active,1/1/2024 10:00:00,,staff\r\n";
    }
    WriteBytes(p.path("input/vault.csv"), csv);
}

TEST(RunCommandProgramTest, CompletesAndExitsZero) {
    Project p;
    Child qav({"run", "--apps", "1,2,3", "--self-analysis", "--start-folder", p.dir()},
              p.path("stderr"));
    EXPECT_EQ(qav.wait(), kExitOk);
    EXPECT_EQ(Mask(qav.out()), ReadBytes(kE2E + "/parallel/stdout.txt"));
    EXPECT_EQ(qav.err(), "");
    EXPECT_EQ(Mask(ReadBytes(p.path("output/E2E_Test_T1_repstats.txt"))),
              ReadBytes(kE2E + "/parallel/E2E_Test_T1_repstats.txt"));
}

TEST(RunCommandProgramTest, InterruptStopsTheRunCleanly) {
    Project p;
    WriteLongVault(p);
    Child qav({"run", "--apps", "1,2,3", "--verbose", "--start-folder", p.dir()}, p.path("stderr"));
    // Ctrl-C while the Vault is loading (the program waits to print a progress line).
    ASSERT_TRUE(qav.waitUntilBlocked()) << qav.err();
    ASSERT_EQ(::kill(qav.pid(), SIGINT), 0);
    EXPECT_EQ(qav.wait(), kExitStopped);

    const std::string& out = qav.out();
    EXPECT_NE(out.find("empNo X1 givenName Given1 sn Family1\n"), std::string::npos);
    EXPECT_NE(out.find("\n\nStopping Report...\n\n"), std::string::npos);
    // The load ended at the stop: not every account was loaded, no other application was.
    EXPECT_EQ(out.find("empNo X3000 "), std::string::npos);
    EXPECT_EQ(out.find("-> Loading AD"), std::string::npos);
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), "Status: Report stopped! 120\n");
    EXPECT_EQ(qav.err(), "Report stopped: 120\n");
    const std::string log = p.SystemLog();
    EXPECT_NE(log.find("<time>\tReport stopped\r\n"), std::string::npos) << log;
    const std::string shutdown = "<time>\tQAV log normal shutdown\r\n";
    EXPECT_EQ(log.substr(log.size() - shutdown.size()), shutdown);
    // The change files of the run exist under partial names and were closed; no report file
    // was begun.
    EXPECT_TRUE(fs::exists(p.path("output/E2E_Test_T1_App1_Rect_Vault.txt.partial")));
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_App1_Rect_Vault.txt")));
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_matchorphans.csv.partial")));
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_repstats.txt.partial")));
    EXPECT_FALSE(fs::exists(p.path("output/E2E_Test_T1_repstats.txt")));
}

TEST(RunCommandProgramTest, SecondCopyOnTheSameProjectIsTurnedAway) {
    Project p;
    WriteLongVault(p);
    Child first({"run", "--apps", "1,2,3", "--verbose", "--start-folder", p.dir()},
                p.path("stderr1"));
    // The first copy waits inside its load, holding the project's log.
    ASSERT_TRUE(first.waitUntilBlocked()) << first.err();

    Child second({"run", "--apps", "1,2,3", "--start-folder", p.dir()}, p.path("stderr2"));
    EXPECT_EQ(second.wait(), kExitUsage);
    EXPECT_EQ(second.err(), kLogBusy);
    EXPECT_EQ(second.out(), "");

    EXPECT_EQ(first.wait(), kExitOk) << first.err();
    // The first copy's log was neither truncated nor written by the second.
    const std::string log = p.SystemLog();
    EXPECT_EQ(log.substr(0, 30), "<time>\tQAV log started\r\n<time>");
    EXPECT_NE(log.find("<time>\tReport complete\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("QAV log started", 10), std::string::npos) << log;
}

// Two projects whose files share one folder: while a copy runs the first, a copy on the second
// is turned away, naming the folder and the first copy's log, and leaves the folder's files
// alone; once the first has ended, the second runs.
TEST(RunCommandProgramTest, SecondProjectInTheSameFolderIsTurnedAway) {
    Project p;
    WriteLongVault(p);
    // The second project: its default project file in a start folder of its own, its files
    // in the first project's folder (a manual path).
    test::TempFolder start;
    std::string setup = ReadBytes(p.path("qav_setup_proj.xml"));
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {">E2E Test<", ">Other Test<"},
             {"<qav-proj-path-automan>AUTO<", "<qav-proj-path-automan>MAN<"},
             {"<qav-proj-path></qav-proj-path>",
              "<qav-proj-path>" + p.dir() + "/</qav-proj-path>"}}) {
        setup.replace(setup.find(from), from.size(), to);
    }
    WriteBytes(start / "qav_setup_proj.xml", setup);

    Child first({"run", "--apps", "1,2,3", "--verbose", "--start-folder", p.dir()},
                p.path("stderr1"));
    // The first copy waits inside its load, holding its log and the output folder.
    ASSERT_TRUE(first.waitUntilBlocked()) << first.err();

    Child second({"run", "--apps", "1", "--start-folder", start.path()}, p.path("stderr2"));
    EXPECT_EQ(second.wait(), kExitUsage);
    EXPECT_EQ(second.err(), "Issue with QAV output folder " + fs::canonical(p.dir()).string() +
                                "/output/ - another copy of QAV is already working in it (QAV "
                                "log file " +
                                p.dir() + "/E2E_Test_T1_syslog.txt) - QAV will exit\n");
    EXPECT_EQ(second.out(), "");

    EXPECT_EQ(first.wait(), kExitOk) << first.err();
    const std::string log = p.SystemLog();
    EXPECT_NE(log.find("<time>\tReport complete\r\n"), std::string::npos) << log;
    // The second copy's log is empty: it was turned away before it wrote a line.
    EXPECT_EQ(ReadBytes(p.path("Other_Test_T1_syslog.txt")), "");
}

}  // namespace
}  // namespace qav::cli
