/*
 * Builds what the report windows read after a run: the statistics and inclusion flags, and the
 * paths of the detail viewer's files and summary pictures, each formed from the last run's output
 * folder followed by the report file name of its kind.
 */
#include "shell/report_view.h"

#include "base/text.h"
#include "output/report_files.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_view.h"

namespace qav {

SummarySource SummaryOf(const Context& ctx) {
    return {ctx.stats, ctx.report.inclusion};
}

ViewerFiles ReportViewerFiles(Context& ctx) {
    ViewerFiles f;
    f.stopped = ctx.StopRequested;
    f.folderLabel = ShortFolderText(ProjectPathText(ctx));
    const std::string_view delim = ctx.project.rec.RepOutDelim.view();
    // A report output delimiter holding a null value falls back to a comma.
    f.delimiter = IsNullValue(delim) ? std::string(",") : std::string(delim);
    // Where the last run wrote, so a project whose folders resolve elsewhere (AUTO) is read
    // from there too.
    const std::string folder = RunOutputFolder(ctx);
    const auto path = [&](ReportFileKind kind) {
        return folder + ReportFileName(ctx.project, ctx.report, kind);
    };
    f.matchOrphans = path(ReportFileKind::MatchOrphans);
    f.dataFlow = path(ReportFileKind::BusRules);
    f.general = path(ReportFileKind::GenLog);
    return f;
}

std::string SummaryPicturePath(Context& ctx, bool self) {
    // `self` picks the self window's picture name, otherwise the summary window's.
    return RunOutputFolder(ctx) +
           ReportFileName(ctx.project, ctx.report,
                          self ? ReportFileKind::SelfPicture : ReportFileKind::SummaryPicture);
}

}  // namespace qav
