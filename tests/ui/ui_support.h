#pragma once
// What the window tests share: a copy of the demo project and one scripted program.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QString>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/context.h"
#include "shell/ui/main_window.h"
#include "shell/ui/qt_host.h"
#include "support/temp_folder.h"

// Each window's test class, run by test_main.cpp; non-zero when a test failed.
int RunMainWindowTest(int argc, char** argv);
int RunReportConfigDialogTest(int argc, char** argv);
int RunProjectSetupDialogTest(int argc, char** argv);
int RunFileCommandsTest(int argc, char** argv);
int RunReportRunTest(int argc, char** argv);
int RunAppConfigDialogTest(int argc, char** argv);
int RunProjectInWindowTest(int argc, char** argv);
int RunMatchRulesDialogTest(int argc, char** argv);
int RunSummaryDialogTest(int argc, char** argv);
int RunSelfDialogTest(int argc, char** argv);
int RunReportViewerTest(int argc, char** argv);
int RunSchemaMapPageTest(int argc, char** argv);

namespace qav::ui {

// Names the case of a table test when one of its checks failed (QTest stops the test
// function at the first failure; this says which row it was in).
struct CaseTrace {
    const char* what;
    ~CaseTrace() {
        if (QTest::currentTestFailed()) qWarning("in case: %s", what);
    }
};
#define QAV_CASE_CAT2(a, b) a##b
#define QAV_CASE_CAT(a, b) QAV_CASE_CAT2(a, b)
#define SCOPED_TRACE_QT(what)                                \
    ::qav::ui::CaseTrace QAV_CASE_CAT(caseTrace, __LINE__) { \
        what                                                 \
    }

namespace fs = std::filesystem;

// A window's child by object name.
template <class W>
W* In(QWidget& w, const QString& name) {
    return w.findChild<W*>(name);
}
template <class W>
W* In(QWidget& w, const char* name) {
    return In<W>(w, QString::fromLatin1(name));
}

// Clicks the control called `name` in `w`; the test fails when there is none.
inline void Click(QWidget& w, const QString& name) {
    auto* c = In<QWidget>(w, name);
    QVERIFY2(c, qPrintable(name));
    QTest::mouseClick(c, Qt::LeftButton);
}
inline void Click(QWidget& w, const char* name) {
    Click(w, QString::fromLatin1(name));
}

// A copy of examples/demo in a temporary folder, made the current directory (the start
// folder) while it lives.
class DemoCopy {
public:
    DemoCopy() : m_previous(fs::current_path()) {
        fs::copy(QAV_DEMO_DIR, m_dir.fspath(), fs::copy_options::recursive);
        fs::current_path(m_dir.fspath());
    }
    ~DemoCopy() { fs::current_path(m_previous); }
    DemoCopy(const DemoCopy&) = delete;
    DemoCopy& operator=(const DemoCopy&) = delete;

    std::string path(std::string_view name) const { return m_dir / name; }
    QString qpath() const { return QString::fromStdString(m_dir.path()); }

private:
    fs::path m_previous;
    test::TempFolder m_dir;
};

// One program: its scripted host, its context and its main window.
struct Program {
    explicit Program(std::vector<std::string> args = {}) : ctx(host), window(ctx, host, args) {
        host.setScripted(true);
    }
    // Shows the window and runs its first activation (the start-up sequence).
    MainWindow::Startup start() {
        window.show();
        return window.firstActivation();
    }

    QtHost host;
    Context ctx{host};
    MainWindow window;

    template <class W>
    W* find(const QString& name) {
        return window.findChild<W*>(name);
    }
};

// A file's bytes, "<missing>" when it cannot be read.
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The tab-separated fields of a line (a statistics line), empty ones left out.
inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string f;
    while (std::getline(in, f, '\t')) {
        if (!f.empty()) out.push_back(f);
    }
    return out;
}

inline std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// The text of a log line after its time stamp and TAB.
inline std::string LogText(const std::string& line) {
    const auto tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

const char* const kDemoLog = "Demo_Sync_D1_syslog.txt";

// Checks that every named control below `top` is reached from top's accessible interface
// and described by its object name; how many were checked (0 after a failure).
inline int ControlsFoundByDescription(QWidget& top) {
    QSet<QString> described;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* i, int depth) {
        if (i == nullptr || depth > 40) return;
        described.insert(i->text(QAccessible::Description));
        for (int c = 0; c < i->childCount(); ++c) walk(i->child(c), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(&top), 0);
    int checked = 0;
    for (QWidget* w : top.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QProgressBar*>(w) || qobject_cast<QAbstractItemView*>(w);
        // Parts of Qt's own compound widgets are named by Qt ("qt_...") or not at all.
        if (!control || name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
            qobject_cast<QComboBox*>(w->parentWidget())) {
            continue;
        }
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        if (i == nullptr || i->text(QAccessible::Description) != name ||
            !described.contains(name)) {
            qWarning("%s is not found by its description", qPrintable(name));
            return 0;
        }
        ++checked;
    }
    return checked;
}

}  // namespace qav::ui
