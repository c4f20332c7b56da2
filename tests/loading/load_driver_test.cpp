#include "loading/load_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loading/account_store.h"
#include "loading/side_files.h"
#include "loading_fixture.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/load_steps.h"
#include "support/recording_host.h"

namespace qav {
namespace {

using test::SchemaRow;
using test::SetSchema;

class LoadDriverTest : public test::ProjectLoadTest {
protected:
    LoadDriverTest() : ProjectLoadTest("Load Test") {}

    // Application `app` reads `file` from the project's input folder.
    void App(int app, const char* systemType, const char* inputType, const char* delim,
             const char* file = "export.csv") {
        LoadsFile(app, systemType, inputType, file);
        ctx.project.ent.EntityCSVdelim[static_cast<std::size_t>(app)] = delim;
    }
};

TEST_F(LoadDriverTest, CsvExportFillsStoreExportCopyAndTotals) {
    App(2, "Generic", "CSV", ",");
    ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"givenName", "GN"}, {"sn", "SN"}, {"mail", ""}});
    Input("export.csv",
          "uid,givenName,sn,mail\r\n"
          "u1,Ann,Lee,ann@x.org\r\n"
          "\"u2\",\"Bo, Jr\",Kim,\"b;o@x;org\"\r\n"
          "\r\n"
          "u3,Cy;a;b,,\n");

    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(ctx.project.rec.AccountStoreLoaded[2], kStoreReady);
    ASSERT_EQ(Stored(2), 3U);
    EXPECT_EQ(Slots(2, 0), (std::vector<std::string>{"u1", "Ann", "Lee", "ann@x.org"}));
    EXPECT_EQ(Slots(2, 1), (std::vector<std::string>{"u2", "Bo, Jr", "Kim", "b;o@x;org"}));
    EXPECT_EQ(Slots(2, 2), (std::vector<std::string>{"u3", "Cy;a;b"}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(ctx.stores[2].accounts[i].RecNo, int(i) + 1);
    // The blank line is not a record.
    EXPECT_EQ(ctx.stats.EntXTotal[2], 3);
    EXPECT_EQ(ctx.stats.EntXInscope[2], 3);
    EXPECT_EQ(ctx.run.systemcategory[2], "NONLDAP");

    EXPECT_EQ(OutputLines("zentloadfilexport2.txt"),
              (std::vector<std::string>{"uid,givenName,sn,mail",
                                        test::ExportCopyLine({"u1", "Ann", "Lee", "ann@x.org"}),
                                        test::ExportCopyLine({"u2", "Bo, Jr", "Kim", "b,o@x;org"}),
                                        test::ExportCopyLine({"u3", "Cy,a;b", "", ""})}));
    EXPECT_TRUE(std::filesystem::exists(dir / "output/zentloadfilelog2.txt"));
    EXPECT_EQ(Output("zentloadfilelog2.txt"), "");
    const auto dump = OutputLines("zentsysdmp2.txt");
    ASSERT_EQ(dump.size(), 3U);
    EXPECT_EQ(
        dump[1].rfind("2,uid,\"u2\",givenName,\"Bo, Jr\",sn,\"Kim\",mail,\"b;o@x;org\",,\"\"", 0),
        0U);

    EXPECT_EQ(host.workingWith, (std::vector<std::string>{"Working with:0 Record:  Lee",
                                                          "Working with:1 Record:  Kim",
                                                          "Working with:2 Record:  ", ""}));
    EXPECT_GE(host.pumps, 5);  // once before the loop and after every line
}

// Enough accounts that the account dump is handed to its writer in several pieces while
// the export is read, and that the store spans several large blocks: every account is in
// the store and in the dump, once and in file order. A second load of another export
// replaces the dump, and a load that ends without accounts leaves the last dump as it was.
TEST_F(LoadDriverTest, LargeLoadsDumpEveryAccountInOrder) {
    App(2, "Generic", "CSV", ",");
    ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"note", ""}});
    const std::string pad(200, 'p');
    auto exportOf = [&](int n, const char* prefix) {
        std::string text = "uid,note\r\n";
        for (int i = 1; i <= n; ++i) {
            text += prefix + std::to_string(i) + "," + pad + std::to_string(i % 7) + "\r\n";
        }
        return text;
    };
    auto dumpOf = [&](int n, const char* prefix) {
        std::string empties;
        for (int p = 3; p <= 20; ++p) empties += ",,\"\"";
        std::string text;
        for (int i = 1; i <= n; ++i) {
            text += std::to_string(i) + ",uid,\"" + prefix + std::to_string(i) + "\",note,\"" +
                    pad + std::to_string(i % 7) + "\"" + empties + "\r\n";
        }
        return text;
    };
    constexpr int kAccounts = 30000;  // 7 index pages, about 6 MB of values
    Input("export.csv", exportOf(kAccounts, "a"));
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    ASSERT_EQ(Stored(2), static_cast<std::size_t>(kAccounts));
    for (std::size_t i = 0; i < Stored(2); ++i) {
        const AccountView acc = ctx.stores[2].accounts[i];
        ASSERT_EQ(acc.RecNo, static_cast<int>(i) + 1);
        ASSERT_EQ(acc.slot(1), "a" + std::to_string(i + 1));
    }
    EXPECT_TRUE(Output("zentsysdmp2.txt") == dumpOf(kAccounts, "a"));

    Input("export.csv", exportOf(kAccounts - 1, "b"));
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_TRUE(Output("zentsysdmp2.txt") == dumpOf(kAccounts - 1, "b"));

    Input("export.csv", "uid,note\r\n");
    EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadNoRecords);
    EXPECT_TRUE(Output("zentsysdmp2.txt") == dumpOf(kAccounts - 1, "b"));
    EXPECT_FALSE(std::filesystem::exists(dir / "output/zentsysdmp2.txt.tmp"));
}

