// Parallel matching benchmark: App1 and App2 with N accounts each (9 in 10 App2 accounts
// carry the employee number of an App1 account, without its leading zeros and in another
// order), one rule (empNo#employeeID), a schema map with three data-flow rows and account
// control on both sides. The accounts are written as two exports and loaded as a report
// run loads them (timed: the target is a pass that takes less time than these two loads).
// Then it times what a parallel run does for App2 after loading: create
// the report and rectification files and write their headers, the App1 -> App2 pass (with
// the business rules and their rows and change records), the App2 -> App1 pass, and
// closing the files, all in a temporary project folder. Prints the times, the doubling
// ratios (target: doubling N at most doubles the time plus 15%, so a ratio <= 2.30) and
// the output sizes. The nested reference scan runs at the small size, and its output
// files are compared with the indexed run's byte for byte.
//
//   parallel_bench              nested and indexed at 10,000; indexed at 250,000,
//                               500,000 and 1,000,000
//   parallel_bench N [N ...]    indexed at the given sizes (nested too up to 20,000)
//
// With QAV_BENCH_KEEP_OUTPUT=DIR the output folder of the last run is kept as DIR (the
// report viewer's benchmark reads its logs).
//
// With QAV_PERF_CTL set to the control fifo of `perf record -D -1 --control=fifo:...`,
// the profiler records the two passes only.

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/host.h"
#include "base/text.h"
#include "bench_support.h"
#include "engine/matching_passes.h"
#include "loading/account_store.h"
#include "loading/load_driver.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "project/records.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/load_steps.h"

namespace {

using namespace qav;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t kNestedLimit = 20000;

using bench::Rng;
using bench::Seconds;

// Turns a waiting profiler on or off (see the top of this file).
void ProfilerControl(const char* command) {
    static const char* const fifo = std::getenv("QAV_PERF_CTL");
    if (fifo == nullptr) return;
    std::ofstream ctl(fifo);
    ctl << command << '\n';
}

const char* const kGiven[] = {"Ann", "Bob", "Cleo", "Dan", "Eva", "Finn", "Greta", "Hugo"};
const char* const kSur[] = {"Anders", "Brown",  "Costa",  "Dubois", "Evans", "Fischer",
                            "Garcia", "Hansen", "Ivanov", "Jensen", "Olsen", "Rossi"};
const char* const kTitle[] = {"Engineer", "Manager", "Clerk", "Analyst"};

struct SchemaRowSpec {
    const char* name;
    const char* code;
};

void SetApp(Context& ctx, int app, const char* type, const char* name,
            const std::vector<SchemaRowSpec>& rows) {
    const auto k = static_cast<std::size_t>(app);
    ctx.project.ent.systemtype[k] = type;
    ctx.project.ent.systemname[k] = name;
    SchemaList& list = ctx.project.schema[k];
    list.clear();
    for (const SchemaRowSpec& r : rows) {
        EntSchemaR row;
        row.RecNo = static_cast<std::int32_t>(list.size()) + 1;
        row.attrName = r.name;
        row.attrNameUp = UpperAscii(r.name);
        row.attrSp1 = r.code;
        SpecialCode c{};
        if (SpecialCodeOf(row.attrSp1.view(), c)) {
            ctx.project.ent.StoreSpecialAttr(c, app, r.name, static_cast<std::uint8_t>(row.RecNo));
        }
        list.push_back(row);
    }
    ctx.project.rec.SchemaLoaded[k] = 1;
    ctx.project.rec.AppEnabled[k] = 1;
    ctx.project.rec.AccountStoreLoaded[k] = kStoreReady;
    ctx.project.SchemaRowCount[k] = static_cast<int>(list.size()) + 1;
    BuildAttrPositionMap(ctx.project, ctx.stores, app);
}

void SetUpProject(Context& ctx, const fs::path& folder) {
    fs::create_directories(folder / "output");
    ctx.project.rec.ProjPath = folder.string() + "/";
    ctx.project.SetProjName("Bench");
    ctx.project.rec.ProjNo = "B1";
    if (OpenSystemLog(ctx) != 1) {
        std::fprintf(stderr, "cannot open the system log in %s\n", folder.c_str());
        std::exit(1);
    }
    SetApp(ctx, 1, "eDir", "Vault",
           {{"dn", "DN"},
            {"cn", "ACCNT"},
            {"givenName", "GN"},
            {"sn", "SN"},
            {"empNo", "UID"},
            {"mail", ""},
            {"status", ""},
            {"title", ""}});
    SetApp(ctx, 2, "AD", "Corp AD",
           {{"distinguishedName", "DN"},
            {"sAMAccountName", "ACCNT"},
            {"givenName", "GN"},
            {"sn", "SN"},
            {"employeeID", "UID"},
            {"mail", ""},
            {"userAccountControl", ""},
            {"title", ""}});
    ctx.run.systemcategory[1] = "LDAP";
    ctx.run.systemcategory[2] = "LDAP";
    MatchRuleSet& rules = ctx.project.matchRules.sets[2];
    rules.cell[3] = "empNo#employeeID";
    rules.cell[4] = "-1#-1";
    rules.cell[5] = "-1#-1";
    auto& map = ctx.project.schemaMap.cells[2];
    const char* rows[][4] = {{"givenName#givenName", "IDV", "sync", "ignore"},
                             {"sn#sn", "App", "sync", "sync"},
                             {"title#title", "None", "sync", "sync"}};
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 4; ++c) map[r + 1][c + 1] = rows[r][c];
    }
    ctx.project.ent.EntityAccntCtrlAttr[1] = "status";
    ctx.project.ent.EntityAccntCtrlAttrVal[1] = "active";
    ctx.project.ent.EntityAccntCtrlAttr[2] = "userAccountControl";
    ctx.project.ent.EntityAccntCtrlAttrVal[2] = "512";
}

