#include "project/schema_map_file.h"

#include <algorithm>

#include "base/file_io.h"
#include "base/system_log.h"
#include "base/text.h"
#include "project/match_rules_file.h"
#include "project/records.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

// A cell's position in a map row.
constexpr std::size_t At(MapCell cell) {
    return static_cast<std::size_t>(cell);
}
constexpr int kRowsPerPage = 8;
constexpr std::string_view kClearedPair = "-#-";

std::string Element(std::string_view tag, std::string_view value) {
    std::string line;
    line.reserve(tag.size() * 2 + value.size() + 5);
    line.append("<").append(tag).append(">").append(value);
    line.append("</").append(tag).append(">");
    return line;
}

// The last map row that belongs to application k's schema (never past the table).
int LastMapRow(const Project& p, int k) {
    return std::min(p.SchemaRowCount[static_cast<std::size_t>(k)], kSchemaMapRows);
}

}  // namespace

std::string SchemaMapFileName(const Project& project) {
    return project.FilePrefix() + "_schmap.xml";
}

bool IsValidMapPair(std::string_view v) {
    if (v.empty() || v == "-" || UpperAscii(v) == "NULL") return false;
    return TextBefore(v, "#") != "-1" && TextAfter(v, "#") != "-1";
}

bool StoreSchemaMapCell(Project& p, MapCell cell, int app, int row, std::string_view value,
                        bool absolute) {
    const int kind = static_cast<int>(cell);
    const std::uint8_t ui = p.state.ProjectUIState;
    if (ui != kUiReady && ui != kUiLoading) return false;
    if (cell == MapCell::Pair && !IsValidMapPair(value)) return false;
    // Only applications 2..5 have map cells.
    if (app < 2 || app > kAppCount || kind < 1 || kind > kSchemaMapCells) return false;
    if (row < 1 || row > kSchemaMapRows) return false;
    if (!absolute) {
        // A page that was never set is the first page.
        const int page = std::max<int>(p.schemaMap.MapPage[static_cast<std::size_t>(app)], 1);
        row = (page - 1) * kRowsPerPage + row;
    }
    if (row < 1 || row > kSchemaMapRows) return false;

    auto& rows = p.schemaMap.cells[static_cast<std::size_t>(app)];
    auto& stored = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(kind)];
    if (cell == MapCell::Pair) {
        // One side not chosen: the row's pair is cleared.
        if (Contains(value, "#-") || value.substr(0, 2) == "-#") {
            stored = kClearedPair;
            p.MarkModified();
            return false;
        }
        const BText<128> candidate(value);
        // Every row counts, also those below an empty one: the save keeps them all. The
        // row being stored into is not its own duplicate.
        for (int r = 1; r <= LastMapRow(p, app); ++r) {
            if (r == row) continue;
            if (rows[static_cast<std::size_t>(r)][At(MapCell::Pair)] == candidate) return true;
        }
    }
    stored = value;
    p.MarkModified();
    return false;
}