TEST_F(LoadDriverTest, QuotedValuesKeepDoubledQuotesAndLineBreaks) {
    std::string longOpen = "u1,\"never closed,Lee\r\n";
    std::vector<std::vector<std::string>> longSlots = {{"u1", "never closed,Lee"}};
    for (int i = 2; i <= 120; ++i) {
        longOpen += "u" + std::to_string(i) + ",N\r\n";
        longSlots.push_back({"u" + std::to_string(i), "N"});
    }
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::vector<std::string>> slots;
        std::string logged;  // in the load log and the system log; "" for nothing
    };
    const Case cases[] = {
        {"doubled quotes",
         "u1,\"Ann \"\"Nan\"\"\",Lee\r\nu2,\"\"\"\",\"x\"\"\"\r\n",
         {{"u1", "Ann \"Nan\"", "Lee"}, {"u2", "\"", "x\""}},
         ""},
        {"a line break inside quotes",
         "u1,\"line one\r\nline \"\"two\"\"\r\n\r\nend\",Lee\r\nu2,Bo,Kim\r\n",
         {{"u1", "line one\nline \"two\"\n\nend", "Lee"}, {"u2", "Bo", "Kim"}},
         ""},
        // Never closed: the line is read alone and no line after it is lost.
        {"a quote open at the end of the file",
         "u1,Ann,Lee\r\nu2,\"Bo,Kim\r\nu3,Cy,Ng\r\n",
         {{"u1", "Ann", "Lee"}, {"u2", "Bo,Kim"}, {"u3", "Cy", "Ng"}},
         "quoted value opened in line 2 of " + (dir.fspath() / "input/export.csv").string() +
             " is not closed before the end of the file"},
        {"a quote open for more than 100 lines", longOpen, longSlots,
         "quoted value opened in line 1 of " + (dir.fspath() / "input/export.csv").string() +
             " is not closed within 100 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App(2, "Generic", "CSV", ",");
        SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"givenName", "GN"}, {"sn", "SN"}});
        Input("export.csv", c.content);
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
        EXPECT_EQ(AllSlots(2), c.slots);
        EXPECT_EQ(ctx.stats.EntXTotal[2], static_cast<int>(c.slots.size()));
        // One export copy line per account, line breaks shown as blanks.
        EXPECT_EQ(OutputLines("zentloadfilexport2.txt").size(), c.slots.size());
        const std::string loadLog = Output("zentloadfilelog2.txt");
        if (c.logged.empty()) {
            EXPECT_EQ(loadLog, "");
        } else {
            EXPECT_NE(loadLog.find(c.logged), std::string::npos) << loadLog;
        }
    }
    EXPECT_NE(SysLog().find("quoted value opened in line 2 of "), std::string::npos);
}

