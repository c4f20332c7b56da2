// Report viewer benchmark: opens report logs (the match-orphan and data-flow logs of a large
// run) as the viewer's tables do and prints, per file, the time until the first rows are
// shown against the time `wc -l` takes on the same file (target: at most 2 x), the memory
// the table keeps beside the file's pages in bytes per line (target: < 16), and the time to
// jump to the last row (target: < 100 ms). Each figure is the best of 3 (the machine is
// shared); the figures are printed, not judged. Each file is measured in a process of its
// own: one opened after another would reuse the heap the first one freed and show less
// growth than a user opening it sees.
//
//   QAV_BENCH_KEEP_OUTPUT=/tmp/run parallel_bench 1000000     # a 1,000,000-account run
//   viewer_bench /tmp/run/*_matchorphans.csv /tmp/run/*_busrulegen.csv

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "viewing/ui/report_table_model.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Resident memory that is not a mapped file's page (anonymous), in bytes.
long long AnonymousBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kb = 0;
    while (status >> key) {
        if (key == "RssAnon:") {
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

double WcMs(const std::string& path) {
    const std::string cmd = "wc -l '" + path + "' > /dev/null";
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t0 = Clock::now();
        if (std::system(cmd.c_str()) != 0) return -1;
        best = std::min(best, Ms(Clock::now() - t0));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_bench FILE...\n");
        return 2;
    }
    if (argc > 2) {
        int failed = 0;
        for (int i = 1; i < argc; ++i) {
            std::fflush(stdout);
            const pid_t child = ::fork();
            if (child == 0) {
                char* one[] = {argv[0], argv[i], nullptr};
                ::execv("/proc/self/exe", one);
                std::_Exit(127);
            }
            int status = 0;
            if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
                WEXITSTATUS(status) != 0)
                failed = 1;
        }
        return failed;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        const std::string path = argv[1];
        const double wc = WcMs(path);  // also brings the file into the page cache
        double firstRows = 1e30;
        double lastRow = 1e30;
        long long rows = 0;
        long long extra = 0;
        std::size_t indexBytes = 0;
        for (int run = 0; run < 3; ++run) {
            QTableView view;
            view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view.resize(967, 500);
            auto* model = new qav::ui::ReportTableModel(&view);
            view.setModel(model);
            view.show();
            QApplication::processEvents();
            const long long before = AnonymousBytes();
            const auto t0 = Clock::now();
            if (!model->load(path, ",")) {
                std::fprintf(stderr, "cannot open %s\n", path.c_str());
                return 1;
            }
            view.repaint();  // the first rows drawn
            firstRows = std::min(firstRows, Ms(Clock::now() - t0));
            const long long after = AnonymousBytes();
            rows = model->rowCount();
            indexBytes = model->indexBytes();
            // The first run shows the growth; later ones may reuse what the first freed.
            extra = std::max(extra, after - before);
            const auto t1 = Clock::now();
            view.scrollToBottom();
            view.repaint();
            const QString last =
                model->data(model->index(model->rowCount() - 1, 0), Qt::DisplayRole).toString();
            lastRow = std::min(lastRow, Ms(Clock::now() - t1));
            if (run == 0 && last.isNull())
                std::fprintf(stderr, "no last row in %s\n", path.c_str());
        }
        const double lines = static_cast<double>(rows + 1);
        std::printf(
            "%s\n  %lld lines: first rows shown %.1f ms, wc -l %.1f ms (ratio %.2f, target "
            "<= 2)\n  offsets %.2f bytes per line, anonymous memory grown by %.2f bytes per "
            "line (target < 16)\n  jump to the last row %.2f ms (target < 100)\n",
            path.c_str(), rows + 1, firstRows, wc, firstRows / wc,
            static_cast<double>(indexBytes) / lines, static_cast<double>(extra) / lines, lastRow);
    }
    return 0;
}