FileResult ReadSchemaMap(Project& p, SystemLog& log, FileDiagnostic& error) {
    std::string folder;
    if (!RuleAndMapFolder(p, folder)) return kFileFolderBlank;
    const std::string path = folder + SchemaMapFileName(p);
    LineReader in(path);
    if (!in.isOpen()) return kFileNotOpened;

    // Entity blocks hold rule blocks; each rule block fills the next map row of the block's
    // application and ends its useful part with the match element.
    int block = 1;
    int app = 0;  // 0: this block's rules go nowhere
    bool inBlock = false;
    bool inRule = false;
    bool ruleDone = false;
    int row = 1;
    std::string idvName;
    std::string line;
    while (in.next(line)) {
        const TagLine t = ScanTagLine(line);
        if (t.tag == "entity") {
            if (!inBlock) {
                inBlock = true;
                // Files without an entity-no element still go by block position.
                app = block <= kAppCount ? block : 0;
            } else {
                inBlock = false;
                ++block;
            }
            row = 1;
            continue;
        }
        if (!inBlock) continue;
        if (t.tag == "entity-no") {
            long long n = 0;
            if (!ParseInt(t.value, n)) {
                error = FileDiagnostic{path, in.lineNumber(), "entity-no", t.value};
                return kFileConversionError;
            }
            if (n < 1 || n > kAppCount) {
                log.write("Issue:qavReadSchemaMap:entity-no " + t.value + " at line " +
                          std::to_string(in.lineNumber()) + " of " + path +
                          " is not an application number - block ignored");
                app = 0;
            } else {
                app = static_cast<int>(n);
            }
            continue;
        }
        if (t.tag == "qav-rule") {
            if (!inRule) {
                inRule = true;
                ruleDone = false;
            } else {
                inRule = false;
                ++row;
            }
            continue;
        }
        // Rows past the table (more than 50 rules in a block) are dropped by the store.
        if (!inRule || ruleDone || app == 0) continue;
        if (t.tag == "idv-name") {
            idvName = t.value;
        } else if (t.tag == "app-name") {
            StoreSchemaMapCell(p, MapCell::Pair, app, row, idvName + "#" + t.value, true);
        } else if (t.tag == "merge-auth") {
            StoreSchemaMapCell(p, MapCell::MergeAuthority, app, row, t.value, true);
        } else if (t.tag == "subscribe") {
            StoreSchemaMapCell(p, MapCell::Subscribe, app, row, t.value, true);
        } else if (t.tag == "publish") {
            StoreSchemaMapCell(p, MapCell::Publish, app, row, t.value, true);
        } else if (t.tag == "match") {
            StoreSchemaMapCell(p, MapCell::Match, app, row, t.value, true);
            ruleDone = true;
        }
    }
    return in.readFailed() ? kFileCloseFailed : kFileDone;
}

FileResult WriteSchemaMap(Project& p) {
    if (p.projectSlot == 0) p.projectSlot = 1;
    std::string folder;
    if (!RuleAndMapFolder(p, folder)) return kFileFolderBlank;
    LineWriter out;
    if (!out.createAtomic(folder + SchemaMapFileName(p))) return kFileNotOpened;

    out.writeLine("<qav_version>1</qav_version>");
    out.writeLine(Element("qav_project", std::to_string(p.projectSlot)));
    out.writeLine(Element("qav_project-name", p.rec.ProjName));
    for (int k = 1; k <= kAppCount; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        if (p.SchemaRowCount[kk] == 0) continue;
        out.writeLine("<entity>");
        out.writeLine(Element("entity-no", std::to_string(k)));
        out.writeLine(Element("entity-type", p.ent.systemtype[kk]));
        out.writeLine(Element("qav-systemname", p.ent.systemname[kk]));
        out.writeLine(Element("qav-system-state", p.rec.AppEnabled[kk] != 0 ? "1" : "0"));
        // App1's block has its header lines only: it has no map of its own.
        const int lastRow = k >= 2 ? LastMapRow(p, k) : 0;
        for (int r = 1; r <= lastRow; ++r) {
            const auto& cells = p.schemaMap.cells[kk][static_cast<std::size_t>(r)];
            const std::string idv = TextBefore(cells[At(MapCell::Pair)], "#");
            // Empty and cleared rows are left out; the rows that follow move up on reading.
            if (idv == "-1" || idv == "-") continue;
            out.writeLine("<qav-rule name=\"qav-schema-map\">");
            out.writeLine(Element("idv-name", idv));
            out.writeLine(Element("app-name", TextAfter(cells[At(MapCell::Pair)], "#")));
            out.writeLine(Element("merge-auth", cells[At(MapCell::MergeAuthority)]));
            out.writeLine(Element("subscribe", cells[At(MapCell::Subscribe)]));
            out.writeLine(Element("publish", cells[At(MapCell::Publish)]));
            out.writeLine(Element("match", cells[At(MapCell::Match)]));
            out.writeLine("</qav-rule>");
        }
        // Closed for every block written: an unclosed block would swallow the next one.
        out.writeLine("</entity>");
    }
    return CommitProjectFile(out);
}

}  // namespace qav
