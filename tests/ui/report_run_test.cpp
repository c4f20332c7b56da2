// Report runs from the main window on copies of the demo project: the selection by the
// application pictures, Run against `qav run` on a second copy, the result labels, the
// questions of a second Run, Stop and Clear, the progress list's colours, and the commands
// locked while a run is active.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "output/progress_style.h"
#include "shell/context.h"
#include "shell/project_commands.h"
#include "shell/ui/object_names.h"
#include "shell/ui/progress_model.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

// Relative to a project folder, so one constant names the same statistics file in the demo copy
// (through demo.path) and in the command line's copy (through other.fspath()).
const char* const kStatsFile = "output/Demo_Sync_D1_repstats.txt";

// True when any message the host has recorded has exactly this text, not only the last one. Use it
// when other messages may follow the one that matters.
bool Shown(const QtHost& host, const std::string& text) {
    for (const auto& s : host.shown()) {
        if (s.text == text) return true;
    }
    return false;
}

// Reads the lines from the list's model, not from the screen, so the result holds every line in
// model order whether or not it is scrolled into view.
std::vector<std::string> ProgressLines(Program& prog) {
    auto* model =
        qobject_cast<ProgressListModel*>(prog.find<QListView>(QStringLiteral("ListBox1"))->model());
    std::vector<std::string> lines;
    for (int i = 0; i < model->lineCount(); ++i) lines.push_back(model->lineAt(i));
    return lines;
}

// Picture k is the tool button named "ArchEnt<k>Image1". One click toggles AppSelection[k] between
// 0 and 1, as pictureClicksSelect checks.
void ClickPicture(Program& prog, int k) {
    QTest::mouseClick(prog.find<QToolButton>(QStringLiteral("ArchEnt%1Image1").arg(k)),
                      Qt::LeftButton);
}

// A double-click as the system delivers it: press, release, double-click, release.
void DoubleClickPicture(Program& prog, int k) {
    auto* picture = prog.find<QToolButton>(QStringLiteral("ArchEnt%1Image1").arg(k));
    const QPoint at = picture->rect().center();
    QTest::mouseClick(picture, Qt::LeftButton, {}, at);
    // The second press reaches the widget only as a MouseButtonDblClick event. The test checks
    // that this event does not toggle the selection a second time.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, picture->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &dbl);
    // The closing release ends the double-click press, so the button is not left pressed for later
    // clicks.
    QTest::mouseRelease(picture, Qt::LeftButton, {}, at);
}

// The program on the demo copy, started and on screen at a size that shows the labels.
void Start(Program& prog) {
    prog.window.resize(1366, 750);
    prog.window.show();
    // The tests that follow need the project loaded, which a kReady first activation reports.
    QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
}

// Started, with App1 and App2 selected: the smallest set that makes a parallel run.
void StartWithApp1And2(Program& prog) {
    // With fewer than two applications selected the run would not be parallel.
    Start(prog);
    ClickPicture(prog, 1);
    ClickPicture(prog, 2);
}

// The report runs inside this click. Callers read the status label right after it returns, and any
// pump hook set for the run fires before the click returns.
void Run(Program& prog) {
    QTest::mouseClick(prog.find<QPushButton>(QStringLiteral("RunButton1")), Qt::LeftButton);
}

// The statistics file without the lines that differ between any two runs: the report
// identifier (computer, user and time) and the start and completion times.
std::vector<std::string> StableStats(const std::string& path) {
    // Keeps the remaining lines in file order, so two runs compare line by line at the same index.
    std::vector<std::string> out;
    for (const std::string& l : Lines(test::ReadBytes(path))) {
        // rfind(prefix, 0) == 0 is a starts-with test. A line that merely contains the prefix
        // later on is kept.
        if (l.rfind("Report UID\t:", 0) == 0 || l.rfind("QAV Report start:", 0) == 0) continue;
        out.push_back(l);
    }
    return out;
}

// Four labels per application, with %1 replaced by its number. Their order is one direction's
// match and orphans, then the other direction's, and expected[] in runMatchesTheCommandLine relies
// on that order.
const char* const kResultLabels[] = {"VaultEnt%1MatchLabel1", "VaultEnt%1OrphansLabel1",
                                     "Ent%1VaultMatchLabel1", "Ent%1VaultOrphansLabel1"};

