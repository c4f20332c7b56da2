#include "engine/matching_passes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "engine/bus_rules.h"
#include "engine/match_index.h"
#include "engine/match_rules.h"
#include "engine/multi_match.h"
#include "loading/account_store.h"
#include "loading/record_ref.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "shell/context.h"

namespace qav {

namespace {

std::size_t Ix(int k) {
    return static_cast<std::size_t>(k);
}

bool IsApplication(int x) {
    return x >= 2 && x <= kAppCount;
}

// The inner side of a pass for one application and direction: App1's store in direction
// B, the application's in A, matched against the records of `outer` in their order. With
// MatchScan::kIndexed the store is indexed once, when the pass starts, and the matches of
// the outer records are found ahead (MatchAhead); the stores must not change while the
// pass runs.
class InnerSide {
public:
    // With `matchRows`, the helper also makes each match's "Match" row.
    // Indexed, direction A may also gather direction B's candidates (`gather`), and direction
    // B may take them (`reverse`) instead of indexing App1.
    InnerSide(Context& ctx, const MatchRules& rules, MatchDirection dir, const AccountStore& inner,
              const AccountStore& outer, MatchUpper upper, MatchScan scan,
              const LogRowParts* matchRows = nullptr, ReverseCandidates* gather = nullptr,
              const ReverseCandidates* reverse = nullptr)
        : m_ctx(ctx),
          m_rules(rules),
          m_dir(dir),
          m_inner(inner),
          m_upper(upper),
          m_scan(scan),
          m_stopAtFirst(ctx.report.options.CheckMultipleMatches == 0) {
        if (m_scan == MatchScan::kIndexed) {
            MatchAheadOptions options;
            options.firstOnly = m_stopAtFirst;
            if (matchRows != nullptr && dir == MatchDirection::kApp1Outer) {
                options.rowMaker = [matchRows](const AccountView& a, const AccountView& b,
                                               RowBuffer& out) {
                    matchRows->appendMatchRow(kPrimaryApp1, a, b, out);
                };
                // The pass also applies the business rules to every match.
                options.rowsAhead = 3;
            } else if (matchRows != nullptr) {
                options.rowMaker = [matchRows](const AccountView& b, const AccountView& a,
                                               RowBuffer& out) {
                    matchRows->appendMatchRow(kPrimaryApp, a, b, out);
                };
            }
            if (reverse != nullptr) {
                m_ahead = std::make_unique<MatchAhead>(*reverse, rules, upper, outer, inner,
                                                       std::move(options));
            } else {
                options.gather = gather;
                m_index.build(rules, dir, inner);
                m_ahead =
                    std::make_unique<MatchAhead>(m_index, upper, outer, inner, std::move(options));
            }
        }
    }

