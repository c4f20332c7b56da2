/*
 * Checks how the report files of a run are named, created, written, closed and, for a staged run,
 * put in place, along with the report identifier and the progress list's paging and colours. Each
 * test works on the OutputTest fixture's ctx. Files are opened through CreateRectFiles and
 * CreateLogFiles, which record a per-slot state in ctx.output.ReportFileState. Lines are written
 * through the report sink by numbered channel or slot, and CloseReportFiles writes out the
 * buffered lines before Output reads the file back. Write failures stay in a run-wide status and
 * error text that only ResetReportFiles clears.
 */
#include "output/report_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "output/log_rows.h"
#include "output/progress_style.h"
#include "output/stats_file.h"
#include "output_fixture.h"

namespace qav {
namespace {

using test::OutputTest;
using test::ReadBytes;
using test::WriteBytes;

class ReportFilesTest : public OutputTest {
protected:
    // Every application selected and every file of the run created.
    void CreateAll() {
        // Each system name is set before its create call because the change and rollback file
        // names embed systemname[n]; creating applications 1 to 5 opens every change and rollback
        // slot.
        for (int n = 1; n <= 5; ++n) {
            ctx.project.ent.systemname[static_cast<std::size_t>(n)] = "Sys " + std::to_string(n);
            ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), n),
                      0);
        }
        // AssignLogFiles fills the log file names that CreateLogFiles then opens, so it must come
        // first; every test that creates log files keeps this order.
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
    }
};

