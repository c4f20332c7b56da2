/*
 * Loads an application's side files and answers lookups on them: the auxiliary entitlement file,
 * the special-account file and the Unix group file. Each loader reads lines through ReadSideFile,
 * which logs failures to the system log. Each parses every line into a local vector, and only
 * after a complete read does it initialise the store and append the entries. GroupsOfUser and
 * AuxValueOf then answer only while the store's load flag is kStoreReady.
 */
#include "loading/side_files.h"

#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/text.h"
#include "loading/account_store.h"

namespace qav {

namespace {

// Once the line number passes this, the verbose progress list is cleared after every line it gets.
constexpr long long kProgressKeepLines = 5000;

// "-1" (nothing on that side of the separator) becomes empty.
std::string OrEmpty(std::string v) {
    return v == "-1" ? std::string() : v;
}

// Reads every line of a side file, handing each to `onLine`, with the verbose progress
// lines. False when the file has no name, cannot be opened or a read fails; the failure is
// written to the system log with the loader's name and the path.
template <class OnLine>
bool ReadSideFile(const SideFileReporting& reporting, std::string_view loader,
                  std::string_view fileName, const std::string& path, OnLine onLine) {
    // Every failure is logged as "Issue:<loader>:<why> <path>".
    auto fail = [&](std::string_view why) {
        reporting.log.write("Issue:" + std::string(loader) + ":" + std::string(why) + " " + path);
        return false;
    };
    if (IsNullValue(fileName)) return fail("no file name for");
    // The same check as for an export: a folder, a device or a pipe has no end to read to.
    const InputFileKind kind = CheckInputFile(path);
    // Only a progress line here; opening and reading still decide the result.
    if (kind == InputFileKind::kFolder || kind == InputFileKind::kSpecial) {
        reporting.host.addProgressLine(SideFileProblem(path));
    }
    LineReader in(path);
    if (!in.isOpen()) return fail("cannot open");
    std::string line;
    while (in.next(line)) {
        // Decoded like an export; a side file has no load log, so the system log names
        // what did not decode.
        for (const LineDecodeProblem& p : in.lineProblems()) {
            reporting.log.write("Issue:" + std::string(loader) + ":" +
                                DescribeLineProblem(path, in.lineNumber(), p));
        }
        onLine(line);
        if (reporting.verbose) {
            reporting.host.addProgressLine(std::to_string(in.lineNumber()) + " - " + line);
            if (in.lineNumber() > kProgressKeepLines) reporting.host.clearProgressLines();
        }
    }
    // A failure after some lines still fails the file; callers throw the lines already handed on
    // away.
    if (in.readFailed()) {
        reporting.host.addProgressLine(SideFileProblem(path));
        return fail("read failed in");
    }
    return true;
}

// Drops one leading and one trailing double quote of a non-blank field.
std::string Unquote(std::string v) {
    // Example: "\"x\"" becomes "x", and a lone "\"" becomes empty.
    if (IsBlank(v)) return v;
    if (!v.empty() && v.front() == '"') v.erase(0, 1);
    if (!v.empty() && v.back() == '"') v.pop_back();
    return v;
}

std::string_view OrDefault(std::string_view v, std::string_view fallback) {
    return v.empty() ? fallback : v;
}

}  // namespace

std::string SideFileProblem(const std::string& path) {
    const std::string_view why = InputFileProblem(CheckInputFile(path));
    return "!.. Cannot read " + path + ": " + std::string(why.empty() ? "a read failed" : why);
}

SideFileResult LoadAuxFile(Project& project, Stores& stores, int app, const std::string& path,
                           const SideFileReporting& reporting) {
    if (!ValidApp(app)) return kSideFileNotRead;
    const std::string_view name = project.ent.EntityFileNameAux1[Ix(app)].view();
    // Nothing configured: nothing to load, nothing to report.
    if (IsNullValue(name)) return kSideFileLoaded;
    std::vector<AuxEntryR> entries;
    // The store is initialised only after a complete read, so a failed read leaves it untouched.
    const bool ok =
        ReadSideFile(reporting, "qavLoadAuxXSystemtoMem", name, path, [&](const std::string& line) {
            AuxEntryR e;
            e.EntitlementName = TextBefore(line, "#");
            e.EntitlementValue = TextAfter(line, "#");
            entries.push_back(std::move(e));
        });
    if (!ok) return kSideFileNotRead;
    InitAuxStore(project, stores, app);
    for (const auto& e : entries) AppendAux(stores, app, e);
    return kSideFileLoaded;
}

SideFileResult LoadSpecialAccountFile(Project& project, Stores& stores, int app,
                                      const std::string& path, const SideFileReporting& reporting) {
    if (!ValidApp(app)) return kSideFileNotRead;
    std::vector<SpecialMaskR> masks;
    // Unlike the aux file, a missing name here is logged and gives kSideFileNotRead.
    const bool ok = ReadSideFile(reporting, "qavLoadSAMXSystemtoMem",
                                 project.ent.EntityFileNameSAM1[Ix(app)].view(), path,
                                 [&](const std::string& line) {
                                     SpecialMaskR m;
                                     m.MaskAttr = TextBefore(line, "#");
                                     m.MaskValue = TextAfter(line, "#");
                                     masks.push_back(std::move(m));
                                 });
    if (!ok) return kSideFileNotRead;
    InitMaskStore(project, stores, app);
    for (const auto& m : masks) AppendMask(stores, app, m);
    return kSideFileLoaded;
}

qavUnixGrpR ParseGroupLine(std::string_view line, std::string_view delim) {
    qavUnixGrpR g;
    if (IsNullValue(line)) return g;
    std::string rest(line);
    // Fields 1 to 3 end at the delimiter and field 4 takes the rest: "wheel:x:10:root,alice" gives
    // user list "root,alice". A short line leaves its later fields at their defaults.
    for (int field = 1; field <= 4 && !rest.empty(); ++field) {
        const std::string value = Unquote(field < 4 ? OrEmpty(TextBefore(rest, delim)) : rest);
        switch (field) {
            case 1:
                g.group_name = value;
                break;
            case 2:
                g.password = value;
                break;
            case 3:
                g.GID = value;
                break;
            default:
                g.user_list = value;
                break;
        }
        rest = Contains(rest, delim) ? OrEmpty(TextAfter(rest, delim)) : std::string();
    }
    return g;
}

SideFileResult LoadGroupFile(Project& project, Stores& stores, int app, const std::string& path,
                             const SideFileReporting& reporting) {
    if (!ValidApp(app)) return kSideFileNotRead;
    const std::string delim(OrDefault(project.ent.EntityCSVdelim2[Ix(app)].view(), ":"));
    std::vector<qavUnixGrpR> groups;
    const bool ok = ReadSideFile(
        reporting, "qavLoadUnixGrpXSystemtoMem", project.ent.EntityFileName2[Ix(app)].view(), path,
        [&](const std::string& line) { groups.push_back(ParseGroupLine(line, delim)); });
    if (!ok) return kSideFileNotRead;
    InitGroupStore(project, stores, app);
    for (const auto& g : groups) AppendGroup(stores, app, g);
    return kSideFileLoaded;
}

std::string GroupsOfUser(const Project& project, const Stores& stores, int app,
                         std::string_view user) {
    // "null" means no answer is available; an empty string means the user is in no group.
    if (!ValidApp(app) || project.rec.GroupStoreLoaded[Ix(app)] != kStoreReady ||
        IsNullValue(user)) {
        return "null";
    }
    const std::string_view delim =
        OrDefault(project.ent.EntityCSVentitlementdelim2[Ix(app)].view(), ",");
    std::string out;
    bool first = true;
    for (const qavUnixGrpR& g : stores[app].groups) {
        const std::string_view list = g.user_list;
        bool member = false;
        std::size_t start = 0;
        // Tokens are compared exactly, case included, so "alice" is not found in "alicia,bob";
        // matching group names are joined with ";" in store order.
        while (!member) {
            const std::size_t cut = list.find(delim, start);
            const std::string_view token =
                list.substr(start, cut == std::string_view::npos ? cut : cut - start);
            member = token == user;
            if (cut == std::string_view::npos) break;
            start = cut + delim.size();
        }
        if (!member) continue;
        if (!first) out += ';';
        first = false;
        out += g.group_name.view();
    }
    return out;
}

AuxLookup AuxValueOf(const Project& project, const Stores& stores, int app, std::string_view name,
                     std::string& value) {
    // kAuxNotFound means the store was searched; value is written only on kAuxFound.
    if (!ValidApp(app) || project.rec.AuxStoreLoaded[Ix(app)] != kStoreReady || IsNullValue(name)) {
        return kAuxNotAvailable;
    }
    const AuxEntryR* e = stores[app].aux.find(name);
    if (e == nullptr) return kAuxNotFound;
    value = e->EntitlementValue.str();
    return kAuxFound;
}

}  // namespace qav
