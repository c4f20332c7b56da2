// The passes through the candidate index against the same passes with the plain nested
// scan, on random stores: every output file byte for byte, every counter, the progress
// list, the progress bar, the pumps and the system log must come out the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/matching_passes.h"
#include "output/stats.h"
#include "passes_fixture.h"

namespace qav {
namespace {

using test::OutputFiles;
using test::PassProject;

struct Rng {
    std::uint64_t s;
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 11);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <std::size_t N>
    const char* pick(const char* const (&pool)[N]) {
        return pool[next() % N];
    }
};

const char* const kNulls[] = {"", "NULL", "-", "null", " ", "\\N", "-#-", "\t"};
const char* const kGiven[] = {"Ann", "ann", "Bob", "BOB", "Cleo", "Dan", ""};
const char* const kSur[] = {"Lee", "LEE", "Olsen", "Rossi", "rossi", ""};
const char* const kTitles[] = {"Engineer", "engineer", "Manager", "Clerk", ""};
const char* const kStatus[] = {"active", "ACTIVE", "inactive", "disabled", ""};
const char* const kUac[] = {"512", "514", "546", "66048", "66050", ""};
const char* const kDept[] = {"Sales", "IT", "it", ""};

// A value in one of the cases an export may carry.
std::string AnyCase(Rng& rng, std::string v) {
    switch (rng.below(4)) {
        case 0:
            return UpperAscii(v);
        case 1:
            if (!v.empty()) v[0] = static_cast<char>(v[0] >= 'a' && v[0] <= 'z' ? v[0] - 32 : v[0]);
            return v;
        default:
            return v;
    }
}

// An employee number, sometimes padded with zeros, sometimes with a letter in front.
std::string Number(Rng& rng, int id) {
    std::string digits = std::to_string(id);
    switch (rng.below(6)) {
        case 0:
            return std::string(6 - std::min<std::size_t>(digits.size(), 6), '0') + digits;
        case 1:
            return "0" + digits;
        case 2:
            return AnyCase(rng, "e" + digits);
        default:
            return digits;
    }
}

// Attribute names per application for: dn, account, given name, surname, number, mail,
// account control, title, phone, department ("" where the application has none).
struct Fields {
    const char* dn;
    const char* account;
    const char* given;
    const char* sur;
    const char* number;
    const char* mail;
    const char* control;
    const char* title;
    const char* phone;
    const char* dept;
};
const Fields kFields[] = {
    {},
    {"dn", "cn", "givenName", "sn", "empNo", "mail", "status", "title", "phone", ""},
    {"distinguishedName", "sAMAccountName", "givenName", "sn", "employeeID", "mail",
     "userAccountControl", "title", "telephoneNumber", ""},
    {"", "login", "first", "last", "empno", "email", "", "jobTitle", "", ""},
    {"", "BNAME", "VORNA", "NACHN", "PERNR", "SMTP", "", "TITLE", "", ""},
    {"", "user", "fname", "lname", "id", "mail", "", "", "", "dept"},
};

// `count` accounts for each application of the mask. Identities come from a pool two
// thirds the size of a store, so values repeat within a side and are missing on the
// other; each rule value mostly belongs to the account's identity, sometimes to another
// one, sometimes is null.
void Populate(PassProject& p, int mask, std::uint64_t seed, int count) {
    Rng rng{seed * 0x9E3779B97F4A7C15ULL + 1};
    const int pool = count * 2 / 3;
    for (int app : SelectionApps(mask)) {
        const Fields& f = kFields[app];
        for (int i = 0; i < count; ++i) {
            const int who = rng.below(pool);
            const auto other = [&] { return rng.chance(80) ? who : rng.below(pool); };
            std::vector<std::pair<std::string, std::string>> v;
            const auto put = [&](const char* name, std::string value) {
                if (*name != '\0') v.emplace_back(name, std::move(value));
            };
            put(f.dn, "cn=u" + std::to_string(who) + " " + std::to_string(i) +
                          ",o=" + std::to_string(app));
            put(f.account,
                rng.chance(6) ? kNulls[rng.below(8)] : AnyCase(rng, "u" + std::to_string(other())));
            put(f.given, rng.pick(kGiven));
            put(f.sur, rng.pick(kSur));
            put(f.number, rng.chance(10) ? kNulls[rng.below(8)] : Number(rng, other()));
            put(f.mail, rng.chance(10)
                            ? kNulls[rng.below(8)]
                            : AnyCase(rng, "m" + std::to_string(other()) + "@corp.example"));
            put(f.control, app == 2 ? rng.pick(kUac) : rng.pick(kStatus));
            put(f.title, rng.pick(kTitles));
            put(f.phone, rng.chance(50) ? "555-01" : "555-02");
            put(f.dept, rng.pick(kDept));
            p.AddAccount(app, v);
        }
    }
}

// The counters a pass and the business rules write, by name.
std::vector<std::pair<const char*, AppCounts>> Counters(const qavGlobStatsR& s) {
    return {{"IDVtoEntXmatches", s.IDVtoEntXmatches},
            {"IDVtoEntinvalidMatchVal", s.IDVtoEntinvalidMatchVal},
            {"IDVtoEntXorphans", s.IDVtoEntXorphans},
            {"IDVtoEntXdups", s.IDVtoEntXdups},
            {"EntXtoIDVmatches", s.EntXtoIDVmatches},
            {"EnttoIDVinvalidMatchVal", s.EnttoIDVinvalidMatchVal},
            {"EntXtoIDVorphans", s.EntXtoIDVorphans},
            {"EntXtoIDVdups", s.EntXtoIDVdups},
            {"IDVimpactEntX", s.IDVimpactEntX},
            {"EntXimpactIDV", s.EntXimpactIDV},
            {"IDVimpactEntXaccnt", s.IDVimpactEntXaccnt},
            {"EntXimpactIDVaccnt", s.EntXimpactIDVaccnt},
            {"AccntCtrlIDVactEntinact", s.AccntCtrlIDVactEntinact},
            {"AccntCtrlEntactIDVinact", s.AccntCtrlEntactIDVinact},
            {"AccntCtrlbothIDVEntinact", s.AccntCtrlbothIDVEntinact}};
}

long long Sum(const AppCounts& c) {
    long long n = 0;
    for (int k = 1; k <= kAppCount; ++k) n += c[static_cast<std::size_t>(k)];
    return n;
}

// The line where two texts first differ, to make a failure readable.
std::string FirstDifference(const std::string& a, const std::string& b) {
    const auto la = test::CrLfLines(a);
    const auto lb = test::CrLfLines(b);
    for (std::size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        const std::string x = i < la.size() ? la[i] : "<none>";
        const std::string y = i < lb.size() ? lb[i] : "<none>";
        if (x != y)
            return "line " + std::to_string(i + 1) + ":\n  indexed: " + x + "\n  nested:  " + y;
    }
    return "same lines, different bytes";
}

struct RunCase {
    std::uint8_t mode;
    int mask;
    std::size_t setup;  // App y gets setup (setup + y) % number of setups
    bool multi;
    bool strictMatch;
    bool strictBusRules;
    bool verbose;
    int stopAfter;       // pumps before the Stop button is pressed; 0 never
    int accounts = 200;  // per application
};

struct RunResult {
    int rc = 0;
    OutputFiles files;
    qavGlobStatsR stats;
    std::vector<std::string> progressLines;
    long long progress = 0;
    int pumps = 0;
    int scrolls = 0;
    std::int32_t count = 0;
    std::int32_t count2 = 0;
    std::string systemLog;
    // Per application of the run: the MatchRuleCode its set-up gave, and the one meant.
    std::vector<std::pair<int, int>> codes;
};

// Closes the files of a run that returned rc and collects what it left.
RunResult Finish(PassProject& p, int rc) {
    RunResult r;
    r.rc = rc;
    r.files = p.Close();
    r.stats = p.ctx.stats;
    r.progressLines = p.host.progressLines;
    r.progress = p.host.progress;
    r.pumps = p.host.pumps;
    r.scrolls = p.host.lastLineSelections;
    r.count = p.ctx.run.Count;
    r.count2 = p.ctx.run.Count2;
    r.systemLog = p.SystemLogText();
    return r;
}

constexpr int kAccountsPerApp = 200;
static_assert(kAccountsPerApp == RunCase{}.accounts);

RunResult RunOnce(const std::filesystem::path& folder, const RunCase& c, std::uint64_t seed,
                  MatchScan scan) {
    PassProject p(folder);
    const auto& setups = test::AllRuleSetups();
    for (int y = 2; y <= kAppCount; ++y) {
        p.SetRules(y, setups[(c.setup + static_cast<std::size_t>(y)) % setups.size()]);
    }
    ReportOptions& o = p.ctx.report.options;
    o.CheckMultipleMatches = c.multi ? 1 : 0;
    o.MatchStrictCase = c.strictMatch ? 1 : 0;
    o.BusRuleStrictCase = c.strictBusRules ? 1 : 0;
    p.ctx.report.verboseDisplay = c.verbose ? 1 : 0;
    Populate(p, c.mask, seed, c.accounts);
    if (c.stopAfter > 0) {
        p.host.onPump = [&p, &c] {
            if (p.host.pumps == c.stopAfter) p.ctx.StopRequested = true;
        };
    }
    p.Open(c.mask, c.mode);

    RunResult r = Finish(p, p.Run(c.mask, c.mode, scan));
    for (int y : SelectionApps(c.mask)) {
        if (y == 1) continue;
        const std::size_t meant = (c.setup + static_cast<std::size_t>(y)) % setups.size();
        r.codes.emplace_back(p.ctx.run.MatchRuleCode[static_cast<std::size_t>(y)],
                             setups[meant].code);
    }
    return r;
}

void ExpectSameRun(const RunResult& ix, const RunResult& ref) {
    EXPECT_EQ(ix.rc, 0);
    EXPECT_EQ(ix.rc, ref.rc);
    ASSERT_EQ(ix.files.size(), ref.files.size());
    for (const auto& [name, text] : ref.files) {
        const auto it = ix.files.find(name);
        ASSERT_NE(it, ix.files.end()) << name;
        EXPECT_TRUE(it->second == text)
            << name << " differs at " << FirstDifference(it->second, text);
    }
    const auto ci = Counters(ix.stats);
    const auto cr = Counters(ref.stats);
    for (std::size_t k = 0; k < ci.size(); ++k)
        EXPECT_EQ(ci[k].second, cr[k].second) << ci[k].first;
    EXPECT_EQ(ix.progressLines, ref.progressLines);
    EXPECT_EQ(ix.progress, ref.progress);
    EXPECT_EQ(ix.pumps, ref.pumps);
    EXPECT_EQ(ix.scrolls, ref.scrolls);
    EXPECT_EQ(ix.count, ref.count);
    EXPECT_EQ(ix.count2, ref.count2);
    EXPECT_EQ(ix.systemLog, ref.systemLog);
}

std::vector<RunCase> DifferentialCases() {
    // Parallel runs over App1 and one to four applications; cascade sets of two to four.
    const int parallelMasks[] = {2 + 4, 2 + 8 + 32, 2 + 4 + 16, 62};
    const int cascadeMasks[] = {2 + 4,  2 + 8 + 32, 2 + 4 + 8 + 16,
                                2 + 16, 2 + 4 + 32, 2 + 8 + 16 + 32};
    std::vector<RunCase> cases;
    const std::size_t n = test::AllRuleSetups().size();
    for (std::size_t s = 0; s < n; ++s) {
        for (bool multi : {false, true}) {
            const std::size_t k = 2 * s + (multi ? 1 : 0);
            const bool strict = k % 3 == 0;
            const bool verbose = k % 4 == 1;
            const int stop = k % 7 == 3 ? kAccountsPerApp / 2 : 0;
            cases.push_back(
                {kModeParallel, parallelMasks[k % 4], s, multi, strict, k % 2 == 0, verbose, stop});
            cases.push_back(
                {kModeCascade, cascadeMasks[k % 6], s, multi, !strict, k % 2 == 1, !verbose, stop});
        }
    }
    return cases;
}

TEST(MatchingPassesDifferentialTest, IndexedPassesWriteWhatTheNestedScanWrites) {
    test::TempFolder dir;
    const std::vector<RunCase> cases = DifferentialCases();
    // What the cases covered, to be sure the comparison is not between empty outputs.
    long long matchesA = 0, matchesB = 0, dupsA = 0, dupsB = 0, invalidA = 0, invalidB = 0;
    long long orphansA = 0, orphansB = 0, findings = 0, control = 0, wideRows = 0, stopped = 0;
    std::vector<bool> codeSeen(44, false);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const RunCase& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i) +
                     (c.mode == kModeCascade ? " cascade" : " parallel") + " mask " +
                     std::to_string(c.mask) + " setup " + std::to_string(c.setup) +
                     (c.multi ? " multi" : "") + (c.strictMatch ? " strict" : "") +
                     (c.stopAfter ? " stop" : ""));
        const std::filesystem::path folder = dir.fspath() / ("case" + std::to_string(i));
        const std::uint64_t seed = 1000 + i;
        const RunResult ix = RunOnce(folder / "indexed", c, seed, MatchScan::kIndexed);
        const RunResult ref = RunOnce(folder / "nested", c, seed, MatchScan::kNested);
        std::filesystem::remove_all(folder);

        ExpectSameRun(ix, ref);

        const qavGlobStatsR& s = ix.stats;
        matchesA += Sum(s.IDVtoEntXmatches);
        matchesB += Sum(s.EntXtoIDVmatches);
        dupsA += Sum(s.IDVtoEntXdups);
        dupsB += Sum(s.EntXtoIDVdups);
        invalidA += Sum(s.IDVtoEntinvalidMatchVal);
        invalidB += Sum(s.EnttoIDVinvalidMatchVal);
        orphansA += Sum(s.IDVtoEntXorphans);
        orphansB += Sum(s.EntXtoIDVorphans);
        findings += Sum(s.IDVimpactEntX) + Sum(s.EntXimpactIDV);
        control += Sum(s.AccntCtrlIDVactEntinact) + Sum(s.AccntCtrlEntactIDVinact);
        if (c.mode == kModeCascade) {
            for (const auto& [name, text] : ix.files) {
                if (name.ends_with("_busrulegenwide.csv"))
                    wideRows += static_cast<long long>(test::CrLfLines(text).size()) - 2;
            }
        }
        if (c.stopAfter > 0 && ix.pumps == c.stopAfter) ++stopped;
        for (const auto& [code, meant] : ix.codes) {
            EXPECT_EQ(code, meant);
            codeSeen[static_cast<std::size_t>(code)] = true;
        }
    }

    EXPECT_GT(matchesA, 0);
    EXPECT_GT(matchesB, 0);
    EXPECT_GT(dupsA, 0);
    EXPECT_GT(dupsB, 0);
    EXPECT_GT(invalidA, 0);
    EXPECT_GT(invalidB, 0);
    EXPECT_GT(orphansA, 0);
    EXPECT_GT(orphansB, 0);
    EXPECT_GT(findings, 0);
    EXPECT_GT(control, 0);
    EXPECT_GT(wideRows, 0);
    EXPECT_GT(stopped, 0);
    for (const auto& setup : test::AllRuleSetups()) {
        EXPECT_TRUE(codeSeen[static_cast<std::size_t>(setup.code)]) << setup.name;
    }
}