// The expected names show the project part with underscores in place of blanks, while the system
// name "AD Corp" keeps its space.
TEST_F(ReportFilesTest, NamesReplaceProjectBlanksButKeepSystemNameBlanks) {
    ctx.project.ent.systemname[2] = "AD Corp";
    struct Case {
        ReportFileKind kind;
        int app;
        const char* name;
    };
    // Only the per-application kinds use the app argument, here application 2; the others pass 0.
    const Case cases[] = {
        {ReportFileKind::MatchOrphans, 0, "HR_Sync_P01_matchorphans.csv"},
        {ReportFileKind::BusRules, 0, "HR_Sync_P01_busrulegen.csv"},
        {ReportFileKind::BusRulesWide, 0, "HR_Sync_P01_busrulegenwide.csv"},
        {ReportFileKind::GenLog, 0, "HR_Sync_P01_reportlogen.csv"},
        {ReportFileKind::Stats, 0, "HR_Sync_P01_repstats.txt"},
        {ReportFileKind::Rect, 2, "HR_Sync_P01_App2_Rect_AD Corp.txt"},
        {ReportFileKind::RectRollback, 2, "HR_Sync_P01_App2_Rect_Rollback_AD Corp.txt"},
        {ReportFileKind::RectControl, 2, "HR_Sync_P01_App2_Rect_Control_AD Corp.txt"},
        {ReportFileKind::RectControlRollback, 2,
         "HR_Sync_P01_App2_Rect_Control_Rollback_AD Corp.txt"},
        {ReportFileKind::SummaryPicture, 0, "HR_Sync_P01_summary_report.BMP"},
        {ReportFileKind::SelfPicture, 0, "HR_Sync_P01_summary_report_self.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportFileName(ctx.project, ctx.report, c.kind, c.app), c.name);
    }
    // The run's output folder is the fixture directory followed by "output/", which is where
    // OutputPath and Output look.
    EXPECT_EQ(RunOutputFolder(ctx), dir.str() + "output/");

    // Once a run has set the report identifier, the pictures are named after it.
    const std::string id = MakeReportUID(ctx.report, static_cast<ReportUidMode>(2), ctx.now());
    EXPECT_EQ(ReportFileName(ctx.project, ctx.report, ReportFileKind::SummaryPicture),
              id + "_summary_report.BMP");
    EXPECT_EQ(ReportFileName(ctx.project, ctx.report, ReportFileKind::SelfPicture),
              id + "_summary_report_self.BMP");
}

TEST_F(ReportFilesTest, EachChannelWritesItsOwnFileWithCrLf) {
    CreateAll();
    struct Case {
        int channel;
        std::string file;
    };
    // The cases show the channel numbering: 1, 5 and 10 for three of the log files, and for
    // application n, channel n*10+1 for its change file and n*10+2 for its rollback file, so 31 is
    // App3's change file.
    const Case cases[] = {
        {1, "HR_Sync_P01_matchorphans.csv"},
        {5, "HR_Sync_P01_busrulegen.csv"},
        {10, "HR_Sync_P01_reportlogen.csv"},
        {11, "HR_Sync_P01_App1_Rect_Sys 1.txt"},
        {12, "HR_Sync_P01_App1_Rect_Rollback_Sys 1.txt"},
        {21, "HR_Sync_P01_App2_Rect_Sys 2.txt"},
        {22, "HR_Sync_P01_App2_Rect_Rollback_Sys 2.txt"},
        {31, "HR_Sync_P01_App3_Rect_Sys 3.txt"},
        {32, "HR_Sync_P01_App3_Rect_Rollback_Sys 3.txt"},
        {41, "HR_Sync_P01_App4_Rect_Sys 4.txt"},
        {42, "HR_Sync_P01_App4_Rect_Rollback_Sys 4.txt"},
        {51, "HR_Sync_P01_App5_Rect_Sys 5.txt"},
        {52, "HR_Sync_P01_App5_Rect_Rollback_Sys 5.txt"},
    };
    for (const Case& c : cases) {
        // The non-ASCII character checks that its bytes reach the file unchanged.
        const std::string line = "line é " + std::to_string(c.channel);
        // writelnReport answers with the line it accepted.
        EXPECT_EQ(writelnReport(ctx.reportSink(), static_cast<ReportChannel>(c.channel), line),
                  line);
    }
    // Channels the writer does not know write nothing and answer "".
    for (int channel : {0, 2, 3, 7, 13, 20, 23, 53, 61, 100, -1}) {
        SCOPED_TRACE(channel);
        // The unknown channels include 0, negatives and neighbours of valid numbers such as 2, 13,
        // 20 and 53; the exact file contents checked below prove that "stray" reached no file.
        EXPECT_EQ(writelnReport(ctx.reportSink(), static_cast<ReportChannel>(channel), "stray"),
                  "");
    }
    // Writes are buffered, so the files are complete only after closing.
    EXPECT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_EQ(Output(c.file), "line é " + std::to_string(c.channel) + "\r\n");
    }
    // The wide business-rule file was created but has no channel among the cases, so it stays
    // empty.
    EXPECT_EQ(Output("HR_Sync_P01_busrulegenwide.csv"), "");
    // Writing to unknown channels did not set the run's write failure.
    EXPECT_EQ(ReportWriteStatus(ctx.output), 0);
}

TEST_F(ReportFilesTest, RectificationFilesOfSelectedApplicationsOnly) {
    ctx.project.ent.systemname[1] = "Vault";
    ctx.project.ent.systemname[3] = "HR DB";
    ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 1), 0);
    ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 3), 0);
    // A reference, so the later checks see the states as create and close change them.
    const auto& state = ctx.output.ReportFileState;
    for (int slot = 0; slot < kReportSlots; ++slot) {
        SCOPED_TRACE(slot);
        // Application 1 owns slots 6 and 7 and application 3 owns slots 10 and 11, so application
        // n's change slot is 2n+4 and its rollback slot is 2n+5.
        const bool open = slot == 6 || slot == 7 || slot == 10 || slot == 11;
        EXPECT_EQ(state[static_cast<std::size_t>(slot)], open ? kFileOpen : kFileClosed);
    }
    EXPECT_EQ(ctx.report.inclusion.qaVentrectFileName[3], "HR_Sync_P01_App3_Rect_HR DB.txt");
    EXPECT_EQ(ctx.report.inclusion.qaVentrectrollbackFileName[1],
              "HR_Sync_P01_App1_Rect_Rollback_Vault.txt");
    // The file exists on disk as soon as it is created, before any line is written.
    EXPECT_TRUE(std::filesystem::exists(OutputPath("HR_Sync_P01_App3_Rect_Rollback_HR DB.txt")));

    // Closing resets every slot it owns, the statistics slot is not one of them.
    ctx.output.ReportFileState[kSlotStats] = kFileCreateFailed;
    EXPECT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    for (int slot = 1; slot < kReportSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(state[static_cast<std::size_t>(slot)],
                  slot == kSlotStats ? kFileCreateFailed : kFileClosed);
    }
}