TEST_F(LoadDriverTest, ResultCodes) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no export file
        int app;
        bool selected;
        int result;
    };
    const Case cases[] = {
        {"missing export", nullptr, 3, true, 3},
        {"not selected", "u1\r\n", 4, false, 4},
        {"empty export", "", 2, true, kLoadNoRecords},
        {"header only", "uid\r\n", 2, true, kLoadNoRecords},
        {"blank lines only", "\r\n \r\nNULL\r\n", 2, true, kLoadNoRecords},
        {"application 0", "u1\r\n", 0, true, kLoadBadApp},
        {"application 6", "u1\r\n", 6, true, kLoadBadApp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        cx.project.rec.ProjPath = dir.str();
        const int app = c.app >= 1 && c.app <= 5 ? c.app : 2;
        const auto k = static_cast<std::size_t>(app);
        cx.project.rec.AppEnabled[k] = 1;
        cx.selection.LoadSelection[k] = c.selected ? 1 : 0;
        cx.project.ent.EntityInputType[k] = "CSV";
        cx.project.ent.EntityCSVHeaderYN[k] = "Y";
        cx.project.ent.EntityFileName[k] = "codes.csv";
        SetSchema(cx, app, {{"uid", "ACCNT"}});
        std::filesystem::remove(dir / "input/codes.csv");
        if (c.content != nullptr) Input("codes.csv", c.content);
        std::filesystem::remove_all(dir / "output");
        std::filesystem::create_directories(dir / "output");

        EXPECT_EQ(qavLoadEntXSystemtoMem(cx, c.app), c.result);
        EXPECT_EQ(cx.stores[app].accounts.size(), 0U);
        if (c.result == kLoadBadApp) continue;
        // The load log and the export copy are created even when nothing can be read.
        const std::string n = std::to_string(app);
        EXPECT_TRUE(
            std::filesystem::exists(dir.fspath() / "output" / ("zentloadfilelog" + n + ".txt")));
        EXPECT_TRUE(
            std::filesystem::exists(dir.fspath() / "output" / ("zentloadfilexport" + n + ".txt")));
        EXPECT_FALSE(
            std::filesystem::exists(dir.fspath() / "output" / ("zentsysdmp" + n + ".txt")));
    }
}

TEST_F(LoadDriverTest, MissingExportIsNamedInTheSystemLog) {
    App(3, "Generic", "CSV", ",", "nowhere.csv");
    SetSchema(ctx, 3, {{"uid", "ACCNT"}});
    EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 3), 3);
    EXPECT_NE(SysLog().find("cannot open " + dir.str() + "input/nowhere.csv"), std::string::npos);
}

// A full disk: the load's own files cannot take their bytes. The accounts are still
// loaded, each failed file is named in the system log, and no dump (nor its temporary
// file) is left behind.
TEST_F(LoadDriverTest, OutputFilesThatCannotBeWrittenAreNamedInTheSystemLog) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    App(2, "Generic", "CSV", ",");
    ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"note", ""}});
    std::string text = "uid,note\r\n";
    for (int i = 1; i <= 20000; ++i) text += "u" + std::to_string(i) + ",some note text\r\n";
    Input("export.csv", text);
    const std::string out = dir.str() + "output/";
    for (const char* name : {"zentloadfilexport2.txt", "zentsysdmp2.txt.tmp"}) {
        std::filesystem::create_symlink("/dev/full", out + name);
    }

    EXPECT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(Stored(2), 20000U);
    const std::string log = SysLog();
    EXPECT_NE(log.find("cannot write " + out + "zentloadfilexport2.txt"), std::string::npos);
    EXPECT_NE(log.find("cannot write " + out + "zentsysdmp2.txt"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out + "zentsysdmp2.txt"));
    EXPECT_FALSE(std::filesystem::is_symlink(out + "zentsysdmp2.txt.tmp"));
}

TEST_F(LoadDriverTest, SkipLinesCountAsAnEightBitNumber) {
    struct Case {
        const char* skip;
        std::size_t accounts;  // of 5 lines
        bool stopRequested;
    };
    const Case cases[] = {
        {"", 5, false},  {"0", 5, false},   {"abc", 5, false},
        {"2", 3, false}, {"257", 4, false}, {"256", 4, false},  // 256 and 257 both skip one line
        {"9", 0, true},  // past the end: the load ends and the whole run stops
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        test::RecordingHost h;
        Context cx(h);
        cx.project.rec.ProjPath = dir.str();
        cx.project.rec.AppEnabled[1] = 1;
        cx.selection.LoadSelection[1] = 1;
        cx.project.ent.EntityInputType[1] = "CSV";
        cx.project.ent.EntityFileName[1] = "skip.csv";
        cx.project.ent.EntityHeaderSkipLines[1] = c.skip;
        SetSchema(cx, 1, {{"uid", "UID"}});
        Input("skip.csv", "a\r\nb\r\nc\r\nd\r\ne\r\n");
        const int result = qavLoadEntXSystemtoMem(cx, 1);
        EXPECT_EQ(result, c.accounts > 0 ? kLoadDone : kLoadNoRecords);
        EXPECT_EQ(cx.stores[1].accounts.size(), c.accounts);
        if (c.accounts > 0) {
            EXPECT_EQ(cx.stores[1].accounts[0].slot(1), std::string(1, char('a' + 5 - c.accounts)));
        }
        EXPECT_EQ(cx.StopRequested, c.stopRequested);
    }
}

