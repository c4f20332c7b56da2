#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/host.h"
#include "cli/cli.h"

namespace qav {
class Context;
}

namespace qav::cli {

// The host of the `qav` command: progress-list lines go to `out`, messages and questions
// to `err` (every question is answered No), labels are not shown. When the environment
// asks for it, a one-line progress bar is kept on `err` and cleared before any other line
// is written, and an interrupt (Ctrl-C) requests a stop as the Stop button does.
class CliHost : public Host {
public:
    CliHost(std::ostream& out, std::ostream& err, const Environment& env);

    // The run whose stop an interrupt requests.
    void attach(Context* ctx) { m_ctx = ctx; }

    void showMessage(std::string_view text) override;
    void showError(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void addProgressLine(std::string_view line) override;
    void setStatus(std::string_view text) override;
    void setWorkingWith(std::string_view text) override;
    void setCount(std::string_view) override {}
    void setProgressMax(long long max) override;
    void setProgress(long long position) override;
    void advanceProgress(long long step) override;
    void pump() override;

    // Clears the progress bar and writes the last status text (if any) to `out`.
    void finish();
    bool hasStatus() const { return m_hasStatus; }
    const std::string& status() const { return m_status; }

    // The progress bar's text for the current state, cut to `width` characters.
    std::string barText(int width) const;

private:
    void writeLine(std::ostream& stream, std::string_view text);
    void clearBar();
    void drawBar(bool force);

    std::ostream& m_out;
    std::ostream& m_err;
    Environment m_env;
    Context* m_ctx = nullptr;
    bool m_stopSent = false;

    std::string m_status;
    bool m_hasStatus = false;
    std::string m_phase;    // "Loading ..." of the application being loaded
    std::string m_working;  // the "Working with:" text of the loaders
    bool m_matching = false;
    long long m_max = 0;
    long long m_pos = 0;
    bool m_barShown = false;
    std::chrono::steady_clock::time_point m_lastDraw{};
};

// Ctrl-C while the guard lives sets a flag (the handler does nothing else); a second
// Ctrl-C ends the process as usual. The previous handling comes back with the guard's end.
class InterruptGuard {
public:
    explicit InterruptGuard(bool enable);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    bool m_enabled = false;
};

// True once Ctrl-C was pressed under an InterruptGuard (reset by each new guard).
bool InterruptRequested();

}  // namespace qav::cli
