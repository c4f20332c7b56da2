/*
 * Tests the view helpers that turn project state into what the window shows. They cover type
 * pictures and list entries, the status and architect labels, the schema page texts, and the match
 * area's defaults and attribute lists. They also cover storing the first match condition from the
 * lists and toggling the architect selection. Most tests build a bare Project in memory with no
 * files. The selection tests use a Context on a NullHost, and AddRows gives a test a minimal
 * loaded schema.
 */
#include "shell/project_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/context.h"

namespace qav {
namespace {

// Appends one schema row per name, with only attrName set, and marks the schema loaded so the
// match area builds lists from it.
void AddRows(Project& p, int k, std::vector<std::string> names) {
    for (const std::string& n : names) {
        EntSchemaR r;
        r.attrName = n;
        p.schema[Ix(k)].push_back(r);
    }
    p.rec.SchemaLoaded[Ix(k)] = 1;
}

TEST(ProjectViewTest, TypePicturesAndListEntries) {
    struct Case {
        const char* type;
        const char* picture;
        int entry;
    };
    // Entries 0 to 6 follow the type list's order. Any other text, including lower-case "ad" or an
    // empty string, gets the "none" picture and entry -1.
    const Case cases[] = {
        {"-", "none", 0},
        {"SAP", "sap", 1},
        {"AD", "ad", 2},
        {"eDir", "edir", 3},
        {"LDAP", "ldap", 4},
        {"JDBC", "jdbc", 5},
        {"Generic", "generic", 6},
        // Texts of no list entry: the "-" picture, no entry selected.
        {"", "none", -1},
        {"ad", "none", -1},
        {"IDV", "none", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TypePictureName(c.type), c.picture);
        EXPECT_EQ(AppTypeChoiceIndex(c.type), c.entry);
    }
}

TEST(ProjectViewTest, LabelsAndSchemaPageTexts) {
    Project p;
    p.rec.ProjName = "Demo Sync";
    p.projectSlot = 1;
    // The slot, a space, then the project name.
    EXPECT_EQ(StatusProjectText(p), "1 Demo Sync");

    struct Case {
        int app;
        bool inUse;
        const char* type;
        const char* name;
        const char* label;
        bool changes;
        const char* caption;
        const char* title;
    };
    // In use, the label is "k:name". Otherwise it is "Appk". App1's texts name only App1, while
    // the others combine App1 with the type, or with "entk" or "Appk" when not in use. For
    // example, App4 not in use gives "4.App1-ent4_Schema" and "App1-App4 Schema Map". App1 not in
    // use gets the caption "-".
    const Case cases[] = {
        {1, true, "eDir", "Vault", "1:Vault", true, "1.App1 Schema", "App1 Schema Map"},
        {1, false, "-", "", "App1", true, "-", "App1 Schema Map"},
        {2, true, "AD", "Corp AD", "2:Corp AD", true, "2.App1-AD_Schema", "App1-AD Schema Map"},
        {4, false, "-", "", "App4", true, "4.App1-ent4_Schema", "App1-App4 Schema Map"},
        // An application in use with a type that is not valid leaves the page as it was.
        {5, true, "Mainframe", "Old", "5:Old", false, "before", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        p.rec.AppEnabled[Ix(c.app)] = c.inUse ? 1 : 0;
        p.ent.systemtype[Ix(c.app)] = c.type;
        p.ent.systemname[Ix(c.app)] = c.name;
        EXPECT_EQ(ArchitectLabel(p, c.app), c.label);
        // Both texts start as "before", so a call that changes nothing is visible.
        SchemaPageTexts texts{"before", "before"};
        EXPECT_EQ(SchemaPageTextsFor(p, c.app, c.inUse, texts), c.changes);
        EXPECT_EQ(texts.caption, c.caption);
        EXPECT_EQ(texts.title, c.title);
    }
}

TEST(ProjectViewTest, MatchAreaShowsAndStoresTheDefaults) {
    struct Case {
        const char* label;
        const char* merge;
        const char* sub;
        const char* pub;
        int mergeShown, subShown, pubShown;
        const char* mergeStored;
        const char* subStored;
        const char* pubStored;
    };
    // Merge "IDV" is shown as 0, and "Application" is shown as 1 and stored back as "App". Sub
    // "ignore" is 1 and "sync" is 0. An empty or unknown merge becomes 2 ("None"), and an unknown
    // sub or pub, including upper-case "IGNORE", becomes "sync".
    const Case cases[] = {
        {"App1 wins, both sync", "IDV", "sync", "sync", 0, 0, 0, "IDV", "sync", "sync"},
        {"long application name", "Application", "ignore", "sync", 1, 1, 0, "App", "ignore",
         "sync"},
        // Empty or unknown defaults are shown as "None" / "sync" and stored as shown.
        {"empty", "", "", "", 2, 0, 0, "None", "sync", "sync"},
        {"unknown", "both", "yes", "IGNORE", 2, 0, 0, "None", "sync", "sync"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p;
        p.rec.AppEnabled[2] = 1;
        p.ent.systemtype[2] = "AD";
        p.ent.systemname[2] = "Corp AD";
        p.ent.sysGlobMerge[2] = c.merge;
        p.ent.sysGlobSub[2] = c.sub;
        p.ent.sysGlobPub[2] = c.pub;
        // Filled while refreshing. The defaults are written back, yet the modified flag must stay
        // 0.
        p.state.ProjectUIState = kUiRefreshing;
        const MatchAreaView v = FillMatchArea(p, 2);
        EXPECT_TRUE(v.inUse);
        EXPECT_EQ(v.typeIndex, 2);
        EXPECT_EQ(v.name, "Corp AD");
        EXPECT_EQ(v.merge, c.mergeShown);
        EXPECT_EQ(v.sub, c.subShown);
        EXPECT_EQ(v.pub, c.pubShown);
        EXPECT_EQ(p.ent.sysGlobMerge[2].str(), c.mergeStored);
        EXPECT_EQ(p.ent.sysGlobSub[2].str(), c.subStored);
        EXPECT_EQ(p.ent.sysGlobPub[2].str(), c.pubStored);
        // Showing the project is no edit of it.
        EXPECT_EQ(p.state.ProjectModified, 0);
    }
}

TEST(ProjectViewTest, MatchAreaSelectsTheFirstCondition) {
    struct Case {
        const char* label;
        const char* pair;
        int app1Selected;
        int appSelected;
    };
    // A pair is App1's attribute, a "#", then the application's attribute. A found name's index
    // counts the leading "-" at 0, so workforceID is 1 and employeeID is 2. Any miss, a wrong case
    // or a missing separator selects 0 on both sides.
    const Case cases[] = {
        {"both found", "workforceID#employeeID", 1, 2},
        {"case matters", "WorkforceID#employeeID", 0, 0},
        {"App1 side missing", "nosuch#employeeID", 0, 0},
        {"application side missing", "mail#nosuch", 0, 0},
        {"no condition", "", 0, 0},
        {"no separator", "workforceID", 0, 0},
        // Excluded attributes have no value slot: not offered, so a pair naming one shows "-".
        {"App1 side excluded", "password#employeeID", 0, 0},
        {"application side excluded (lower-case code)", "workforceID#unicodePwd", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Project p;
        p.rec.AppEnabled[1] = p.rec.AppEnabled[2] = 1;
        AddRows(p, 1, {"workforceID", "mail", "password"});
        AddRows(p, 2, {"sAMAccountName", "employeeID", "unicodePwd"});
        // Row 2 of each schema (password, unicodePwd) is marked with "X" or "x", and both are left
        // out of the lists.
        p.schema[1][2].attrSp1 = "X";
        p.schema[2][2].attrSp1 = "x";
        // Cell 3 holds the first match condition.
        p.matchRules.sets[2].cell[3] = c.pair;
        const MatchAreaView v = FillMatchArea(p, 2);
        EXPECT_EQ(v.app1Attrs, (std::vector<std::string>{"-", "workforceID", "mail"}));
        EXPECT_EQ(v.appAttrs, (std::vector<std::string>{"-", "sAMAccountName", "employeeID"}));
        EXPECT_EQ(v.app1Selected, c.app1Selected);
        EXPECT_EQ(v.appSelected, c.appSelected);
    }
}

TEST(ProjectViewTest, MatchAreaWithoutSchemasOrNotInUse) {
    Project p;
    p.rec.AppEnabled[3] = 1;
    p.ent.systemtype[3] = "JDBC";
    AddRows(p, 3, {"empno"});  // App1's schema is not loaded: no lists
    MatchAreaView v = FillMatchArea(p, 3);
    EXPECT_TRUE(v.inUse);
    EXPECT_TRUE(v.app1Attrs.empty());
    EXPECT_TRUE(v.appAttrs.empty());
    // Without App1's schema there are no lists, and -1 means nothing selected.
    EXPECT_EQ(v.app1Selected, -1);

    // Not in use: "-" and nothing else; nothing is stored.
    p.ent.sysGlobMerge[4] = "odd";
    v = FillMatchArea(p, 4);
    EXPECT_FALSE(v.inUse);
    EXPECT_EQ(v.typeIndex, 0);
    // Not in use: type entry 0 and merge -1, and the odd default is not overwritten.
    EXPECT_EQ(v.merge, -1);
    EXPECT_EQ(p.ent.sysGlobMerge[4].str(), "odd");

    // App1's lists hold App1's names on both sides.
    p.rec.AppEnabled[1] = 1;
    AddRows(p, 1, {"cn", "uid"});
    // With the list "-", "cn", "uid", the pair "uid#cn" selects uid (2) on the App1 side and cn
    // (1) on the other.
    p.matchRules.sets[1].cell[3] = "uid#cn";
    v = FillMatchArea(p, 1);
    EXPECT_EQ(v.appAttrs, v.app1Attrs);
    EXPECT_EQ(v.app1Selected, 2);
    EXPECT_EQ(v.appSelected, 1);
}

TEST(ProjectViewTest, MatchListChangeStoresTheFirstCondition) {
    struct Case {
        std::uint8_t state;
        bool stored;
    };
    // Only kUiReady stores. Refreshing and loading change nothing, not even the modified flag.
    const Case cases[] = {{kUiReady, true}, {kUiRefreshing, false}, {kUiLoading, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Project p;
        p.ent.systemtype[3] = "JDBC";
        p.state.ProjectUIState = c.state;
        StoreFirstMatchCondition(p, 3, "workforceID", "empno");
        // When stored, the pair goes in cell 3, MatchNo becomes "3", and cell 1 gets the
        // application's type.
        EXPECT_EQ(p.matchRules.sets[3].cell[3].str(), c.stored ? "workforceID#empno" : "");
        EXPECT_EQ(p.matchRules.sets[3].MatchNo.str(), c.stored ? "3" : "0");
        EXPECT_EQ(p.matchRules.sets[3].cell[1].str(), c.stored ? "JDBC" : "");
        EXPECT_EQ(p.state.ProjectModified, c.stored ? 1 : 0);
    }
}

TEST(ProjectViewTest, ArchitectClickTogglesAndMarksTheSelectionChanged) {
    // Before any run there is no report a new selection could make stale: the state stays.
    struct Case {
        std::uint8_t before;
        std::uint8_t after;
    };
    // Ran and cleared both become selection-changed. Never-run stays as it is, and
    // selection-changed stays too.
    const Case cases[] = {{kReportNeverRun, kReportNeverRun},
                          {kReportRan, kReportSelectionChanged},
                          {kReportCleared, kReportSelectionChanged},
                          {kReportSelectionChanged, kReportSelectionChanged}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.before));
        NullHost host;
        Context ctx(host);
        ctx.shell.ReportRunState = c.before;
        // Returns the new selection: true after selecting, false after the second click deselects.
        EXPECT_TRUE(ToggleArchitectSelection(ctx, 2));
        EXPECT_EQ(ctx.selection.AppSelection[2], 1);
        EXPECT_EQ(ctx.shell.ReportRunState, c.after);
        EXPECT_FALSE(ToggleArchitectSelection(ctx, 2));
        EXPECT_EQ(ctx.selection.AppSelection[2], 0);
        EXPECT_EQ(ctx.shell.ReportRunState, c.after);
    }
    NullHost host;
    Context ctx(host);
    EXPECT_TRUE(ToggleArchitectSelection(ctx, 5));
    // ClearArchitectSelection deselects App5, which the toggle selected.
    ClearArchitectSelection(ctx);
    EXPECT_EQ(ctx.selection.AppSelection[5], 0);
    // Application 0 is refused and returns false.
    EXPECT_FALSE(ToggleArchitectSelection(ctx, 0));  // no such application
}

}  // namespace
}  // namespace qav