TEST_F(LoadDriverTest, TestModeCapsTheStore) {
    App(1, "IDV", "CSV", ",");
    SetSchema(ctx, 1, {{"uid", "UID"}, {"sn", "SN"}});
    std::string content;
    for (int i = 1; i <= 100; ++i)
        content += "u" + std::to_string(i) + ",S" + std::to_string(i) + "\r\n";
    Input("export.csv", content);

    ctx.report.options.TestMode = 1;
    ctx.report.options.TestModeRecordCount = 10;
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 1), kLoadDone);
    EXPECT_EQ(Stored(1), 10U);
    EXPECT_EQ(ctx.stats.EntXInscope[1], 10);
    EXPECT_EQ(ctx.stats.EntXTotal[1], 10);
    EXPECT_EQ(OutputLines("zentloadfilexport1.txt").size(), 10U);

    ctx.report.options.TestMode = 0;
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 1), kLoadDone);
    EXPECT_EQ(Stored(1), 100U);
    EXPECT_EQ(Slots(1, 99), (std::vector<std::string>{"u100", "S100"}));
}

TEST_F(LoadDriverTest, StopButtonEndsTheLoadAfterTheCurrentLine) {
    App(2, "Generic", "CSV", ",");
    SetSchema(ctx, 2, {{"uid", "ACCNT"}});
    Input("export.csv", "a\r\nb\r\nc\r\nd\r\ne\r\n");
    // One pump before the first line, then one after every line.
    host.onPump = [&] {
        if (host.pumps == 4) ctx.StopRequested = true;
    };
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(Stored(2), 3U);
}

// The account dump of a large load is written behind the reading and finished after the
// last line: the load waits for it with the window turning (the host pumps), and a stop
// pressed then leaves a whole load and dump, as a stop after the last line does. Here the
// dump goes into a pipe that only the host's pump empties once the export is read, so the
// load can only end if it pumps while it waits.
TEST_F(LoadDriverTest, WaitingForTheAccountDumpLetsTheWindowTurn) {
    struct Case {
        const char* name;
        bool stopWhileWaiting;
    };
    const Case cases[] = {{"no stop", false}, {"stop while waiting", true}};
    App(2, "Generic", "CSV", ",");
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"note", ""}});
    constexpr int kAccounts = 3000;  // a dump many times the size of a pipe's buffer
    std::string text;
    for (int i = 1; i <= kAccounts; ++i)
        text += "u" + std::to_string(i) + "," + std::string(200, 'n') + "\r\n";
    Input("export.csv", text);
    const std::filesystem::path dump = dir / "output/zentsysdmp2.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx.StopRequested = false;
        std::filesystem::remove(dump);
        const std::string pipe = dump.string() + ".tmp";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        std::string dumped;
        const auto drain = [&](std::string& into) {
            char buf[1 << 16];
            ssize_t n = 0;
            while ((n = ::read(reader, buf, sizeof buf)) > 0) into.append(buf, std::size_t(n));
        };
        int pumpsWhileWaiting = 0;
        host.workingWith.clear();
        host.onPump = [&] {
            // The reading ends by emptying the "Working with:" label.
            if (host.workingWith.empty() || !host.workingWith.back().empty()) return;
            ++pumpsWhileWaiting;
            drain(dumped);
            if (c.stopWhileWaiting) ctx.StopRequested = true;
        };
        // Only a load that never pumps while it waits would hang here: after a minute this
        // empties the pipe, so that it fails below instead.
        std::mutex m;
        std::condition_variable ended;
        bool loadReturned = false;
        std::string rescued;
        std::thread guard([&] {
            std::unique_lock<std::mutex> lock(m);
            if (ended.wait_for(lock, std::chrono::minutes(1), [&] { return loadReturned; })) return;
            while (!loadReturned) {
                lock.unlock();
                drain(rescued);
                lock.lock();
                ended.wait_for(lock, std::chrono::milliseconds(1), [&] { return loadReturned; });
            }
        });
        const int result = qavLoadEntXSystemtoMem(ctx, 2);
        {
            std::lock_guard<std::mutex> lock(m);
            loadReturned = true;
        }
        ended.notify_all();
        guard.join();
        drain(dumped);
        ::close(reader);
        host.onPump = nullptr;

        EXPECT_EQ(result, kLoadDone);
        EXPECT_GT(pumpsWhileWaiting, 0);
        EXPECT_EQ(rescued.size(), 0U);
        EXPECT_EQ(Stored(2), static_cast<std::size_t>(kAccounts));
        const std::vector<std::string> lines = test::CrLfLines(dumped);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(kAccounts));
        EXPECT_EQ(lines.back().rfind(std::to_string(kAccounts) + ",uid,\"u3000\",note,", 0), 0U);
        EXPECT_EQ(ctx.StopRequested, c.stopWhileWaiting);
        // The pipe took the dump's place, as the finished file does.
        EXPECT_FALSE(std::filesystem::exists(pipe));
        EXPECT_TRUE(std::filesystem::exists(dump));
    }
    std::filesystem::remove(dump);
}

