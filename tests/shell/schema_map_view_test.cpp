/*
 * Exercises the schema-map page view for one application other than App1. MapPageOf and
 * FirstMapPageOf turn that application's stored map cells into eight lines of list selections.
 * ChangeMapLine, StoreMapMergeChoice, StoreMapSubChoice and StoreMapPubChoice write a line's pair
 * and flow cells back, and PageMap and SelectAppOfPage move between pages. The helpers write
 * Project fields directly (schema rows, row count, loaded flags, map cells) so each case starts
 * from a known state without a load. A page line maps to row (page - 1) * 8 + line, and only rows
 * up to the saved row count, capped at 50, can be edited or stored.
 */
#include "shell/schema_map_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/schema_map_file.h"

namespace qav {
namespace {

// One schema attribute as the tests describe it; SetSchema stores the code in attrSp1.
struct Attr {
    std::string name;
    std::string code;  // "X" excludes it from the lists
};

// Replaces application k's schema with attrs in order and marks it loaded. The row count includes
// rows coded "X", so those rows add to the saved rows but not to the lists.
void SetSchema(Project& p, int k, const std::vector<Attr>& attrs) {
    p.schema[Ix(k)].clear();
    for (const Attr& a : attrs) {
        EntSchemaR r;
        r.attrName = a.name;
        r.attrSp1 = a.code;
        p.schema[Ix(k)].push_back(r);
    }
    p.rec.SchemaLoaded[Ix(k)] = 1;
    p.SchemaRowCount[Ix(k)] = static_cast<int>(attrs.size()) + 1;  // rows + 1, as a load sets
}

// Builds n uncoded attributes named prefix1 to prefixn, so Numbered("a", 3) gives a1, a2, a3 and n
// of 0 gives an empty list.
std::vector<Attr> Numbered(const std::string& prefix, int n) {
    std::vector<Attr> attrs;
    for (int i = 1; i <= n; ++i) attrs.push_back({prefix + std::to_string(i), ""});
    return attrs;
}

// App1 (eDir) and App2 (AD) in use, both schemas loaded, ready for user work.
void Prepare(Project& p) {
    p.rec.AppEnabled[1] = 1;
    p.rec.AppEnabled[2] = 1;
    p.StoreSystemType(1, "eDir");
    p.StoreSystemType(2, "AD");
    // With "secret" coded X, App1's list becomes "-", cn, mail, sn, e-mail; App2's row count is 4
    // + 1 even though "pwd" is coded X.
    SetSchema(p, 1, {{"cn", ""}, {"mail", ""}, {"sn", ""}, {"secret", "X"}, {"e-mail", ""}});
    SetSchema(p, 2, {{"sAMAccountName", ""}, {"mail", ""}, {"sn", ""}, {"pwd", "X"}});
    p.state.ProjectUIState = kUiReady;
}

// Reads a stored map cell of application k by row number, not by page line.
const std::string& Cell(const Project& p, int k, int row, MapCell c) {
    return p.schemaMap.cells[Ix(k)][static_cast<std::size_t>(row)][static_cast<std::size_t>(c)]
        .str();
}

// Writes the four cells straight into the map without going through ChangeMapLine, so
// ProjectModified stays 0.
void SetRow(Project& p, int k, int row, const std::string& pair, const std::string& merge,
            const std::string& sub, const std::string& pub) {
    auto& cells = p.schemaMap.cells[Ix(k)][static_cast<std::size_t>(row)];
    cells[static_cast<std::size_t>(MapCell::Pair)] = pair;
    cells[static_cast<std::size_t>(MapCell::MergeAuthority)] = merge;
    cells[static_cast<std::size_t>(MapCell::Subscribe)] = sub;
    cells[static_cast<std::size_t>(MapCell::Publish)] = pub;
}

TEST(SchemaMapViewTest, PageCountAndStorableLines) {
    struct Case {
        const char* what;
        int attrs;     // App2's attributes not coded "X"
        int excluded;  // and coded "X"
        int page;      // page shown
        int pages;
        int firstRow;
        int editableLines;  // lines 1..n of the page may be edited, the rest not
    };
    // Pages follow the list size, attrs + 1 for the leading "-", in lines of 8: 7 attrs give 8
    // entries and 1 page, 8 give 9 entries and 2 pages, 50 give 51 and 7, 60 give 61 and 8.
    // Editable lines stop at the row count (attrs + excluded + 1) and at row 50. For example, 7 +
    // 3 attrs give 11 rows, so page 2 has rows 9 to 11 editable.
    const Case cases[] = {
        {"no attribute: the list holds only -", 0, 0, 1, 1, 1, 1},
        {"7 attributes, one page", 7, 0, 1, 1, 1, 8},
        {"8 attributes, two pages", 8, 0, 1, 2, 1, 8},
        {"8 attributes, page 2 ends at the last saved row", 8, 0, 2, 2, 9, 1},
        {"excluded rows do not add pages but are saved", 7, 3, 2, 1, 9, 3},
        {"50 attributes: page 7 holds rows 49 and 50", 50, 0, 7, 7, 49, 2},
        {"60 attributes: nothing past row 50", 60, 0, 7, 8, 49, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Prepare(p);
        std::vector<Attr> attrs = Numbered("a", c.attrs);
        for (int i = 1; i <= c.excluded; ++i) attrs.push_back({"x" + std::to_string(i), "X"});
        SetSchema(p, 2, attrs);
        // MapPage is not held to the page count: the excluded case shows page 2 of a one-page map.
        p.schemaMap.MapPage[2] = static_cast<std::uint8_t>(c.page);
        const MapPageView v = MapPageOf(p, 2);
        EXPECT_EQ(p.schemaMap.MapPageCount[2], c.pages);
        // Only uncoded attributes reach the list, plus the leading "-".
        EXPECT_EQ(v.appAttrs.size(), static_cast<std::size_t>(c.attrs + 1));
        EXPECT_EQ(v.pageLabel, "page " + std::to_string(c.page));
        for (int line = 1; line <= kMapLinesPerPage; ++line) {
            SCOPED_TRACE(line);
            const MapLineView& l = v.lines[static_cast<std::size_t>(line - 1)];
            EXPECT_EQ(l.row, c.firstRow + line - 1);
            EXPECT_EQ(l.editable, line <= c.editableLines);
            // No row holds a pair, so every line shows App1's "-" entry, index 0.
            EXPECT_EQ(l.app1Selected, 0);
        }
    }
}

TEST(SchemaMapViewTest, EveryStoredRowIsShownAndEmptyRowsAreSkipped) {
    Project p;
    Prepare(p);
    SetSchema(p, 2, Numbered("a", 12));  // two pages; "a9".."a12" on the second
    SetRow(p, 2, 1, "cn#a1", "IDV", "sync", "sync");
    // Row 2 is empty: the rows below it are still part of the map.
    SetRow(p, 2, 3, "mail#a2", "App", "ignore", "sync");
    SetRow(p, 2, 4, "-#-", "IDV", "sync", "sync");           // cleared
    SetRow(p, 2, 5, "nosuch#a3", "None", "sync", "ignore");  // names what the list lacks
    SetRow(p, 2, 6, "secret#a4", "", "", "");                // App1's "secret" is coded X
    SetRow(p, 2, 7, "sn#a5", "", "", "");                    // empty cells
    SetRow(p, 2, 8, "e-mail#a6", "App", "other", "sync");
    SetRow(p, 2, 10, "cn#a10", "None", "ignore", "ignore");

    struct Line {
        int app1, app, merge, sub, pub;
    };
    // Each Line gives the list indexes shown: App1 and App2 entries with 0 for "-", merge 0 IDV, 1
    // App, 2 None, and sub and pub 0 sync, 1 ignore, with -1 for no selection. An empty or "-#-"
    // pair shows -1 flows. A name missing from either list (nosuch, the X-coded secret) shows 0 on
    // both sides. An empty merge shows 2, and empty or unknown flow texts such as "other" show 1.
    const Line page1[] = {
        {1, 1, 0, 0, 0}, {0, 0, -1, -1, -1}, {2, 2, 1, 1, 0}, {0, 0, -1, -1, -1},
        {0, 0, 2, 0, 1}, {0, 0, 2, 1, 1},    {3, 5, 2, 1, 1}, {4, 6, 1, 1, 0},
    };
    // Only row 10 holds a pair on page 2. Rows 11 to 13 are saved but empty and rows 14 to 16 lie
    // past them, and all of these show the same empty line.
    const Line page2[] = {
        {0, 0, -1, -1, -1}, {1, 10, 2, 1, 1},   {0, 0, -1, -1, -1}, {0, 0, -1, -1, -1},
        {0, 0, -1, -1, -1}, {0, 0, -1, -1, -1}, {0, 0, -1, -1, -1}, {0, 0, -1, -1, -1},
    };
    for (int page : {1, 2}) {
        p.schemaMap.MapPage[2] = static_cast<std::uint8_t>(page);
        const MapPageView v = MapPageOf(p, 2);
        EXPECT_EQ(v.app1Attrs, (std::vector<std::string>{"-", "cn", "mail", "sn", "e-mail"}));
        const Line* want = page == 1 ? page1 : page2;
        for (int line = 1; line <= kMapLinesPerPage; ++line) {
            SCOPED_TRACE("page " + std::to_string(page) + " line " + std::to_string(line));
            const MapLineView& l = v.lines[static_cast<std::size_t>(line - 1)];
            const Line& w = want[line - 1];
            EXPECT_EQ(l.app1Selected, w.app1);
            EXPECT_EQ(l.appSelected, w.app);
            EXPECT_EQ(l.merge, w.merge);
            EXPECT_EQ(l.sub, w.sub);
            EXPECT_EQ(l.pub, w.pub);
        }
    }
    // Showing stores nothing.
    EXPECT_EQ(Cell(p, 2, 7, MapCell::MergeAuthority), "");
    EXPECT_EQ(p.state.ProjectModified, 0);
    // The full refresh starts again at page 1.
    EXPECT_EQ(FirstMapPageOf(p, 2).lines[0].row, 1);
    EXPECT_EQ(p.schemaMap.MapPage[2], 1);
}

TEST(SchemaMapViewTest, ListsStayEmptyWhenTheyCannotBeFilled) {
    struct Case {
        const char* what;
        void (*change)(Project&);
    };
    const Case cases[] = {
        {"not in use", [](Project& p) { p.rec.AppEnabled[2] = 0; }},
        {"App1's schema not loaded", [](Project& p) { p.rec.SchemaLoaded[1] = 0; }},
        {"its schema not loaded", [](Project& p) { p.rec.SchemaLoaded[2] = 0; }},
        {"type not valid", [](Project& p) { p.StoreSystemType(2, "-"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Prepare(p);
        SetRow(p, 2, 1, "cn#mail", "IDV", "sync", "sync");
        p.schemaMap.MapPageCount[2] = 4;
        c.change(p);
        const MapPageView v = MapPageOf(p, 2);
        // Any one failed condition empties both lists, App1's included, and leaves every line
        // uneditable with -1 selections although row 1 holds a pair.
        EXPECT_TRUE(v.app1Attrs.empty());
        EXPECT_TRUE(v.appAttrs.empty());
        EXPECT_EQ(p.schemaMap.MapPageCount[2], 4);  // keeps its old value
        for (const MapLineView& l : v.lines) {
            EXPECT_FALSE(l.editable);
            EXPECT_EQ(l.app1Selected, -1);
            EXPECT_EQ(l.merge, -1);
        }
    }
    // App1 and numbers outside the map pages have no map page at all.
    Project p;
    Prepare(p);
    for (int k : {0, 1, 6}) {
        const MapPageView v = MapPageOf(p, k);
        EXPECT_TRUE(v.appAttrs.empty());
        EXPECT_FALSE(v.lines[0].editable);
    }
}

TEST(SchemaMapViewTest, LineChanges) {
    struct Case {
        const char* what;
        int page, line;
        const char *app1Text, *appText, *app1Entry, *appEntry;
        int row;  // the row looked at afterwards
        const char* pair;
        const char *merge, *sub, *pub;
        bool reset, defaults, duplicate;
    };
    // Row 1 holds "cn#mail" (App, ignore, ignore); row 4 "sn#sn" below an empty row 3.
    const Case cases[] = {
        {"a new pair, cells untouched", 1, 2, "mail", "mail", "mail", "mail", 2, "mail#mail", "",
         "", "", false, false, false},
        {"line 2 of page 2 is row 10", 2, 2, "mail", "mail", "mail", "mail", 10, "mail#mail", "",
         "", "", false, false, false},
        {"- on one side clears the pair and sets the flows", 1, 1, "-", "mail", "-", "mail", 1,
         "-#-", "IDV", "sync", "sync", false, true, false},
        {"- on the other side", 1, 1, "cn", "-", "cn", "-", 1, "-#-", "IDV", "sync", "sync", false,
         true, false},
        {"- on both sides is no choice", 1, 1, "-", "-", "-", "-", 1, "-#-", "App", "ignore",
         "ignore", false, false, false},
        {"a name with - is a name", 1, 2, "e-mail", "mail", "e-mail", "mail", 2, "e-mail#mail", "",
         "", "", false, false, false},
        {"an erased text resets the line", 1, 1, "", "mail", "", "mail", 1, "-#-", "App", "ignore",
         "ignore", true, false, false},
        {"an erased application text too", 1, 1, "cn", "", "cn", "", 1, "-#-", "App", "ignore",
         "ignore", true, false, false},
        {"a list with no selected entry stores nothing", 1, 2, "cn", "sn", "cn", "", 2, "", "", "",
         "", false, false, false},
        {"a duplicate of row 1", 1, 2, "cn", "mail", "cn", "mail", 2, "", "", "", "", false, false,
         true},
        {"a duplicate of a row below a gap", 1, 2, "sn", "sn", "sn", "sn", 2, "", "", "", "", false,
         false, true},
        {"the pair a row holds is no duplicate of itself", 1, 1, "cn", "mail", "cn", "mail", 1,
         "cn#mail", "App", "ignore", "ignore", false, false, false},
        {"a line past the last saved row stores nothing", 2, 3, "mail", "mail", "mail", "mail", 11,
         "", "", "", "", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Prepare(p);
        SetSchema(p, 2, Numbered("a", 9));  // rows 1..10 are saved
        SetRow(p, 2, 1, "cn#mail", "App", "ignore", "ignore");
        SetRow(p, 2, 4, "sn#sn", "IDV", "sync", "sync");
        p.schemaMap.MapPage[2] = static_cast<std::uint8_t>(c.page);
        // Texts are what the two boxes hold and Entries the lists' selected entries. An empty text
        // resets the pair to "-#-" and keeps the other cells, while an empty entry under a
        // non-empty text stores nothing. A "-" on one side stores "-#-" with IDV, sync, sync, and
        // "-" on both sides stores "-#-" alone.
        const MapLineChange r =
            ChangeMapLine(p, 2, c.line, c.app1Text, c.appText, c.app1Entry, c.appEntry);
        EXPECT_EQ(r.reset, c.reset);
        EXPECT_EQ(r.defaultsSet, c.defaults);
        EXPECT_EQ(r.duplicate, c.duplicate);
        // The duplicate check covers the other stored rows, including row 4 below the empty row 3,
        // but not the row being changed; the message carries the refused pair.
        EXPECT_EQ(r.message, c.duplicate ? "Duplicate Schema Mapping - map pair = " + r.pair : "");
        EXPECT_EQ(Cell(p, 2, c.row, MapCell::Pair), c.pair);
        EXPECT_EQ(Cell(p, 2, c.row, MapCell::MergeAuthority), c.merge);
        EXPECT_EQ(Cell(p, 2, c.row, MapCell::Subscribe), c.sub);
        EXPECT_EQ(Cell(p, 2, c.row, MapCell::Publish), c.pub);
        // A refused or unstored change leaves the project as it was.
        const bool stored = !c.duplicate && std::string(c.pair) != "";
        EXPECT_EQ(p.state.ProjectModified, stored ? 1 : 0);
    }
}

TEST(SchemaMapViewTest, EditsStoreNothingUnlessTheProjectIsReadyAndThePageShowsLists) {
    struct Case {
        const char* what;
        void (*change)(Project&);
        bool stores;
    };
    // Only kUiReady, with App2 in use, of valid type and with its schema loaded, lets
    // ChangeMapLine and StoreMapSubChoice write anything.
    const Case cases[] = {
        {"ready", [](Project&) {}, true},
        {"cleared", [](Project& p) { p.state.ProjectUIState = kUiCleared; }, false},
        {"loading", [](Project& p) { p.state.ProjectUIState = kUiLoading; }, false},
        {"refreshing", [](Project& p) { p.state.ProjectUIState = kUiRefreshing; }, false},
        {"reload check", [](Project& p) { p.state.ProjectUIState = kUiReloadCheck; }, false},
        {"not in use", [](Project& p) { p.rec.AppEnabled[2] = 0; }, false},
        {"type -", [](Project& p) { p.StoreSystemType(2, "-"); }, false},
        {"schema not loaded", [](Project& p) { p.rec.SchemaLoaded[2] = 0; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Prepare(p);
        c.change(p);
        ChangeMapLine(p, 2, 1, "-", "mail", "-", "mail");
        ChangeMapLine(p, 2, 2, "cn", "mail", "cn", "mail");
        StoreMapSubChoice(p, 2, 2, 1);
        EXPECT_EQ(Cell(p, 2, 1, MapCell::Pair), c.stores ? "-#-" : "");
        EXPECT_EQ(Cell(p, 2, 1, MapCell::MergeAuthority), c.stores ? "IDV" : "");
        EXPECT_EQ(Cell(p, 2, 2, MapCell::Pair), c.stores ? "cn#mail" : "");
        EXPECT_EQ(Cell(p, 2, 2, MapCell::Subscribe), c.stores ? "ignore" : "");
    }
}

TEST(SchemaMapViewTest, ChoicesStoreTheirTexts) {
    struct Case {
        const char* what;
        void (*click)(Project&, int, int, int);
        MapCell cell;
        int choice;
        const char* stored;
    };
    // Merge choices 0 to 2 store IDV, App and None, and flow choices 0 and 1 store sync and
    // ignore; -1 or any index past the last keeps the old text.
    const Case cases[] = {
        {"merge App1", StoreMapMergeChoice, MapCell::MergeAuthority, 0, "IDV"},
        {"merge Application", StoreMapMergeChoice, MapCell::MergeAuthority, 1, "App"},
        {"merge None", StoreMapMergeChoice, MapCell::MergeAuthority, 2, "None"},
        {"merge no selection", StoreMapMergeChoice, MapCell::MergeAuthority, -1, "old"},
        {"merge out of range", StoreMapMergeChoice, MapCell::MergeAuthority, 3, "old"},
        {"subscribe sync", StoreMapSubChoice, MapCell::Subscribe, 0, "sync"},
        {"subscribe ignore", StoreMapSubChoice, MapCell::Subscribe, 1, "ignore"},
        {"subscribe no selection", StoreMapSubChoice, MapCell::Subscribe, -1, "old"},
        {"publish sync", StoreMapPubChoice, MapCell::Publish, 0, "sync"},
        {"publish ignore", StoreMapPubChoice, MapCell::Publish, 1, "ignore"},
        {"publish out of range", StoreMapPubChoice, MapCell::Publish, 2, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p;
        Prepare(p);
        SetSchema(p, 2, Numbered("a", 12));
        p.schemaMap.MapPage[2] = 2;
        SetRow(p, 2, 11, "cn#a1", "old", "old", "old");
        c.click(p, 2, 3, c.choice);  // line 3 of page 2 is row 11
        EXPECT_EQ(Cell(p, 2, 11, c.cell), c.stored);
        // The line number 3 was turned into row 11, so row 3 itself is untouched.
        EXPECT_EQ(Cell(p, 2, 3, c.cell), "");
    }
    // A line past the rows the save keeps stores nothing.
    Project p;
    Prepare(p);  // App2 has 4 rows: rows 1..5 are saved
    // Row 6 is one past the saved rows and stays empty, while row 5 takes the choice.
    StoreMapSubChoice(p, 2, 6, 1);
    EXPECT_EQ(Cell(p, 2, 6, MapCell::Subscribe), "");
    StoreMapSubChoice(p, 2, 5, 1);
    EXPECT_EQ(Cell(p, 2, 5, MapCell::Subscribe), "ignore");
    // Only flow index 1, ignore, counts as blocked; sync and no selection do not.
    EXPECT_TRUE(FlowBlocked(1));
    EXPECT_FALSE(FlowBlocked(0));
    EXPECT_FALSE(FlowBlocked(-1));
}

TEST(SchemaMapViewTest, PagingWithinItsOwnApplication) {
    struct Step {
        int app;
        bool forward;
        const char* message;
        int page;  // of that application afterwards
    };
    // App2 has three pages, App3 one; App4 was never drawn (no pages known).
    const Step steps[] = {
        {2, false, "No more pages before page 1", 1},
        {2, true, "", 2},
        {2, true, "", 3},
        {2, true, "No more pages past page 3", 3},
        {3, true, "No more pages past page 1", 1},
        {4, true, "No more pages past page 1", 1},
        {2, false, "", 2},
        {2, false, "", 1},
        {2, false, "No more pages before page 1", 1},
    };
    Project p;
    Prepare(p);
    // Paging acts on the page's own application whatever application is selected.
    p.ent.qavGlobEntitySelected = 3;
    p.schemaMap.MapPageCount[2] = 3;
    p.schemaMap.MapPageCount[3] = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.app) + (s.forward ? " PgDn -> " : " PgUp -> ") +
                     std::to_string(s.page));
        // A refused move leaves MapPage as it was and returns a message naming the current page;
        // App4, with no page count, is treated as having one page.
        const MapPaging r = PageMap(p, s.app, s.forward);
        EXPECT_EQ(r.message, s.message);
        EXPECT_EQ(r.moved, std::string(s.message).empty());
        // A MapPage of 0, never set, counts as page 1.
        EXPECT_EQ(std::max<int>(p.schemaMap.MapPage[Ix(s.app)], 1), s.page);
    }
    // App3's refused move never wrote its MapPage.
    EXPECT_EQ(p.schemaMap.MapPage[3], 0);
    EXPECT_EQ(p.ent.qavGlobEntitySelected, 3);
}

TEST(SchemaMapViewTest, PageChangeSelectsAnApplicationOfValidType) {
    struct Case {
        int index;
        int selected;
    };
    // App2 is AD, App4 SAP, App3 has "-": moving there keeps the previous selection.
    const Case cases[] = {{2, 2}, {4, 4}, {3, 5}, {0, 5}, {1, 5}, {6, 5}, {7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Project p;
        Prepare(p);
        p.StoreSystemType(3, "-");
        p.StoreSystemType(4, "SAP");
        p.ent.qavGlobEntitySelected = 5;
        // Indexes 0, 1, 6 and 7 leave the selection at 5, App1 included although its type eDir is
        // set.
        SelectAppOfPage(p, c.index);
        EXPECT_EQ(p.ent.qavGlobEntitySelected, c.selected);
    }
}

}  // namespace
}  // namespace qav