TEST_F(ReportFilesTest, RectificationFileThatCannotBeCreated) {
    ctx.project.ent.systemname[2] = "Corp";
    // A folder where the rollback file should go: the change file is created, the
    // rollback file is not.
    std::filesystem::create_directory(OutputPath("HR_Sync_P01_App2_Rect_Rollback_Corp.txt"));
    EXPECT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2),
              kRectFileNotCreated);
    EXPECT_EQ(ctx.output.ReportFileState[RectSlot(2)], kFileOpen);
    EXPECT_EQ(ctx.output.ReportFileState[RectRollbackSlot(2)], kFileCreateFailed);

    // The output folder is a regular file: neither file can be created.
    ctx.project.ent.systemname[4] = "Ldap";
    // With the base path pointing at a regular file, the output folder lies below a file, so both
    // opens fail.
    ctx.run.xRepBasePath = dir.str() + "plainfile";
    WriteBytes(dir / "plainfile", "x");
    EXPECT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 4),
              kRectFileNotCreated);
    EXPECT_EQ(ctx.output.ReportFileState[RectSlot(4)], kFileCreateFailed);
    EXPECT_EQ(ctx.output.ReportFileState[RectRollbackSlot(4)], kFileCreateFailed);

    // Failed slots are cleared by closing like open ones.
    EXPECT_EQ(CloseReportFiles(ctx.reportSink()), 0);
    EXPECT_EQ(ctx.output.ReportFileState[RectRollbackSlot(2)], kFileClosed);
    EXPECT_EQ(ctx.output.ReportFileState[RectSlot(4)], kFileClosed);
}

// The four log files are opened in slot order 1 to 4, and a failure ends the call before the
// remaining slots are tried.
TEST_F(ReportFilesTest, FirstLogFileThatCannotBeCreatedStopsTheRest) {
    struct Case {
        const char* blocked;  // file name replaced by a folder
        int failedSlot;
        const char* logLine;
    };
    const Case cases[] = {
        {"HR_Sync_P01_matchorphans.csv", 1, "Report file orphans - cannot create"},
        {"HR_Sync_P01_busrulegen.csv", 2, "Report file BusRules - cannot create"},
        {"HR_Sync_P01_busrulegenwide.csv", 3, "Report file BusRulesWide - cannot create"},
        {"HR_Sync_P01_reportlogen.csv", 4, "Report file GenLog - cannot create"},
    };
    // Indexed by slot; entry 0 is empty so that names[slot] lines up with slots 1 to 4.
    const char* names[] = {"", "HR_Sync_P01_matchorphans.csv", "HR_Sync_P01_busrulegen.csv",
                           "HR_Sync_P01_busrulegenwide.csv", "HR_Sync_P01_reportlogen.csv"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        // Each case starts from closed slots and an empty folder, which also removes the directory
        // the previous case left behind.
        ResetReportFiles(ctx.output);
        for (int slot = 1; slot <= 4; ++slot) std::filesystem::remove_all(OutputPath(names[slot]));
        std::filesystem::create_directory(OutputPath(c.blocked));
        // A fresh system log per case, so each case sees exactly the one failure line it caused.
        ASSERT_EQ(OpenSystemLog(ctx), 1);

        AssignLogFiles(ctx.report, ctx.project);
        EXPECT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)),
                  kReportFileNotCreated);
        for (int slot = 1; slot <= 4; ++slot) {
            SCOPED_TRACE(slot);
            // For example, with the failure at slot 3, slots 1 and 2 are open, slot 3 is failed
            // and slot 4 stays closed.
            const std::uint8_t expected = slot < c.failedSlot    ? kFileOpen
                                          : slot == c.failedSlot ? kFileCreateFailed
                                                                 : kFileClosed;
            EXPECT_EQ(ctx.output.ReportFileState[static_cast<std::size_t>(slot)], expected);
            // Files after the failed one are not attempted.
            if (slot > c.failedSlot) {
                EXPECT_FALSE(std::filesystem::exists(OutputPath(names[slot])));
            }
        }
        // Each failure is logged once, named by its file kind rather than its path.
        EXPECT_EQ(SystemLogText(), LogLine("QAV log started") + LogLine(c.logLine));
    }
    // The names are assigned even when creation fails; this one is from the last case.
    EXPECT_EQ(ctx.report.inclusion.qaVbusrulegenWideFileName, "HR_Sync_P01_busrulegenwide.csv");
}

