#pragma once

#include <cstddef>
#include <string>

#include "output/report_view.h"

namespace qav {

class Context;

// What the report windows read from the open program: the statistics record and inclusion
// flags of the last run, the report files of the detail viewer and the pictures' names.

SummarySource SummaryOf(const Context& ctx);

// The texts of the report detail viewer.
inline constexpr const char* kViewerStoppedText =
    "Previous report stopped - re-run report to view report information";
inline constexpr const char* kViewerHelpText =
    "The report detail from the last run report is available on the tabs";
// The general log can be very large: its tab shows this many data rows and, when the file
// holds more, a row saying so.
inline constexpr std::size_t kGeneralShownRows = 12;
inline constexpr const char* kGeneralCapText = "Displaying first 12 rows";
inline constexpr const char* kGeneralCapMoreText = " See file for more data..";
// The summary windows' confirmation after a picture was saved.
inline constexpr const char* kPictureSavedText = "Report Summary Saved To BitMap File";

// The detail viewer's files: those the last run wrote, found where the run put them.
struct ViewerFiles {
    bool stopped = false;     // the last run was stopped by the user: nothing is shown
    std::string folderLabel;  // the shortened project folder
    std::string delimiter;    // the report output delimiter ("," when it is a null value)
    std::string matchOrphans;
    std::string dataFlow;
    std::string general;
};
ViewerFiles ReportViewerFiles(Context& ctx);

// Where the summary window (or the self window) saves its picture: the run's output folder
// and the name the report identifier (once a run set it) or the project gives it.
std::string SummaryPicturePath(Context& ctx, bool self);

}  // namespace qav
