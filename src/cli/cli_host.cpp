/*
 * Adapts the program's Host interface to a terminal: progress-list lines go to `out`, while
 * messages, errors and questions go to `err`. When the environment asks for it, a one-line bar on
 * `err` shows either the loading phase or the matching progress, and it is erased before any other
 * line is written. InterruptGuard installs a SIGINT handler that only sets a flag. pump reads that
 * flag and asks the attached context's run to stop.
 */
#include "cli/cli_host.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <ostream>

#include "shell/context.h"
#include "shell/report_run.h"

namespace qav::cli {

namespace {

// The handler writes only this flag; each InterruptGuard resets it, and pump and
// InterruptRequested read it.
volatile std::sig_atomic_t g_interrupted = 0;
// The handling replaced at install time, which the destructor puts back.
struct sigaction g_previous {};

extern "C" void OnInterrupt(int) {
    g_interrupted = 1;
}

// pump may be called very often, so the bar is redrawn at most once per 100 ms unless forced.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarCells = 24;

}  // namespace

InterruptGuard::InterruptGuard(bool enable) {
    g_interrupted = 0;
    if (!enable) return;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // A second Ctrl-C finds the default action again and ends the process.
    sa.sa_flags = SA_RESETHAND | SA_RESTART;
    // m_enabled is true only if the install succeeded, so the destructor restores only a handler
    // it replaced.
    m_enabled = sigaction(SIGINT, &sa, &g_previous) == 0;
}

InterruptGuard::~InterruptGuard() {
    if (m_enabled) sigaction(SIGINT, &g_previous, nullptr);
}

bool InterruptRequested() {
    return g_interrupted != 0;
}

CliHost::CliHost(std::ostream& out, std::ostream& err, const Environment& env)
    : m_out(out), m_err(err), m_env(env) {}

void CliHost::writeLine(std::ostream& stream, std::string_view text) {
    clearBar();
    stream << text << '\n';
    // Lines of both streams reach a terminal in the order they were written.
    stream.flush();
}

void CliHost::showMessage(std::string_view text) {
    writeLine(m_err, text);
}

void CliHost::showError(std::string_view text) {
    writeLine(m_err, text);
}

// Nothing is read from input: the question is shown with its answer, and the answer is always No.
bool CliHost::askYesNo(std::string_view text) {
    writeLine(m_err, std::string(text) + " [No]");
    return false;
}

void CliHost::addProgressLine(std::string_view line) {
    static constexpr std::string_view kLoading = "-> Loading ";
    // For example, "-> Loading App2" sets the phase to "Loading App2" and drops the previous
    // loader's working text.
    if (line.substr(0, kLoading.size()) == kLoading) {
        m_phase = "Loading " + std::string(line.substr(kLoading.size()));
        m_working.clear();
    }
    writeLine(m_out, line);
}

void CliHost::setStatus(std::string_view text) {
    m_status = text;
    m_hasStatus = true;
}

void CliHost::setWorkingWith(std::string_view text) {
    m_working = text;
}

void CliHost::setProgressMax(long long max) {
    // The bar counts matching from here; the loading steps before it are not part of it.
    m_max = max;
    m_pos = 0;
    m_matching = true;
}

void CliHost::setProgress(long long position) {
    m_pos = position;
}

void CliHost::advanceProgress(long long step) {
    m_pos += step;
}

void CliHost::pump() {
    // A stop is requested at most once, and only while an attached run is still in progress.
    if (g_interrupted != 0 && !m_stopSent && m_ctx != nullptr &&
        m_ctx->stats.EntReportRunStatus1 == kRunInProgress) {
        m_stopSent = true;
        RequestReportStop(*m_ctx);
    }
    drawBar(false);
}

std::string CliHost::barText(int width) const {
    std::string text;
    if (m_matching) {
        // A zero maximum becomes 1 to avoid dividing by zero, and the position is kept within
        // 0..max.
        const long long max = std::max(m_max, 1LL);
        const long long pos = std::clamp(m_pos, 0LL, max);
        // For example, max 200 and pos 50 give 50*24/200 = 6 filled cells and
        // "[######..................] 25% 50/200".
        const auto filled = static_cast<int>(pos * kBarCells / max);
        text = "[" + std::string(static_cast<std::size_t>(filled), '#') +
               std::string(static_cast<std::size_t>(kBarCells - filled), '.') + "] " +
               std::to_string(pos * 100 / max) + "% " + std::to_string(pos) + "/" +
               std::to_string(max);
    } else {
        text = m_phase.empty() ? std::string("Starting") : m_phase;
        if (!m_working.empty()) text += "  " + m_working;
    }
    // The last column stays free so the cursor does not wrap; a width of 1 or less cuts nothing.
    if (width > 1 && static_cast<int>(text.size()) > width - 1) {
        text.resize(static_cast<std::size_t>(width - 1));
    }
    return text;
}

void CliHost::drawBar(bool force) {
    if (!m_env.progressBar) return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDraw < kRedrawInterval) return;
    m_lastDraw = now;
    // "\r" returns to the line start and "\033[K" erases what remains of a longer earlier bar.
    m_err << '\r' << barText(m_env.width) << "\033[K";
    m_err.flush();
    m_barShown = true;
}

void CliHost::clearBar() {
    if (!m_barShown) return;
    m_err << "\r\033[K";
    m_err.flush();
    m_barShown = false;
}

void CliHost::finish() {
    clearBar();
    if (m_hasStatus) writeLine(m_out, m_status);
}

}  // namespace qav::cli
