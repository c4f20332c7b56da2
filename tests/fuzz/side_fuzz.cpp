// libFuzzer target: the side-file readers of an application (auxiliary file, special-account
// mask file, UNIX group file) and the look-ups the load and the reports make in what they
// stored. The first byte picks the reader and its settings (so the fuzzer explores them
// too); the rest is the file. Built and run by run_fuzzers.sh.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/host.h"
#include "base/system_log.h"
#include "base/text.h"
#include "fuzz_file.h"
#include "loading/load_time.h"
#include "loading/side_files.h"
#include "loading/stores.h"
#include "project/records.h"

namespace {

using namespace qav;

// Bits of the settings byte.
enum : std::uint8_t {
    kReaderMask = 3,        // 0 or 3: auxiliary file, 1: special-account file, 2: group file
    kVerbose = 4,           // "Verbose Display": a progress line per line read
    kFieldDelimShift = 3,   // bits 3-4: the group file's field delimiter
    kMemberDelimShift = 5,  // bits 5-6: the delimiter of a group's member list
    kTwice = 128,           // the file is loaded twice
};

constexpr int kApp = 3;
// The look-ups compare every stored entry with the others; a few dozen find as much.
constexpr std::size_t kMaxChecked = 64;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// Every named entry is found by its name, with the value of the first entry of that name.
void CheckAux(const Project& project, const Stores& stores) {
    std::unordered_map<std::string, std::string> first;
    for (const AuxEntryR& e : stores[kApp].aux.entries()) {
        first.emplace(e.EntitlementName.str(), e.EntitlementValue.str());
    }
    for (const auto& [name, value] : first) {
        std::string found;
        const AuxLookup r = AuxValueOf(project, stores, kApp, name, found);
        if (IsNullValue(name)) {
            Check(r == kAuxNotAvailable);
        } else {
            Check(r == kAuxFound && found == value);
        }
    }
}

// A mask matches the text it is made of: "abc", "*abc", "abc*" and "*abc*" all match "abc".
void CheckMasks(const Project& project, const Stores& stores) {
    std::size_t checked = 0;
    for (const SpecialMaskR& e : stores[kApp].masks) {
        if (++checked > kMaxChecked) break;
        std::string_view core = e.MaskValue.view();
        if (!core.empty() && core.front() == '*') core.remove_prefix(1);
        if (!core.empty() && core.back() == '*') core.remove_suffix(1);
        const std::string up = UpperAscii(core);
        if (IsBlank(core) || IsNullValue(up)) continue;
        Check(MaskMatch(project, stores, kApp, "2", e.MaskAttr.view(), core));
    }
}

// A group is among the groups of the first member of its list.
void CheckGroups(const Project& project, const Stores& stores, std::string_view memberDelim) {
    std::size_t checked = 0;
    for (const qavUnixGrpR& g : stores[kApp].groups) {
        if (++checked > kMaxChecked) break;
        const std::string_view list = g.user_list;
        const std::string_view user = list.substr(0, list.find(memberDelim));
        if (IsNullValue(user)) continue;
        Check(Contains(GroupsOfUser(project, stores, kApp, user), g.group_name.view()));
    }
}

std::size_t Stored(const Stores& stores, int reader) {
    switch (reader) {
        case 1:
            return stores[kApp].masks.size();
        case 2:
            return stores[kApp].groups.size();
        default:
            return stores[kApp].aux.entries().size();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qav::fuzz::FileFolder files("side");
    const std::uint8_t opt = size > 0 ? data[0] : 0;
    const std::string_view bytes =
        size > 0 ? std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)
                 : std::string_view();
    const std::string path = files.write("side.txt", bytes);

    const char* const fieldDelims[] = {"", ",", "::", ";"};
    const char* const memberDelims[] = {"", ";", ", ", " "};
    const int reader = (opt & kReaderMask) == 3 ? 0 : (opt & kReaderMask);

    NullHost host;
    SystemLog log;
    const SideFileReporting reporting{host, log, (opt & kVerbose) != 0};
    Project project;
    Stores stores;
    EntityR& ent = project.ent;
    const auto k = static_cast<std::size_t>(kApp);
    ent.EntityFileNameAux1[k] = "side.txt";
    ent.EntityFileNameSAM1[k] = "side.txt";
    ent.EntityFileName2[k] = "side.txt";
    ent.EntityCSVdelim2[k] = fieldDelims[(opt >> kFieldDelimShift) & 3];
    ent.EntityCSVentitlementdelim2[k] = memberDelims[(opt >> kMemberDelimShift) & 3];

    const int loads = (opt & kTwice) != 0 ? 2 : 1;
    std::size_t stored = 0;
    for (int n = 1; n <= loads; ++n) {
        SideFileResult r = kSideFileNotRead;
        switch (reader) {
            case 1:
                r = LoadSpecialAccountFile(project, stores, kApp, path, reporting);
                break;
            case 2:
                r = LoadGroupFile(project, stores, kApp, path, reporting);
                break;
            default:
                r = LoadAuxFile(project, stores, kApp, path, reporting);
                break;
        }
        // A readable file always loads, and a second load replaces the first.
        Check(r == kSideFileLoaded);
        if (n == 1) stored = Stored(stores, reader);
        Check(Stored(stores, reader) == stored);
    }

    switch (reader) {
        case 1:
            Check(project.rec.SamStoreLoaded[k] == kStoreReady);
            CheckMasks(project, stores);
            break;
        case 2: {
            Check(project.rec.GroupStoreLoaded[k] == kStoreReady);
            const std::string_view delim = ent.EntityCSVentitlementdelim2[k].view();
            CheckGroups(project, stores, delim.empty() ? "," : delim);
            break;
        }
        default:
            Check(project.rec.AuxStoreLoaded[k] == kStoreReady);
            CheckAux(project, stores);
            break;
    }
    return 0;
}
