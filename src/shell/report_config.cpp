/*
 * Applies or undoes the report configuration dialog and rewrites the statistics file of a
 * completed report. A session copies the configuration once it is initialised. Cancel restores
 * that copy whole. Ok checks the date cut-off, applies the dialog and resets the working folder
 * when the path changed. It then rewrites the statistics file only when CompletedReportInMemory
 * holds. RewriteStatsFile recalculates the totals, writes under staged names and then puts the
 * files in place.
 */
#include "shell/report_config.h"

#include <cstdio>

#include "base/line_writer.h"
#include "base/text.h"
#include "output/stats_file.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_commands.h"
#include "shell/startup.h"

namespace qav {

bool CompletedReportInMemory(const Context& ctx) {
    // Without its identifier the file would show one made up now.
    return ctx.shell.ReportComplete && ctx.report.inclusion.qavRepConfUIDset != 0 &&
           !ReportRunning(ctx);
}

ReportConfigSession::ReportConfigSession(Context& ctx) : ctx_(ctx) {
    ctx_.report.qavRepConfInit();
    // Copied after init, so Cancel also restores the cleared path-changed flag.
    shown_ = ctx_.report;
}

void ReportConfigSession::Cancel() {
    ctx_.report = shown_;
}

ReportConfigOkEnd ReportConfigSession::Ok() {
    ReportConfig& rc = ctx_.report;
    // Checked before DialogOk, so a refusal leaves every option unapplied.
    if (!IsCalendarDate(rc.dateCutOff)) {
        ctx_.host.showMessage(kDateCutOffNotADateText + rc.dateCutOff);
        return ReportConfigOkEnd::kRefused;
    }
    rc.DialogOk();
    if (rc.qavRepConfPathChangedBol != 0) Mysetworkingdir(ctx_, 1);
    if (!CompletedReportInMemory(ctx_)) return ReportConfigOkEnd::kApplied;
    return RewriteStatsFile(ctx_) ? ReportConfigOkEnd::kStatsRewritten
                                  : ReportConfigOkEnd::kStatsNotWritten;
}

bool RewriteStatsFile(Context& ctx) {
    qavReportCalculate(ctx.stats, ctx.report.inclusion, ctx.run.qavReportMode == kModeCascade);
    ReportOutput& out = ctx.output;
    // Staging makes the write go beside the old file rather than over it.
    out.staged = true;
    out.stagedFiles.clear();
    out.writeError.clear();
    const std::string folder = RunOutputFolder(ctx);
    ReportResult r = qavWriteStatsFile(ctx.reportSink(), ctx.statsSources(), folder);
    if (r == kReportOk) r = PutRunFilesInPlace(ctx.reportSink());
    if (r == kReportOk) return true;
    const std::string target = folder + ctx.report.inclusion.qaVrepstatsFileName.str();
    // Only the partial copies are removed; the previous statistics file is never touched here.
    for (const std::string& made : out.stagedFiles) std::remove(PartialPath(made).c_str());
    out.stagedFiles.clear();
    // A file that could not be created is not named by the write error; one written in part is.
    const ReportFile& file = out.files[kSlotStats];
    std::string text = out.writeError;
    // An empty write error means the file was never created, so the target path is built here to
    // name it.
    if (text.empty()) {
        text = "Cannot create statistics file " + target;
        if (!file.errorText().empty()) text += ": " + file.errorText();
    }
    ctx.host.showError(text);
    return false;
}

}  // namespace qav