// A staged run's files are put in place in the order they were made, the statistics file
// last: when a rename fails part way, the files before it are this run's, the rest stay
// partial, and the statistics under their own name are still the previous run's.
TEST_F(ReportFilesTest, StagedFilesArePutInPlaceInOrderStatisticsLast) {
    namespace fs = std::filesystem;
    ctx.project.ent.systemname[2] = "AD Corp";
    // In the order a run makes them.
    const std::vector<std::string> names = {
        "HR_Sync_P01_App2_Rect_AD Corp.txt", "HR_Sync_P01_App2_Rect_Rollback_AD Corp.txt",
        "HR_Sync_P01_matchorphans.csv",      "HR_Sync_P01_busrulegen.csv",
        "HR_Sync_P01_busrulegenwide.csv",    "HR_Sync_P01_reportlogen.csv",
        "HR_Sync_P01_repstats.txt"};
    struct Case {
        const char* label;
        int blocked;  // index of the file whose place a folder takes before the renames; -1
        int missing;  // index of the file whose partial file is gone before the syncs; -1
        bool beside;  // synced beside the caller, which is called while it waits
    };
    const Case cases[] = {{"nothing in the way", -1, -1, false},
                          {"the business-rule file in the way", 3, -1, false},
                          {"the statistics file in the way", 6, -1, false},
                          {"nothing in the way, synced beside", -1, -1, true},
                          {"the statistics file in the way, synced beside", 6, -1, true},
                          {"a partial file gone", -1, 4, false},
                          {"a partial file gone, synced beside", -1, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Slots are reset and every target is rewritten as "previous" so that each case can tell
        // replaced files from untouched ones.
        ResetReportFiles(ctx.output);
        for (const std::string& n : names) {
            fs::remove_all(OutputPath(n));
            fs::remove_all(OutputPath(n + ".partial"));
            WriteBytes(OutputPath(n), "previous\r\n");
        }
        // In staged mode each file is written under its name plus ".partial", as the checks below
        // confirm.
        ctx.output.staged = true;
        ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2),
                  kReportOk);
        AssignLogFiles(ctx.report, ctx.project);
        ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), kReportOk);
        ASSERT_EQ(OpenStatsFile(ctx.reportSink(), ctx.report, ctx.project, RunOutputFolder(ctx)),
                  kStatsFileOpened);
        // In the same order as names, so slots[i] writes names[i].
        const int slots[] = {RectSlot(2),   RectRollbackSlot(2), kSlotMatchOrphans,
                             kSlotBusRules, kSlotBusRulesWide,   kSlotGenLog,
                             kSlotStats};
        for (std::size_t i = 0; i < names.size(); ++i) {
            // WriteSlotLine addresses a slot directly, bypassing the channel numbering.
            ASSERT_EQ(WriteSlotLine(ctx.reportSink(), slots[i], "this run"), kReportOk);
            // Nothing reaches a file's own name while the run goes on.
            EXPECT_EQ(Output(names[i]), "previous\r\n");
        }
        ASSERT_EQ(CloseReportFiles(ctx.reportSink()), kReportOk);
        ASSERT_EQ(CloseStatsFile(ctx.reportSink()), kReportOk);
        // One staged entry per file, the statistics file included.
        EXPECT_EQ(ctx.output.stagedFiles.size(), names.size());
        // The target is replaced by a folder after closing, so only the rename of that file fails.
        if (c.blocked >= 0) {
            const std::string path = OutputPath(names[static_cast<std::size_t>(c.blocked)]);
            fs::remove(path);
            fs::create_directory(path);
        }
        // A missing partial file makes the sync step fail, which comes before any rename.
        if (c.missing >= 0) fs::remove(OutputPath(names[std::size_t(c.missing)] + ".partial"));

        // The second form takes a callable; the cases only check that the result is the same.
        const ReportResult r = c.beside ? PutRunFilesInPlace(ctx.reportSink(), [] {})
                                        : PutRunFilesInPlace(ctx.reportSink());
        // A file that cannot be synced stops everything before the first rename.
        const std::size_t firstLeft = c.missing >= 0   ? 0
                                      : c.blocked >= 0 ? std::size_t(c.blocked)
                                                       : names.size();
        // Worked example: blocked at index 3 gives firstLeft 3, so files 0 to 2 hold "this run",
        // file 3 has a folder in its place, and files 4 to 6 still hold "previous" beside their
        // partial files; missing at 4 gives firstLeft 0, so nothing is moved.
        EXPECT_EQ(r, c.blocked < 0 && c.missing < 0 ? kReportOk : kReportWriteFailed);
        if (c.blocked >= 0) {
            const std::string target = OutputPath(names[firstLeft]);
            EXPECT_EQ(ReportWriteError(ctx.output), "Cannot put report file " + target +
                                                        ".partial in place of " + target +
                                                        ": Is a directory");
        }
        if (c.missing >= 0) {
            EXPECT_EQ(ReportWriteError(ctx.output),
                      "Cannot write report file " +
                          OutputPath(names[std::size_t(c.missing)] + ".partial") +
                          ": No such file or directory");
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const bool moved = i < firstLeft;
            const bool gone = int(i) == c.missing;
            // A partial file remains unless it was renamed into place or removed by the case
            // itself.
            EXPECT_EQ(fs::exists(OutputPath(names[i] + ".partial")), !moved && !gone);
            if (moved) {
                EXPECT_EQ(Output(names[i]), "this run\r\n");
            } else if (i != firstLeft) {
                EXPECT_EQ(Output(names[i]), "previous\r\n");
            }
        }
    }
}

