#include "output/report_files.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>

#include "base/text.h"
#include "shell/context.h"
#include "shell/folders.h"

namespace qav {

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool ValidApp(int n) {
    return n >= 1 && n <= kAppCount;
}

// The slot of a writelnReport channel, or -1 for a channel it does not know.
int SlotOfChannel(int channel) {
    switch (channel) {
        case 1:
            return kSlotMatchOrphans;
        case 5:
            return kSlotBusRules;
        case 10:
            return kSlotGenLog;
        default:
            break;
    }
    const int n = channel / 10;
    const int k = channel % 10;
    if (!ValidApp(n) || (k != 1 && k != 2)) return -1;
    return k == 1 ? RectSlot(n) : RectRollbackSlot(n);
}

// Keeps the first failure of the run and logs it.
void RecordWriteFailure(Context& ctx, const std::string& message) {
    if (!ctx.output.writeError.empty()) return;
    ctx.output.writeError = message;
    ctx.log(message);
}

// Closes a slot's file if it is open; a failure to write it out is recorded.
void CloseSlot(Context& ctx, int slot) {
    ReportFile& f = ctx.output.files[static_cast<std::size_t>(slot)];
    if (f.isOpen() && !f.close()) RecordReportFileFailure(ctx, f);
}

// Creates the file of a slot in the output folder; the slot becomes 1 or 255.
bool CreateSlot(Context& ctx, int slot, const std::string& name) {
    const auto k = static_cast<std::size_t>(slot);
    const bool ok = ctx.output.files[k].create(ReportOutputFolder(ctx) + name);
    ctx.output.ReportFileState[k] = ok ? kFileOpen : kFileCreateFailed;
    return ok;
}

}  // namespace

// ---- ReportFile ----

ReportFile::~ReportFile() {
    close();
}

bool ReportFile::create(const std::string& path) {
    close();
    m_errno = 0;
    m_used = 0;
    m_path = path;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        m_errno = errno;
        return false;
    }
    if (m_buf.size() < kBufferBytes) m_buf.resize(kBufferBytes);
    return true;
}

bool ReportFile::writeLine(std::string_view line) {
    char* at = beginLine(line.size());
    if (at == nullptr) return false;
    if (!line.empty()) std::memcpy(at, line.data(), line.size());
    return commitLine(at + line.size());
}

char* ReportFile::beginLine(std::size_t maxBytes) {
    if (m_fd < 0 || failed()) return nullptr;
    const std::size_t bytes = maxBytes + kCrLf.size();
    if (m_used + bytes > m_buf.size()) {
        if (m_used > 0) writeBuffer();
        // A line larger than the buffer gets a buffer of its own size.
        if (bytes > m_buf.size()) m_buf.resize(bytes);
    }
    return m_buf.data() + m_used;
}

bool ReportFile::commitLine(const char* end) {
    char* out = m_buf.data() + (end - m_buf.data());
    std::memcpy(out, kCrLf.data(), kCrLf.size());
    m_used = static_cast<std::size_t>(out + kCrLf.size() - m_buf.data());
    return !failed();
}

void ReportFile::writeBuffer() {
    // Most report files stay small; one that fills a buffer will fill many.
    if (!m_writer) m_writer = std::make_unique<BackgroundFileWriter>(m_fd);
    m_writer->submit(m_buf, m_used);
    m_used = 0;
}

bool ReportFile::flush() {
    if (m_fd < 0 || failed()) return false;
    if (m_writer) {
        if (m_used > 0) writeBuffer();
        return m_writer->drain();
    }
    const char* p = m_buf.data();
    std::size_t left = m_used;
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_errno = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    m_used = 0;
    return !failed();
}

bool ReportFile::close() {
    if (m_fd < 0) return !failed();
    if (!failed()) flush();
    if (m_writer) {
        m_writer->finish();
        // The writer's failure outlives it.
        if (m_errno == 0) m_errno = m_writer->error();
        m_writer.reset();
    }
    if (::close(m_fd) != 0 && !failed()) m_errno = errno;
    m_fd = -1;
    m_used = 0;
    return !failed();
}

