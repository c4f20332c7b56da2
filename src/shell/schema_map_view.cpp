#include "shell/schema_map_view.h"

#include <algorithm>

#include "base/text.h"
#include "project/schema_edit.h"
#include "project/schema_map_file.h"

namespace qav {

namespace {

bool HasMap(int k) {
    return k >= 2 && k <= kAppCount;
}

int PageOf(const Project& p, int k) {
    // A page that was never set is the first page.
    return std::max<int>(p.schemaMap.MapPage[Ix(k)], 1);
}

// The lists can be filled only for an application in use whose schema, App1's schema and
// type are all there.
bool MapListsFillable(const Project& p, int k) {
    return HasMap(k) && p.rec.AppEnabled[Ix(k)] == 1 && p.rec.SchemaLoaded[1] == 1 &&
           p.rec.SchemaLoaded[Ix(k)] == 1 && Project::IsValidAppType(p.ent.systemtype[Ix(k)]);
}

// "-" and the names of the rows not coded "X": excluded attributes are never loaded, so a
// map row on one would carry nothing.
std::vector<std::string> MapAttributeList(const SchemaList& rows) {
    std::vector<std::string> list{"-"};
    list.reserve(rows.size() + 1);
    for (const EntSchemaR& r : rows) {
        if (r.attrSp1 != std::string_view("X")) list.emplace_back(r.attrName.view());
    }
    return list;
}

int Find(const std::vector<std::string>& list, std::string_view text) {
    const auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// A line is edited only where its page shows lists, and only on a row the save keeps.
bool LineStorable(const Project& p, int k, int line) {
    if (!MapListsFillable(p, k) || line < 1 || line > kMapLinesPerPage) return false;
    return MapRowOfLine(PageOf(p, k), line) <= LastStorableMapRow(p, k);
}

void StoreChoice(Project& p, MapCell cell, int k, int line, int choice,
                 const std::string_view* texts, int count) {
    if (choice < 0 || choice >= count || !LineStorable(p, k, line)) return;
    // The store also takes cells while a project loads; a click is a user's edit only.
    if (p.state.ProjectUIState != kUiReady) return;
    StoreSchemaMapCell(p, cell, k, line, texts[choice], false);
}

constexpr std::string_view kMergeStored[] = {"IDV", "App", "None"};
constexpr std::string_view kFlowStored[] = {"sync", "ignore"};

}  // namespace

int LastStorableMapRow(const Project& p, int k) {
    if (!HasMap(k)) return 0;
    return std::min(p.SchemaRowCount[Ix(k)], kSchemaMapRows);
}

std::string MapPageLabel(int page) {
    return "page " + std::to_string(page);
}

MapPageView MapPageOf(Project& p, int k) {
    MapPageView v;
    if (!HasMap(k)) return v;
    v.page = PageOf(p, k);
    v.pageLabel = MapPageLabel(v.page);
    const bool fillable = MapListsFillable(p, k);
    if (fillable) {
        v.app1Attrs = MapAttributeList(p.schema[1]);
        v.appAttrs = MapAttributeList(p.schema[Ix(k)]);
        // The list's entries, "-" included, make the pages.
        p.schemaMap.MapPageCount[Ix(k)] =
            static_cast<std::uint8_t>(MapPageCountFor(static_cast<int>(v.appAttrs.size())));
    }
    const int last = LastStorableMapRow(p, k);
    for (int line = 1; line <= kMapLinesPerPage; ++line) {
        MapLineView& l = v.lines[static_cast<std::size_t>(line - 1)];
        l.row = MapRowOfLine(v.page, line);
        l.editable = fillable && l.row <= last;
        if (!fillable) continue;
        l.app1Selected = 0;
        l.appSelected = 0;
        if (l.row > kSchemaMapRows) continue;
        const auto& cells = p.schemaMap.cells[Ix(k)][static_cast<std::size_t>(l.row)];
        const std::string_view pair = cells[static_cast<std::size_t>(MapCell::Pair)];
        const std::string idv = BText<80>(TextBefore(pair, "#")).str();
        const std::string app = BText<80>(TextAfter(pair, "#")).str();
        // An empty or cleared row is skipped, not the end of the page: rows below a gap are
        // part of the map (they are saved and checked for duplicates) and must be seen.
        if (!IsValidMapPair(pair) || idv == "-" || app == "-") continue;
        const int i = Find(v.app1Attrs, idv);
        const int a = i < 0 ? -1 : Find(v.appAttrs, app);
        if (i >= 0 && a >= 0) {
            l.app1Selected = i;
            l.appSelected = a;
        }
        l.merge = static_cast<int>(
            MergeAuthCode(cells[static_cast<std::size_t>(MapCell::MergeAuthority)]));
        l.sub = static_cast<int>(SyncCode(cells[static_cast<std::size_t>(MapCell::Subscribe)]));
        l.pub = static_cast<int>(SyncCode(cells[static_cast<std::size_t>(MapCell::Publish)]));
    }
    return v;
}

MapPageView FirstMapPageOf(Project& p, int k) {
    if (HasMap(k)) p.schemaMap.MapPage[Ix(k)] = 1;
    return MapPageOf(p, k);
}

MapLineChange ChangeMapLine(Project& p, int k, int line, std::string_view app1Text,
                            std::string_view appText, std::string_view app1Entry,
                            std::string_view appEntry) {
    MapLineChange c;
    if (app1Text.empty() || appText.empty()) {
        c.reset = true;
        c.pair = "-#-";
    } else {
        c.pair = std::string(app1Entry) + "#" + std::string(appEntry);
    }
    if (!LineStorable(p, k, line) || p.state.ProjectUIState != kUiReady) return c;
    // One side set back to "-" unmaps the row; it goes back to the default flows so that a
    // pair chosen there later starts from them. A name that merely contains "-" is a name.
    if (!c.reset && (app1Entry == "-" || appEntry == "-") && c.pair != "-#-") {
        StoreMapMergeChoice(p, k, line, 0);
        StoreMapSubChoice(p, k, line, 0);
        StoreMapPubChoice(p, k, line, 0);
        c.defaultsSet = true;
    }
    if (StoreSchemaMapCell(p, MapCell::Pair, k, line, c.pair, false)) {
        c.duplicate = true;
        c.message = kDuplicateMapPairText + c.pair;
    }
    return c;
}

void StoreMapMergeChoice(Project& p, int k, int line, int choice) {
    StoreChoice(p, MapCell::MergeAuthority, k, line, choice, kMergeStored, 3);
}

void StoreMapSubChoice(Project& p, int k, int line, int choice) {
    StoreChoice(p, MapCell::Subscribe, k, line, choice, kFlowStored, 2);
}

void StoreMapPubChoice(Project& p, int k, int line, int choice) {
    StoreChoice(p, MapCell::Publish, k, line, choice, kFlowStored, 2);
}

MapPaging PageMap(Project& p, int k, bool forward) {
    MapPaging r;
    if (!HasMap(k)) return r;
    const int page = PageOf(p, k);
    if (!forward && page < 2) {
        r.message = kNoPagesBeforeText + std::to_string(page);
    } else if (forward && page + 1 > p.schemaMap.MapPageCount[Ix(k)]) {
        r.message = kNoPagesPastText + std::to_string(page);
    } else {
        p.schemaMap.MapPage[Ix(k)] = static_cast<std::uint8_t>(forward ? page + 1 : page - 1);
        r.moved = true;
    }
    return r;
}

void SelectAppOfPage(Project& p, int index) {
    if (HasMap(index) && Project::IsValidAppType(p.ent.systemtype[Ix(index)]))
        p.ent.qavGlobEntitySelected = static_cast<std::uint8_t>(index);
}

}  // namespace qav
