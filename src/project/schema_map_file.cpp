#include "project/schema_map_file.h"

#include <algorithm>

#include "base/file_io.h"
#include "base/text.h"
#include "project/match_rules_file.h"
#include "project/records.h"
#include "project/tag_scanner.h"
#include "shell/context.h"

namespace qav {

namespace {

constexpr int kPairKind = 1;
constexpr int kMergeKind = 2;
constexpr int kSubscribeKind = 3;
constexpr int kPublishKind = 4;
constexpr int kMatchKind = 5;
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

bool StoreSchemaMapCell(Context& ctx, int kind, int k, int row, std::string_view value,
                        bool absolute) {
    Project& p = ctx.project;
    const std::uint8_t ui = p.state.ProjectUIState;
    if (ui != kUiReady && ui != kUiLoading) return false;
    if (kind == kPairKind && !IsValidMapPair(value)) return false;
    // Only applications 2..5 have map cells.
    if (k < 2 || k > kAppCount || kind < 1 || kind > kSchemaMapCells) return false;
    if (row < 1 || row > kSchemaMapRows) return false;
    if (!absolute) {
        // A page that was never set is the first page.
        const int page = std::max<int>(p.schemaMap.MapPage[static_cast<std::size_t>(k)], 1);
        row = (page - 1) * kRowsPerPage + row;
    }
    if (row < 1 || row > kSchemaMapRows) return false;

    auto& rows = p.schemaMap.cells[static_cast<std::size_t>(k)];
    auto& cell = rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(kind)];
    if (kind == kPairKind) {
        // One side not chosen: the row's pair is cleared.
        if (Contains(value, "#-") || value.substr(0, 2) == "-#") {
            cell = kClearedPair;
            p.MarkModified();
            return false;
        }
        const BText<128> candidate(value);
        for (int r = 1; r <= LastMapRow(p, k); ++r) {
            const auto& pair = rows[static_cast<std::size_t>(r)][kPairKind];
            // The filled rows end at the first row without a pair.
            if (!IsValidMapPair(pair)) break;
            if (pair == candidate) return true;
        }
    }
    cell = value;
    p.MarkModified();
    return false;
}

int ReadSchemaMap(Context& ctx) {
    Project& p = ctx.project;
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
                ctx.lastFileError = FileDiagnostic{path, in.lineNumber(), "entity-no", t.value};
                return kFileConversionError;
            }
            if (n < 1 || n > kAppCount) {
                ctx.log("Issue:qavReadSchemaMap:entity-no " + t.value + " at line " +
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
            StoreSchemaMapCell(ctx, kPairKind, app, row, idvName + "#" + t.value, true);
        } else if (t.tag == "merge-auth") {
            StoreSchemaMapCell(ctx, kMergeKind, app, row, t.value, true);
        } else if (t.tag == "subscribe") {
            StoreSchemaMapCell(ctx, kSubscribeKind, app, row, t.value, true);
        } else if (t.tag == "publish") {
            StoreSchemaMapCell(ctx, kPublishKind, app, row, t.value, true);
        } else if (t.tag == "match") {
            StoreSchemaMapCell(ctx, kMatchKind, app, row, t.value, true);
            ruleDone = true;
        }
    }
    return in.readFailed() ? kFileCloseFailed : kFileDone;
}

int WriteSchemaMap(Context& ctx) {
    Project& p = ctx.project;
    if (p.projectSlot == 0) p.projectSlot = 1;
    std::string folder;
    if (!RuleAndMapFolder(p, folder)) return kFileFolderBlank;
    AtomicTextFile out(folder + SchemaMapFileName(p));
    if (!out.open()) return kFileNotOpened;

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
            const std::string idv = TextBefore(cells[kPairKind], "#");
            // Empty and cleared rows are left out; the rows that follow move up on reading.
            if (idv == "-1" || idv == "-") continue;
            out.writeLine("<qav-rule name=\"qav-schema-map\">");
            out.writeLine(Element("idv-name", idv));
            out.writeLine(Element("app-name", TextAfter(cells[kPairKind], "#")));
            out.writeLine(Element("merge-auth", cells[kMergeKind]));
            out.writeLine(Element("subscribe", cells[kSubscribeKind]));
            out.writeLine(Element("publish", cells[kPublishKind]));
            out.writeLine(Element("match", cells[kMatchKind]));
            out.writeLine("</qav-rule>");
        }
        // Closed for every block written: an unclosed block would swallow the next one.
        out.writeLine("</entity>");
    }
    return out.commit();
}

}  // namespace qav