std::string ReportFile::errorText() const {
    if (!failed()) return {};
    return std::strerror(error());
}

// ---- names ----

std::string ReportBaseName(const Context& ctx) {
    return ctx.project.FilePrefix();
}

std::string ReportOutputFolder(Context& ctx) {
    std::string base = ctx.run.xRepBasePath;
    if (IsBlank(base)) base = ResolveFolder(ctx, FolderCode::ReportProject, 0);
    return (base.empty() ? std::string() : WithTrailingSlash(base)) + "output/";
}

std::string ReportFileName(const Context& ctx, ReportFileKind kind, int app) {
    const std::string base = ReportBaseName(ctx);
    std::string appPart;
    if (ValidApp(app)) {
        appPart = "_App" + std::to_string(app) + "_Rect_";
    }
    const std::string sysName =
        ValidApp(app) ? ctx.project.ent.systemname[static_cast<std::size_t>(app)].str() : "";
    const auto pictureBase = [&ctx, &base] {
        const auto& inc = ctx.report.inclusion;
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
    return {};
}

// ---- writing ----

void RecordReportFileFailure(Context& ctx, const ReportFile& file) {
    RecordWriteFailure(ctx, "Cannot write report file " + file.path() + ": " + file.errorText());
}

std::string writelnReport(Context& ctx, int channel, std::string_view line) {
    if (SlotOfChannel(channel) < 0) return {};
    WriteChannelLine(ctx, channel, line);
    return std::string(line);
}

int WriteChannelLine(Context& ctx, int channel, std::string_view line) {
    const int slot = SlotOfChannel(channel);
    if (slot < 0) return kReportWriteFailed;
    return WriteSlotLine(ctx, slot, line);
}

namespace {

// The file of a slot if it is open; otherwise the failure is recorded.
ReportFile* OpenSlotFile(Context& ctx, int slot) {
    ReportFile& f = ctx.output.files[static_cast<std::size_t>(slot)];
    if (f.isOpen()) return &f;
    RecordWriteFailure(
        ctx, "Cannot write report file slot " + std::to_string(slot) + ": the file is not open");
    return nullptr;
}

}  // namespace

int WriteSlotLine(Context& ctx, int slot, std::string_view line) {
    ReportFile* f = OpenSlotFile(ctx, slot);
    if (f == nullptr) return kReportWriteFailed;
    if (f->writeLine(line)) return 0;
    RecordReportFileFailure(ctx, *f);
    return kReportWriteFailed;
}

ReportFile* ChannelFileForLine(Context& ctx, int channel) {
    const int slot = SlotOfChannel(channel);
    return slot < 0 ? nullptr : OpenSlotFile(ctx, slot);
}

int ReportWriteStatus(const Context& ctx) {
    return ctx.output.writeError.empty() ? 0 : kReportWriteFailed;
}

const std::string& ReportWriteError(const Context& ctx) {
    return ctx.output.writeError;
}

// ---- creating and closing ----

int CreateRectFiles(Context& ctx, int n) {
    if (!ValidApp(n)) return kRectFileNotCreated;
    auto& inc = ctx.report.inclusion;
    const auto k = static_cast<std::size_t>(n);
    inc.qaVentrectFileName[k] = ReportFileName(ctx, ReportFileKind::Rect, n);
    inc.qaVentrectrollbackFileName[k] = ReportFileName(ctx, ReportFileKind::RectRollback, n);
    // Both are attempted so that each slot tells what happened to its own file.
    const bool change = CreateSlot(ctx, RectSlot(n), inc.qaVentrectFileName[k].str());
    const bool rollback =
        CreateSlot(ctx, RectRollbackSlot(n), inc.qaVentrectrollbackFileName[k].str());
    return change && rollback ? 0 : kRectFileNotCreated;
}

void AssignLogFiles(Context& ctx) {
    auto& inc = ctx.report.inclusion;
    inc.qaVmatchorphansFileName = ReportFileName(ctx, ReportFileKind::MatchOrphans);
    inc.qaVbusrulegenFileName = ReportFileName(ctx, ReportFileKind::BusRules);
    inc.qaVbusrulegenWideFileName = ReportFileName(ctx, ReportFileKind::BusRulesWide);
    inc.qaVreplogenFileName = ReportFileName(ctx, ReportFileKind::GenLog);
}

int CreateLogFiles(Context& ctx) {
    const auto& inc = ctx.report.inclusion;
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
    for (const LogFile& f : files) {
        if (!CreateSlot(ctx, f.slot, f.name->str())) {
            ctx.log(f.failLine);
            return kReportFileNotCreated;
        }
    }
    return 0;
}

int CloseReportFiles(Context& ctx) {
    for (int slot = kSlotMatchOrphans; slot < kReportSlots; ++slot) {
        if (slot == kSlotStats) continue;
        const auto k = static_cast<std::size_t>(slot);
        if (ctx.output.ReportFileState[k] == kFileOpen) CloseSlot(ctx, slot);
        ctx.output.ReportFileState[k] = kFileClosed;
    }
    return ReportWriteStatus(ctx);
}

int FlushLogFiles(Context& ctx) {
    for (int slot = kSlotMatchOrphans; slot <= kSlotGenLog; ++slot) {
        ReportFile& f = ctx.output.files[static_cast<std::size_t>(slot)];
        if (f.isOpen() && !f.flush()) RecordReportFileFailure(ctx, f);
    }
    return ReportWriteStatus(ctx);
}

void ResetReportFiles(Context& ctx) {
    for (ReportFile& f : ctx.output.files) f.close();
    ctx.output.ReportFileState.fill(kFileClosed);
    ctx.output.writeError.clear();
    for (WideSlot& w : ctx.output.wide) w = WideSlot{};
}

// ---- report identifier ----

std::string ReportIdentifier(std::string_view computer, std::string_view user,
                             std::string_view timePart) {
    std::string id(computer.substr(0, 8));
    id += user.empty() ? std::string_view("Unknown") : user.substr(0, 8);
    id += timePart;
    return id;
}

std::string ComputerName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return buf;
}

