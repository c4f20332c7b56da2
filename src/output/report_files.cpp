/*
 * Names, creates, writes, flushes, stages and closes a run's report files. Each ReportChannel maps
 * to a slot of ReportOutput::files. Lines go through WriteChannelLine or WriteSlotLine, and the
 * first failure is kept in writeError, which ReportWriteStatus reports from then on. When
 * output.staged is set, CreateRunFile creates files with createPartial and lists their target
 * paths; PutRunFilesInPlace later syncs them and renames each PartialPath onto its target. The
 * file also builds the report identifier from host name, user and a stored time stamp, and feeds
 * the progress list.
 */
#include "output/report_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/pumped_wait.h"
#include "base/text.h"

namespace qav {

namespace {

// The slot of a writelnReport channel, or -1 for a channel it does not know.
int SlotOfChannel(ReportChannel channel) {
    // The three log channels have fixed slots. Every other channel value falls through and is
    // decoded below.
    switch (channel) {
        case kChannelMatchOrphans:
            return kSlotMatchOrphans;
        case kChannelBusRules:
            return kSlotBusRules;
        case kChannelGenLog:
            return kSlotGenLog;
        default:
            break;
    }
    // Other channels are read as application*10 + kind. For example, 31 maps to RectSlot(3) and 32
    // to RectRollbackSlot(3) when ValidApp(3) holds. Channel 33, or a channel whose application
    // fails ValidApp, gives -1.
    const int n = channel / 10;
    const int k = channel % 10;
    if (!ValidApp(n) || (k != 1 && k != 2)) return -1;
    return k == 1 ? RectSlot(n) : RectRollbackSlot(n);
}

// Keeps the first failure of the run and logs it.
void RecordWriteFailure(ReportSink sink, const std::string& message) {
    // Only the first message of a run is stored and logged, so later failures that follow from it
    // cannot replace the cause. ResetReportFiles clears it for the next run.
    if (!sink.output.writeError.empty()) return;
    sink.output.writeError = message;
    sink.log.write(message);
}

// Closes a slot's file if it is open; a failure to write it out is recorded.
void CloseSlot(ReportSink sink, int slot) {
    ReportFile& f = sink.output.files[static_cast<std::size_t>(slot)];
    // A slot that was never opened is passed over. Only a failing close of an open file is
    // recorded.
    if (f.isOpen() && !f.close()) RecordReportFileFailure(sink, f);
}

// Creates the file of a slot in the output folder; the slot becomes 1 or 255.
bool CreateSlot(ReportOutput& output, const std::string& folder, int slot,
                const std::string& name) {
    const auto k = static_cast<std::size_t>(slot);
    const bool ok = CreateRunFile(output, output.files[k], folder + name);
    // The state is set on failure as well, so CloseReportFiles closes only the slots marked
    // kFileOpen.
    output.ReportFileState[k] = ok ? kFileOpen : kFileCreateFailed;
    return ok;
}

}  // namespace

// ---- names ----

std::string ReportBaseName(const Project& project) {
    return project.FilePrefix();
}

std::string ReportOutputFolder(const std::string& baseFolder) {
    return (baseFolder.empty() ? std::string() : WithTrailingSlash(baseFolder)) + "output/";
}

std::string ReportFileName(const Project& project, const ReportConfig& report, ReportFileKind kind,
                           int app) {
    const std::string base = ReportBaseName(project);
    std::string appPart;
    if (ValidApp(app)) {
        // For app 2 this is "_App2_Rect_", so Rect gives base + "_App2_Rect_" + system name +
        // ".txt". For an invalid app, both appPart and sysName stay empty.
        appPart = "_App" + std::to_string(app) + "_Rect_";
    }
    const std::string sysName =
        ValidApp(app) ? project.ent.systemname[static_cast<std::size_t>(app)].str() : "";
    // A lambda, so the host and user lookups run only for the two picture kinds. With no UID set,
    // the picture name falls back to the project prefix.
    const auto pictureBase = [&report, &base] {
        const auto& inc = report.inclusion;
        if (inc.qavRepConfUIDset == 0) return base;
        return ReportIdentifier(ComputerName(), SignedInUserName(), inc.qavRepConfUIDval.view());
    };
    switch (kind) {
        case ReportFileKind::MatchOrphans:
            return base + "_matchorphans.csv";
        case ReportFileKind::BusRules:
            return base + "_busrulegen.csv";
        case ReportFileKind::BusRulesWide:
            return base + "_busrulegenwide.csv";
        case ReportFileKind::GenLog:
            return base + "_reportlogen.csv";
        case ReportFileKind::Stats:
            return base + "_repstats.txt";
        case ReportFileKind::Rect:
            return base + appPart + sysName + ".txt";
        case ReportFileKind::RectRollback:
            return base + appPart + "Rollback_" + sysName + ".txt";
        case ReportFileKind::RectControl:
            return base + appPart + "Control_" + sysName + ".txt";
        case ReportFileKind::RectControlRollback:
            return base + appPart + "Control_Rollback_" + sysName + ".txt";
        case ReportFileKind::SummaryPicture:
            return pictureBase() + "_summary_report.BMP";
        case ReportFileKind::SelfPicture:
            return pictureBase() + "_summary_report_self.BMP";
    }
    // Reached only for a kind value outside the listed enumerators.
    return {};
}

// ---- writing ----

void RecordReportFileFailure(ReportSink sink, const ReportFile& file) {
    RecordWriteFailure(sink, "Cannot write report file " + file.path() + ": " + file.errorText());
}

std::string writelnReport(ReportSink sink, ReportChannel channel, std::string_view line) {
    // Returns the line even when the write fails: a failure shows only in writeError. An unknown
    // channel gives an empty string and writes nothing.
    if (SlotOfChannel(channel) < 0) return {};
    WriteChannelLine(sink, channel, line);
    return std::string(line);
}

ReportResult WriteChannelLine(ReportSink sink, ReportChannel channel, std::string_view line) {
    const int slot = SlotOfChannel(channel);
    // An unknown channel reports failure but leaves writeError untouched.
    if (slot < 0) return kReportWriteFailed;
    return WriteSlotLine(sink, slot, line);
}

namespace {

// The file of a slot if it is open; otherwise the failure is recorded.
ReportFile* OpenSlotFile(ReportSink sink, int slot) {
    ReportFile& f = sink.output.files[static_cast<std::size_t>(slot)];
    if (f.isOpen()) return &f;
    // Writing to a slot that is not open counts as the run's failure, so it shows in
    // ReportWriteStatus.
    RecordWriteFailure(
        sink, "Cannot write report file slot " + std::to_string(slot) + ": the file is not open");
    return nullptr;
}

}  // namespace

ReportResult WriteSlotLine(ReportSink sink, int slot, std::string_view line) {
    ReportFile* f = OpenSlotFile(sink, slot);
    if (f == nullptr) return kReportWriteFailed;
    if (f->writeLine(line)) return kReportOk;
    RecordReportFileFailure(sink, *f);
    return kReportWriteFailed;
}

ReportFile* ChannelFileForLine(ReportSink sink, ReportChannel channel) {
    const int slot = SlotOfChannel(channel);
    return slot < 0 ? nullptr : OpenSlotFile(sink, slot);
}

// Once any failure is recorded, every later status call returns kReportWriteFailed until
// ResetReportFiles.
ReportResult ReportWriteStatus(const ReportOutput& output) {
    return output.writeError.empty() ? kReportOk : kReportWriteFailed;
}

const std::string& ReportWriteError(const ReportOutput& output) {
    return output.writeError;
}

// ---- creating and closing ----

bool CreateRunFile(ReportOutput& output, ReportFile& file, const std::string& path) {
    // Unstaged files are created under their own name. A staged path is listed only after
    // createPartial succeeds, so PlaceFiles renames only files that exist.
    if (!output.staged) return file.create(path);
    if (!file.createPartial(path)) return false;
    output.stagedFiles.push_back(path);
    return true;
}

namespace {

// fsync of a file or folder by name: 0 or the system's error number.
int SyncPath(const std::string& path, bool folder) {
    // O_DIRECTORY is used for a folder so that its own entries, including a rename, are synced.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return errno;
    // errno is read before close() so that close cannot overwrite it.
    const int e = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    return e;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // For example, "out/a.csv" gives "out/" with its slash kept, and "a.csv" gives ".".
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

}  // namespace

namespace {

// What putting the files in place ran into: nothing (err 0), or what failed and the
// system's error number.
struct PlaceFailure {
    std::string what;
    int err = 0;
};

// Nothing is renamed before every file is on the disk: after a power cut a file under its
// own name is whole. Then the renames in order, then their folders synced so that the
// renames survive a power cut too. Only files and folders by name: it may run beside the
// caller.
PlaceFailure PlaceFiles(const std::vector<std::string>& targets) {
    // Every partial file is synced before the first rename. One that cannot be synced stops the
    // whole placement with nothing renamed.
    for (const std::string& target : targets) {
        const std::string partial = PartialPath(target);
        if (const int e = SyncPath(partial, false); e != 0)
            return {"Cannot write report file " + partial, e};
    }
    std::vector<std::string> folders;
    for (const std::string& target : targets) {
        const std::string partial = PartialPath(target);
        // A failing rename stops at that file: those before it are already in place, and it and
        // the rest keep their partial names.
        if (std::rename(partial.c_str(), target.c_str()) != 0)
            return {"Cannot put report file " + partial + " in place of " + target, errno};
        const std::string folder = FolderOf(target);
        // Each folder is listed once, so a folder holding many targets is synced only once.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
            folders.push_back(folder);
        }
    }
    for (const std::string& folder : folders) SyncPath(folder, true);
    return {};
}

}  // namespace

ReportResult PutRunFilesInPlace(ReportSink sink, const std::function<void()>& whileSyncing) {
    ReportOutput& out = sink.output;
    const PlaceFailure failed =
        RunPumping([&out] { return PlaceFiles(out.stagedFiles); }, whileSyncing);
    if (failed.err != 0) {
        RecordWriteFailure(sink, failed.what + ": " + std::strerror(failed.err));
        return kReportWriteFailed;
    }
    // The list is cleared only on success. After a failure, stagedFiles still names every target.
    out.stagedFiles.clear();
    return kReportOk;
}

void RemovePartialRunFiles(const Project& project, const ReportConfig& report,
                           const std::string& outputFolder) {
    std::vector<std::string> names;
    // Covers every name the run could produce, including every application from 1 to kAppCount and
    // not only the selected ones. This removes leftovers of any earlier run with the same names.
    for (ReportFileKind kind :
         {ReportFileKind::MatchOrphans, ReportFileKind::BusRules, ReportFileKind::BusRulesWide,
          ReportFileKind::GenLog, ReportFileKind::Stats}) {
        names.push_back(ReportFileName(project, report, kind));
    }
    for (int app = 1; app <= kAppCount; ++app) {
        for (ReportFileKind kind :
             {ReportFileKind::Rect, ReportFileKind::RectRollback, ReportFileKind::RectControl,
              ReportFileKind::RectControlRollback}) {
            names.push_back(ReportFileName(project, report, kind, app));
        }
    }
    for (const std::string& name : names) {
        const std::string partial = PartialPath(outputFolder + name);
        struct stat st {};
        // lstat together with S_ISREG limits removal to regular files. A symbolic link or folder
        // under a partial name is left as it is.
        if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(partial.c_str());
    }
}

ReportResult CreateRectFiles(ReportOutput& output, ReportConfig& report, const Project& project,
                             const std::string& outputFolder, int app) {
    if (!ValidApp(app)) return kRectFileNotCreated;
    auto& inc = report.inclusion;
    const auto k = static_cast<std::size_t>(app);
    // The names are stored before any creation is attempted, so they are set even when a file
    // cannot be created.
    inc.qaVentrectFileName[k] = ReportFileName(project, report, ReportFileKind::Rect, app);
    inc.qaVentrectrollbackFileName[k] =
        ReportFileName(project, report, ReportFileKind::RectRollback, app);
    // Both are attempted so that each slot tells what happened to its own file.
    const bool change =
        CreateSlot(output, outputFolder, RectSlot(app), inc.qaVentrectFileName[k].str());
    const bool rollback = CreateSlot(output, outputFolder, RectRollbackSlot(app),
                                     inc.qaVentrectrollbackFileName[k].str());
    // Succeeds only when both files were created.
    return change && rollback ? kReportOk : kRectFileNotCreated;
}

void AssignLogFiles(ReportConfig& report, const Project& project) {
    auto& inc = report.inclusion;
    inc.qaVmatchorphansFileName = ReportFileName(project, report, ReportFileKind::MatchOrphans);
    inc.qaVbusrulegenFileName = ReportFileName(project, report, ReportFileKind::BusRules);
    inc.qaVbusrulegenWideFileName = ReportFileName(project, report, ReportFileKind::BusRulesWide);
    inc.qaVreplogenFileName = ReportFileName(project, report, ReportFileKind::GenLog);
}

ReportResult CreateLogFiles(ReportSink sink, const ReportConfig& report,
                            const std::string& outputFolder) {
    const auto& inc = report.inclusion;
    struct LogFile {
        int slot;
        const BText<128>* name;
        const char* failLine;
    };
    const LogFile files[] = {
        {kSlotMatchOrphans, &inc.qaVmatchorphansFileName, "Report file orphans - cannot create"},
        {kSlotBusRules, &inc.qaVbusrulegenFileName, "Report file BusRules - cannot create"},
        {kSlotBusRulesWide, &inc.qaVbusrulegenWideFileName,
         "Report file BusRulesWide - cannot create"},
        {kSlotGenLog, &inc.qaVreplogenFileName, "Report file GenLog - cannot create"},
    };
    // Creation stops at the first failure. Files created before it stay open as kFileOpen, and
    // later ones are not attempted.
    for (const LogFile& f : files) {
        if (!CreateSlot(sink.output, outputFolder, f.slot, f.name->str())) {
            // The fixed line goes to the system log only. This function itself leaves writeError
            // unchanged.
            sink.log.write(f.failLine);
            return kReportFileNotCreated;
        }
    }
    return kReportOk;
}

ReportResult CloseReportFiles(ReportSink sink) {
    for (int slot = kSlotMatchOrphans; slot < kReportSlots; ++slot) {
        // The stats slot keeps its state. Every other slot ends as kFileClosed, including those
        // marked kFileCreateFailed.
        if (slot == kSlotStats) continue;
        const auto k = static_cast<std::size_t>(slot);
        if (sink.output.ReportFileState[k] == kFileOpen) CloseSlot(sink, slot);
        sink.output.ReportFileState[k] = kFileClosed;
    }
    return ReportWriteStatus(sink.output);
}

ReportResult FlushLogFiles(ReportSink sink) {
    // Flushes the slots numbered from kSlotMatchOrphans through kSlotGenLog. Rectification files
    // are not flushed here.
    for (int slot = kSlotMatchOrphans; slot <= kSlotGenLog; ++slot) {
        ReportFile& f = sink.output.files[static_cast<std::size_t>(slot)];
        if (f.isOpen() && !f.flush()) RecordReportFileFailure(sink, f);
    }
    return ReportWriteStatus(sink.output);
}

void ResetReportFiles(ReportOutput& output) {
    // Closes every slot, stats included, without checking results, then clears the error, the wide
    // slots and the staging list so the next run starts empty.
    for (ReportFile& f : output.files) f.close();
    output.ReportFileState.fill(kFileClosed);
    output.writeError.clear();
    for (WideSlot& w : output.wide) w = WideSlot{};
    output.staged = false;
    output.stagedFiles.clear();
}

// ---- report identifier ----

std::string ReportIdentifier(std::string_view computer, std::string_view user,
                             std::string_view timePart) {
    // Computer "WORKSTATION01", an empty user and time part "T" give "WORKSTAT" + "Unknown" + "T".
    // A longer user name is cut to 8 characters.
    std::string id(computer.substr(0, 8));
    id += user.empty() ? std::string_view("Unknown") : user.substr(0, 8);
    id += timePart;
    return id;
}

std::string ComputerName() {
    char buf[256] = {};
    // The buffer is zeroed and one byte is held back, so the name ends in a NUL even when it is
    // cut. A failure gives an empty name.
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string SignedInUserName() {
    // getlogin may give null or an empty name, for example without a controlling terminal. The
    // effective user's passwd entry is tried next. If both fail, the result is empty, which
    // ReportIdentifier writes as "Unknown".
    if (const char* login = ::getlogin(); login != nullptr && *login != '\0') return login;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return pw->pw_name;
    }
    return {};
}

std::string MakeReportUID(ReportConfig& report, ReportUidMode mode, const std::tm& now) {
    auto& inc = report.inclusion;
    switch (mode) {
        case ReportUidMode::Clear:
            inc.qavRepConfUIDval.clear();
            inc.qavRepConfUIDset = 0;
            return {};
        case ReportUidMode::KeepOrRenew:
            // A stored UID is kept and only rebuilt from the current values. With none set, this
            // recurses once through Renew to stamp a new time.
            if (inc.qavRepConfUIDset == 0) return MakeReportUID(report, ReportUidMode::Renew, now);
            break;
        case ReportUidMode::Renew:
            inc.qavRepConfUIDset = 1;
            inc.qavRepConfUIDval = DateTimeStamp(DateTimeFormat::ReportUidTime, now);
            break;
        default:
            // An unknown mode returns empty and leaves the stored UID unchanged.
            return {};
    }
    return ReportIdentifier(ComputerName(), SignedInUserName(), inc.qavRepConfUIDval.view());
}

// ---- progress list ----

void listboxQAV(Host& host, bool verboseDisplay, std::string_view line) {
    // Lines are dropped unless the display is verbose.
    if (verboseDisplay) host.addProgressLine(line);
}

void ListBoxProcess(Host& host, bool verboseDisplay, std::int32_t& pageCount,
                    std::int32_t pageLines) {
    // In verbose mode every call selects the last line. Otherwise, with pageLines 20, calls 1 to
    // 19 only count and the 20th selects and resets the count to 0. A pageLines of 1 or less
    // selects on every call.
    ++pageCount;
    if (verboseDisplay) {
        host.selectLastProgressLine();
    } else if (pageCount >= pageLines) {
        host.selectLastProgressLine();
        pageCount = 0;
    }
}

}  // namespace qav
