// Window run benchmark: a parallel run of App1 and App2 with N accounts each, started from
// the main window (offscreen) and from `qav run` on the same project, side by side.
//
// The project is a copy of examples/demo whose App1 (LDIF) and App2 (CSV) exports are
// replaced by N generated accounts each: 9 in 10 App2 accounts carry the employee number of
// an App1 account, in another order; a few differ in a name or title or are disabled.
// Each round runs `qav run --apps 1,2` as a child process, then the window: open the
// project, click App1 and App2, press Run, close (after one untimed `qav run`, and with the
// disk synced before each, so that both sides start alike). Printed per round: the
// command's time, the window's time for the run alone and for open + run + close, their
// ratio (target: the window at most 1.15 x the command), and the longest gap between two
// turns of the window's event loop during its run (target: below 100 ms).
//
//   window_run_bench            1,000,000 accounts each, one round
//   window_run_bench N [R]      N accounts each, R rounds
//
// With QAV_BENCH_TRACE set, every gap of more than 50 ms between two pumps of the run is
// printed with the last progress line before it (where the run does not pump).

#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "shell/context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/progress_model.h"
#include "shell/ui/qt_host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::Rng;
using bench::Seconds;

const char* const kGiven[] = {"Ann", "Bob", "Cleo", "Dan", "Eva", "Finn", "Greta", "Hugo"};
const char* const kSur[] = {"Anders", "Brown",  "Costa",  "Dubois", "Evans", "Fischer",
                            "Garcia", "Hansen", "Ivanov", "Jensen", "Olsen", "Rossi"};
const char* const kTitle[] = {"Engineer", "Manager", "Clerk", "Analyst"};

// The demo's App1 and App2 exports with n accounts each.
void WriteExports(const fs::path& input, std::size_t n) {
    Rng rng;
    std::vector<std::uint8_t> given(n), sur(n), title(n);
    {
        std::ofstream ldif(input / "vault.ldif", std::ios::binary | std::ios::trunc);
        ldif << "version: 1\n\n";
        for (std::size_t i = 0; i < n; ++i) {
            given[i] = static_cast<std::uint8_t>(rng.next() % std::size(kGiven));
            sur[i] = static_cast<std::uint8_t>(rng.next() % std::size(kSur));
            title[i] = static_cast<std::uint8_t>(rng.next() % std::size(kTitle));
            const std::string user = "u" + std::to_string(i);
            ldif << "dn: cn=" << user
                 << ",ou=users,o=demo\nobjectClass: inetOrgPerson\ncn: " << user
                 << "\ngivenName: " << kGiven[given[i]] << "\nsn: " << kSur[sur[i]]
                 << "\nworkforceID: " << 100000 + i << "\nmail: " << user
                 << "@example.com\ntitle: " << kTitle[title[i]]
                 << "\nloginDisabled: " << (rng.next() % 20 == 0 ? "TRUE" : "FALSE") << "\n\n";
        }
    }
    std::ofstream csv(input / "corp_ad.csv", std::ios::binary | std::ios::trunc);
    csv << "distinguishedName,sAMAccountName,givenName,sn,employeeID,mail,title,"
           "telephoneNumber,manager,lastLogonTimestamp,userAccountControl,memberOf\n";
    const std::vector<std::size_t> order = bench::ShuffledOrder(n, rng);
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t owner = order[j];
        const std::string user = "u" + std::to_string(owner);
        const std::uint32_t r = rng.next() % 100;
        const bool matching = r % 10 != 7;
        csv << "\"CN=" << user << ",OU=Staff,DC=corp,DC=example\"," << user << ','
            << kGiven[r < 5 ? (given[owner] + 1) % std::size(kGiven) : given[owner]] << ','
            << kSur[r >= 95 ? (sur[owner] + 1) % std::size(kSur) : sur[owner]] << ','
            << (matching ? 100000 + owner : 900000000 + j) << ',' << user << "@corp.example,"
            << kTitle[r % 10 == 3 ? (title[owner] + 1) % std::size(kTitle) : title[owner]]
            << ",,,133306758520000000," << (r % 25 == 0 ? "514" : "512")
            << ",\"CN=Domain Users,OU=Groups,DC=corp,DC=example\"\n";
    }
}