std::string SignedInUserName() {
    if (const char* login = ::getlogin(); login != nullptr && *login != '\0') return login;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw != nullptr && pw->pw_name != nullptr) {
        return pw->pw_name;
    }
    return {};
}

std::string MakeReportUID(Context& ctx, int mode) {
    auto& inc = ctx.report.inclusion;
    switch (mode) {
        case 0:
            inc.qavRepConfUIDval.clear();
            inc.qavRepConfUIDset = 0;
            return {};
        case 1:
            if (inc.qavRepConfUIDset == 0) return MakeReportUID(ctx, 2);
            break;
        case 2:
            inc.qavRepConfUIDset = 1;
            inc.qavRepConfUIDval = DateTimeStamp(10, ctx.now());
            break;
        default:
            return {};
    }
    return ReportIdentifier(ComputerName(), SignedInUserName(), inc.qavRepConfUIDval.view());
}

// ---- progress list ----

void listboxQAV(Context& ctx, std::string_view line) {
    if (ctx.report.verboseDisplay) ctx.host.addProgressLine(line);
}

void ListBoxProcess(Context& ctx) {
    auto& run = ctx.run;
    ++run.ListBoxPageCount;
    if (ctx.report.verboseDisplay) {
        ctx.host.selectLastProgressLine();
    } else if (run.ListBoxPageCount >= run.ListboxPageLines) {
        ctx.host.selectLastProgressLine();
        run.ListBoxPageCount = 0;
    }
}

}  // namespace qav