    // Calls onMatch(inner record, its "Match" row when made ahead, else empty) for every
    // inner record that matches outer record i, in ascending store order; ends after the first
    // match unless multiple matches are checked, and after any record once the stop flag is set.
    // Count2 is kept as the plain walk of every record keeps it: the number of the record being
    // examined, and after the walk one past the last record examined.
    template <class OnMatch>
    void scan(std::size_t i, const AccountView& outer, OnMatch&& onMatch) {
        if (m_scan == MatchScan::kNested) {
            PrepareOuterCopy(m_rules, m_dir, m_upper, outer, m_outerCopy);
            for (std::size_t k = 0; k < m_inner.size(); ++k) {
                m_ctx.run.Count2 = static_cast<std::int32_t>(k + 1);
                const AccountView rec = m_inner[k];
                bool more = true;
                if (EvaluateStoredPair(m_rules, m_dir, m_outerCopy, rec) == kPairMatch) {
                    onMatch(rec, std::string_view());
                    more = !m_stopAtFirst;
                }
                m_ctx.run.Count2 = static_cast<std::int32_t>(k + 2);
                if (!more || m_ctx.StopRequested) return;
            }
            return;
        }
        // Records that do not match change nothing but Count2, which the next record
        // examined sets again; the stop flag cannot change while they are walked past
        // (only the host's pump sets it, and it runs between outer records or in onMatch).
        // So taking only the matches ends at the same record with the same Count2.
        const std::span<const std::uint32_t> found = m_ahead->matchesOf(i);
        for (std::size_t j = 0; j < found.size(); ++j) {
            const std::uint32_t k = found[j];
            m_ctx.run.Count2 = static_cast<std::int32_t>(k + 1);
            onMatch(m_ahead->matchedRecord(i, j), m_ahead->matchedRow(i, j));
            m_ctx.run.Count2 = static_cast<std::int32_t>(k + 2);
            if (m_stopAtFirst || m_ctx.StopRequested) return;
        }
        m_ctx.run.Count2 = static_cast<std::int32_t>(m_inner.size() + 1);
    }

private:
    Context& m_ctx;
    MatchRules m_rules;
    MatchDirection m_dir;
    const AccountStore& m_inner;
    MatchUpper m_upper;
    MatchScan m_scan;
    bool m_stopAtFirst;
    MatchCandidateIndex m_index;
    std::unique_ptr<MatchAhead> m_ahead;
    EntSystemMemR m_outerCopy;  // the nested scan's
};

}  // namespace

// Direction B's candidates as a direction-A pass gathered them, with what they were
// gathered from: they are used only for the same application, rules and accounts.
struct GatheredCandidates {
    GatheredCandidates(const Context& ctx, int X, const MatchRules& r)
        : app(X),
          rules(r),
          app1Id(ctx.stores[1].accounts.contentsId()),
          app1Size(ctx.stores[1].accounts.size()),
          appId(ctx.stores[X].accounts.contentsId()),
          appSize(ctx.stores[X].accounts.size()),
          candidates(appSize) {}
    bool fits(const Context& ctx, int X, const MatchRules& r) const {
        const AccountStore& a1 = ctx.stores[1].accounts;
        const AccountStore& ax = ctx.stores[X].accounts;
        return X == app && r == rules && a1.contentsId() == app1Id && a1.size() == app1Size &&
               ax.contentsId() == appId && ax.size() == appSize && candidates.complete();
    }