// Long passes: the matches are found ahead in pieces of about a thousand outer records, so
// a few thousand accounts cross several pieces (and a stop in the middle of one).
TEST(MatchingPassesDifferentialTest, LongPassesWriteWhatTheNestedScanWrites) {
    test::TempFolder dir;
    const RunCase cases[] = {
        {kModeParallel, 2 + 4, 0, false, false, true, false, 0, 2500},
        {kModeParallel, 2 + 8, 3, true, true, false, true, 1700, 2500},
        {kModeCascade, 2 + 4 + 16, 5, false, false, false, false, 0, 2500},
    };
    long long matches = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("long case " + std::to_string(i));
        const std::filesystem::path folder = dir.fspath() / ("long" + std::to_string(i));
        const RunResult ix = RunOnce(folder / "indexed", cases[i], 77 + i, MatchScan::kIndexed);
        const RunResult ref = RunOnce(folder / "nested", cases[i], 77 + i, MatchScan::kNested);
        std::filesystem::remove_all(folder);
        ExpectSameRun(ix, ref);
        matches += Sum(ix.stats.IDVtoEntXmatches) + Sum(ix.stats.EntXtoIDVmatches);
        if (cases[i].stopAfter > 0) {
            EXPECT_EQ(ix.pumps, cases[i].stopAfter);
        }
    }
    EXPECT_GT(matches, 2500);
}

