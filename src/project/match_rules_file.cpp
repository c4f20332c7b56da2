#include "project/match_rules_file.h"

#include <string_view>

#include "base/file_io.h"
#include "base/text.h"
#include "project/records.h"
#include "project/tag_scanner.h"

namespace qav {

namespace {

// The entity type of a rule set is kept to the width of the type column of the file.
constexpr std::size_t kEntityTypeWidth = 12;
// Condition positions of a rule set: cells 3..6 hold conditions 1..4.
constexpr int kFirstCondition = 3;
constexpr int kLastCondition = 6;

std::string Element(std::string_view tag, std::string_view value) {
    std::string line;
    line.reserve(tag.size() * 2 + value.size() + 5);
    line.append("<").append(tag).append(">").append(value);
    line.append("</").append(tag).append(">");
    return line;
}

}  // namespace

bool RuleAndMapFolder(Project& project, std::string& folder) {
    if (IsBlank(project.rec.ProjPath)) return false;
    folder = WithTrailingSlash(project.rec.ProjPath);
    project.rec.ProjPath = folder;
    return true;
}

std::string MatchRulesFileName(const Project& project) {
    return project.FilePrefix() + "_match.xml";
}

FileResult ReadMatchRules(Project& p) {
    std::string folder;
    if (!RuleAndMapFolder(p, folder)) return kFileFolderBlank;
    LineReader in(folder + MatchRulesFileName(p));
    if (!in.isOpen()) return kFileNotOpened;

    // One block per rule set. The block first waits for the number and the entity type; then
    // cells 3..6 read their condition in turn, each ended by its bracket element.
    int i = 1;
    bool inBlock = false;
    bool blockDone = false;
    int step = 1;
    std::string idvName;
    std::string line;
    while (in.next(line)) {
        const TagLine t = ScanTagLine(line);
        if (t.tag == "attr-name") {
            if (!inBlock) {
                inBlock = true;
                blockDone = false;
            } else {
                inBlock = false;
                ++i;
            }
            step = 1;
            continue;
        }
        // Blocks after the ninth have no rule set to go to.
        if (!inBlock || blockDone || i > kAppSlots) continue;
        MatchRuleSet& set = p.matchRules.sets[static_cast<std::size_t>(i)];
        if (step == 1) {
            if (t.tag == "qav-matchno") {
                // The set's number is its position; the stored value is not trusted.
                p.matchRules.StoreMatchNo(i, std::to_string(i));
            } else if (t.tag == "entity-type") {
                const std::string_view type = t.value;
                set.cell[1] = type.substr(0, Utf8CutLength(type, kEntityTypeWidth));
                step = kFirstCondition;
            }
            continue;
        }
        const auto s = static_cast<std::size_t>(step);
        if (t.tag == "idv-name") {
            idvName = t.value;
        } else if (t.tag == "app-name") {
            set.cell[s] = idvName + "#" + t.value;
            idvName.clear();
        } else if (t.tag == "operator") {
            set.op[s] = t.value;
        } else if (t.tag == "operatorbrkt") {
            if (step > kFirstCondition) set.bracket[s] = t.value;
            if (step == kLastCondition) {
                blockDone = true;
            } else {
                ++step;
            }
        }
    }
    return in.readFailed() ? kFileCloseFailed : kFileDone;
}

FileResult WriteMatchRules(Project& p) {
    if (p.projectSlot == 0) p.projectSlot = 1;
    std::string folder;
    if (!RuleAndMapFolder(p, folder)) return kFileFolderBlank;
    LineWriter out;
    if (!out.createAtomic(folder + MatchRulesFileName(p))) return kFileNotOpened;

    out.writeLine("<qav_version>1</qav_version>");
    out.writeLine(Element("qav_project", std::to_string(p.projectSlot)));
    out.writeLine(Element("qav_project-name", p.rec.ProjName));
    out.writeLine("<qav-rule name=\"matching\">");
    for (int i = 1; i <= kAppSlots; ++i) {
        const MatchRuleSet& set = p.matchRules.sets[static_cast<std::size_t>(i)];
        out.writeLine("<attr-name class-name=\"User\" MatchNo=" + set.MatchNo.str() + ">");
        out.writeLine(Element("qav-matchno", set.MatchNo));
        const std::string_view type = set.cell[1].view();
        out.writeLine(
            Element("entity-type", type.substr(0, Utf8CutLength(type, kEntityTypeWidth))));
        for (int step = kFirstCondition; step <= kLastCondition; ++step) {
            const auto s = static_cast<std::size_t>(step);
            out.writeLine(Element("idv-name", TextBefore(set.cell[s], "#")));
            out.writeLine(Element("app-name", TextAfter(set.cell[s], "#")));
            out.writeLine(Element("operator", set.op[s]));
            // The first condition has no bracket of its own.
            out.writeLine(
                Element("operatorbrkt", step > kFirstCondition ? set.bracket[s].view() : ""));
        }
        out.writeLine("</attr-name>");
    }
    out.writeLine("</qav-rule>");
    return CommitProjectFile(out);
}

}  // namespace qav
