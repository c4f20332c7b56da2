/*
 * Checks how ReportViewerFiles picks the report viewer's three CSV paths, its delimiter and its
 * stop flag from a Context, and how SummaryPicturePath names the summary picture. Each test builds
 * a fresh Context over a NullHost and fills the project record through SetUpProject. It then sets
 * only the fields a case varies before making the call.
 */
#include "shell/report_view.h"

#include <gtest/gtest.h>

#include <string>

#include "base/host.h"
#include "shell/context.h"

namespace qav {
namespace {

// Project 7 "HR Sync" kept in /p/HR/.
void SetUpProject(Context& ctx) {
    // The space in the name becomes an underscore in every expected file name, and ProjNo follows
    // it, as in "HR_Sync_7_matchorphans.csv".
    ctx.project.rec.ProjPath = "/p/HR/";
    ctx.project.rec.ProjPathAutoMan = "MAN";
    ctx.project.rec.ProjNo = "7";
    ctx.project.rec.ProjName = "HR Sync";
}

// The viewer reads the files where the last run wrote them, with the project's delimiter.
TEST(ReportViewerFilesTest, FilesDelimiterAndStop) {
    struct Case {
        const char* what;
        const char* delimiter;
        const char* runBase;  // the last run's base folder ("" before any run)
        bool stopped;
        const char* shownDelimiter;
        const char* folder;
    };
    // The delimiter texts "NULL" and " " both come back as ","; any other text, even the
    // two-character "||", is passed through unchanged.
    const Case cases[] = {
        {"before a run: the project's folder", ";", "", false, ";", "/p/HR/output/"},
        {"the run's own folder (an AUTO project)", "|", "/start/", false, "|", "/start/output/"},
        {"a null delimiter is a comma", "NULL", "/start/", false, ",", "/start/output/"},
        {"a blank delimiter is a comma", " ", "/start/", false, ",", "/start/output/"},
        {"a multi-character delimiter as it is", "||", "/start/", false, "||", "/start/output/"},
        {"a stopped run", ",", "/start/", true, ",", "/start/output/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NullHost host;
        Context ctx(host);
        SetUpProject(ctx);
        ctx.project.rec.RepOutDelim = c.delimiter;
        // An empty runBase makes the folder fall back to ProjPath plus "output/", giving
        // "/p/HR/output/"; a non-empty one gives runBase plus "output/", such as "/start/output/".
        ctx.run.xRepBasePath = c.runBase;
        ctx.StopRequested = c.stopped;
        const ViewerFiles f = ReportViewerFiles(ctx);
        EXPECT_EQ(f.stopped, c.stopped);
        EXPECT_EQ(f.delimiter, c.shownDelimiter);
        EXPECT_EQ(f.matchOrphans, std::string(c.folder) + "HR_Sync_7_matchorphans.csv");
        EXPECT_EQ(f.dataFlow, std::string(c.folder) + "HR_Sync_7_busrulegen.csv");
        EXPECT_EQ(f.general, std::string(c.folder) + "HR_Sync_7_reportlogen.csv");
        // The label is the project path in every case, even when the files sit under the run's
        // folder.
        EXPECT_EQ(f.folderLabel, "/p/HR/");
    }
}

TEST(ReportViewerFilesTest, PictureNames) {
    NullHost host;
    Context ctx(host);
    SetUpProject(ctx);
    // Before any run: named after the project.
    EXPECT_EQ(SummaryPicturePath(ctx, false), "/p/HR/output/HR_Sync_7_summary_report.BMP");
    EXPECT_EQ(SummaryPicturePath(ctx, true), "/p/HR/output/HR_Sync_7_summary_report_self.BMP");
    // After a run: named after the report identifier.
    ctx.report.inclusion.qavRepConfUIDset = 1;
    ctx.report.inclusion.qavRepConfUIDval = "261213143005";
    const std::string named = SummaryPicturePath(ctx, false);
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(named.rfind("/p/HR/output/", 0), 0U) << named;
    EXPECT_NE(named.find("261213143005_summary_report.BMP"), std::string::npos) << named;
}

}  // namespace
}  // namespace qav