TEST_F(LoadDriverTest, MoreThanThirtyValuesStopTheLoadUnlessAColumnIsExcluded) {
    std::vector<std::string> values;
    for (int i = 1; i <= 31; ++i) values.push_back("v" + std::to_string(i));
    std::string line31;
    for (const auto& v : values) line31 += (line31.empty() ? "" : ",") + v;
    const std::string line30 = line31.substr(0, line31.rfind(','));

    struct Case {
        const char* name;
        int excludedRow;  // 0: none
        std::string content;
        int result;
        std::size_t accounts;
    };
    const Case cases[] = {
        {"31 values", 0, line30 + "\r\n" + line31 + "\r\n" + line30 + "\r\n", kLoadTooManyValues,
         1},
        {"31 values, one column X", 5, line30 + "\r\n" + line31 + "\r\n", kLoadDone, 2},
        {"30 values and a trailing delimiter", 0, line30 + ",\r\n", kLoadTooManyValues, 0},
    };
    // Each case's project works in the fixture's folder: one copy at a time holds it.
    CloseSystemLog(ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost h;
        Context cx(h);
        cx.project.rec.ProjPath = dir.str();
        cx.project.SetProjName("Wide Test");  // the fixture holds the "Load Test" log
        cx.project.rec.ProjNo = "P1";
        OpenSystemLog(cx);
        cx.project.rec.AppEnabled[4] = 1;
        cx.selection.LoadSelection[4] = 1;
        cx.project.ent.systemname[4] = "Wide App";
        cx.project.ent.EntityInputType[4] = "CSV";
        cx.project.ent.EntityCSVdelim[4] = ",";
        cx.project.ent.EntityFileName[4] = "wide.csv";
        SetSchema(cx, 4, {});
        for (int i = 1; i <= 31; ++i) {
            EntSchemaR row;
            row.RecNo = i;
            row.attrName = "a" + std::to_string(i);
            row.attrNameUp = UpperAscii(row.attrName.view());
            if (i == c.excludedRow) row.attrSp1 = "X";
            cx.project.schema[4].push_back(row);
        }
        cx.project.SchemaRowCount[4] = 32;
        Input("wide.csv", c.content);

        EXPECT_EQ(qavLoadEntXSystemtoMem(cx, 4), c.result);
        ASSERT_EQ(cx.stores[4].accounts.size(), c.accounts);
        const std::string message =
            "Attr/Field Count exceeded 30 for Entity: 4 - Wide App ..Exclude loaded attrs "
            "using X in schema - #77";
        CloseSystemLog(cx);
        const std::string log = test::ReadBytes(SystemLogPath(cx));
        if (c.result == kLoadTooManyValues) {
            EXPECT_EQ(h.messages, std::vector<std::string>{message});
            EXPECT_NE(log.find("\t" + message + "\r\n"), std::string::npos);
            EXPECT_NE(log.find("more than 30 values in line " + std::to_string(c.accounts + 1) +
                               " of " + dir.str() + "input/wide.csv"),
                      std::string::npos);
            continue;
        }
        EXPECT_TRUE(h.messages.empty());
        const AccountView wide = cx.stores[4].accounts[1];
        EXPECT_EQ(wide.usedSlots(), 30);
        EXPECT_EQ(wide.slot(4), "v4");
        EXPECT_EQ(wide.slot(5), "v6");  // the excluded fifth column takes no slot
        EXPECT_EQ(wide.slot(30), "v31");
    }
}