TEST_F(ReportFilesTest, OutputFolderBelowARegularFileFailsEveryCreate) {
    WriteBytes(dir / "plainfile", "x");
    ctx.run.xRepBasePath = dir / "plainfile";
    ctx.project.ent.systemname[1] = "Vault";
    EXPECT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 1),
              kRectFileNotCreated);
    AssignLogFiles(ctx.report, ctx.project);
    EXPECT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)),
              kReportFileNotCreated);
    // Log creation stops at the first file, so the business-rule slot was never tried.
    EXPECT_EQ(ctx.output.ReportFileState[kSlotMatchOrphans], kFileCreateFailed);
    EXPECT_EQ(ctx.output.ReportFileState[kSlotBusRules], kFileClosed);
    // The failed change file adds no log line, unlike the failed log file.
    EXPECT_EQ(SystemLogText(),
              LogLine("QAV log started") + LogLine("Report file orphans - cannot create"));
}

TEST_F(ReportFilesTest, WriteFailureEndsWithAnErrorAndKeepsWhatWasWritten) {
    ctx.project.ent.systemname[1] = "Vault";
    ctx.project.ent.systemname[2] = "Corp";
    // The business-rule file is a full disk.
    std::filesystem::create_symlink("/dev/full", OutputPath("HR_Sync_P01_busrulegen.csv"));
    ASSERT_EQ(CreateRectFiles(ctx.output, ctx.report, ctx.project, RunOutputFolder(ctx), 2), 0);
    AssignLogFiles(ctx.report, ctx.project);
    ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);

    EXPECT_EQ(writelnReport(ctx.reportSink(), kChannelMatchOrphans, "orphan row"), "orphan row");
    writelnReport(ctx.reportSink(), RectChannel(2), "change row");
    // Buffered: the failure shows when the lines are written out.
    EXPECT_EQ(writelnReport(ctx.reportSink(), kChannelBusRules, "rule row"), "rule row");
    // No failure yet: the rule row still sits in the buffer.
    EXPECT_EQ(ReportWriteStatus(ctx.output), 0);
    // Flushing the log files is what reaches the full device, and the error text combines the path
    // with the system's message.
    EXPECT_EQ(FlushLogFiles(ctx.reportSink()), kReportWriteFailed);
    const std::string message = "Cannot write report file " +
                                OutputPath("HR_Sync_P01_busrulegen.csv") +
                                ": No space left on device";
    EXPECT_EQ(ReportWriteError(ctx.output), message);
    EXPECT_EQ(ReportWriteStatus(ctx.output), kReportWriteFailed);

    // Closing still writes out every other file; the failure is logged once.
    EXPECT_EQ(CloseReportFiles(ctx.reportSink()), kReportWriteFailed);
    EXPECT_EQ(Output("HR_Sync_P01_matchorphans.csv"), "orphan row\r\n");
    EXPECT_EQ(Output("HR_Sync_P01_App2_Rect_Corp.txt"), "change row\r\n");
    EXPECT_EQ(SystemLogText(), LogLine("QAV log started") + LogLine(message));
    // A slot whose write failed is closed like any other.
    EXPECT_EQ(ctx.output.ReportFileState[kSlotBusRules], kFileClosed);

    // The next run starts without the old failure.
    ResetReportFiles(ctx.output);
    EXPECT_EQ(ReportWriteStatus(ctx.output), 0);
}