double TimeCommand(const fs::path& project) {
    QProcess cli;
    cli.setWorkingDirectory(QString::fromStdString(project.string()));
    cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = Clock::now();
    cli.start(QStringLiteral(QAV_CLI_PATH), {"run", "--apps", "1,2"});
    cli.waitForFinished(-1);
    const double s = Seconds(Clock::now() - start);
    if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "qav run failed (exit %d)\n", cli.exitCode());
        std::exit(1);
    }
    return s;
}

struct WindowTimes {
    double run = 0;    // Run pressed until the run returned
    double total = 0;  // the project opened, the run, the window closed
    double longestGapMs = 0;
    long long turns = 0;
};

WindowTimes TimeWindow(const fs::path& project) {
    WindowTimes t;
    const fs::path previous = fs::current_path();
    fs::current_path(project);
    const auto start = Clock::now();
    {
        qav::ui::QtHost host;
        host.setScripted(true);
        qav::Context ctx(host);
        qav::ui::MainWindow window(ctx, host, {});
        window.show();
        if (window.firstActivation() != qav::ui::MainWindow::Startup::kReady) {
            std::fprintf(stderr, "the window did not open the project\n");
            std::exit(1);
        }
        for (const char* name : {"ArchEnt1Image1", "ArchEnt2Image1"})
            window.findChild<QToolButton*>(name)->click();

        // A zero timer fires once per turn of the event loop.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer turn;
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
            ++t.turns;
        });
        qint64 lastPump = 0;
        auto* progress = qobject_cast<qav::ui::ProgressListModel*>(
            window.findChild<QAbstractItemView*>("ListBox1")->model());
        if (std::getenv("QAV_BENCH_TRACE") != nullptr) {
            host.setPumpHook([&] {
                const qint64 now = clock.nsecsElapsed();
                if (now - lastPump > 50'000'000 && progress->lineCount() > 0) {
                    std::fprintf(stderr, "gap %.0f ms after: %s\n", double(now - lastPump) / 1e6,
                                 progress->lineAt(progress->lineCount() - 1).c_str());
                }
                lastPump = now;
            });
        }
        turn.start();
        clock.start();
        const auto runStart = Clock::now();
        window.findChild<QPushButton*>("RunButton1")->click();
        t.run = Seconds(Clock::now() - runStart);
        longest = std::max(longest, clock.nsecsElapsed() - last);
        turn.stop();
        t.longestGapMs = static_cast<double>(longest) / 1e6;
        if (ctx.shell.ReportRunState != qav::kReportRan || ctx.selection.ReportRun != 1 ||
            ctx.stats.IDVtoEntXmatches[2] == 0) {
            std::fprintf(stderr, "the window's run did not complete\n");
            std::exit(1);
        }
        window.close();
    }
    t.total = Seconds(Clock::now() - start);
    fs::current_path(previous);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t n = argc > 1 ? std::stoul(argv[1]) : 1000000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;

    std::string pattern = (fs::temp_directory_path() / "qav-window-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path project = pattern;
    fs::copy(QAV_DEMO_DIR, project, fs::copy_options::recursive);
    const auto genStart = Clock::now();
    WriteExports(project / "input", n);
    std::printf("window_run_bench: %zu x %zu accounts, parallel, generated in %.1f s\n", n, n,
                Seconds(Clock::now() - genStart));
    std::printf(
        "round  qav run s  window run s  window total s  total/qav  longest gap ms  "
        "turns\n");
    // Not timed: from the first round on, both sides replace the files of a run before them.
    TimeCommand(project);
    for (int r = 1; r <= rounds; ++r) {
        // Each side starts with the files of the run before it on the disk, not still
        // being written out behind it.
        ::sync();
        const double cli = TimeCommand(project);
        ::sync();
        const WindowTimes w = TimeWindow(project);
        std::printf("%5d  %9.2f  %12.2f  %14.2f  %9.3f  %14.1f  %5lld\n", r, cli, w.run, w.total,
                    w.total / cli, w.longestGapMs, w.turns);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(project, ec);
    return 0;
}