// Every result label and loaded marker of the architect page that is visible.
std::vector<QString> VisibleReportLabels(Program& prog) {
    // Checks six names per application, 1 to 5. After a full run all five total labels and loaded
    // markers show, plus four result labels for each of applications 2 to 5: 5*2 + 4*4 = 26.
    std::vector<QString> out;
    for (int k = 1; k <= 5; ++k) {
        std::vector<QString> names{QStringLiteral("Ent%1TotLabel1").arg(k),
                                   QStringLiteral("Ent%1LoadedImage1").arg(k)};
        for (const char* n : kResultLabels) names.push_back(QString::fromLatin1(n).arg(k));
        for (const QString& n : names) {
            auto* w = prog.find<QWidget>(n);
            // find may return null for a name the window lacks. Such a name is skipped, not
            // counted as hidden.
            if (w && w->isVisible()) out.push_back(n);
        }
    }
    return out;
}

// What a progress row looks like on screen: its background (the colour most of its pixels
// have) and the pixels of a colour in it.
struct RowLook {
    // Counts pixels per opaque colour, so background is simply the most frequent key.
    QRgb background = 0;
    std::map<QRgb, int> pixels;
    bool has(std::uint32_t rgb) const;
};

// Turns a 0xRRGGBB constant into an opaque QRgb. For example, 0x00FF00 becomes qRgb(0, 255, 0),
// which is 0xFF00FF00, the same form as the histogram keys.
QRgb Rgb(std::uint32_t rgb) {
    return qRgb(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// An entry is only created by counting a pixel, so a count above zero means the colour occurs in
// the row.
bool RowLook::has(std::uint32_t rgb) const {
    const auto it = pixels.find(Rgb(rgb));
    return it != pixels.end() && it->second > 0;
}

RowLook LookOfRow(Program& prog, int row) {
    auto* view = prog.find<QListView>(QStringLiteral("ListBox1"));
    const QModelIndex index = view->model()->index(row, 0);
    // Lays the items out first, so the row's rectangle is current after lines were just added to
    // the model.
    view->doItemsLayout();
    // Brings the row into the viewport. Without this, a row below the visible area would lie
    // outside the grabbed image.
    view->scrollTo(index);
    const QImage image = view->viewport()->grab().toImage();
    // Clips a partly visible row to the grabbed image, so pixel() is never asked for a point
    // outside it.
    const QRect r = view->visualRect(index).intersected(image.rect());
    RowLook look;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        // The alpha bits are forced on, so a pixel keys the same as an Rgb() value.
        for (int x = r.left(); x <= r.right(); ++x) ++look.pixels[image.pixel(x, y) | 0xFF000000];
    }
    int most = -1;
    // A strictly larger count is needed to win, so a tie goes to the smaller QRgb. With 900 white
    // and 100 black pixels, the background is white.
    for (const auto& [rgb, n] : look.pixels) {
        if (n > most) {
            most = n;
            look.background = rgb;
        }
    }
    return look;
}

// Returns the index of the first line that starts with start and, when parity is 0 or 1, whose
// index modulo 2 equals it. With matches at rows 4 and 7 and parity 1, the result is 7. With no
// match it returns nullopt.
std::optional<int> FirstRow(const std::vector<std::string>& lines, const std::string& start,
                            int parity = -1) {
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[std::size_t(i)].rfind(start, 0) == 0 && (parity < 0 || i % 2 == parity)) return i;
    }
    return std::nullopt;
}

}  // namespace

class ReportRunTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before every other slot of this class.
    void initTestCase() { ObjectNameDescriber::install(); }

    // All cases share one program, so AppSelection[4] carries over from case to case. Each
    // expectation is therefore derived from the value read just before the click.
    void pictureClicksSelect() {
        DemoCopy demo;
        Program prog;
        Start(prog);
        struct Case {
            const char* what;
            std::uint8_t stateBefore;
            bool doubleClick;
            std::uint8_t stateAfter;
        };
        const Case cases[] = {
            {"click before any run", kReportNeverRun, false, kReportNeverRun},
            {"double-click before any run", kReportNeverRun, true, kReportNeverRun},
            {"click after a run", kReportRan, false, kReportSelectionChanged},
            {"double-click after a clear", kReportCleared, true, kReportSelectionChanged},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            // Sets the run state directly, so no run is needed to reach the "ran" or "cleared"
            // case.
            prog.ctx.shell.ReportRunState = c.stateBefore;
            // Index 4 is application 4, since AppSelection is indexed by application number.
            const std::uint8_t before = prog.ctx.selection.AppSelection[4];
            c.doubleClick ? DoubleClickPicture(prog, 4) : ClickPicture(prog, 4);
            // A double-click toggles once, as one click does.
            QCOMPARE(int(prog.ctx.selection.AppSelection[4]), before == 0 ? 1 : 0);
            QCOMPARE(int(prog.ctx.shell.ReportRunState), int(c.stateAfter));
        }
        prog.window.close();
    }

    void runMatchesTheCommandLine() {
        DemoCopy demo;
        Program prog;
        Start(prog);
        // The report configuration dialog's "App Self Analysis", as `--self-analysis` sets it.
        prog.ctx.report.options.SelfAnalysis = 1;
        // Each picture starts unselected, so one click per picture selects all five, as the next
        // line checks.
        for (int k = 1; k <= 5; ++k) ClickPicture(prog, k);
        for (int k = 1; k <= 5; ++k) QCOMPARE(int(prog.ctx.selection.AppSelection[k]), 1);
        Run(prog);
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QStringLiteral("Status: Complete!"));
        // runActive must already be false when the click returns, since the run completed inside
        // it.
        QVERIFY(!prog.window.runActive());

        // The same run from the command line on a second copy.
        test::TempFolder other;
        // A separate copy keeps the command line's output files from overwriting those of the
        // window's run before they are compared.
        fs::copy(QAV_DEMO_DIR, other.fspath(), fs::copy_options::recursive);
        QProcess cli;
        cli.setWorkingDirectory(QString::fromStdString(other.path()));
        cli.start(QStringLiteral(QAV_CLI_PATH), {"run", "--apps", "1,2,3,4,5", "--self-analysis"});
        // Waits up to two minutes. waitForFinished returns false on a timeout, which fails here
        // instead of reading a half-written file.
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitCode(), 0);
        const auto gui = StableStats(demo.path(kStatsFile));
        const auto cmd = StableStats((other.fspath() / kStatsFile).string());
        // Without this, two empty or truncated statistics files would compare equal.
        QVERIFY(gui.size() > 30);
        QCOMPARE(gui.size(), cmd.size());
        for (std::size_t i = 0; i < gui.size(); ++i)
            QVERIFY2(gui[i] == cmd[i], (gui[i] + " | " + cmd[i]).c_str());

        // Every label's number is its statistics line's: the accounts of each application,
        // and both directions' matches and orphans of applications 2..5.
        std::map<std::string, std::vector<std::string>> rows;  // by first field
        // emplace leaves an existing key untouched, so later lines that start with the same field
        // do not replace the first.
        for (const std::string& l : gui) {
            const auto f = Fields(l);
            // The first line of a name is its match-orphan line.
            if (!f.empty()) rows.emplace(f[0], f);
        }
        // Index 0 is empty, so names[k] and types[k] line up with application number k.
        const char* const names[] = {"", "Vault", "Corp AD", "HR DB", "Finance SAP", "Unix Hosts"};
        const char* const types[] = {"", "eDir", "AD", "JDBC", "SAP", "Generic"};
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE_QT(names[k]);
            // An "App k" line has five fields. The third (index 2) is the account count, for
            // example "HR DB accnts: " followed by app[2] for k = 3.
            const auto& app = rows["App " + std::to_string(k)];
            QCOMPARE(app.size(), std::size_t(5));
            auto* total = prog.find<QLabel>(QStringLiteral("Ent%1TotLabel1").arg(k));
            QVERIFY(total->isVisible());
            QCOMPARE(total->text().toStdString(), std::string(names[k]) + " accnts: " + app[2]);
            QVERIFY(prog.find<QLabel>(QStringLiteral("Ent%1LoadedImage1").arg(k))->isVisible());
            // Application 1 is the side the others are matched against, so it has only a total
            // label and a loaded marker.
            if (k == 1) continue;
            const auto& m = rows[names[k]];
            QCOMPARE(m.size(), std::size_t(7));  // name, then six counts
            // For k = 3 this gives "eDir to JDBC match:" followed by m[1], and "JDBC to eDir
            // orphans:" followed by m[4].
            const std::string there = std::string("eDir to ") + types[k];
            const std::string back = std::string(types[k]) + " to eDir";
            const std::string expected[] = {there + " match:" + m[1], there + " orphans:" + m[2],
                                            back + " match:" + m[3], back + " orphans:" + m[4]};
            for (int i = 0; i < 4; ++i) {
                auto* l = prog.find<QLabel>(QString::fromLatin1(kResultLabels[i]).arg(k));
                QVERIFY(l->isVisible());
                QCOMPARE(l->text().toStdString(), expected[i]);
            }
        }
        // Only a picture for reading. Whether the save worked is not checked.
        prog.window.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-report-run.png"));

        // A second Run asks first; No keeps the report as it is.
        const auto labels = VisibleReportLabels(prog);
        // Twenty-six: five totals, five markers and four result labels for each of applications 2
        // to 5.
        QCOMPARE(labels.size(), std::size_t(5 * 2 + 4 * 4));
        // The queued answer is taken by the next question the host asks. false answers No.
        prog.host.scriptAnswers({false});
        Run(prog);
        QCOMPARE(prog.host.shown().back().text,
                 std::string("Report already run. Clear current report?"));
        // Comparing the names of the visible widgets shows that No hid nothing.
        QCOMPARE(VisibleReportLabels(prog), labels);

        // Clear hides every label and marker and switches self analysis off.
        prog.host.scriptAnswers({true});
        QTest::mouseClick(prog.find<QPushButton>("ClearButton1"), Qt::LeftButton);
        QCOMPARE(prog.host.shown().back().text, std::string("Clear Current Report?"));
        QVERIFY(VisibleReportLabels(prog).empty());
        QCOMPARE(int(prog.ctx.report.options.SelfAnalysis), 0);
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QStringLiteral("Status:"));
        QCOMPARE(int(prog.ctx.shell.ReportRunState), int(kReportCleared));
        prog.window.close();
    }

    // Starts from the same state as a No answer, but answers Yes this time.
    void againAnsweredYesClearsTheReport() {
        DemoCopy demo;
        Program prog;
        StartWithApp1And2(prog);
        Run(prog);
        QVERIFY(!VisibleReportLabels(prog).empty());
        prog.host.scriptAnswers({true});
        Run(prog);
        QCOMPARE(prog.host.shown().back().text,
                 std::string("Report already run. Clear current report?"));
        QVERIFY(VisibleReportLabels(prog).empty());
        // The run flag is back to 0, so the next Run is a first run again and asks nothing.
        QCOMPARE(int(prog.ctx.selection.ReportRun), 0);
        // The user starts the run again.
        Run(prog);
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QStringLiteral("Status: Complete!"));
        QVERIFY(prog.find<QLabel>("VaultEnt2MatchLabel1")->isVisible());
        prog.window.close();
    }

    void stopDuringARunAndTheLockOut() {
        DemoCopy demo;
        Program prog;
        StartWithApp1And2(prog);
        // Commands locked during the run, and the Report menu's windows offered.
        std::vector<ReportWindow> opened;
        // The opener records each window the Report menu would open instead of showing it. opened
        // therefore tells whether the summary got through during the run.
        prog.window.setReportWindowOpener([&](ReportWindow w) { opened.push_back(w); });
        const char* const locked[] = {"FileNewItem", "FileOpenItem", "ReportRunItem",
                                      "ReportClearItem", "ReportSummaryItem"};
        const char* const lockedWidgets[] = {"TN1Ent2GroupBox1", "RunButton1", "ClearButton1",
                                             "ArchEnt2Image1"};
        std::map<std::string, bool> during;
        bool stopped = false;
        // The hook runs whenever the host pumps events. It acts only once (stopped) and only after
        // the run status says the run is in progress, so the controls are sampled mid-run.
        prog.host.setPumpHook([&] {
            if (stopped || prog.ctx.stats.EntReportRunStatus1 != kRunInProgress) return;
            for (const char* n : locked) during[n] = prog.find<QAction>(n)->isEnabled();
            for (const char* n : lockedWidgets) during[n] = prog.find<QWidget>(n)->isEnabled();
            during["StopButton1"] = prog.find<QPushButton>("StopButton1")->isEnabled();
            during["summary opens"] = false;
            // Triggered while the run is active. opened staying empty shows that the window was
            // refused.
            prog.find<QAction>("ReportSummaryItem")->trigger();
            during["summary opens"] = !opened.empty();
            stopped = true;
            // Queues Yes for the stop question that the Stop click asks.
            prog.host.scriptAnswers({true});
            prog.find<QPushButton>("StopButton1")->click();
        });
        Run(prog);
        // Removes the hook, so later event pumping cannot run it with stale captures.
        prog.host.setPumpHook({});
        QVERIFY(stopped);
        for (const auto& [name, enabled] : during) {
            SCOPED_TRACE_QT(name.c_str());
            // Every sampled control must have been disabled, except Stop, which is the only one
            // enabled during a run.
            QCOMPARE(enabled, name == "StopButton1");
        }
        QVERIFY(Shown(prog.host, "Stop Current Report Run?"));
        QVERIFY(Shown(prog.host, "Report stopped: 120"));
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(),
                 QStringLiteral("Status: Report stopped! 120"));
        const auto lines = ProgressLines(prog);
        const auto at = FirstRow(lines, "Stopping Report...");
        // The bounds check makes the two neighbour reads below valid: the stop line needs a blank
        // line above it and below it.
        QVERIFY(at && *at > 0 && *at + 1 < int(lines.size()));
        QCOMPARE(lines[std::size_t(*at - 1)], std::string());
        QCOMPARE(lines[std::size_t(*at + 1)], std::string());
        // Afterwards every command is back as it was.
        for (const char* n : locked) QVERIFY2(prog.find<QAction>(n)->isEnabled(), n);
        for (const char* n : lockedWidgets) QVERIFY2(prog.find<QWidget>(n)->isEnabled(), n);
        QVERIFY(!prog.find<QPushButton>("StopButton1")->isEnabled());
        QVERIFY(!prog.window.runActive());
        // After the run the guard's message comes first, then the window.
        prog.find<QAction>("ReportSummaryItem")->trigger();
        // Only this trigger added an entry, which confirms that the mid-run trigger opened
        // nothing.
        QCOMPARE(opened.size(), std::size_t(1));
        QVERIFY(opened.front() == ReportWindow::kSummary);
        prog.window.close();
    }

    void closingDuringARun() {
        struct Case {
            const char* what;
            bool stop;
            const char* status;
            bool closed;
        };
        const Case cases[] = {
            {"Yes: the run stops, then the window closes", true, "Status: Report stopped! 120",
             true},
            {"No: the run goes on, the window stays", false, "Status: Complete!", false},
        };
        // Each case uses a fresh copy and program, so the stopped case leaves no closed window for
        // the next.
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Program prog;
            StartWithApp1And2(prog);
            bool asked = false;
            prog.host.setPumpHook([&] {
                // Acts once, on the first pump after the run is in progress. The queued answer is
                // for the stop question that close() raises.
                if (asked || prog.ctx.stats.EntReportRunStatus1 != kRunInProgress) return;
                asked = true;
                prog.host.scriptAnswers({c.stop});
                prog.window.close();
                // Nothing closes under the running report.
                QVERIFY(prog.window.isVisible());
            });
            Run(prog);
            prog.host.setPumpHook({});
            QVERIFY(asked);
            QVERIFY(Shown(prog.host, "Stop Current Report Run?"));
            // Yes ends on the stopped status, and No lets the run finish.
            QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QString::fromLatin1(c.status));
            QCOMPARE(prog.window.closedForGood(), c.closed);
            QCOMPARE(prog.window.isVisible(), !c.closed);
            // Closes the window of the No case, where the run has ended and the window is still
            // up.
            prog.window.close();
        }
    }

    void progressListColours() {
        DemoCopy demo;
        Program prog;
        StartWithApp1And2(prog);
        struct Row {
            const char* start;
            // Colours in 0xRRGGBB form, converted with Rgb() before comparing with pixels.
            int parity;  // -1 any row, else the row's position modulo 2
            std::uint32_t text;
            std::uint32_t background;
        };
        // A plain run: the prefixes' colours, other lines black on white.
        const Row plain[] = {
            {"..Report Start", -1, kColourYellow, kColourBlack},
            {"-> Loading", -1, kColourLime, kColourGrey},
            {" Processing...", -1, kColourLime, kColourBlack},
            {"----", -1, kColourBlack, kColourWhite},
            {"..Complete!", -1, kColourYellow, kColourBlack},
        };
        // A verbose run: the same prefixes; lines without one alternate silver and white.
        const Row verbose[] = {
            {"..Report Start", -1, kColourYellow, kColourBlack},
            {"-> Loading", -1, kColourLime, kColourGrey},
            {"employeeID", 0, kColourBlack, kColourSilver},
            {"employeeID", 1, kColourBlack, kColourWhite},
        };
        // For each expected row, finds the first line with that prefix and parity. Its grabbed
        // background must be the expected colour, and at least one pixel must have the text
        // colour.
        auto check = [&](const auto& rows) {
            const auto lines = ProgressLines(prog);
            for (const Row& r : rows) {
                SCOPED_TRACE_QT(r.start);
                const auto at = FirstRow(lines, r.start, r.parity);
                QVERIFY(at.has_value());
                const RowLook look = LookOfRow(prog, *at);
                QCOMPARE(look.background, Rgb(r.background));
                QVERIFY(look.has(r.text));
            }
        };
        Run(prog);
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QStringLiteral("Status: Complete!"));
        check(plain);
        // Kept to show that the verbose run adds lines, not just recolours them.
        const std::size_t plainCount = ProgressLines(prog).size();

        prog.host.scriptAnswers({true});
        QTest::mouseClick(prog.find<QPushButton>("ClearButton1"), Qt::LeftButton);
        // Checked after the clear, so the next Run is verbose.
        prog.find<QCheckBox>("VerboseCheckBox1")->setChecked(true);
        Run(prog);
        QCOMPARE(prog.find<QLabel>("StatusLabel2")->text(), QStringLiteral("Status: Complete!"));
        // One line per account as well.
        QVERIFY(ProgressLines(prog).size() > plainCount + 100);
        check(verbose);

        // An aborted run: HR DB's export holds no account; every row is black on white.
        prog.host.scriptAnswers({true});
        QTest::mouseClick(prog.find<QPushButton>("ClearButton1"), Qt::LeftButton);
        // Leaves only the header line, so application 3 loads no account.
        test::WriteBytes(demo.path("input/hr_db.csv"),
                         "empno,login,first_name,last_name,email,job_title,phone,manager_id,"
                         "status,dept\n");
        // Selects HR DB in addition to applications 1 and 2.
        ClickPicture(prog, 3);
        Run(prog);
        QVERIFY(
            Shown(prog.host, "No records loaded for App 3..check config.. Report will exit..."));
        const auto lines = ProgressLines(prog);
        // Shows that the run reached the loading step before aborting, so the rows checked below
        // include loading lines.
        QVERIFY(FirstRow(lines, "-> Loading").has_value());
        for (int row = 0; row < int(lines.size()); ++row) {
            SCOPED_TRACE_QT(lines[std::size_t(row)].c_str());
            const RowLook look = LookOfRow(prog, row);
            // Unlike a plain run, even prefixed lines such as "-> Loading" keep a white ground
            // here.
            QCOMPARE(look.background, Rgb(kColourWhite));
            for (const auto& [rgb, n] : look.pixels) {
                // Black text, white ground and the grey of their smoothed edges only.
                QVERIFY(qRed(rgb) == qGreen(rgb) && qGreen(rgb) == qBlue(rgb));
            }
        }
        prog.window.close();
    }

    void labelsResetOnNewAndOpen() {
        for (const char* what : {"New", "Open"}) {
            SCOPED_TRACE_QT(what);
            const std::string w(what);
            DemoCopy demo;
            Program prog;
            StartWithApp1And2(prog);
            Run(prog);
            QVERIFY(!VisibleReportLabels(prog).empty());
            // The driver gets the project setup dialog that New or Open raises. Open picks the
            // demo's setup file and confirms it. New dismisses the dialog.
            prog.window.setDialogDriver([&](ProjectSetupDialog& dlg) {
                if (w == "Open") {
                    dlg.chooseFile(QString::fromStdString(demo.path("Demo_Sync_D1_setup.xml")));
                    QTest::mouseClick(dlg.findChild<QPushButton*>("OKButton1"), Qt::LeftButton);
                } else {
                    dlg.reject();
                }
            });
            // Queues Yes for a question the command may ask before replacing the current report.
            prog.host.scriptAnswers({true});
            prog.find<QAction>(w == "New" ? "FileNewItem" : "FileOpenItem")->trigger();
            // New leaves no project name, and Open shows the name from the chosen setup file.
            QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(),
                     w == "New" ? QString() : QStringLiteral("Demo Sync"));
            QVERIFY(VisibleReportLabels(prog).empty());
            QVERIFY(ProgressLines(prog).empty());
            prog.window.close();
        }
    }
};

}  // namespace qav::ui

// qExec runs initTestCase and then each private slot in declaration order. It returns 0 when every
// test passed.
int RunReportRunTest(int argc, char** argv) {
    qav::ui::ReportRunTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "report_run_test.moc"
