/*
 * Works out the texts, list entries and selections the main window shows for the open project, and
 * stores back what the Match page's choices select. FillMatchArea reads an application's defaults
 * and first match condition into a MatchAreaView, and writes the shown choices back through the
 * Store*Choice functions. StoreFirstMatchCondition records a matching-list change in the rule set.
 * The architect selection lives in the context's selection array, and toggling it marks an
 * existing report as stale.
 */
#include "shell/project_view.h"

#include "base/text.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/match_rules_edit.h"

namespace qav {

namespace {

std::string Num(int k) {
    return std::to_string(k);
}

// The entry of `text` in a list, searched from entry 0 upwards (exact, case-sensitive).
int Find(const std::vector<std::string>& list, std::string_view text) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

int AppTypeChoiceIndex(std::string_view type) {
    for (std::size_t i = 0; i < kAppTypeChoices.size(); ++i) {
        if (kAppTypeChoices[i] == type) return static_cast<int>(i);
    }
    return -1;
}

std::string_view TypePictureName(std::string_view type) {
    // Matching is exact and case-sensitive, so "Sap" or "ad" give "none".
    if (type == "SAP") return "sap";
    if (type == "AD") return "ad";
    if (type == "eDir") return "edir";
    if (type == "LDAP") return "ldap";
    if (type == "JDBC") return "jdbc";
    if (type == "Generic") return "generic";
    return "none";
}

std::string StatusProjectText(const Project& p) {
    return Num(p.projectSlot) + " " + p.rec.ProjName.str();
}

bool AppInUse(const Project& p, int k) {
    return ValidApp(k) && p.rec.AppEnabled[Ix(k)] == 1;
}

std::string ArchitectLabel(const Project& p, int k) {
    if (!AppInUse(p, k)) return "App" + Num(k);
    return Num(k) + ":" + p.ent.systemname[Ix(k)].str();
}

bool SchemaPageTextsFor(const Project& p, int k, bool inUse, SchemaPageTexts& texts) {
    if (!ValidApp(k)) return false;
    const std::string type = p.ent.systemtype[Ix(k)].str();
    // Examples: k 3 in use with type "AD" gives "3.App1-AD_Schema" and "App1-AD Schema Map". Not
    // in use, it gives "3.App1-ent3_Schema" and "App1-App3 Schema Map". App1 not in use shows the
    // caption "-".
    if (inUse && !Project::IsValidAppType(type)) return false;
    if (k == 1) {
        texts.caption = inUse ? "1.App1 Schema" : "-";
        texts.title = "App1 Schema Map";
    } else if (inUse) {
        texts.caption = Num(k) + ".App1-" + type + "_Schema";
        texts.title = "App1-" + type + " Schema Map";
    } else {
        texts.caption = Num(k) + ".App1-ent" + Num(k) + "_Schema";
        texts.title = "App1-App" + Num(k) + " Schema Map";
    }
    return true;
}

void StoreMergeChoice(Project& p, int k, int choice) {
    // The stored texts follow kMergeChoices' order, so entry 0 ("App1") is stored as "IDV". A
    // choice out of range, such as the -1 of no selection, stores nothing.
    static constexpr std::array<std::string_view, 3> kStored{"IDV", "App", "None"};
    if (choice < 0 || choice >= static_cast<int>(kStored.size())) return;
    p.StoreGlobMerge(k, kStored[static_cast<std::size_t>(choice)]);
}

void StoreSubChoice(Project& p, int k, int choice) {
    if (choice < 0 || choice >= static_cast<int>(kFlowChoices.size())) return;
    p.StoreGlobSub(k, kFlowChoices[static_cast<std::size_t>(choice)]);
}

void StorePubChoice(Project& p, int k, int choice) {
    if (choice < 0 || choice >= static_cast<int>(kFlowChoices.size())) return;
    p.StoreGlobPub(k, kFlowChoices[static_cast<std::size_t>(choice)]);
}

MatchAreaView FillMatchArea(Project& p, int k) {
    MatchAreaView v;
    if (!ValidApp(k)) return v;
    const std::size_t app = Ix(k);
    if (!AppInUse(p, k)) return v;
    v.inUse = true;
    v.typeIndex = AppTypeChoiceIndex(p.ent.systemtype[app].view());
    v.name = p.ent.systemname[app].str();

    v.merge = static_cast<int>(p.GlobMergeCode(k));
    v.sub = static_cast<int>(p.GlobSubCode(k));
    v.pub = static_cast<int>(p.GlobPubCode(k));
    // The choices' click behaviour stores what they select: a default that names none of
    // the choices is stored as the one shown, so what is saved is what the user saw.
    StoreMergeChoice(p, k, v.merge);
    StoreSubChoice(p, k, v.sub);
    StorePubChoice(p, k, v.pub);

    // The lists stay empty with both selections at -1 unless App1's schema is loaded and, for k
    // other than 1, k's schema is loaded too.
    const bool app1Loaded = p.rec.SchemaLoaded[1] == 1;
    const bool appLoaded = k == 1 || p.rec.SchemaLoaded[app] == 1;
    if (!app1Loaded || !appLoaded) return v;
    v.app1Attrs = MatchAttributeList(p.schema[1]);
    v.appAttrs = MatchAttributeList(p.schema[k == 1 ? 1 : app]);

    // cell[3] holds "app1attr#appattr". For example, "cn#uid" selects "cn" in App1's list and
    // "uid" in k's. k's side is searched only when App1's side was found. When either side is
    // missing, both select entry 0.
    const std::string pair = p.matchRules.sets[app].cell[3].str();
    v.app1Selected = Find(v.app1Attrs, TextBefore(pair, "#"));
    v.appSelected = v.app1Selected < 0 ? -1 : Find(v.appAttrs, TextAfter(pair, "#"));
    if (v.app1Selected < 0 || v.appSelected < 0) {
        v.app1Selected = 0;
        v.appSelected = 0;
    }
    return v;
}

void StoreFirstMatchCondition(Project& p, int k, std::string_view app1Attr,
                              std::string_view appAttr) {
    // A change made while the project is not ready, such as during filling, is ignored and does
    // not mark the project modified.
    if (!ValidApp(k) || p.state.ProjectUIState != kUiReady) return;
    MatchRuleSet& set = p.matchRules.sets[Ix(k)];
    set.cell[3] = std::string(app1Attr) + "#" + std::string(appAttr);
    p.matchRules.StoreMatchNo(k, std::to_string(k));
    set.cell[1] = p.ent.systemtype[Ix(k)].view();
    p.MarkModified();
}

std::string ProjectPathText(Context& ctx) {
    return ResolveFolder(ctx, FolderCode::ProjectAfterRead, 0);
}

void ClearArchitectSelection(Context& ctx) {
    for (int k = 1; k <= kAppCount; ++k) ctx.selection.AppSelection[Ix(k)] = 0;
}

bool ToggleArchitectSelection(Context& ctx, int k) {
    if (!ValidApp(k)) return false;
    std::uint8_t& selected = ctx.selection.AppSelection[Ix(k)];
    selected = selected != 0 ? 0 : 1;
    // Any state other than never-run, including a finished run, becomes selection-changed.
    if (ctx.shell.ReportRunState != kReportNeverRun)
        ctx.shell.ReportRunState = kReportSelectionChanged;
    return selected != 0;
}

}  // namespace qav