TEST_F(ReportFilesTest, RowWriterReportsAFullDiskOnceItsBufferSpills) {
    ctx.project.ent.systemname[1] = "Vault";
    ctx.project.ent.systemname[2] = "Corp";
    // Rows here go to the general log, whose file is the full device.
    std::filesystem::create_symlink("/dev/full", OutputPath("HR_Sync_P01_reportlogen.csv"));
    AssignLogFiles(ctx.report, ctx.project);
    ASSERT_EQ(CreateLogFiles(ctx.reportSink(), ctx.report, RunOutputFolder(ctx)), 0);
    ctx.selection.AppMask = 6;
    // A 200-character value keeps each row large, so a buffer fills after a few thousand rows.
    const EntSystemMemR rec = Rec({std::string(200, 'v')});
    // The failure shows once the file's buffer (1 MiB) has been handed to its writer and
    // the next one fills: a few thousand of these rows.
    constexpr int kMostRows = 100000;
    // kMostRows bounds the loop, so a writer that never failed would end the test instead of
    // hanging it.
    int result = 0;
    int rows = 0;
    while (result == 0 && rows < kMostRows) {
        result = xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 2, rec, rec,
                                   "Invalid Match Criteria");
        ++rows;
    }
    // The failure arrived only after some rows were accepted and before the bound.
    EXPECT_EQ(result, kReportWriteFailed);
    EXPECT_GT(rows, 1);
    EXPECT_LT(rows, kMostRows);
    // Rows to files that work still go through, and the run still reports the failure.
    EXPECT_EQ(xRepWriteEntXLog1(ctx.reportSink(), ctx.rowSources(), 'A', 2, rec, rec, "Orphan"),
              kReportWriteFailed);
    // The failure is kept for the run: a later row and the close both still answer
    // kReportWriteFailed.
    EXPECT_EQ(CloseReportFiles(ctx.reportSink()), kReportWriteFailed);
    EXPECT_NE(Output("HR_Sync_P01_matchorphans.csv"), "");
}

