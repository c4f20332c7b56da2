// Matching benchmark: builds App1 and App2 stores of N accounts each (about 90% of the App2
// accounts carry the rule-1 value of an App1 account, in another order and without the
// leading zeros App1 writes), then times one App1 -> App2 pass: the candidate index (build,
// then lookup and evaluation of every App1 account) against the nested scan that evaluates
// every pair. Both must find the same matches; the figures are printed, not judged. The
// indexed pass is the best of 3 runs, the nested scan a single run.
//
//   match_bench                  nested and indexed at 10,000; indexed at 250,000, 500,000
//                                and 1,000,000
//   match_bench N [N ...]        indexed at the given sizes (nested too up to 20,000)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/text.h"
#include "bench_support.h"
#include "engine/match_index.h"
#include "engine/match_rules.h"
#include "engine/multi_match.h"
#include "loading/account_store.h"
#include "project/records.h"
#include "shell/context.h"

namespace {

using namespace qav;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kNestedLimit = 20000;
// The indexed pass is timed best of 3 (the machine is shared); the nested scan once.
constexpr int kIndexedRuns = 3;

using bench::Rng;

const char* const kSur[] = {"Anders", "Brown",  "Costa",  "Dubois", "Evans", "Fischer",
                            "Garcia", "Hansen", "Ivanov", "Jensen", "Olsen", "Rossi"};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void SetSchema(Context& ctx, int app, const std::vector<const char*>& names) {
    const auto k = static_cast<std::size_t>(app);
    SchemaList& rows = ctx.project.schema[k];
    rows.clear();
    for (const char* n : names) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(rows.size()) + 1;
        row.attrName = n;
        row.attrNameUp = UpperAscii(n);
        rows.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[k] = 1;
    ctx.project.rec.AppEnabled[k] = 1;
    ctx.project.SchemaRowCount[k] = static_cast<int>(rows.size()) + 1;
    BuildAttrPositionMap(ctx.project, ctx.stores, app);
}

// App1: dn, cn, empNo (8 digits with leading zeros), mail, sn. App2: uid, employeeId
// (without zeros), email (upper case), surname; 9 in 10 of them belong to an App1 account.
void FillStores(Context& ctx, std::size_t n) {
    ctx.stores[1].accounts.clear();
    ctx.stores[2].accounts.clear();
    Rng rng;
    std::vector<std::uint32_t> ids(n);
    for (std::size_t i = 0; i < n; ++i) ids[i] = static_cast<std::uint32_t>(1000 + 7 * i);
    EntSystemMemR rec;
    char num[32];
    for (std::size_t i = 0; i < n; ++i) {
        rec.clear();
        rec.RecNo = static_cast<std::int32_t>(i + 1);
        const std::string user = "u" + std::to_string(i);
        rec.setSlot(1, "cn=" + user + ",ou=staff,o=corp");
        rec.setSlot(2, user);
        std::snprintf(num, sizeof num, "%08u", ids[i]);
        rec.setSlot(3, num);
        rec.setSlot(4, user + "@corp.example");
        rec.setSlot(5, kSur[rng.next() % std::size(kSur)]);
        ctx.stores[1].accounts.append(rec);
    }
    const std::vector<std::size_t> order = bench::ShuffledOrder(n, rng);
    for (std::size_t j = 0; j < n; ++j) {
        rec.clear();
        rec.RecNo = static_cast<std::int32_t>(j + 1);
        const std::size_t owner = order[j];
        const bool matching = rng.next() % 10 != 0;
        const std::string user = "u" + std::to_string(owner);
        rec.setSlot(1, matching ? user : "x" + std::to_string(j));
        rec.setSlot(2, std::to_string(matching ? ids[owner] : 900000000U + j));
        rec.setSlot(3, UpperAscii(matching ? user + "@corp.example" : "x@other.example"));
        rec.setSlot(4, kSur[rng.next() % std::size(kSur)]);
        ctx.stores[2].accounts.append(rec);
    }
}

struct PassResult {
    double buildMs = 0;
    double scanMs = 0;
    long long matches = 0;
    std::uint64_t digest = 0;  // order-sensitive digest of (outer, inner) match pairs
};

void Digest(PassResult& r, std::size_t outer, const std::vector<std::uint32_t>& found) {
    for (std::uint32_t i : found) {
        r.digest = r.digest * 1099511628211ULL + (outer * 2654435761ULL) + i + 1;
        ++r.matches;
    }
}

PassResult RunIndexed(const Context& ctx, const MatchRules& rules) {
    PassResult r;
    const AccountStore& outer = ctx.stores[1].accounts;
    const AccountStore& inner = ctx.stores[2].accounts;
    const auto t0 = Clock::now();
    MatchCandidateIndex index;
    index.build(rules, MatchDirection::kApp1Outer, inner);
    const auto t1 = Clock::now();
    EntSystemMemR copy;
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> scratch;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty, outer[i],
                         copy);
        IndexedMatches(index, copy, inner, found, scratch);
        Digest(r, i, found);
    }
    const auto t2 = Clock::now();
    r.buildMs = Ms(t1 - t0);
    r.scanMs = Ms(t2 - t1);
    return r;
}