TEST_F(LoadDriverTest, MemberOfIsConvertedForAdAndLaterColumnsShareOneSlot) {
    struct Case {
        const char* systemType;
        const char* entitlementDelim;
        const char* line;
        std::vector<std::string> slots;
    };
    const Case cases[] = {
        {"AD",
         "",
         "u1,\"CN=g1,OU=x;CN=g2,OU=y\",u1@x.org,Boss",
         {"u1", "g1;g2", "Boss"}},  // mail is overwritten by title: the last one wins
        {"AD", "|", "u1,\"CN=g1,OU=x|CN=g2,OU=y\",u1@x.org,Boss", {"u1", "g1|g2", "Boss"}},
        {"AD", "", "u1,,u1@x.org,Boss", {"u1", "null", "Boss"}},
        {"Generic",
         "",
         "u1,\"CN=g1,OU=x;CN=g2,OU=y\",u1@x.org,Boss",
         {"u1", "CN=g1,OU=x;CN=g2,OU=y", "u1@x.org", "Boss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.systemType) + " " + c.line);
        App(3, c.systemType, "CSV", ",");
        ctx.project.ent.EntityCSVentitlementdelim[3] = c.entitlementDelim;
        SetSchema(ctx, 3, {{"cn", "ACCNT"}, {"memberOf", ""}, {"mail", ""}, {"title", ""}});
        Input("export.csv", std::string(c.line) + "\r\n");
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 3), kLoadDone);
        ASSERT_EQ(Stored(3), 1U);
        EXPECT_EQ(Slots(3, 0), c.slots);
    }
}