// App1: 8-digit employee numbers with leading zeros. App2: the same accounts in another
// order, 9 in 10 with the App1 number without zeros, a few with another given name,
// surname or title (findings) or a disabled account.
void FillStores(Context& ctx, std::size_t n) {
    ctx.stores[1].accounts.clear();
    ctx.stores[2].accounts.clear();
    Rng rng;
    EntSystemMemR rec;
    char num[32];
    std::vector<std::uint32_t> given(n), sur(n), title(n);
    for (std::size_t i = 0; i < n; ++i) {
        rec.clear();
        rec.RecNo = static_cast<std::int32_t>(i + 1);
        const std::string user = "u" + std::to_string(i);
        given[i] = rng.next() % std::size(kGiven);
        sur[i] = rng.next() % std::size(kSur);
        title[i] = rng.next() % std::size(kTitle);
        rec.setSlot(1, "cn=" + user + ",ou=staff,o=corp");
        rec.setSlot(2, user);
        rec.setSlot(3, kGiven[given[i]]);
        rec.setSlot(4, kSur[sur[i]]);
        std::snprintf(num, sizeof num, "%08zu", 1000 + 7 * i);
        rec.setSlot(5, num);
        rec.setSlot(6, user + "@corp.example");
        rec.setSlot(7, rng.next() % 20 == 0 ? "inactive" : "active");
        rec.setSlot(8, kTitle[title[i]]);
        ctx.stores[1].accounts.append(rec);
    }
    const std::vector<std::size_t> order = bench::ShuffledOrder(n, rng);
    for (std::size_t j = 0; j < n; ++j) {
        rec.clear();
        rec.RecNo = static_cast<std::int32_t>(j + 1);
        const std::size_t owner = order[j];
        const bool matching = rng.next() % 10 != 0;
        const std::string user = "u" + std::to_string(owner);
        rec.setSlot(1, "CN=" + user + ",OU=Users,DC=corp,DC=example");
        rec.setSlot(2, user);
        const std::uint32_t r = rng.next() % 100;
        rec.setSlot(3, kGiven[r < 5 ? (given[owner] + 1) % std::size(kGiven) : given[owner]]);
        rec.setSlot(4, kSur[r >= 95 ? (sur[owner] + 1) % std::size(kSur) : sur[owner]]);
        rec.setSlot(5, std::to_string(matching ? 1000 + 7 * owner : 900000000U + j));
        rec.setSlot(6, user + "@corp.example");
        rec.setSlot(7, r % 25 == 0 ? "514" : "512");
        rec.setSlot(8, kTitle[r % 10 == 3 ? (title[owner] + 1) % std::size(kTitle) : title[owner]]);
        ctx.stores[2].accounts.append(rec);
    }
}

