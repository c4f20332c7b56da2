#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "project/records.h"

namespace qav {

// What a schema-map page of the main window shows and what its edits store: the window
// moves these texts and selections between its widgets and the project's map.

inline constexpr int kMapLinesPerPage = 8;
inline constexpr const char* kNoPagesBeforeText = "No more pages before page ";
inline constexpr const char* kNoPagesPastText = "No more pages past page ";
inline constexpr const char* kDuplicateMapPairText = "Duplicate Schema Mapping - map pair = ";

// The row of application k's map that line (1..8) of page shows.
constexpr int MapRowOfLine(int page, int line) {
    return (page - 1) * kMapLinesPerPage + line;
}

// The last row of application k's map that is saved with the project: rows past its schema
// (or past the table) are dropped by the save, so an edit there would be lost.
int LastStorableMapRow(const Project& p, int k);

// "page " + the page number.
std::string MapPageLabel(int page);

// The picture of a data-flow choice: ignore shows the blocked arrow; sync and no selection
// the open one.
constexpr bool FlowBlocked(int choice) {
    return choice == 1;
}

// One line of a map page: its row, whether it may be edited, the entries its two lists
// select (0 is "-") and its three choices (entries of kMergeChoices / kFlowChoices, -1 no
// selection).
struct MapLineView {
    int row = 0;
    bool editable = false;
    int app1Selected = -1;  // -1: the lists are empty
    int appSelected = -1;
    int merge = -1;
    int sub = -1;
    int pub = -1;
};

struct MapPageView {
    // The lists of every line: "-" and the names of the rows not coded "X". Empty when the
    // application is not in use, a schema is not loaded or its type is not valid.
    std::vector<std::string> app1Attrs;
    std::vector<std::string> appAttrs;
    int page = 1;
    std::string pageLabel;
    std::array<MapLineView, kMapLinesPerPage> lines{};
};

// Draws application k's page (2..5) from the map: the lists are filled (and the page count
// recomputed) only when they can be, and every line shows its own row, so a row below an
// empty one is shown too. An empty or cleared row shows "-" with no choices; a pair naming
// an attribute the lists do not hold shows "-" on both sides with the row's choices. Nothing
// is stored.
MapPageView MapPageOf(Project& p, int k);

// The full refresh of application k's page: back to page 1, then drawn.
MapPageView FirstMapPageOf(Project& p, int k);

// A change of either list of a line.
struct MapLineChange {
    // The line is put back to "-" on both lists with no choices (a list's text was erased).
    bool reset = false;
    // One side was set to "-": merge "App1", subscribe and publish "sync" were stored.
    bool defaultsSet = false;
    // The pair was refused because another row holds it: message holds the text to show,
    // and the page is drawn again from the map.
    bool duplicate = false;
    std::string pair;
    std::string message;
};
// Line `line` of application k's current page changed: app1Text / appText are the lists'
// texts, app1Entry / appEntry their selected entries ("" when none is selected). Stores the
// pair (and the defaults) only while the project is ready, the page shows lists and the
// line's row is one the save keeps; the choices below likewise.
MapLineChange ChangeMapLine(Project& p, int k, int line, std::string_view app1Text,
                            std::string_view appText, std::string_view app1Entry,
                            std::string_view appEntry);

// A click on a line's merge, subscribe or publish choice (entry, -1 stores nothing).
void StoreMapMergeChoice(Project& p, int k, int line, int choice);
void StoreMapSubChoice(Project& p, int k, int line, int choice);
void StoreMapPubChoice(Project& p, int k, int line, int choice);

// "PgUp" (back) or "PgDn" (forward) on application k's page. Past either end message holds
// the text to show and nothing changes; otherwise the page moves and must be drawn again.
struct MapPaging {
    bool moved = false;
    std::string message;
};
MapPaging PageMap(Project& p, int k, bool forward);

// The user moved to page `index` of the main window: a schema-map page of an application
// whose type is valid selects that application; every other page keeps the selection.
void SelectAppOfPage(Project& p, int index);

}  // namespace qav
