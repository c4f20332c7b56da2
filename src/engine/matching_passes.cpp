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

namespace qav {

namespace {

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
    InnerSide(const RunRecords& records, const MatchRules& rules, MatchDirection dir,
              const AccountStore& inner, const AccountStore& outer, MatchUpper upper,
              MatchScan scan, const LogRowParts* matchRows = nullptr,
              ReverseCandidates* gather = nullptr, const ReverseCandidates* reverse = nullptr)
        : m_run(records.run),
          m_stopRequested(records.stopRequested),
          m_rules(rules),
          m_dir(dir),
          m_inner(inner),
          m_upper(upper),
          m_scan(scan),
          m_stopAtFirst(records.report.options.CheckMultipleMatches == 0) {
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
                m_index.build(rules, dir, inner, [&records] { records.host.pump(); });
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
                m_run.Count2 = static_cast<std::int32_t>(k + 1);
                const AccountView rec = m_inner[k];
                bool more = true;
                if (EvaluateStoredPair(m_rules, m_dir, m_outerCopy, rec) == kPairMatch) {
                    onMatch(rec, std::string_view());
                    more = !m_stopAtFirst;
                }
                m_run.Count2 = static_cast<std::int32_t>(k + 2);
                if (!more || m_stopRequested) return;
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
            m_run.Count2 = static_cast<std::int32_t>(k + 1);
            onMatch(m_ahead->matchedRecord(i, j), m_ahead->matchedRow(i, j));
            m_run.Count2 = static_cast<std::int32_t>(k + 2);
            if (m_stopAtFirst || m_stopRequested) return;
        }
        m_run.Count2 = static_cast<std::int32_t>(m_inner.size() + 1);
    }

private:
    // Only the record counter and the stop flag are read per inner record.
    xRepVarR& m_run;
    const bool& m_stopRequested;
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
    GatheredCandidates(const Stores& stores, int forApp, const MatchRules& r)
        : app(forApp),
          rules(r),
          app1Id(stores[1].accounts.contentsId()),
          app1Size(stores[1].accounts.size()),
          appId(stores[forApp].accounts.contentsId()),
          appSize(stores[forApp].accounts.size()),
          candidates(appSize) {}
    bool fits(const Stores& stores, int forApp, const MatchRules& r) const {
        const AccountStore& a1 = stores[1].accounts;
        const AccountStore& ax = stores[forApp].accounts;
        return forApp == app && r == rules && a1.contentsId() == app1Id && a1.size() == app1Size &&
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
void MatchOkA2B(const RunRecords& records, int app, const LogRowParts& rows,
                const IdentityPositions& app1Identity, const IdentityPositions& appIdentity,
                int& dupCnt, const SlotTable& a, const SlotTable& b, std::string_view matchRow);
void MatchOkB2A(const RunRecords& records, int app, const LogRowParts& rows,
                const IdentityPositions& app1Identity, const IdentityPositions& appIdentity,
                int& dupCnt, const AccountView& a, const SlotTable& b, std::string_view matchRow);

// Compiles app's matching rules for a pass; false when rule 1 cannot be located.
bool SetUpRules(const RunRecords& records, int app) {
    if (qavReportEntAEntBinit(records.project, records.stores, records.run, records.stats,
                              records.log, app) != kRulesReady)
        return false;
    qavRepMultiMatchSetup(records.run, app);
    return true;
}

void LogSetUpFailure(const RunRecords& records, int code) {
    records.log.write("qavRepCheckEnt1EntX - cannot init App for matching - " +
                      std::to_string(code));
}

// The end of every outer record: the progress bar moves on and the host lets pending
// messages run (where the Stop button can set the flag the loops read). A report file
// that failed ends the pass.
int EndOuterRecord(const RunRecords& records) {
    ++records.run.Count;
    records.host.advanceProgress(1);
    records.host.pump();
    return ReportWriteStatus(records.output);
}

// One App1 record against application app in direction A: invalid when its rule-1 value is
// null, otherwise app's records are scanned and every match is recorded and handed to the
// business rules; an App1 record without a match (an invalid one too) is an orphan.
// `aSlots` holds a's values: cascade mode matches one App1 record against several
// applications and finds them once.
void MatchApp1Record(const RunRecords& records, int app, const MatchRules& rules,
                     const LogRowParts& rows, InnerSide& inner,
                     const IdentityPositions& app1Identity, const IdentityPositions& appIdentity,
                     std::size_t i, const AccountView& a, const SlotTable& aSlots) {
    const std::size_t x = Ix(app);
    records.run.EntMatchFound = false;
    records.stats.EntRepObjectCounted[x] = 0;
    records.run.Count2 = 1;
    int dupCnt = 0;
    if (IsNullValue(aSlots.slot(rules.idvPos[1]))) {
        ++records.stats.IDVtoEntinvalidMatchVal[x];
        rows.write(records.reportSink(), kPrimaryApp1, LogRowParts::kInvalid, aSlots, aSlots);
    } else {
        inner.scan(i, a, [&](const AccountView& b, std::string_view matchRow) {
            const SlotTable bSlots(b);
            MatchOkA2B(records, app, rows, app1Identity, appIdentity, dupCnt, aSlots, bSlots,
                       matchRow);
            qavBusRuleProcess(records, app, aSlots, bSlots);
        });
    }
    if (!records.run.EntMatchFound) {
        ++records.stats.IDVtoEntXorphans[x];
        rows.write(records.reportSink(), kPrimaryApp1, LogRowParts::kOrphan, aSlots, aSlots);
    }
}

int ParallelApp1ToApp(const RunRecords& records, int app, MatchScan scan,
                      PassBackCandidates& gatheredForPassBack) {
    const MatchRules rules = MatchRules::Of(records.run, records.report.options, app);
    const IdentityPositions app1Identity = IdentityPositionsOf(records.rowSources(), 1);
    const IdentityPositions appIdentity = IdentityPositionsOf(records.rowSources(), app);
    const AccountStore& app1 = records.stores[1].accounts;
    gatheredForPassBack.reset();
    std::shared_ptr<GatheredCandidates> gathered;
    if (scan == MatchScan::kIndexed && ReverseCandidates::Applies(rules))
        gathered = std::make_shared<GatheredCandidates>(records.stores, app, rules);
    {
        // Made before the inner side, whose helper uses it, and so ended after it.
        const LogRowParts rows(records.rowSources(), app);
        InnerSide inner(records, rules, MatchDirection::kApp1Outer, records.stores[app].accounts,
                        app1, MatchUpper::kAsciiOrEmpty, scan, &rows,
                        gathered ? &gathered->candidates : nullptr);
        // A pass entered with the stop flag set (the pass before it was stopped) examines
        // nothing: an account compared with part of the other side is no orphan.
        for (std::size_t i = 0; i < app1.size() && !records.stopRequested; ++i) {
            const AccountView a = app1[i];
            MatchApp1Record(records, app, rules, rows, inner, app1Identity, appIdentity, i, a,
                            SlotTable(a));
            if (const int status = EndOuterRecord(records); status != 0) return status;
        }
    }
    // The helper has ended: what it gathered is complete unless it was stopped early.
    if (gathered && gathered->candidates.complete()) gatheredForPassBack = std::move(gathered);
    return kPassCompleted;
}

int ParallelAppToApp1(const RunRecords& records, int app, MatchScan scan,
                      PassBackCandidates& gatheredForPassBack) {
    const std::size_t x = Ix(app);
    const MatchRules rules = MatchRules::Of(records.run, records.report.options, app);
    const IdentityPositions app1Identity = IdentityPositionsOf(records.rowSources(), 1);
    const IdentityPositions appIdentity = IdentityPositionsOf(records.rowSources(), app);
    const AccountStore& appAccounts = records.stores[app].accounts;
    // Taken once: the candidates are large and of no use after this pass.
    const PassBackCandidates gathered = std::move(gatheredForPassBack);
    const bool reverse =
        scan == MatchScan::kIndexed && gathered && gathered->fits(records.stores, app, rules);
    // Made before the inner side, whose helper uses it, and so ended after it.
    const LogRowParts rows(records.rowSources(), app);
    InnerSide inner(records, rules, MatchDirection::kAppOuter, records.stores[1].accounts,
                    appAccounts, MatchUpper::kAscii, scan, &rows, nullptr,
                    reverse ? &gathered->candidates : nullptr);
    for (std::size_t j = 0; j < appAccounts.size() && !records.stopRequested; ++j) {
        const AccountView b = appAccounts[j];
        const SlotTable bSlots(b);
        records.run.EntMatchFound = false;
        records.run.Count2 = 1;
        int dupCnt = 0;
        // With two or three rules another rule may still identify the account: the
        // evaluator decides.
        if (IsNullValue(bSlots.slot(rules.appPos[1])) && rules.multiMatch < 2) {
            ++records.stats.EnttoIDVinvalidMatchVal[x];
            rows.write(records.reportSink(), kPrimaryApp, LogRowParts::kInvalid, bSlots, bSlots);
        } else {
            inner.scan(j, b, [&](const AccountView& a, std::string_view matchRow) {
                MatchOkB2A(records, app, rows, app1Identity, appIdentity, dupCnt, a, bSlots,
                           matchRow);
            });
        }
        if (!records.run.EntMatchFound) {
            ++records.stats.EntXtoIDVorphans[x];
            rows.write(records.reportSink(), kPrimaryApp, LogRowParts::kOrphan, bSlots, bSlots);
        }
        if (const int status = EndOuterRecord(records); status != 0) return status;
    }
    return kPassCompleted;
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
void DuplicateLine(const RunRecords& records, int app, const IdentityPositions& app1Identity,
                   const IdentityPositions& appIdentity, const SlotTable& a, const SlotTable& b) {
    if (!records.report.verboseDisplay) return;
    listboxQAV(
        records.host, records.report.verboseDisplay != 0,
        PairLine("-> Duplicate Match:", records.run.systemname[1].view(),
                 records.run.systemname[Ix(app)].view(), a.slot(app1Identity.dn),
                 a.slot(app1Identity.last), b.slot(appIdentity.first), b.slot(appIdentity.last)));
}

void MatchOkA2B(const RunRecords& records, int app, const LogRowParts& rows,
                const IdentityPositions& app1Identity, const IdentityPositions& appIdentity,
                int& dupCnt, const SlotTable& a, const SlotTable& b, std::string_view matchRow) {
    if (!IsApplication(app)) return;
    records.run.EntMatchFound = true;
    ++dupCnt;
    ++records.stats.IDVtoEntXmatches[Ix(app)];
    if (matchRow.empty()) {
        rows.write(records.reportSink(), kPrimaryApp1, LogRowParts::kMatch, a, b);
    } else {
        WriteChannelLine(records.reportSink(), kChannelGenLog,
                         matchRow);  // the same row, made by the match helper
    }
    // The line is shown only in verbose display; most runs never build it.
    if (records.report.verboseDisplay) {
        listboxQAV(records.host, records.report.verboseDisplay != 0,
                   PairLine("Match:", records.run.systemname[1].view(),
                            records.run.systemname[Ix(app)].view(), a.slot(app1Identity.dn),
                            a.slot(app1Identity.last), b.slot(appIdentity.first),
                            b.slot(appIdentity.last)));
    }
    if (dupCnt > 1) {
        ++records.stats.IDVtoEntXdups[Ix(app)];
        rows.write(records.reportSink(), kPrimaryApp1, LogRowParts::kDuplicate, a, b);
        DuplicateLine(records, app, app1Identity, appIdentity, a, b);
    }
    ListBoxProcess(records.host, records.report.verboseDisplay != 0, records.run.ListBoxPageCount,
                   records.run.ListboxPageLines);
}

void MatchOkB2A(const RunRecords& records, int app, const LogRowParts& rows,
                const IdentityPositions& app1Identity, const IdentityPositions& appIdentity,
                int& dupCnt, const AccountView& aRecord, const SlotTable& b,
                std::string_view matchRow) {
    if (!IsApplication(app)) return;
    records.run.EntMatchFound = true;
    ++dupCnt;
    ++records.stats.EntXtoIDVmatches[Ix(app)];
    if (matchRow.empty()) {
        rows.write(records.reportSink(), kPrimaryApp, LogRowParts::kMatch, aRecord, b);
    } else {
        WriteChannelLine(records.reportSink(), kChannelGenLog,
                         matchRow);  // the same row, made by the match helper
    }
    // Only these read more of App1's values, and most matches need neither.
    if (records.report.verboseDisplay || dupCnt > 1) {
        const SlotTable a(aRecord);
        if (records.report.verboseDisplay) {
            listboxQAV(records.host, records.report.verboseDisplay != 0,
                       PairLine("Match:", records.run.systemname[Ix(app)].view(),
                                records.run.systemname[1].view(), b.slot(appIdentity.first),
                                b.slot(appIdentity.last), a.slot(app1Identity.dn),
                                a.slot(app1Identity.last)));
        }
        if (dupCnt > 1) {
            ++records.stats.EntXtoIDVdups[Ix(app)];
            rows.write(records.reportSink(), kPrimaryApp, LogRowParts::kDuplicate, a, b);
            DuplicateLine(records, app, app1Identity, appIdentity, a, b);
        }
    }
    ListBoxProcess(records.host, records.report.verboseDisplay != 0, records.run.ListBoxPageCount,
                   records.run.ListboxPageLines);
}

}  // namespace

int qavRepParallelEnt1EntX(const RunRecords& records, int app, PassDirection direction,
                           PassBackCandidates& gatheredForPassBack, MatchScan scan) {
    if (direction != PassDirection::kApp1ToApp && direction != PassDirection::kAppToApp1)
        return app;
    if (!IsApplication(app)) {
        LogSetUpFailure(records, app);
        return app;
    }
    records.run.qavActiveApp = app;
    if (!SetUpRules(records, app)) {
        LogSetUpFailure(records, app);
        return app;
    }
    records.run.Count = 1;
    return direction == PassDirection::kApp1ToApp
               ? ParallelApp1ToApp(records, app, scan, gatheredForPassBack)
               : ParallelAppToApp1(records, app, scan, gatheredForPassBack);
}

int qavRepCascadeEnt1EntX(const RunRecords& records, int appMask, MatchScan scan) {
    records.run.qavActiveApp = appMask;

    // The applications after App1, in ascending order; each keeps its own rules.
    std::vector<int> apps;
    for (int y : SelectionApps(appMask)) {
        if (y != 1) apps.push_back(y);
    }
    bool ready = (appMask & kApp1Bit) != 0 && (appMask & ~kAllAppsMask) == 0 && !apps.empty();
    for (std::size_t k = 0; ready && k < apps.size(); ++k) ready = SetUpRules(records, apps[k]);
    if (!ready) {
        LogSetUpFailure(records, appMask);
        return appMask;
    }

    // Only App1's dn and names, and the application's names, are shown.
    const IdentityPositions app1All = IdentityPositionsOf(records.rowSources(), 1);
    const IdentityPositions app1Identity = {app1All.dn, 0, 0, app1All.first, app1All.last};
    struct Target {
        int app;
        MatchRules rules;
        IdentityPositions appIdentity;
        // Before the inner side, whose helper uses it: members end in reverse order.
        std::unique_ptr<LogRowParts> rows;
        std::unique_ptr<InnerSide> inner;
    };
    const AccountStore& app1 = records.stores[1].accounts;
    std::vector<Target> targets;
    targets.reserve(apps.size());
    for (int y : apps) {
        const IdentityPositions yAll = IdentityPositionsOf(records.rowSources(), y);
        Target t{y,
                 MatchRules::Of(records.run, records.report.options, y),
                 {0, 0, 0, yAll.first, yAll.last},
                 std::make_unique<LogRowParts>(records.rowSources(), y),
                 nullptr};
        // Normalised as in parallel mode: a plain upper-cased copy would keep leading
        // zeros and ignore the case setting, so accounts that parallel mode matches (even
        // byte-identical lower-case ones) would be orphans here.
        t.inner = std::make_unique<InnerSide>(records, t.rules, MatchDirection::kApp1Outer,
                                              records.stores[y].accounts, app1,
                                              MatchUpper::kAsciiOrEmpty, scan, t.rows.get());
        targets.push_back(std::move(t));
    }

    ClearWideSlots(records.output);
    records.run.Count = 1;
    for (std::size_t i = 0; i < app1.size() && !records.stopRequested; ++i) {
        const AccountView a = app1[i];
        const SlotTable aSlots(a);
        for (Target& t : targets) {
            MatchApp1Record(records, t.app, t.rules, *t.rows, *t.inner, app1Identity, t.appIdentity,
                            i, a, aSlots);
        }
        FinishWideRow(records.reportSink(), records.rowSources());
        if (const int status = EndOuterRecord(records); status != 0) return status;
    }
    return kPassCompleted;
}

}  // namespace qav