PassResult RunNested(const Context& ctx, const MatchRules& rules) {
    PassResult r;
    const AccountStore& outer = ctx.stores[1].accounts;
    const AccountStore& inner = ctx.stores[2].accounts;
    const auto t0 = Clock::now();
    EntSystemMemR copy;
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < outer.size(); ++i) {
        PrepareOuterCopy(rules, MatchDirection::kApp1Outer, MatchUpper::kAsciiOrEmpty, outer[i],
                         copy);
        NestedScanMatches(rules, MatchDirection::kApp1Outer, copy, inner, found);
        Digest(r, i, found);
    }
    r.scanMs = Ms(Clock::now() - t0);
    return r;
}

// Compiles "rule 1" or "rule 1 or rule 2" the way a run does, case-insensitive.
MatchRules Compile(Context& ctx, bool withMail) {
    MatchRuleSet& set = ctx.project.matchRules.sets[2];
    set.cell[3] = "empNo#employeeId";
    set.cell[4] = withMail ? "mail#email" : "-1#-1";
    set.op[4] = "or";
    set.cell[5] = "-1#-1";
    if (qavReportEntAEntBinit(ctx.project, ctx.stores, ctx.run, ctx.stats, ctx.syslog, 2) !=
        kRulesReady) {
        std::fprintf(stderr, "rule set-up failed\n");
        std::exit(1);
    }
    qavRepMultiMatchSetup(ctx.run, 2);
    return MatchRules::Of(ctx.run, ctx.report.options, 2);
}

void Measure(Context& ctx, std::size_t n, bool nested) {
    const auto t0 = Clock::now();
    FillStores(ctx, n);
    std::printf("\n%zu accounts per side (stores built in %.0f ms)\n", n, Ms(Clock::now() - t0));
    for (bool withMail : {false, true}) {
        const MatchRules rules = Compile(ctx, withMail);
        PassResult ix = RunIndexed(ctx, rules);
        for (int run = 1; run < kIndexedRuns; ++run) {
            const PassResult again = RunIndexed(ctx, rules);
            if (again.buildMs + again.scanMs < ix.buildMs + ix.scanMs) ix = again;
        }
        const double total = ix.buildMs + ix.scanMs;
        std::printf(
            "  code %-2d indexed: build %9.1f ms, lookup+evaluate %9.1f ms, total %9.1f ms"
            " (%6.0f ns per outer account), %lld matches\n",
            rules.code, ix.buildMs, ix.scanMs, total, total * 1e6 / static_cast<double>(n),
            ix.matches);
        if (!nested) continue;
        const PassResult ns = RunNested(ctx, rules);
        std::printf(
            "  code %-2d nested:  %9.1f ms (%6.0f ns per pair), %lld matches; "
            "nested / indexed = %.0f; same matches in the same order: %s\n",
            rules.code, ns.scanMs,
            ns.scanMs * 1e6 / (static_cast<double>(n) * static_cast<double>(n)), ns.matches,
            ns.scanMs / total, ns.matches == ix.matches && ns.digest == ix.digest ? "yes" : "NO");
    }
}

}  // namespace

int main(int argc, char** argv) {
    NullHost host;
    Context ctx(host);
    ctx.report.options.MatchStrictCase = 0;
    SetSchema(ctx, 1, {"dn", "cn", "empNo", "mail", "sn"});
    SetSchema(ctx, 2, {"uid", "employeeId", "email", "surname"});

    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 250000, 500000, 1000000};
    std::printf("App1 -> App2 pass, MatchStrictCase off; code 0 = empNo, code 14 = empNo or mail");
    for (std::size_t n : sizes) Measure(ctx, n, n <= kNestedLimit);
    return 0;
}