// A large file is written from a thread of its own once its buffer fills: every byte
// arrives in order, a flush waits until all of it is in the file, and lines of any
// length (one larger than the buffer) go through whole, whether handed over or built in
// place in room reserved for more than they take.
TEST_F(ReportFilesTest, LargeFileArrivesWholeAndInOrder) {
    const std::string path = OutputPath("large.txt");
    // A ReportFile used on its own, without slots or channels.
    ReportFile file;
    ASSERT_TRUE(file.create(path));
    std::string expected;
    int lines = 0;
    const auto write = [&](const std::string& line) {
        // Even-numbered lines go through writeLine, odd-numbered ones are built in place with
        // beginLine and commitLine.
        if (++lines % 2 == 0) {
            ASSERT_TRUE(file.writeLine(line));
        } else {
            // Reserves 3000 bytes more than needed; commitLine takes the end of what was written,
            // so only the line itself is kept, and the file adds the CRLF that expected appends.
            char* at = file.beginLine(line.size() + 3000);
            ASSERT_NE(at, nullptr);
            line.copy(at, line.size());
            ASSERT_TRUE(file.commitLine(at + line.size()));
        }
        expected += line + "\r\n";
    };
    // Line lengths and letters vary with i, so lost, repeated or reordered lines would show.
    for (int i = 0; i < 40000; ++i) {
        write(std::to_string(i) + std::string(static_cast<std::size_t>(i % 97), 'a' + i % 26));
    }
    // The flush must wait for the writer thread, so the file already matches at this point.
    ASSERT_TRUE(file.flush());
    EXPECT_EQ(ReadBytes(path), expected);
    // Both lines are larger than the 1 MiB buffer; the lines counter makes the first one the
    // 40001st, built in place in 1503000 reserved bytes, and the second the 40002nd, handed over
    // through writeLine.
    write(std::string(1500000, 'L'));
    write(std::string(1600000, 'M'));
    for (int i = 0; i < 1000; ++i) write("tail " + std::to_string(i));
    ASSERT_TRUE(file.close());
    EXPECT_EQ(ReadBytes(path), expected);
}

TEST_F(ReportFilesTest, WritingToAFileThatWasNeverCreatedIsAFailure) {
    // Application 3's change file was never created, so the write fails and the error names its
    // slot, 10.
    writelnReport(ctx.reportSink(), RectChannel(3), "lost");
    EXPECT_EQ(ReportWriteStatus(ctx.output), kReportWriteFailed);
    EXPECT_EQ(ReportWriteError(ctx.output),
              "Cannot write report file slot 10: the file is not open");
}