TEST_F(LoadDriverTest, DirectoryApplicationExportCopyStartsWithSchemaNames) {
    App(2, "AD", "CSV", ",");
    ctx.project.ent.EntityCSVHeaderYN[2] = "Y";
    SetSchema(ctx, 2, {{"cn", "ACCNT"}, {"note", "X"}, {"sn", "SN"}});
    Input("export.csv", "CN;x,NOTE,SN\r\nu1,n,Lee\r\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(ctx.run.systemcategory[2], "LDAP");
    EXPECT_EQ(OutputLines("zentloadfilexport2.txt"),
              (std::vector<std::string>{"cn|note|sn", "CN;x,NOTE,SN",
                                        test::ExportCopyLine({"u1", "n", "Lee"})}));
    EXPECT_EQ(Slots(2, 0), (std::vector<std::string>{"u1", "Lee"}));
}

TEST_F(LoadDriverTest, SpecialAccountsBehindAnExcludedColumnAreSkipped) {
    App(2, "Generic", "CSV", ",");
    ctx.report.verboseDisplay = 1;
    ctx.project.ent.EntitySpecialAccountMaskSelect[2] = "1";
    ctx.project.ent.EntitySpecialAccountMask[2] = "svc*|";
    // The excluded comment column comes first, so the account column (row 2) fills slot 1.
    SetSchema(ctx, 2, {{"comment", "X"}, {"uid", "ACCNT"}, {"givenName", "GN"}, {"sn", "SN"}});
    ctx.project.matchRules.sets[2].cell[3] = "workforceID#uid";
    Input("export.csv",
          "svc note,u1,Ann,Lee\r\n"    // the comment starts like a mask: not tested
          "plain,svc01,Batch,Job\r\n"  // the account matches the mask: skipped
          "x,u2,Bo,Kim\r\n");

    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    ASSERT_EQ(Stored(2), 2U);
    EXPECT_EQ(Slots(2, 0), (std::vector<std::string>{"u1", "Ann", "Lee"}));
    EXPECT_EQ(Slots(2, 1), (std::vector<std::string>{"u2", "Bo", "Kim"}));
    EXPECT_EQ(ctx.stores[2].accounts[1].RecNo, 2);
    EXPECT_EQ(ctx.stats.EntXTotal[2], 3);
    EXPECT_EQ(ctx.stats.EntXInscope[2], 2);
    // Progress lines: match attribute (matching rule 1's application side), first and last
    // name. A skipped record stops filling at the value that was masked, so its line shows
    // the names without values.
    EXPECT_EQ(host.progressLines,
              (std::vector<std::string>{"uid u1 givenName Ann sn Lee",
                                        "Skip not in scope Accnt => uid  givenName  sn ",
                                        "uid u2 givenName Bo sn Kim"}));
    EXPECT_EQ(OutputLines("zentloadfilexport2.txt").size(), 2U);
}

TEST_F(LoadDriverTest, VerboseProgressListIsEmptiedAfter5500Records) {
    App(2, "Generic", "CSV", ",");
    ctx.report.verboseDisplay = 1;
    SetSchema(ctx, 2, {{"uid", "ACCNT"}});
    std::string content;
    for (int i = 1; i <= 5600; ++i) content += "u" + std::to_string(i) + "\r\n";
    Input("export.csv", content);
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(host.progressClears, 1);
    EXPECT_EQ(host.progressLines.size(), 99U);  // records 5502..5600
    EXPECT_EQ(Stored(2), 5600U);
}

TEST_F(LoadDriverTest, LfExportIsReadThroughACrLfCopy) {
    App(2, "Generic", "CSV", ",", "lf.csv");
    ctx.project.ent.EntityFileReturnMethod[2] = "LF";
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"sn", "SN"}});
    // Mixed line ends and no line end at the end.
    Input("lf.csv", "u1,Lee\nu2,Kim\r\nu3,Ng\n\nu4,Ho");

    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    // The copy holds every account: it goes to the output folder, never beside the export.
    EXPECT_FALSE(std::filesystem::exists(dir / "input/lf.csv.CRLF.txt"));
    const std::string copy = test::ReadBytes(dir / "output/lf.csv.CRLF.txt");
    EXPECT_EQ(copy, "u1,Lee\r\nu2,Kim\r\nu3,Ng\r\n\r\nu4,Ho\r\n");
    ASSERT_EQ(Stored(2), 4U);
    EXPECT_EQ(Slots(2, 1), (std::vector<std::string>{"u2", "Kim"}));  // no CR left in a value
    EXPECT_EQ(Slots(2, 3), (std::vector<std::string>{"u4", "Ho"}));
    EXPECT_EQ(
        host.progressLines,
        (std::vector<std::string>{" .... LF - CRLF conversion ....",
                                  " => Entity 2: lf.csv -> lf.csv.CRLF.txt", " .... Done ...."}));

    // The copy is rewritten on every load.
    Input("lf.csv", "u9,Zed\n");
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    EXPECT_EQ(test::ReadBytes(dir / "output/lf.csv.CRLF.txt"), "u9,Zed\r\n");
    EXPECT_EQ(Stored(2), 1U);
}

// NUL bytes and lines longer than a block pass through; the Windows-1252 letters after the
// first megabyte of ASCII decide the encoding and read as UTF-8.
TEST_F(LoadDriverTest, ByteValuesAndHugeLinesPassThrough) {
    using namespace std::string_literals;
    App(2, "Generic", "CSV", ",");
    SetSchema(ctx, 2, {{"uid", "ACCNT"}, {"note", ""}, {"sn", "SN"}});
    const std::string huge(1 << 20, 'h');
    const std::string nul = "a\0b"s;
    const std::string latin = "M\xfcller \x80\xff\xc3";  // Windows-1252, not UTF-8
    const std::string latinRead = "M\xC3\xBCller \xE2\x82\xAC\xC3\xBF\xC3\x83";
    Input("export.csv", "u1," + huge + ",Lee\r\nu2," + nul + "," + latin + "\r\nu3,x,\xc3\x28");

    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 2), kLoadDone);
    ASSERT_EQ(Stored(2), 3U);
    EXPECT_EQ(Slots(2, 0), (std::vector<std::string>{"u1", huge.substr(0, kMaxValueBytes), "Lee"}));
    // The value of more than 64 KiB is cut, and the load log says so.
    EXPECT_EQ(OutputLines("zentloadfilelog2.txt"),
              (std::vector<std::string>{
                  "Issue:qavLoadEntXSystemtoMem:value cut|record 1|account u1|attribute note|"
                  "longer than 65536 bytes: the first 65536 are kept; no change or rollback "
                  "record is written with this value"}));
    EXPECT_EQ(Slots(2, 1), (std::vector<std::string>{"u2", nul, latinRead}));
    EXPECT_EQ(Slots(2, 2), (std::vector<std::string>{"u3", "x", "\xC3\x83\x28"}));
    // The export copy keeps whole fields.
    const auto copy = OutputLines("zentloadfilexport2.txt");
    ASSERT_EQ(copy.size(), 3U);
    EXPECT_EQ(copy[0], test::ExportCopyLine({"u1", huge, "Lee"}));
    EXPECT_EQ(copy[1], test::ExportCopyLine({"u2", nul, latinRead}));
}

