#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/host.h"

class QLabel;
class QListView;
class QProgressBar;
class QWidget;

namespace qav::ui {

class ProgressListModel;

// The desktop program's host: message boxes and questions, the progress list and bar, the
// result labels (found by object name) and the loaded markers of the main window. Windows
// send their own messages through it as well, so a scripted host (tests) records every text
// and answers every question from its script without ever showing a modal box.
class QtHost : public Host {
public:
    enum class Kind { kMessage, kError, kQuestion };
    struct Shown {
        Kind kind;
        std::string text;
    };

    QtHost();

    // The main window's parts the host writes to; any of them may be absent.
    struct Targets {
        QWidget* window = nullptr;  // parent of the boxes; labels are looked up below it
        ProgressListModel* progress = nullptr;
        QListView* progressView = nullptr;
        QLabel* status = nullptr;
        QLabel* workingWith = nullptr;
        QLabel* count = nullptr;
        QProgressBar* bar = nullptr;
        // The run's colouring of the progress list (RunSelection::ProgressDrawMode), read
        // whenever lines reach the list.
        const std::uint8_t* drawMode = nullptr;
    };
    void attach(const Targets& targets);

    // Scripted mode: no box is shown; questions take the next answer (No when none is left).
    void setScripted(bool scripted) { m_scripted = scripted; }
    bool scripted() const { return m_scripted; }
    void scriptAnswers(std::initializer_list<bool> answers) {
        m_answers.insert(m_answers.end(), answers);
    }
    // Called on every pump of a run, before the throttle decides whether the event loop
    // runs: tests act at a known point of a run (press Stop, look at the commands), the
    // bench counts the turns.
    void setPumpHook(std::function<void()> hook) { m_pumpHook = std::move(hook); }

    // Everything shown so far, in order.
    const std::vector<Shown>& shown() const { return m_shown; }
    std::vector<std::string> texts(Kind kind) const;

    void showMessage(std::string_view text) override;
    void showError(std::string_view text) override;
    bool askYesNo(std::string_view text) override;
    void addProgressLine(std::string_view line) override;
    void clearProgressLines() override;
    void selectLastProgressLine() override;
    void setStatus(std::string_view text) override;
    void setWorkingWith(std::string_view text) override;
    void setCount(std::string_view text) override;
    void setProgressMax(long long max) override;
    void setProgress(long long position) override;
    void advanceProgress(long long step) override;
    void pump() override;
    void showLabel(std::string_view name, std::string_view text) override;
    void showLoadedMarker(int app) override;

    // Shows waiting progress lines and runs pending events now, whatever the time.
    void pumpNow();

private:
    // The bar works in ints; long counts are scaled down.
    void applyBar();
    // Has pumpNow run soon even when no pump follows.
    void scheduleFlush();

    bool m_scripted = false;
    std::deque<bool> m_answers;
    std::vector<Shown> m_shown;

    QPointer<QWidget> m_window;
    ProgressListModel* m_progress = nullptr;
    QPointer<QListView> m_progressView;
    QPointer<QLabel> m_status;
    QPointer<QLabel> m_workingWith;
    QPointer<QLabel> m_count;
    QPointer<QProgressBar> m_bar;
    const std::uint8_t* m_drawMode = nullptr;
    std::function<void()> m_pumpHook;
    long long m_max = 0;
    long long m_pos = 0;
    std::string m_workingWithText;  // for the label at the next pumpNow
    bool m_workingWithPending = false;
    bool m_selectLast = false;
    bool m_flushScheduled = false;
    QElapsedTimer m_sincePump;
};

}  // namespace qav::ui