// Writes the application's store as a ";"-delimited export with a header of its schema
// names (no value holds a ";").
void WriteExport(const Context& ctx, int app, const fs::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto k = static_cast<std::size_t>(app);
    const SchemaList& rows = ctx.project.schema[k];
    for (std::size_t i = 0; i < rows.size(); ++i)
        out << (i > 0 ? ";" : "") << rows[i].attrName.view();
    out << "\r\n";
    std::string line;
    for (AccountView acc : ctx.stores[app].accounts) {
        line.clear();
        for (int p = 1; p <= static_cast<int>(rows.size()); ++p) {
            if (p > 1) line += ';';
            line += acc.slot(p);
        }
        line += "\r\n";
        out << line;
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// Replaces the stores by loading them from exports of what they hold, as a report run
// does; returns the seconds the two loads took.
double LoadFromExports(Context& ctx, const fs::path& folder) {
    fs::create_directories(folder / "input");
    ctx.shell.StartFolder = folder.string() + "/";
    for (int app : {1, 2}) {
        const auto k = static_cast<std::size_t>(app);
        const std::string name = "app" + std::to_string(app) + ".csv";
        WriteExport(ctx, app, folder / "input" / name);
        EntityR& ent = ctx.project.ent;
        ent.EntityInputType[k] = "CSV";
        ent.EntityCSVdelim[k] = ";";
        ent.EntityCSVHeaderYN[k] = "Y";
        ent.EntityFileReturnMethod[k] = "CRLF";
        ent.EntityPathAutoMan[k] = "MAN";
        ent.EntityPath[k] = (folder / "input").string() + "/";
        ent.EntityFileName[k] = name;
        ctx.selection.LoadSelection[k] = 1;
        ctx.stores[app].accounts.clear();
    }
    const auto t0 = Clock::now();
    for (int app : {1, 2}) {
        if (const int r = qavLoadEntXSystemtoMem(ctx, app); r != 0) {
            std::fprintf(stderr, "loading App%d failed with %d\n", app, r);
            std::exit(1);
        }
    }
    return Seconds(Clock::now() - t0);
}

struct Timing {
    double open = 0, passA = 0, passB = 0, close = 0;
    double cpu = 0;  // processor time of the whole run (user + system)
    double total() const { return open + passA + passB + close; }
    double load = 0;  // loading the two exports the run matches
    std::uintmax_t bytes = 0;
    std::map<std::string, std::string> files;  // name -> content (small runs only)
};

// One parallel run for App2 in a fresh project folder.
Timing RunOnce(const fs::path& folder, std::size_t n, MatchScan scan, bool keepFiles,
               qavGlobStatsR* statsOut) {
    NullHost host;
    Context ctx(host);
    SetUpProject(ctx, folder);
    FillStores(ctx, n);
    Timing t;
    t.load = LoadFromExports(ctx, folder);
    const std::clock_t c0 = std::clock();
    const auto t0 = Clock::now();
    ctx.selection.AppMask = 2 + 4;
    ctx.selection.CascadeList = "1|2";
    ctx.run.qavReportMode = kModeParallel;
    const std::string outputFolder = RunOutputFolder(ctx);
    for (int a : {1, 2}) {
        if (CreateRectFiles(ctx.output, ctx.report, ctx.project, outputFolder, a) != 0) {
            std::fprintf(stderr, "cannot create the rectification files\n");
            std::exit(1);
        }
    }
    AssignLogFiles(ctx.report, ctx.project);
    if (CreateLogFiles(ctx.reportSink(), ctx.report, outputFolder) != 0) {
        std::fprintf(stderr, "cannot create the report files\n");
        std::exit(1);
    }
    for (ReportHeader header : {ReportHeader::MatchOrphans, ReportHeader::BusRules,
                                ReportHeader::GenLog, ReportHeader::Rect}) {
        xRepWriteFileHeaders(ctx.reportSink(), ctx.rowSources(), ctx.report, outputFolder, header,
                             0);
    }
    ctx.run.Count = 1;
    ProfilerControl("enable");
    const auto t1 = Clock::now();
    PassBackCandidates passBack;
    int rc = qavRepParallelEnt1EntX(ctx.runRecords(), 2, PassDirection::kApp1ToApp, passBack, scan);
    const auto t2 = Clock::now();
    ctx.run.Count = 1;
    if (rc == 0)
        rc = qavRepParallelEnt1EntX(ctx.runRecords(), 2, PassDirection::kAppToApp1, passBack, scan);
    const auto t3 = Clock::now();
    ProfilerControl("disable");
    if (CloseReportFiles(ctx.reportSink()) != 0 || rc != 0) {
        std::fprintf(stderr, "run failed: %d %s\n", rc, ReportWriteError(ctx.output).c_str());
        std::exit(1);
    }
    const auto t4 = Clock::now();
    t.cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    t.open = Seconds(t1 - t0);
    t.passA = Seconds(t2 - t1);
    t.passB = Seconds(t3 - t2);
    t.close = Seconds(t4 - t3);
    for (const auto& e : fs::directory_iterator(folder / "output")) {
        // The loads' own files (export copies, load logs, account dumps) are not the run's.
        if (e.path().filename().string().starts_with("zent")) continue;
        t.bytes += e.file_size();
        if (keepFiles) {
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            t.files[e.path().filename().string()] = s.str();
        }
    }
    if (statsOut != nullptr) *statsOut = ctx.stats;
    // The report files of the last run kept for the report viewer's benchmark.
    if (const char* keep = std::getenv("QAV_BENCH_KEEP_OUTPUT"); keep != nullptr && *keep != 0) {
        fs::remove_all(keep);
        fs::rename(folder / "output", keep);
    }
    fs::remove_all(folder);
    return t;
}

void Print(const char* what, std::size_t n, const Timing& t) {
    std::printf(
        "  %-8s N=%8zu: total %8.3f s (files+headers %.3f, App1->App2 %.3f, App2->App1 %.3f,"
        " close %.3f; processor %.3f s), %6.0f ns per account per direction, output %.1f MB\n",
        what, n, t.total(), t.open, t.passA, t.passB, t.close, t.cpu,
        t.total() * 1e9 / (2.0 * static_cast<double>(n)), static_cast<double>(t.bytes) / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {10000, 250000, 500000, 1000000};
    const fs::path base =
        fs::temp_directory_path() / ("qav_parallel_bench_" + std::to_string(getpid()));

    std::printf("Parallel run for App2 (both directions, business rules, files written)\n");
    struct Point {
        std::size_t n;
        double elapsed;
        double cpu;
    };
    std::vector<Point> indexed;
    for (std::size_t n : sizes) {
        const bool nested = n <= kNestedLimit;
        qavGlobStatsR stats;
        // The machine is shared: the indexed run is timed best of 3 (elapsed and processor
        // time each).
        Timing ix = RunOnce(base / "ix", n, MatchScan::kIndexed, nested, &stats);
        for (int run = 1; run < 3; ++run) {
            const Timing again = RunOnce(base / "ix", n, MatchScan::kIndexed, false, nullptr);
            if (again.total() < ix.total()) {
                ix.open = again.open;
                ix.passA = again.passA;
                ix.passB = again.passB;
                ix.close = again.close;
            }
            if (again.cpu < ix.cpu) ix.cpu = again.cpu;
            if (again.load < ix.load) ix.load = again.load;
        }
        Print("indexed", n, ix);
        std::printf("           loading the two exports %.3f s; pass / load = %.2f (target < 1)\n",
                    ix.load, ix.total() / ix.load);
        std::printf(
            "           matches %d / %d, orphans %d / %d, findings %d + %d, account control %d\n",
            stats.IDVtoEntXmatches[2], stats.EntXtoIDVmatches[2], stats.IDVtoEntXorphans[2],
            stats.EntXtoIDVorphans[2], stats.IDVimpactEntX[2], stats.EntXimpactIDV[2],
            stats.AccntCtrlIDVactEntinact[2] + stats.AccntCtrlEntactIDVinact[2]);
        if (nested) {
            const Timing ref = RunOnce(base / "nested", n, MatchScan::kNested, true, nullptr);
            Print("nested", n, ref);
            std::printf("           nested / indexed = %.0f; output files byte-identical: %s\n",
                        ref.total() / ix.total(), ref.files == ix.files ? "yes" : "NO");
        } else {
            indexed.push_back({n, ix.total(), ix.cpu});
        }
    }
    for (std::size_t i = 1; i < indexed.size(); ++i) {
        const Point& a = indexed[i - 1];
        const Point& b = indexed[i];
        const double sizeRatio = static_cast<double>(b.n) / static_cast<double>(a.n);
        std::printf("N x %.1f (%zu -> %zu): elapsed x %.2f, processor x %.2f (target <= %.2f)\n",
                    sizeRatio, a.n, b.n, b.elapsed / a.elapsed, b.cpu / a.cpu, sizeRatio * 1.15);
    }
    fs::remove_all(base);
    return 0;
}
