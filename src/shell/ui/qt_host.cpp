#include "shell/ui/qt_host.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>

#include "shell/ui/progress_model.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// The event loop runs at most this often during a run: often enough for Stop and repaints,
// rarely enough that a load of a million lines is not slowed by it.
constexpr qint64 kPumpIntervalMs = 30;

// Box titles carry the program's name, as the application title does.
const QString kBoxTitle = QStringLiteral("QAV");

}  // namespace

QtHost::QtHost() {
    m_sincePump.start();
}

void QtHost::attach(const Targets& t) {
    m_window = t.window;
    m_progress = t.progress;
    m_progressView = t.progressView;
    m_status = t.status;
    m_workingWith = t.workingWith;
    m_count = t.count;
    m_bar = t.bar;
    m_drawMode = t.drawMode;
}

std::vector<std::string> QtHost::texts(Kind kind) const {
    std::vector<std::string> out;
    for (const Shown& s : m_shown) {
        if (s.kind == kind) out.push_back(s.text);
    }
    return out;
}

void QtHost::showMessage(std::string_view text) {
    m_shown.push_back({Kind::kMessage, std::string(text)});
    if (m_scripted) return;
    QMessageBox::information(m_window, kBoxTitle, ToQt(text));
}

void QtHost::showError(std::string_view text) {
    m_shown.push_back({Kind::kError, std::string(text)});
    if (m_scripted) return;
    QMessageBox::critical(m_window, kBoxTitle, ToQt(text));
}

bool QtHost::askYesNo(std::string_view text) {
    m_shown.push_back({Kind::kQuestion, std::string(text)});
    if (m_scripted) {
        if (m_answers.empty()) return false;
        const bool a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return QMessageBox::question(m_window, kBoxTitle, ToQt(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtHost::addProgressLine(std::string_view line) {
    if (!m_progress) return;
    m_progress->append(line);
    scheduleFlush();
}

void QtHost::scheduleFlush() {
    // What is set outside a run (no pump follows) still reaches the window soon.
    if (!m_flushScheduled && m_window) {
        m_flushScheduled = true;
        QTimer::singleShot(kPumpIntervalMs, m_window, [this] {
            m_flushScheduled = false;
            pumpNow();
        });
    }
}

void QtHost::clearProgressLines() {
    if (m_progress) m_progress->clear();
}

void QtHost::selectLastProgressLine() {
    // Selecting each line as it arrives would scroll per line; it happens with the batch.
    m_selectLast = true;
}

void QtHost::setStatus(std::string_view text) {
    if (m_status) m_status->setText(ToQt(text));
}

void QtHost::setWorkingWith(std::string_view text) {
    // A load sets it for every account it reads; setting the label each time cost a load
    // of a million accounts about a second. The label takes the latest text when the
    // window next turns, the only time it can be seen.
    if (!m_workingWith) return;
    m_workingWithText.assign(text);
    m_workingWithPending = true;
    scheduleFlush();
}

void QtHost::setCount(std::string_view text) {
    if (m_count) m_count->setText(ToQt(text));
}

void QtHost::setProgressMax(long long max) {
    m_max = max < 0 ? 0 : max;
    m_pos = 0;
    applyBar();
}

void QtHost::setProgress(long long position) {
    m_pos = position;
    applyBar();
}

void QtHost::advanceProgress(long long step) {
    m_pos += step;
    // Per-record steps only move the bar when the window gets to paint it.
}

void QtHost::applyBar() {
    if (!m_bar) return;
    // QProgressBar holds ints: a count past their range is shown in thousandths.
    constexpr long long kIntLimit = 2'000'000'000;
    if (m_max > kIntLimit) {
        m_bar->setMaximum(1000);
        m_bar->setValue(static_cast<int>(std::clamp(m_pos, 0LL, m_max) * 1000 / m_max));
    } else if (m_max == 0) {
        // A bar of length 0 would show Qt's busy look; nothing to do is an empty bar.
        m_bar->setRange(0, 1);
        m_bar->setValue(0);
    } else {
        m_bar->setMaximum(static_cast<int>(m_max));
        m_bar->setValue(static_cast<int>(std::clamp(m_pos, 0LL, m_max)));
    }
}

void QtHost::pump() {
    if (m_pumpHook) m_pumpHook();
    if (m_sincePump.elapsed() < kPumpIntervalMs) return;
    pumpNow();
}

void QtHost::pumpNow() {
    m_sincePump.restart();
    applyBar();
    if (m_workingWithPending && m_workingWith) m_workingWith->setText(ToQt(m_workingWithText));
    m_workingWithPending = false;
    if (m_progress && m_drawMode) m_progress->setDrawMode(*m_drawMode);
    if (m_progress && m_progress->flush() && m_selectLast && m_progressView) {
        m_progressView->scrollToBottom();
        m_progressView->setCurrentIndex(m_progress->index(m_progress->rowCount() - 1));
    }
    m_selectLast = false;
    QApplication::processEvents();
}

void QtHost::showLabel(std::string_view name, std::string_view text) {
    if (!m_window) return;
    auto* label = m_window->findChild<QLabel*>(ToQt(name));
    if (!label) return;
    label->setText(ToQt(text));
    label->setVisible(true);
}

void QtHost::showLoadedMarker(int app) {
    if (!m_window) return;
    auto* marker = m_window->findChild<QWidget*>(QStringLiteral("Ent%1LoadedImage1").arg(app));
    if (marker) marker->setVisible(true);
}

}  // namespace qav::ui