TEST_F(ReportFilesTest, ReportIdentifierKeepsItsTimePartUntilCleared) {
    const std::string val = "240303140509";
    // Built from this machine's own names, so the test holds on any computer and for any user.
    const std::string expected = ReportIdentifier(ComputerName(), SignedInUserName(), val);
    // Mode 2 stores the time part from ctx.now() and sets the flag to 1.
    EXPECT_EQ(MakeReportUID(ctx.report, static_cast<ReportUidMode>(2), ctx.now()), expected);
    EXPECT_EQ(ctx.report.inclusion.qavRepConfUIDval, val);
    EXPECT_EQ(ctx.report.inclusion.qavRepConfUIDset, 1);

    // Mode 1 reuses the time part a run has set.
    ctx.clock = [] {
        std::tm t = test::FixedClock();
        t.tm_hour = 18;
        return t;
    };
    EXPECT_EQ(MakeReportUID(ctx.report, static_cast<ReportUidMode>(1), ctx.now()), expected);
    // Mode 0 answers "" and clears both the value and the flag.
    EXPECT_EQ(MakeReportUID(ctx.report, static_cast<ReportUidMode>(0), ctx.now()), "");
    EXPECT_EQ(ctx.report.inclusion.qavRepConfUIDval, "");
    EXPECT_EQ(ctx.report.inclusion.qavRepConfUIDset, 0);
    // ... and renews it once it was cleared.
    EXPECT_EQ(MakeReportUID(ctx.report, static_cast<ReportUidMode>(1), ctx.now()),
              ReportIdentifier(ComputerName(), SignedInUserName(), "240303180509"));

    struct Case {
        const char* computer;
        const char* user;
        const char* id;
    };
    // Long names are cut to eight characters ("workstat", "administ"), an empty name becomes
    // "Unknown", and two empty names give a single "Unknown".
    const Case cases[] = {
        {"workstation-07", "administrator", "workstatadministT"},
        {"pc", "bob", "pcbobT"},
        {"", "", "UnknownT"},
        {"pc", "", "pcUnknownT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ReportIdentifier(c.computer, c.user, "T"), c.id);
    }
}

TEST_F(ReportFilesTest, ProgressListPagesEveryFiftyMatchesUnlessVerbose) {
    // Pages of 50 lines.
    ctx.run.ListboxPageLines = 50;
    for (int i = 0; i < 120; ++i)
        ListBoxProcess(ctx.host, ctx.report.verboseDisplay != 0, ctx.run.ListBoxPageCount,
                       ctx.run.ListboxPageLines);
    // After 120 quiet calls with pages of 50, two last-line selections took place and the page
    // count holds the 20 calls since the last one.
    EXPECT_EQ(host.lastLineSelections, 2);
    EXPECT_EQ(ctx.run.ListBoxPageCount, 20);
    // Without verbose display, listboxQAV adds no line.
    listboxQAV(ctx.host, ctx.report.verboseDisplay != 0, "Match: quiet");
    EXPECT_TRUE(host.progressLines.empty());

    // In verbose mode each of the 3 calls selects the last line, raising 2 to 5.
    ctx.report.verboseDisplay = 1;
    for (int i = 0; i < 3; ++i)
        ListBoxProcess(ctx.host, ctx.report.verboseDisplay != 0, ctx.run.ListBoxPageCount,
                       ctx.run.ListboxPageLines);
    EXPECT_EQ(host.lastLineSelections, 5);
    listboxQAV(ctx.host, ctx.report.verboseDisplay != 0, "Match: shown");
    EXPECT_EQ(host.progressLines, std::vector<std::string>{"Match: shown"});
}

TEST(ProgressStyleTest, PrefixAndColoursOfEachLineKind) {
    struct Case {
        const char* text;
        int index;
        int mode;
        const char* prefix;
        ProgressItemStyle style;
    };
    const ProgressItemStyle plain{kColourBlack, kColourWhite};
    // The style depends on the index and mode and not only on the prefix: "Match: a" is coloured
    // only at index 0 in mode 1, and "Pr" lines differ by their text.
    const Case cases[] = {
        {"  ..x", 0, 2, " .", plain},
        {"..Report Start: 2024", 0, 2, "..", {kColourYellow, kColourBlack}},
        {"..", 0, 2, " ", plain},
        {" -> Loading", 0, 2, "->", {kColourLime, kColourGrey}},
        {"-> Loading", 0, 2, "->", {kColourLime, kColourGrey}},
        {"=> x", 0, 1, "=>", {kColourWhite, kColourGrey}},
        {" Processing... parallel mode", 3, 1, "Pr", {kColourLime, kColourBlack}},
        {"Preparing", 3, 1, "Pr", {kColourBlack, kColourWhite}},
        {">>x", 0, 2, ">>", {kColourLime, kColourSilver}},
        {"Match: a", 0, 1, "Ma", {kColourBlack, kColourSilver}},
        {"Match: a", 1, 1, "Ma", plain},
        {"Match: a", 0, 2, "Ma", plain},
        {"..Complete!", 0, 0, "..", plain},
        {"", 4, 1, " ", {kColourBlack, kColourSilver}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProgressPrefix(c.text), c.prefix);
        EXPECT_EQ(ProgressLineStyle(c.text, c.index, static_cast<std::uint8_t>(c.mode)), c.style);
    }
}

}  // namespace
}  // namespace qav
