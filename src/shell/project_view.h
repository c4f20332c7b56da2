#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "project/records.h"

namespace qav {

class Context;

// What the main window shows of the open project, worked out here so that the window only
// moves texts: captions, labels, the Match page's areas and the architect selection.

// The main window's caption once the start-up sequence has run.
inline constexpr const char* kMainCaption = "Orvane - QAV";

// The entries of every application-type list on the Match page, in list order.
inline constexpr std::array<std::string_view, 7> kAppTypeChoices{"-",    "SAP",  "AD",     "eDir",
                                                                 "LDAP", "JDBC", "Generic"};

// The entry of `type` in kAppTypeChoices; -1 for a text that is none of them.
int AppTypeChoiceIndex(std::string_view type);

// The picture of an application type: "sap", "ad", "edir", "ldap", "jdbc", "generic", or
// "none" for "-" and every other text (the pictures are named after it).
std::string_view TypePictureName(std::string_view type);

// The status bar's project text: the slot, a blank and the project name.
std::string StatusProjectText(const Project& p);

// The architect page's label of application k: "k:" + its name while in use, otherwise
// "App" + k (and the label is hidden).
std::string ArchitectLabel(const Project& p, int k);
bool AppInUse(const Project& p, int k);

// The caption of application k's schema-map page and the title on it (`SetTabbedNoteBook1`),
// for the in-use or not-in-use look. An in-use application of a type that is not valid
// changes nothing: false, and the texts are left as they were.
struct SchemaPageTexts {
    std::string caption;
    std::string title;
};
bool SchemaPageTextsFor(const Project& p, int k, bool inUse, SchemaPageTexts& texts);

// The three choices of an application area: merge authority "App1" / "Application" /
// "None", and "sync" / "ignore" for each data flow.
inline constexpr std::array<std::string_view, 3> kMergeChoices{"App1", "Application", "None"};
inline constexpr std::array<std::string_view, 2> kFlowChoices{"sync", "ignore"};

// One application's area of the Match page.
struct MatchAreaView {
    bool inUse = false;
    int typeIndex = 0;  // entry of kAppTypeChoices; -1 when the stored type is none of them
    std::string name;
    int merge = -1;  // entries of kMergeChoices / kFlowChoices; -1 no selection
    int sub = -1;
    int pub = -1;
    // The matching lists ("-" and the attribute names) and the entries they select (-1 none).
    std::vector<std::string> app1Attrs;
    std::vector<std::string> appAttrs;
    int app1Selected = -1;
    int appSelected = -1;
};

// The Match page's fill of application k (`qavMatchMainloadComboBoxes`): an application not
// in use shows "-" and nothing else. For one in use the choices select the codes of its
// default merge authority and data flows, and, as a click on a choice does, what they select
// is stored back, so an empty or unknown default becomes "None" or "sync". The matching
// lists hold "-" and the names of the schema rows not marked "X" (App1's on both sides for
// App1) once the schemas are loaded, and select the pair of the first match condition; a
// side that is not found selects "-" on both.
MatchAreaView FillMatchArea(Project& p, int k);

// The texts a choice stores when clicked (Part of the Match page's actions).
void StoreMergeChoice(Project& p, int k, int choice);
void StoreSubChoice(Project& p, int k, int choice);
void StorePubChoice(Project& p, int k, int choice);

// A matching list of application k changed (`TN1Match...`): the first match condition
// becomes App1 attribute + "#" + application attribute, its rule set is numbered k and
// carries k's type, and the project is marked modified. Only while the project is ready.
void StoreFirstMatchCondition(Project& p, int k, std::string_view app1Attr,
                              std::string_view appAttr);

// The report path the main window shows (`PathEdit2`): the project's folder as the folder
// rules resolve it, so a project kept in the start folder shows that folder, not a blank.
std::string ProjectPathText(Context& ctx);

// A click on application k's picture on the architect page: its highlight toggles (the run
// selection), and once a report has run the report state byte records that the selection
// changed (before any run there is no report the change could make stale). Returns the new
// highlight.
bool ToggleArchitectSelection(Context& ctx, int k);
// Every picture back to its normal look (`PaintProjectX`): no application selected.
void ClearArchitectSelection(Context& ctx);

}  // namespace qav
