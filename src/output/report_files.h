#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ctime>

#include "base/host.h"
#include "base/line_writer.h"
#include "base/system_log.h"
#include "base/text.h"
#include "project/records.h"
#include "project/report_options.h"

namespace qav {

// Result codes of the report output; a run that ends with one shows it as its issue code.
enum ReportResult : int {
    kReportOk = 0,
    kReportFileNotCreated = 103,
    // A line could not be written to a report, rectification, control or statistics file
    // (disk full, I/O error): the run ends, ReportWriteError tells what and where.
    kReportWriteFailed = 104,
    kRectFileNotCreated = 123,
};

// The channels a report line is written to: the three log files, and per application n
// its change file (n1) and rollback file (n2).
enum ReportChannel : int {
    kChannelMatchOrphans = 1,
    kChannelBusRules = 5,
    kChannelGenLog = 10,
};
constexpr ReportChannel RectChannel(int app) {
    return static_cast<ReportChannel>(app * 10 + 1);
}
constexpr ReportChannel RectRollbackChannel(int app) {
    return static_cast<ReportChannel>(app * 10 + 2);
}

// Slots of the file-state table.
enum ReportSlot : int {
    kSlotSystemLog = 0,
    kSlotMatchOrphans = 1,
    kSlotBusRules = 2,
    kSlotBusRulesWide = 3,
    kSlotGenLog = 4,
    kSlotStats = 5,
    kReportSlots = 16,
};
// The change and rollback file slots of application n (1..5): 6, 8 ... 14 and 7, 9 ... 15.
constexpr int RectSlot(int n) {
    return 6 + 2 * (n - 1);
}
constexpr int RectRollbackSlot(int n) {
    return 7 + 2 * (n - 1);
}

enum FileSlotState : std::uint8_t { kFileClosed = 0, kFileOpen = 1, kFileCreateFailed = 255 };

// One report file: lines end with CR LF, bytes pass unchanged, the first failed write is
// kept and later lines are dropped.
using ReportFile = LineWriter;

// The wide business-rule row of one App1 account, collected over the applications of a
// cascade run: per application slot its identity texts and, per value position, who is
// authoritative, the value a synchronisation would write and the value held now.
struct WideSlot {
    // dn, matched value, account, first name, last name.
    std::array<std::string, 5> ident;
    std::array<std::string, 51> label;  // [1..50]
    std::array<std::string, 51> first;
    std::array<std::string, 51> second;
    int count = 0;
    bool touched = false;  // something was stored since the last clear
};

// The report files of the current run and what the output keeps between rows.
struct ReportOutput {
    // ReportFileState: 0 closed or never opened, 1 open, 255 creation failed.
    std::array<std::uint8_t, kReportSlots> ReportFileState{};
    std::array<ReportFile, kReportSlots> files;
    // [1..5]: the wide-row slots of App1 and the applications (cascade mode).
    std::array<WideSlot, 6> wide;
    // The first write failure of the run ("" while none), for the run's end message.
    std::string writeError;
    // Set for a report run: every file is written as "<name>.partial" and put in place
    // only by PutRunFilesInPlace once the run has completed, so a run that aborts or is
    // stopped leaves the last complete run's files as they were and its own under names
    // that say they are partial (kept, not removed: they show how far it got).
    bool staged = false;
    // The files of a staged run (their own names), in the order they were made.
    std::vector<std::string> stagedFiles;
};

// The report files of the run and the system log that is told of the first one failing
// to take a line: what the report writers write through.
struct ReportSink {
    ReportOutput& output;
    SystemLog& log;
};

// The report file kinds, named as they are in the output folder.
enum class ReportFileKind {
    MatchOrphans,         // base_matchorphans.csv
    BusRules,             // base_busrulegen.csv
    BusRulesWide,         // base_busrulegenwide.csv
    GenLog,               // base_reportlogen.csv
    Stats,                // base_repstats.txt
    Rect,                 // base_App<n>_Rect_<system name>.txt
    RectRollback,         // base_App<n>_Rect_Rollback_<system name>.txt
    RectControl,          // base_App<n>_Rect_Control_<system name>.txt
    RectControlRollback,  // base_App<n>_Rect_Control_Rollback_<system name>.txt
    SummaryPicture,       // base (or report identifier) + _summary_report.BMP
    SelfPicture,          // base (or report identifier) + _summary_report_self.BMP
};

// Project name with every blank made "_", "_", project number.
std::string ReportBaseName(const Project& project);
// The run's base folder (the project folder) followed by "output/"; "output/" alone for
// an empty base folder.
std::string ReportOutputFolder(const std::string& baseFolder);
// The file name (without folder); `app` only matters for the rectification kinds, whose
// names carry the application's system name as it is, blanks included. The picture names
// start with the report identifier once a run has formed it.
std::string ReportFileName(const Project& project, const ReportConfig& report, ReportFileKind kind,
                           int app = 0);

// `writelnReport`: writes line + CR LF to the file of the channel and returns the line.
// Any channel not named above writes nothing and returns "".
// A failed write is recorded (ReportWriteError) and the line is still returned.
std::string writelnReport(ReportSink sink, ReportChannel channel, std::string_view line);
// The same without the copy of the line: kReportOk, or kReportWriteFailed when this line
// could not be written (also for an unknown channel, which writes nothing).
ReportResult WriteChannelLine(ReportSink sink, ReportChannel channel, std::string_view line);
// kReportOk, or kReportWriteFailed once any report file of the run failed to take a line.
ReportResult ReportWriteStatus(const ReportOutput& output);
// "" or the failure: "Cannot write report file <path>: <system text>".
const std::string& ReportWriteError(const ReportOutput& output);
// Keeps the first write failure of the run, "Cannot write report file <path>: <system
// text>", and logs it; later failures change nothing.
void RecordReportFileFailure(ReportSink sink, const ReportFile& file);
// Writes one line to the file of a slot; records a failure.
ReportResult WriteSlotLine(ReportSink sink, int slot, std::string_view line);
// The open file of a channel to write a line to; nullptr for an unknown channel and, with
// the failure recorded, for a file that is not open.
ReportFile* ChannelFileForLine(ReportSink sink, ReportChannel channel);
// WriteChannelLine for a line of at most `maxBytes` that fill(char* at) builds straight
// into the file's buffer, returning where it ends: a pass writes millions of rows.
template <class Fill>
ReportResult WriteChannelLineAt(ReportSink sink, ReportChannel channel, std::size_t maxBytes,
                                Fill&& fill) {
    ReportFile* f = ChannelFileForLine(sink, channel);
    if (f == nullptr) return kReportWriteFailed;
    if (char* at = f->beginLine(maxBytes); at != nullptr && f->commitLine(fill(at))) {
        return kReportOk;
    }
    RecordReportFileFailure(sink, *f);
    return kReportWriteFailed;
}

// Creates a file of the run at `path`: in place, or under its partial name for a staged
// run (remembered for PutRunFilesInPlace). False when it cannot be created.
bool CreateRunFile(ReportOutput& output, ReportFile& file, const std::string& path);
// Puts the staged run's files in place, in the order they were made: each one synced to
// the disk first, then all renamed, the statistics file (made last) last, so statistics
// under their own name vouch for every other file of their run; a sequence cut short
// leaves the rest under partial names beside the previous statistics. kReportOk, or
// kReportWriteFailed with the failure recorded. Writing a large run out to the disk takes
// long: when `whileSyncing` is given the syncs and renames run beside the caller, which
// calls it every few milliseconds until they are done (the window keeps its event loop
// turning).
ReportResult PutRunFilesInPlace(ReportSink sink,
                                const std::function<void()>& whileSyncing = nullptr);
// Removes the partial files an earlier unfinished run left in `outputFolder` under any
// name a run of this project can write (regular files only: nothing else is ours), so
// the partial files there are always those of the last run.
void RemovePartialRunFiles(const Project& project, const ReportConfig& report,
                           const std::string& outputFolder);

// Forms, remembers (in the report options) and creates in `outputFolder` the change and
// rollback file of application `app` (both are attempted); kRectFileNotCreated when either
// cannot be created (its slot is 255).
ReportResult CreateRectFiles(ReportOutput& output, ReportConfig& report, const Project& project,
                             const std::string& outputFolder, int app);
// Forms and remembers the names of the four log files without creating them.
void AssignLogFiles(ReportConfig& report, const Project& project);
// Creates match-orphans, business rules, wide business rules and general log in this
// order in `outputFolder`; the first failure marks its slot 255, writes its system-log
// line and returns kReportFileNotCreated without trying the files after it.
ReportResult CreateLogFiles(ReportSink sink, const ReportConfig& report,
                            const std::string& outputFolder);
// Closes slots 1..4 and 6..15 (open ones after writing them out) and sets them to 0.
// Returns the run's write status: kReportWriteFailed when any report file failed.
ReportResult CloseReportFiles(ReportSink sink);
// Writes out the buffered lines of the four log files; returns the run's write status.
ReportResult FlushLogFiles(ReportSink sink);
// Closes every open report file, sets every slot to 0, forgets the last write failure,
// empties the wide slots and ends staging: where a new run and a newly opened project
// start from.
void ResetReportFiles(ReportOutput& output);

// What `MakeReportUID` does with the report identifier's time part.
enum class ReportUidMode : int {
    Clear = 0,        // clears it, returns ""
    KeepOrRenew = 1,  // renews it only when no run has set it
    Renew = 2,        // renews it from `now`
};
// `MakeReportUID`: the identifier after the mode's change (kept in the report options).
std::string MakeReportUID(ReportConfig& report, ReportUidMode mode, const std::tm& now);
// The identifier: first 8 characters of the computer name, first 8 of the user name
// ("Unknown" when it cannot be read, given as ""), the time part.
std::string ReportIdentifier(std::string_view computer, std::string_view user,
                             std::string_view timePart);
// The names the system gives ("" when it cannot be read).
std::string ComputerName();
std::string SignedInUserName();

// `listboxQAV`: adds the line to the progress list only while "Verbose Display" is ticked.
void listboxQAV(Host& host, bool verboseDisplay, std::string_view line);
// `ListBoxProcess`: after each recorded match; scrolls the progress list to its last line
// every time in verbose mode, otherwise once per `pageLines` matches (`pageCount` counts
// the matches since the last scroll).
void ListBoxProcess(Host& host, bool verboseDisplay, std::int32_t& pageCount,
                    std::int32_t pageLines);

}  // namespace qav