    int app;
    MatchRules rules;
    std::uint64_t app1Id;
    std::size_t app1Size;
    std::uint64_t appId;
    std::size_t appSize;
    ReverseCandidates candidates;
};

namespace {

// One match of a pass in direction A or B: counted, logged (with a duplicate row from the
// second match of an account on), shown when the display is verbose.
void MatchOkA2B(Context& ctx, int X, const LogRowParts& rows, const indexArr5& aIndex,
                const indexArr5& bIndex, int& dupCnt, const SlotTable& a, const SlotTable& b,
                std::string_view matchRow);
void MatchOkB2A(Context& ctx, int X, const LogRowParts& rows, const indexArr5& aIndex,
                const indexArr5& bIndex, int& dupCnt, const AccountView& a, const SlotTable& b,
                std::string_view matchRow);

// Compiles X's matching rules for a pass; false when rule 1 cannot be located.
bool SetUpRules(Context& ctx, int X) {
    if (qavReportEntAEntBinit(ctx, X) != kRulesReady) return false;
    qavRepMultiMatchSetup(ctx, X);
    return true;
}

void LogSetUpFailure(Context& ctx, int code) {
    ctx.log("qavRepCheckEnt1EntX - cannot init App for matching - " + std::to_string(code));
}

// The end of every outer record: the progress bar moves on and the host lets pending
// messages run (where the Stop button can set the flag the loops read). A report file
// that failed ends the pass.
int EndOuterRecord(Context& ctx) {
    ++ctx.run.Count;
    ctx.host.advanceProgress(1);
    ctx.host.pump();
    return ReportWriteStatus(ctx.output);
}

// One App1 record against application X in direction A: invalid when its rule-1 value is
// null, otherwise X's records are scanned and every match is recorded and handed to the
// business rules; an App1 record without a match (an invalid one too) is an orphan.
// `aSlots` holds a's values: cascade mode matches one App1 record against several
// applications and finds them once.
void MatchApp1Record(Context& ctx, int X, const MatchRules& rules, const LogRowParts& rows,
                     InnerSide& inner, const indexArr5& aIndex, const indexArr5& bIndex,
                     std::size_t i, const AccountView& a, const SlotTable& aSlots) {
    const std::size_t x = Ix(X);
    ctx.run.EntMatchFound = false;
    ctx.stats.EntRepObjectCounted[x] = 0;
    ctx.run.Count2 = 1;
    int dupCnt = 0;
    if (IsNullValue(aSlots.slot(rules.idvPos[1]))) {
        ++ctx.stats.IDVtoEntinvalidMatchVal[x];
        rows.write(ctx.reportSink(), kPrimaryApp1, LogRowParts::kInvalid, aSlots, aSlots);
    } else {
        inner.scan(i, a, [&](const AccountView& b, std::string_view matchRow) {
            const SlotTable bSlots(b);
            MatchOkA2B(ctx, X, rows, aIndex, bIndex, dupCnt, aSlots, bSlots, matchRow);
            qavBusRuleProcess(ctx, X, aSlots, bSlots);
        });
    }
    if (!ctx.run.EntMatchFound) {
        ++ctx.stats.IDVtoEntXorphans[x];
        rows.write(ctx.reportSink(), kPrimaryApp1, LogRowParts::kOrphan, aSlots, aSlots);
    }
}

int ParallelApp1ToApp(Context& ctx, int X, MatchScan scan) {
    const MatchRules rules = MatchRules::Of(ctx, X);
    const indexArr5 aIndex = IndexArr5Of(ctx, 1);
    const indexArr5 bIndex = IndexArr5Of(ctx, X);
    const AccountStore& app1 = ctx.stores[1].accounts;
    ctx.run.gatheredForB.reset();
    std::shared_ptr<GatheredCandidates> gathered;
    if (scan == MatchScan::kIndexed && ReverseCandidates::Applies(rules))
        gathered = std::make_shared<GatheredCandidates>(ctx, X, rules);
    {
        // Made before the inner side, whose helper uses it, and so ended after it.
        const LogRowParts rows(ctx.rowSources(), X);
        InnerSide inner(ctx, rules, MatchDirection::kApp1Outer, ctx.stores[X].accounts, app1,
                        MatchUpper::kAsciiOrEmpty, scan, &rows,
                        gathered ? &gathered->candidates : nullptr);
        // A pass entered with the stop flag set (the pass before it was stopped) examines
        // nothing: an account compared with part of the other side is no orphan.
        for (std::size_t i = 0; i < app1.size() && !ctx.StopRequested; ++i) {
            const AccountView a = app1[i];
            MatchApp1Record(ctx, X, rules, rows, inner, aIndex, bIndex, i, a, SlotTable(a));
            if (const int status = EndOuterRecord(ctx); status != 0) return status;
        }
    }
    // The helper has ended: what it gathered is complete unless it was stopped early.
    if (gathered && gathered->candidates.complete()) ctx.run.gatheredForB = std::move(gathered);
    return 0;
}

int ParallelAppToApp1(Context& ctx, int X, MatchScan scan) {
    const std::size_t x = Ix(X);
    const MatchRules rules = MatchRules::Of(ctx, X);
    const indexArr5 aIndex = IndexArr5Of(ctx, 1);
    const indexArr5 bIndex = IndexArr5Of(ctx, X);
    const AccountStore& app = ctx.stores[X].accounts;
    // Taken once: the candidates are large and of no use after this pass.
    const std::shared_ptr<GatheredCandidates> gathered = std::move(ctx.run.gatheredForB);
    const bool reverse = scan == MatchScan::kIndexed && gathered && gathered->fits(ctx, X, rules);
    // Made before the inner side, whose helper uses it, and so ended after it.
    const LogRowParts rows(ctx.rowSources(), X);
    InnerSide inner(ctx, rules, MatchDirection::kAppOuter, ctx.stores[1].accounts, app,
                    MatchUpper::kAscii, scan, &rows, nullptr,
                    reverse ? &gathered->candidates : nullptr);
    for (std::size_t j = 0; j < app.size() && !ctx.StopRequested; ++j) {
        const AccountView b = app[j];
        const SlotTable bSlots(b);
        ctx.run.EntMatchFound = false;
        ctx.run.Count2 = 1;
        int dupCnt = 0;
        // With two or three rules another rule may still identify the account: the
        // evaluator decides.
        if (IsNullValue(bSlots.slot(rules.appPos[1])) && rules.multiMatch < 2) {
            ++ctx.stats.EnttoIDVinvalidMatchVal[x];
            rows.write(ctx.reportSink(), kPrimaryApp, LogRowParts::kInvalid, bSlots, bSlots);
        } else {
            inner.scan(j, b, [&](const AccountView& a, std::string_view matchRow) {
                MatchOkB2A(ctx, X, rows, aIndex, bIndex, dupCnt, a, bSlots, matchRow);
            });
        }
        if (!ctx.run.EntMatchFound) {
            ++ctx.stats.EntXtoIDVorphans[x];
            rows.write(ctx.reportSink(), kPrimaryApp, LogRowParts::kOrphan, bSlots, bSlots);
        }
        if (const int status = EndOuterRecord(ctx); status != 0) return status;
    }
    return 0;
}

// "Match:" + from + " to " + to + " " + v1 + " " + v2 + " -> " + v3 + " " + v4.
std::string PairLine(std::string_view lead, std::string_view from, std::string_view to,
                     std::string_view v1, std::string_view v2, std::string_view v3,
                     std::string_view v4) {
    std::string line;
    line.reserve(64 + from.size() + to.size() + v1.size() + v2.size() + v3.size() + v4.size());
    line.append(lead).append(from).append(" to ").append(to);
    line.append(" ").append(v1).append(" ").append(v2);
    line.append(" -> ").append(v3).append(" ").append(v4);
    return line;
}

// Both directions share the duplicate line, App1 first.
void DuplicateLine(Context& ctx, int X, const indexArr5& aIndex, const indexArr5& bIndex,
                   const SlotTable& a, const SlotTable& b) {
    if (!ctx.report.verboseDisplay) return;
    listboxQAV(ctx.host, ctx.report.verboseDisplay != 0,
               PairLine("-> Duplicate Match:", ctx.run.systemname[1].view(),
                        ctx.run.systemname[Ix(X)].view(), a.slot(aIndex[0]), a.slot(aIndex[2]),
                        b.slot(bIndex[1]), b.slot(bIndex[2])));
}

void MatchOkA2B(Context& ctx, int X, const LogRowParts& rows, const indexArr5& aIndex,
                const indexArr5& bIndex, int& dupCnt, const SlotTable& a, const SlotTable& b,
                std::string_view matchRow) {
    if (!IsApplication(X)) return;
    ctx.run.EntMatchFound = true;
    ++dupCnt;
    ++ctx.stats.IDVtoEntXmatches[Ix(X)];
    if (matchRow.empty()) {
        rows.write(ctx.reportSink(), kPrimaryApp1, LogRowParts::kMatch, a, b);
    } else {
        WriteChannelLine(ctx.reportSink(), kChannelGenLog,
                         matchRow);  // the same row, made by the match helper
    }
    // The line is shown only in verbose display; most runs never build it.
    if (ctx.report.verboseDisplay) {
        listboxQAV(
            ctx.host, ctx.report.verboseDisplay != 0,
            PairLine("Match:", ctx.run.systemname[1].view(), ctx.run.systemname[Ix(X)].view(),
                     a.slot(aIndex[0]), a.slot(aIndex[2]), b.slot(bIndex[1]), b.slot(bIndex[2])));
    }
    if (dupCnt > 1) {
        ++ctx.stats.IDVtoEntXdups[Ix(X)];
        rows.write(ctx.reportSink(), kPrimaryApp1, LogRowParts::kDuplicate, a, b);
        DuplicateLine(ctx, X, aIndex, bIndex, a, b);
    }
    ListBoxProcess(ctx.host, ctx.report.verboseDisplay != 0, ctx.run.ListBoxPageCount,
                   ctx.run.ListboxPageLines);
}

void MatchOkB2A(Context& ctx, int X, const LogRowParts& rows, const indexArr5& aIndex,
                const indexArr5& bIndex, int& dupCnt, const AccountView& aRecord,
                const SlotTable& b, std::string_view matchRow) {
    if (!IsApplication(X)) return;
    ctx.run.EntMatchFound = true;
    ++dupCnt;
    ++ctx.stats.EntXtoIDVmatches[Ix(X)];
    if (matchRow.empty()) {
        rows.write(ctx.reportSink(), kPrimaryApp, LogRowParts::kMatch, aRecord, b);
    } else {
        WriteChannelLine(ctx.reportSink(), kChannelGenLog,
                         matchRow);  // the same row, made by the match helper
    }
    // Only these read more of App1's values, and most matches need neither.
    if (ctx.report.verboseDisplay || dupCnt > 1) {
        const SlotTable a(aRecord);
        if (ctx.report.verboseDisplay) {
            listboxQAV(ctx.host, ctx.report.verboseDisplay != 0,
                       PairLine("Match:", ctx.run.systemname[Ix(X)].view(),
                                ctx.run.systemname[1].view(), b.slot(bIndex[1]), b.slot(bIndex[2]),
                                a.slot(aIndex[0]), a.slot(aIndex[2])));
        }
        if (dupCnt > 1) {
            ++ctx.stats.EntXtoIDVdups[Ix(X)];
            rows.write(ctx.reportSink(), kPrimaryApp, LogRowParts::kDuplicate, a, b);
            DuplicateLine(ctx, X, aIndex, bIndex, a, b);
        }
    }
    ListBoxProcess(ctx.host, ctx.report.verboseDisplay != 0, ctx.run.ListBoxPageCount,
                   ctx.run.ListboxPageLines);
}

}  // namespace

indexArr5 IndexArr5Of(const Context& ctx, int app) {
    if (app < 1 || app > kAppCount) return {};
    const std::size_t k = Ix(app);
    const EntityR& e = ctx.project.ent;
    return {PositionOfRow(ctx.stores, app, e.EntdnIdx[k]),
            PositionOfRow(ctx.stores, app, e.EntFirstNameIdx[k]),
            PositionOfRow(ctx.stores, app, e.EntLastNameIdx[k]),
            PositionOfRow(ctx.stores, app, e.EntNamingIdx[k]),
            PositionOfRow(ctx.stores, app, e.EntUIDIdx[k])};
}

int qavRepParallelEnt1EntX(Context& ctx, int X, int direction, MatchScan scan) {
    if (direction != 1 && direction != 2) return X;
    if (!IsApplication(X)) {
        LogSetUpFailure(ctx, X);
        return X;
    }
    ctx.run.qavActiveApp = X;
    if (!SetUpRules(ctx, X)) {
        LogSetUpFailure(ctx, X);
        return X;
    }
    ctx.run.Count = 1;
    return direction == 1 ? ParallelApp1ToApp(ctx, X, scan) : ParallelAppToApp1(ctx, X, scan);
}

int qavRepCascadeEnt1EntX(Context& ctx, int AppMask, int /*mode*/, MatchScan scan) {
    ctx.run.qavActiveApp = AppMask;
    ctx.selection.CascadeList = SelectionListText(AppMask);

    // The applications after App1, in ascending order; each keeps its own rules.
    std::vector<int> apps;
    for (int y : SelectionApps(AppMask)) {
        if (y != 1) apps.push_back(y);
    }
    bool ready = (AppMask & 2) != 0 && (AppMask & ~62) == 0 && !apps.empty();
    for (std::size_t k = 0; ready && k < apps.size(); ++k) ready = SetUpRules(ctx, apps[k]);
    if (!ready) {
        LogSetUpFailure(ctx, AppMask);
        return AppMask;
    }

    const indexArr5 app1Index = IndexArr5Of(ctx, 1);
    const indexArr5 aIndex = {app1Index[0], app1Index[1], app1Index[2], 0, 0};
    struct Target {
        int app;
        MatchRules rules;
        indexArr5 bIndex;
        // Before the inner side, whose helper uses it: members end in reverse order.
        std::unique_ptr<LogRowParts> rows;
        std::unique_ptr<InnerSide> inner;
    };
    const AccountStore& app1 = ctx.stores[1].accounts;
    std::vector<Target> targets;
    targets.reserve(apps.size());
    for (int y : apps) {
        const indexArr5 yIndex = IndexArr5Of(ctx, y);
        Target t{y,
                 MatchRules::Of(ctx, y),
                 {0, yIndex[1], yIndex[2], 0, 0},
                 std::make_unique<LogRowParts>(ctx.rowSources(), y),
                 nullptr};
        // Normalised as in parallel mode: a plain upper-cased copy would keep leading
        // zeros and ignore the case setting, so accounts that parallel mode matches (even
        // byte-identical lower-case ones) would be orphans here.
        t.inner = std::make_unique<InnerSide>(ctx, t.rules, MatchDirection::kApp1Outer,
                                              ctx.stores[y].accounts, app1,
                                              MatchUpper::kAsciiOrEmpty, scan, t.rows.get());
        targets.push_back(std::move(t));
    }

    ClearWideSlots(ctx.output);
    ctx.run.Count = 1;
    for (std::size_t i = 0; i < app1.size() && !ctx.StopRequested; ++i) {
        const AccountView a = app1[i];
        const SlotTable aSlots(a);
        for (Target& t : targets) {
            MatchApp1Record(ctx, t.app, t.rules, *t.rows, *t.inner, aIndex, t.bIndex, i, a, aSlots);
        }
        FinishWideRow(ctx.reportSink(), ctx.rowSources());
        if (const int status = EndOuterRecord(ctx); status != 0) return status;
    }
    return 0;
}

}  // namespace qav