// With rule 1 alone, the pass back takes its candidates from what the App1 -> application
// pass looked up. That holds only for the accounts they were looked up in: here App1's
// accounts are replaced by as many others between the two passes (and, second case, the
// pass back runs with multiple matches checked, so every candidate counts).
TEST(MatchingPassesDifferentialTest, PassBackAfterTheAccountsChangedMatchesTheNewAccounts) {
    test::TempFolder dir;
    constexpr int kAccounts = 300;
    for (const bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multiple matches" : "first match");
        const auto run = [&](const std::filesystem::path& folder, MatchScan scan) {
            PassProject p(folder);
            p.ctx.report.options.CheckMultipleMatches = multi ? 1 : 0;
            Populate(p, 2 + 4, 11, kAccounts);
            p.Open(2 + 4, kModeParallel);
            int rc = qavRepParallelEnt1EntX(p.ctx.runRecords(), 2, PassDirection::kApp1ToApp,
                                            p.passBack, scan);
            p.ctx.stores[1].accounts.clear();
            Populate(p, 2, 12, kAccounts);
            p.ctx.run.Count = 1;
            if (rc == 0)
                rc = qavRepParallelEnt1EntX(p.ctx.runRecords(), 2, PassDirection::kAppToApp1,
                                            p.passBack, scan);
            return Finish(p, rc);
        };
        const std::filesystem::path folder = dir.fspath() / (multi ? "multi" : "first");
        const RunResult ix = run(folder / "indexed", MatchScan::kIndexed);
        const RunResult ref = run(folder / "nested", MatchScan::kNested);
        ExpectSameRun(ix, ref);
        EXPECT_GT(Sum(ix.stats.EntXtoIDVmatches), kAccounts / 4);
        if (multi) {
            EXPECT_GT(Sum(ix.stats.EntXtoIDVdups), 0);
        }
    }
}

}  // namespace
}  // namespace qav