// A UNIX group file for the SHELL hook.
class UnixLoadTest : public LoadDriverTest {
protected:
    void UnixApp(const char* groupFile) {
        App(5, "Generic", "UNIX", ":", "passwd");
        ctx.project.ent.EntityFileName2[5] = groupFile;
        test::SetPasswdSchema(ctx, 5);
    }
};

TEST_F(UnixLoadTest, ShellIsFollowedByTheUsersGroups) {
    struct Case {
        const char* name;
        const char* groupFile;            // nullptr: none loaded
        std::vector<std::string> groups;  // alice, bob, carol
    };
    const Case cases[] = {
        {"group file", "group", {"wheel;staff", "", "ops"}},
        {"no group file", nullptr, {"null", "null", "null"}},
    };
    Input("passwd",
          "alice:x:1000:1000:Alice A:/home/alice:/bin/bash\n"
          "\n"
          "bob:x:1001:1001::/home/bob:/bin/sh\n"
          "carol:x:1002:1002:Carol:/home/carol:/bin/zsh\n");
    Input("group", "wheel:x:10:alice\nstaff:x:50:bob2,alice\nops:x:60:carol\nnone:x:70:\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReleaseGroupStore(ctx.project, ctx.stores, 5);
        UnixApp(c.groupFile == nullptr ? "" : c.groupFile);
        if (c.groupFile != nullptr) {
            ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 5), kSideFileLoaded);
        }
        ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 5), kLoadDone);
        ASSERT_EQ(Stored(5), 3U);
        for (std::size_t i = 0; i < 3; ++i) {
            const AccountView a = ctx.stores[5].accounts[i];
            EXPECT_EQ(a.slot(7).substr(0, 5), "/bin/");
            EXPECT_EQ(a.slot(8), c.groups[i]) << a.slot(1);
        }
        EXPECT_EQ(ctx.stores[5].accounts[1].slot(5), "");
        // A UNIX total counts every line the loop read, the blank one too.
        EXPECT_EQ(ctx.stats.EntXTotal[5], 4);
        EXPECT_EQ(ctx.stats.EntXInscope[5], 3);
    }
}

// This machine's own user and group databases, loaded as a UNIX application; each user's
// group list is worked out here from /etc/group independently of the loader.
TEST_F(UnixLoadTest, ThisMachinesPasswdAndGroupFiles) {
    std::filesystem::copy_file("/etc/passwd", dir / "input/passwd");
    std::filesystem::copy_file("/etc/group", dir / "input/group");
    UnixApp("group");
    ASSERT_EQ(qavLoadUnixGrpXSystemtoMem(ctx, 5), kSideFileLoaded);
    ASSERT_EQ(qavLoadEntXSystemtoMem(ctx, 5), kLoadDone);

    std::map<std::string, std::string> expected;  // user -> groups joined with ";"
    std::vector<std::string> users;
    {
        std::ifstream passwd("/etc/passwd");
        std::string line;
        while (std::getline(passwd, line)) {
            if (line.empty()) continue;
            users.push_back(line.substr(0, line.find(':')));
            expected[users.back()];
        }
        std::ifstream group("/etc/group");
        while (std::getline(group, line)) {
            std::vector<std::string> parts;
            std::stringstream fields(line);
            std::string part;
            while (std::getline(fields, part, ':')) parts.push_back(part);
            if (parts.size() < 4) continue;
            std::stringstream members(parts[3]);
            std::set<std::string> seen;
            while (std::getline(members, part, ',')) {
                if (!expected.count(part) || !seen.insert(part).second) continue;
                std::string& list = expected[part];
                list += (list.empty() ? "" : ";") + parts[0];
            }
        }
    }
    ASSERT_EQ(Stored(5), users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        const AccountView a = ctx.stores[5].accounts[i];
        EXPECT_EQ(a.slot(1), users[i]);
        EXPECT_EQ(a.slot(8), expected[users[i]]) << users[i];
    }
}

}  // namespace
}  // namespace qav
