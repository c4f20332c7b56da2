// The Report menu's windows after a run of a copy of the demo project: the summary window
// (lists against the statistics file, charts against the core's series, Save, Print, a
// cascade run), the self window and the report detail viewer.
#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/delimited.h"
#include "output/log_rows.h"
#include "output/report_files.h"
#include "shell/context.h"
#include "shell/folders.h"
#include "shell/project_view.h"
#include "shell/report_run.h"
#include "shell/report_view.h"
#include "shell/ui/main_window.h"
#include "shell/ui/object_names.h"
#include "shell/ui/pictures.h"
#include "shell/ui/texts.h"
#include "ui/ui_support.h"
#include "viewing/ui/report_table_model.h"
#include "viewing/ui/report_viewer_dialog.h"
#include "viewing/ui/self_dialog.h"
#include "viewing/ui/summary_dialog.h"

namespace qav::ui {

namespace {

// Reads in binary mode, so line ends reach Lines() as they are in the file. A file that cannot be
// opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Matches any recorded message exactly, wherever it is in the list.
bool Shown(const QtHost& host, const std::string& text) {
    for (const auto& s : host.shown()) {
        if (s.text == text) return true;
    }
    return false;
}

// The demo copy opened in the window and one report run over `apps` in-process, as the Run
// command does it.
struct RanDemo {
    struct Options {
        // Defaults: all five applications, a parallel run, no self analysis, and a run at
        // construction. Aggregate order matters: {{1, 2, 3}, true} sets apps and cascade.
        std::vector<int> apps{1, 2, 3, 4, 5};
        bool cascade = false;
        bool self = false;
        bool run = true;
    };
    // demo is declared before prog, so the copy exists before the program is built. opened is set
    // before the body returns.
    explicit RanDemo(const Options& o) {
        prog.window.show();
        opened = prog.window.firstActivation() == MainWindow::Startup::kReady;
        // With no ready project, or run false, the object stays unrun and result keeps its default
        // value.
        if (!opened || !o.run) return;
        // Mode and options are set before the selection and the run, as RunReport reads them from
        // the context.
        prog.ctx.report.ChooseReportMode(o.cascade ? kModeCascade : kModeParallel);
        prog.ctx.report.options.SelfAnalysis = o.self ? 1 : 0;
        // Indexed by application number, so 1 to 5 are valid and 0 is never set here.
        for (int app : o.apps) prog.ctx.selection.AppSelection[static_cast<std::size_t>(app)] = 1;
        result = RunReport(prog.ctx);
    }
    // Requires both a ready start and a run that ended as completed. An unrun demo is never
    // completed.
    bool completed() const { return opened && result.end == RunEnd::kCompleted; }
    // For example, with ReportFileKind::Stats this is the statistics file of this run's output
    // folder.
    std::string outputFile(ReportFileKind kind) {
        return RunOutputFolder(prog.ctx) + ReportFileName(prog.ctx.project, prog.ctx.report, kind);
    }
    // The statistics file's lines.
    std::vector<std::string> stats() { return Lines(ReadAll(outputFile(ReportFileKind::Stats))); }

    // Opens a report window from its menu item and hands it to `check` while it is shown.
    template <class Dialog>
    bool open(const char* item, const std::function<void(Dialog&)>& check) {
        // The driver receives whatever report dialog the action shows. Only one of type Dialog is
        // passed to check, while it is shown.
        bool reached = false;
        prog.window.setReportDriver([&](QDialog& dlg) {
            auto* d = qobject_cast<Dialog*>(&dlg);
            reached = d != nullptr;
            if (d != nullptr) check(*d);
        });
        auto* action = prog.window.findChild<QAction*>(QString::fromLatin1(item));
        // A missing or disabled menu item returns false without triggering anything.
        if (action == nullptr || !action->isEnabled()) return false;
        action->trigger();
        // Cleared after the trigger, so a later window is not passed to a check whose captures may
        // be gone.
        prog.window.setReportDriver({});
        // False also when the action showed no dialog or a dialog of another type.
        return reached;
    }

    DemoCopy demo;
    Program prog;
    bool opened = false;
    RunResult result;
};

// A statistics-file line as cells: the texts between TABs, empty ones left out.
QStringList StatsCells(const std::string& line) {
    // Skipping empty parts turns runs of TABs into one separator. For example, "App 1\t\t\teDir"
    // gives ["App 1", "eDir"].
    QStringList cells = ToQt(line).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    for (QString& c : cells) c = c.trimmed();
    return cells;
}

// The lines after the one that starts with `header`, up to the next that starts with
// `end`.
std::vector<std::string> Section(const std::vector<std::string>& lines, const std::string& header,
                                 const std::string& end) {
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& l : lines) {
        // The end test comes before the push, so the end line is left out. The header test comes
        // after the push, so the header is left out too. Without a header the result is empty, and
        // without an end it runs to the last line.
        if (inside && l.rfind(end, 0) == 0) break;
        if (inside) out.push_back(l);
        if (l.rfind(header, 0) == 0) inside = true;
    }
    return out;
}

// A list's cells as shown, trimmed (numbers are padded with blanks).
QStringList Row(QTableWidget* list, int r) {
    // A missing item counts as an empty cell. Trailing empty cells are then dropped, so ["A", "",
    // "5", "", ""] becomes ["A", "", "5"].
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) {
        QTableWidgetItem* item = list->item(r, c);
        cells << (item != nullptr ? item->text().trimmed() : QString());
    }
    while (!cells.isEmpty() && cells.back().isEmpty()) cells.removeLast();
    return cells;
}

QTableWidget* List(QWidget& dlg, const char* name) {
    // Null when the dialog has no list of that name.
    return dlg.findChild<QTableWidget*>(QString::fromLatin1(name));
}

// A chart as "series: label=value#RRGGBB ..." lines, the same form for the window's chart and
// the core's model, so the two compare as text.
QStringList ChartText(const ChartModel& model) {
    // Each point becomes label=value#RRGGBB, with the colour zero-padded to six hex digits. The
    // whole text is uppercased, so case differences in labels do not count. For example, label
    // "Match", value 12 and colour 0x00FF00 give "MATCH=12#00FF00".
    QStringList out;
    for (const ChartSeries& s : model.series) {
        QStringList points;
        for (const ChartPoint& p : s.points) {
            points << QStringLiteral("%1=%2#%3")
                          .arg(ToQt(p.label))
                          .arg(p.value)
                          .arg(p.colour, 6, 16, QLatin1Char('0'))
                          .toUpper();
        }
        out << ToQt(s.title).toUpper() + ": " + points.join(QLatin1Char(' '));
    }
    return out;
}

QString Hex(const QColor& c) {
    // The mask drops alpha, so only red, green and blue remain. For example, Qt::blue gives
    // "0000FF".
    return QStringLiteral("%1").arg(c.rgb() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// A shown bar or slice in the form of ChartText.
QString ShownPoint(const QString& label, qreal value, const QColor& colour) {
    // arg() of a qreal prints the shortest form, so a bar value of 12.0 reads "12", as in
    // ChartText.
    return QStringLiteral("%1=%2#%3").arg(label).arg(value).arg(Hex(colour)).toUpper();
}

// The matching chart as shown: one bar set per series, its values over the applications.
QStringList ShownMatchingChart(QChart* chart, const QStringList& categories) {
    QStringList out;
    // Series that are not bar series are skipped. Sets come out in series order, then set order,
    // which must be the model's series order.
    for (QAbstractSeries* s : chart->series()) {
        auto* bars = qobject_cast<QAbstractBarSeries*>(s);
        if (bars == nullptr) continue;
        for (QBarSet* set : bars->barSets()) {
            QStringList points;
            for (int i = 0; i < set->count(); ++i) {
                // The i-th value is labelled with the i-th category, or left empty beyond the
                // category list.
                points << ShownPoint(i < categories.size() ? categories[i] : QString(), set->at(i),
                                     set->color());
            }
            out << set->label().toUpper() + ": " + points.join(QLatin1Char(' '));
        }
    }
    return out;
}

// The print hook of the tests: a PDF file instead of the printer dialog.
ReportPictureDialog::PrintSetup PdfTo(const QString& path) {
    // Sets PDF output to path and returns true. The Print click then writes the file that is read
    // below.
    return [path](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    };
}

// Save and Print of a summary or self window: the BMP in the output folder loads and is
// the window's size; the print is a PDF with a page; a picture path that cannot be written
// is named and not confirmed.
void CheckSaveAndPrint(RanDemo& run, ReportPictureDialog& dlg, bool self, const char* shot) {
    const std::string path = SummaryPicturePath(run.prog.ctx, self);
    const std::string ending = self ? "_summary_report_self.BMP" : "_summary_report.BMP";
    // The file name must end in the self or the plain summary suffix, as chosen by self.
    QVERIFY2(path.size() > ending.size() &&
                 path.compare(path.size() - ending.size(), ending.size(), ending) == 0,
             path.c_str());
    QVERIFY(path.rfind(RunOutputFolder(run.prog.ctx), 0) == 0);
    // A list with the keyboard focus shows a frame around its current cell; the picture
    // shows the report without it, and the focus stays where it was.
    auto* list = dlg.findChild<QTableWidget*>();
    // The dialog must be the active window, or setFocus would not give the list the focus that
    // hasFocus checks.
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    list->setCurrentCell(0, 0);
    list->setFocus();
    QVERIFY(list->hasFocus());
    QVERIFY(dlg.savePicture());
    QVERIFY(list->hasFocus());
    QVERIFY(Shown(run.prog.host, kPictureSavedText));
    QImage saved(PathToQt(path), "BMP");
    QVERIFY2(!saved.isNull(), path.c_str());
    // With the focus gone, a fresh grab of the cell shows no focus frame. It is compared with the
    // same cell in the saved picture, which must not show one either.
    list->clearFocus();
    const QRect cell = list->visualItemRect(list->item(0, 0))
                           .translated(list->viewport()->mapTo(&dlg, QPoint(0, 0)));
    // The saved picture is in device pixels. At ratio 2, a 100×20 cell at (10, 30) is the 200×40
    // area at (20, 60).
    const qreal ratio = dlg.devicePixelRatio();
    // Both images are converted to RGB32, so differences in format or alpha do not count.
    QCOMPARE(saved.copy(QRect(cell.topLeft() * ratio, cell.size() * ratio))
                 .convertToFormat(QImage::Format_RGB32),
             dlg.grab(cell).toImage().convertToFormat(QImage::Format_RGB32));
    QCOMPARE(saved.size(), dlg.size() * dlg.devicePixelRatio());
    // The Save button is still visible after the save.
    QVERIFY(dlg.findChild<QPushButton*>(QStringLiteral("SaveButton1"))->isVisible());
    // The picture is taken with every label at its full width, also one inside a nested
    // strip whose text was set just before (the run identifier).
    for (const QLabel* label : dlg.findChildren<QLabel*>()) {
        SCOPED_TRACE_QT(label->objectName().toUtf8().constData());
        if (label->isVisible() && !label->text().isEmpty())
            QVERIFY(label->width() >= label->minimumSizeHint().width());
    }

    const QString pdf = run.demo.qpath() + QStringLiteral("/printed.pdf");
    dlg.setPrintSetup(PdfTo(pdf));
    QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("PrintButton1")), Qt::LeftButton);
    QFile printed(pdf);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QByteArray bytes = printed.readAll();
    QVERIFY2(bytes.startsWith("%PDF") && bytes.contains("/Page"), "a PDF with a page");

    // A folder where the picture would go: it cannot be written.
    fs::remove(path);
    fs::create_directory(path);
    // Exactly one new message must follow, naming the path and not confirming a save.
    const std::size_t before = run.prog.host.shown().size();
    QVERIFY(!dlg.savePicture());
    const auto& shown = run.prog.host.shown();
    QCOMPARE(shown.size(), before + 1);
    QVERIFY2(shown.back().text.find(path) != std::string::npos, shown.back().text.c_str());
    QVERIFY(shown.back().text != kPictureSavedText);

    // Unlike the run test's screenshot, this save must succeed.
    QVERIFY(dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/") + QString::fromLatin1(shot)));
}

}  // namespace

class SummaryDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Loads the pictures before any report window is built.
        InitPictures();
        ObjectNameDescriber::install();
    }

    void listsAndTotalsMatchTheStatisticsFile() {
        // Empty options mean all five applications in a parallel run.
        RanDemo run({});
        QVERIFY(run.completed());
        const std::vector<std::string> stats = run.stats();
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [&](SummaryDialog& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("QAV Reports"));
            // A screen reader finds every named control by its name.
            QVERIFY(ControlsFoundByDescription(dlg) >= 18);
            // Rows of the application section: "App n", type, total, in scope, name.
            std::vector<QStringList> apps;
            // Cells per line: "App n", type, total, in scope, name. Name is index 4, total index 2
            // and in scope index 3.
            for (const std::string& l : Section(stats, "App #", "----"))
                apps.push_back(StatsCells(l));
            QCOMPARE(apps.size(), std::size_t{5});

            QTableWidget* matching = List(dlg, "qavRep1ListView1");
            QVERIFY(matching);
            QCOMPARE(matching->rowCount(), 5);
            // Application 1's row has only three cells, since Row drops its trailing empty ones.
            QCOMPARE(Row(matching, 0), (QStringList{apps[0][4], apps[0][2], apps[0][3]}));
            const auto matchLines = Section(stats, "App \t\t\tPA->A match", "----");
            QCOMPARE(matchLines.size(), std::size_t{4});
            for (int n = 2; n <= 5; ++n) {
                const QByteArray what = QStringLiteral("matching row of App%1").arg(n).toUtf8();
                SCOPED_TRACE_QT(what.constData());
                const QStringList m = StatsCells(matchLines[static_cast<std::size_t>(n - 2)]);
                const QStringList& a = apps[static_cast<std::size_t>(n - 1)];
                QCOMPARE(Row(matching, n - 1),
                         (QStringList{a[4], a[2], a[3], m[1], m[2], m[3], m[4]}));
            }

            QTableWidget* rules = List(dlg, "qavRep1ListView2");
            const auto ruleLines = Section(stats, "App\t\t\tDescription", "----");
            QCOMPARE(rules->rowCount(), int(ruleLines.size()));
            for (int r = 0; r < rules->rowCount(); ++r) {
                SCOPED_TRACE_QT(ruleLines[static_cast<std::size_t>(r)].c_str());
                QStringList f = StatsCells(ruleLines[static_cast<std::size_t>(r)]);
                // The file's totals line repeats "->" under each heading.
                if (f.front() == QStringLiteral("Totals")) f = QStringList{f[0], f[1], f[4], f[5]};
                QCOMPARE(Row(rules, r), f);
                const bool blue = rules->item(r, 0)->foreground().color() == QColor(Qt::blue);
                // Every third row, starting from the third, is blue.
                QCOMPARE(blue, r % 3 == 2);
            }

            // Account control: the file names App1 first on both kinds of line; compare
            // the description and the two numbers.
            QTableWidget* general = List(dlg, "qavRep1ListView2b");
            const auto generalLines = Section(stats, "App\t\t\tAccount Control", "----");
            QCOMPARE(general->rowCount(), int(generalLines.size()));
            for (int r = 0; r < general->rowCount(); ++r) {
                const QStringList f = StatsCells(generalLines[static_cast<std::size_t>(r)]);
                QCOMPARE(Row(general, r).mid(1), f.mid(1));
            }

            QTableWidget* totals = List(dlg, "qavRep1ListView3");
            // This section ends at five dashes, not four.
            const auto totalLines = Section(stats, "Section\t\t\tDescription", "-----");
            QCOMPARE(totalLines.size(), std::size_t{4});
            QCOMPARE(totals->rowCount(), 4);
            for (int r = 0; r < 4; ++r) {
                SCOPED_TRACE_QT(totalLines[static_cast<std::size_t>(r)].c_str());
                const QStringList f = StatsCells(totalLines[static_cast<std::size_t>(r)]);
                const QStringList shown = Row(totals, r);
                QCOMPARE(shown.size(), 4);
                QCOMPARE(shown[2], f[2]);
                // Every detail option is on: the detailed total repeats the figure.
                QCOMPARE(shown[3], f.size() > 3 ? f[3] : QStringLiteral("-"));
            }

            // "Report Total: N\tTotal Detailed Report: M"
            QString totalLine;
            // There is no break, so the last matching line wins.
            for (const std::string& l : stats) {
                if (l.rfind("Report Total: ", 0) == 0) totalLine = ToQt(l);
            }
            const QStringList t = totalLine.split(QLatin1Char('\t'));
            QCOMPARE(t.size(), 2);
            auto* total = dlg.findChild<QLabel*>(QStringLiteral("TotalIssuesLabel1"));
            auto* detailed = dlg.findChild<QLabel*>(QStringLiteral("DetailedReportLabel1"));
            // Both labels are trimmed before comparing, since the window pads numbers with blanks.
            QCOMPARE(total->text().trimmed(), t[0].mid(int(std::strlen("Report Total: "))));
            QCOMPARE(detailed->text().trimmed(),
                     t[1].mid(int(std::strlen("Total Detailed Report: "))));
            // Untrimmed, the label is exactly PadCount of the context's total.
            QCOMPARE(total->text(), ToQt(PadCount(run.prog.ctx.stats.ReportTotal)));
            // A cascade run's identifier starts with "c:" instead, as cascadeRunShowsDashCells
            // checks.
            QCOMPARE(
                dlg.findChild<QLabel*>(QStringLiteral("RunIdLabel1"))->text(),
                QStringLiteral("p:") + ToQt(run.prog.ctx.report.inclusion.qavRepConfUIDval.str()));
        }));
    }

    void chartsShowTheCoreSeries() {
        RanDemo run({});
        QVERIFY(run.completed());
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [&](SummaryDialog& dlg) {
            const SummarySource source = SummaryOf(run.prog.ctx);

            const ChartModel matching = MatchingChart(source);
            QChart* chart = dlg.chartView(0)->chart();
            QCOMPARE(chart->title(), QStringLiteral("Application Matching"));
            QStringList categories;  // the applications, as the first series labels them
            // The first series' labels name the applications in bar order.
            for (const ChartPoint& p : matching.series.front().points) categories << ToQt(p.label);
            // The window labels the bars by application; the Match series' own labels
            // ("App1->" + name) are the core's.
            ChartModel byApp = matching;
            // The window labels every series by the categories, so each point is relabelled by
            // position.
            for (ChartSeries& s : byApp.series) {
                for (std::size_t i = 0; i < s.points.size(); ++i) {
                    s.points[i].label = FromQt(categories[int(i)]);
                }
            }
            QCOMPARE(ShownMatchingChart(chart, categories), ChartText(byApp));
            QCOMPARE(matching.series.size(), std::size_t{4});
            // Series 1 is Match, whose first core label is "App1->" followed by application 2's
            // system name.
            QCOMPARE(matching.series[1].points.front().label,
                     "App1->" + run.prog.ctx.stats.EntSysName[2].str());

            const ChartModel rules = BusinessRuleChart(source);
            QChart* pie = dlg.chartView(1)->chart();
            QCOMPARE(pie->title(), QStringLiteral("Business Rules"));
            QStringList slices;
            for (QAbstractSeries* s : pie->series()) {
                // Each series on this chart is used as a pie series.
                for (QPieSlice* slice : qobject_cast<QPieSeries*>(s)->slices()) {
                    slices << ShownPoint(slice->label(), slice->value(), slice->color());
                }
            }
            QCOMPARE(QStringLiteral("BUSINESS RULES: ") + slices.join(QLatin1Char(' ')),
                     ChartText(rules).front());

            const ChartModel totals = TotalsChart(source);
            QChart* bars = dlg.chartView(2)->chart();
            QCOMPARE(bars->title(), QStringLiteral("Report Totals"));
            QStringList shown;
            for (QAbstractSeries* s : bars->series()) {
                for (QBarSet* set : qobject_cast<QAbstractBarSeries*>(s)->barSets()) {
                    // Each total is its own set with its value at its own place.
                    const int at = int(shown.size());
                    shown << ShownPoint(set->label(), set->at(at), set->color());
                }
            }
            QCOMPARE(QStringLiteral("REPORT TOTALS: ") + shown.join(QLatin1Char(' ')),
                     ChartText(totals).front());
        }));
    }

    void saveAndPrint() {
        RanDemo run({});
        QVERIFY(run.completed());
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [&](SummaryDialog& dlg) {
            CheckSaveAndPrint(run, dlg, false, "qav-gui-summary.png");
        }));
    }

    void cascadeRunShowsDashCells() {
        // Cascade over applications 1 to 3, so the matching list has three rows.
        RanDemo run({{1, 2, 3}, true});
        QVERIFY(run.completed());
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [&](SummaryDialog& dlg) {
            QTableWidget* matching = List(dlg, "qavRep1ListView1");
            QCOMPARE(matching->rowCount(), 3);
            for (int r = 1; r < 3; ++r) {
                // Columns 5 and 6 hold the last two counts of a matching row, the reverse
                // direction. In a cascade they show the dash cell.
                QCOMPARE(matching->item(r, 5)->text(), QString::fromLatin1(kDashCell));
                QCOMPARE(matching->item(r, 6)->text(), QString::fromLatin1(kDashCell));
            }
            QTableWidget* totals = List(dlg, "qavRep1ListView3");
            QCOMPARE(totals->item(1, 0)->text(), QStringLiteral("System Matching"));
            QCOMPARE(totals->item(1, 2)->text(), QString::fromLatin1(kDashCell));
            QCOMPARE(totals->item(1, 3)->text(), QString::fromLatin1(kDashCell));
            QStringList sets;
            for (QAbstractSeries* s : dlg.chartView(0)->chart()->series()) {
                for (QBarSet* set : qobject_cast<QAbstractBarSeries*>(s)->barSets()) {
                    sets << set->label();
                }
            }
            // Three sets: the parallel run's fourth series is absent.
            QCOMPARE(sets, (QStringList{"Accounts", "Match", "Orphans P->S"}));
            QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("RunIdLabel1"))->text().startsWith("c:"));
        }));
    }

    void rebuiltWhenShownNotOnActivation() {
        RanDemo run({});
        QVERIFY(run.completed());
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [&](SummaryDialog& dlg) {
            auto* total = dlg.findChild<QLabel*>(QStringLiteral("TotalIssuesLabel1"));
            const QString before = total->text();
            // Changed behind the window's back, so only a rebuild can show the new value.
            run.prog.ctx.stats.ReportTotal = 7;
            // Closing a message box of its own activates the window again.
            QEvent activate(QEvent::WindowActivate);
            QApplication::sendEvent(&dlg, &activate);
            QCOMPARE(total->text(), before);
            dlg.hide();
            dlg.show();
            // Rebuilt on show, the value 7 comes back padded to ten characters.
            QCOMPARE(total->text(), QStringLiteral("         7"));
        }));
    }

    // `qav-gui --summary-picture FILE` with the options of `qav run`: the run's summary drawn
    // without a display; a picture that cannot be written is named, with a failing status.
    void summaryPictureOfARunWithoutADisplay() {
        DemoCopy demo;
        struct Case {
            QString file;
            int status;
            QString said;  // on standard output or error
        };
        // good lies in the copy's output folder. bad names a folder that does not exist in the
        // copy.
        const QString good = demo.qpath() + QStringLiteral("/output/summary.png");
        const QString bad = demo.qpath() + QStringLiteral("/no-such-folder/summary.png");
        const Case cases[] = {
            {good, 0, QStringLiteral("Summary picture: ") + good},
            {bad, 1, QStringLiteral("cannot write the summary picture ") + bad},
        };
        for (const Case& c : cases) {
            const QByteArray what = c.file.toUtf8();
            SCOPED_TRACE_QT(what.constData());
            QProcess gui;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the mode needs no display
            gui.setProcessEnvironment(env);
            // --start-folder points the run at the demo copy, and --apps selects three
            // applications, as with `qav run`.
            gui.start(QStringLiteral(QAV_GUI_PATH),
                      {QStringLiteral("--summary-picture"), c.file, QStringLiteral("--apps"),
                       QStringLiteral("1,2,3"), QStringLiteral("--start-folder"), demo.qpath()});
            QVERIFY(gui.waitForFinished(120000));
            QCOMPARE(gui.exitCode(), c.status);
            const QString said =
                QString::fromUtf8(gui.readAllStandardOutput() + gui.readAllStandardError());
            QVERIFY2(said.contains(c.said), qPrintable(said.right(300)));
        }
        // Read after both cases, from the file the good case wrote.
        const QImage picture(good);
        QVERIFY(!picture.isNull());
        QVERIFY(picture.width() > 800 && picture.height() > 600);
    }

    void refusedDuringARunAndNamesTheReportState() {
        // Aggregate order: no applications, parallel, no self analysis and run false, so no report
        // is run.
        RanDemo run({{}, false, false, false});
        QVERIFY(run.opened);
        // No run yet: the state's message, and the window opens all the same.
        QVERIFY(run.open<SummaryDialog>("ReportSummaryItem", [](SummaryDialog&) {}));
        QVERIFY(Shown(run.prog.host, "Report has not run. Results possibly blank!"));
        // The status and the active flag are set by hand to mimic a run in progress.
        run.prog.ctx.stats.EntReportRunStatus1 = kRunInProgress;
        run.prog.ctx.shell.RunActive = true;
        // False here because the window is refused. The message below is the guard's.
        QVERIFY(!run.open<SummaryDialog>("ReportSummaryItem", [](SummaryDialog&) {}));
        QVERIFY(Shown(run.prog.host, "Cannot show report detail when report has not completed!"));
        // Both fields go back to idle values before the test ends.
        run.prog.ctx.shell.RunActive = false;
        run.prog.ctx.stats.EntReportRunStatus1 = kRunIdle;
    }
};

class SelfDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InitPictures();
        ObjectNameDescriber::install();
    }

    void sevenRowsPerApplicationAsTheStatisticsFile() {
        // All five applications, parallel, with self analysis on, so the self section is written.
        RanDemo run({{1, 2, 3, 4, 5}, false, true});
        QVERIFY(run.completed());
        const std::vector<std::string> stats = run.stats();
        std::vector<QStringList> apps;
        for (const std::string& l : Section(stats, "App #", "----")) apps.push_back(StatsCells(l));
        // The self section: "App:" and seven figures per application, then a dotted line.
        const auto self = Section(stats, "---- Self ----", "_____");
        QVERIFY(run.open<SelfDialog>("ReportSummarySelfItem", [&](SelfDialog& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("QAV Reports - Self"));
            // A screen reader finds every named control by its name.
            QVERIFY(ControlsFoundByDescription(dlg) >= 10);
            QTableWidget* list = List(dlg, "qavRep2ListView1");
            QVERIFY(list);
            // Seven rows per application: five applications give 35 rows.
            QCOMPARE(list->rowCount(), 5 * 7);
            const qavGlobStatsR& st = run.prog.ctx.stats;
            for (std::size_t n = 1; n <= 5; ++n) {
                const QByteArray what = QStringLiteral("App%1").arg(n).toUtf8();
                SCOPED_TRACE_QT(what.constData());
                const int r = int(n - 1) * 7;
                const std::size_t at = (n - 1) * 9;  // "App:", seven figures, dotted line
                QCOMPARE(StatsCells(self[at]), (QStringList{"App:", apps[n - 1][4]}));
                // k runs from 1 to 7. Each figure is the second cell of its line.
                const auto figure = [&](std::size_t k) { return StatsCells(self[at + k])[1]; };
                const QString sn = apps[n - 1][4];
                // Numbers from the file are run through PadCount, so they match the list's padded
                // text.
                const auto padded = [](const QString& number) {
                    return ToQt(PadCount(number.toLongLong()));
                };
                QCOMPARE(Row(list, r), (QStringList{sn, "Total Accounts:" + padded(apps[n - 1][2]),
                                                    "In Scope:" + padded(apps[n - 1][3])}));
                // The same cell is also checked against the core's total for application n.
                QCOMPARE(list->item(r, 1)->text(),
                         QStringLiteral("Total Accounts:") + ToQt(PadCount(st.EntXTotal[n])));
                QCOMPARE(Row(list, r + 1),
                         (QStringList{sn, "Number of Groups Belonged To", figure(1)}));
                QCOMPARE(Row(list, r + 2), (QStringList{sn, "Users with Managers", figure(2),
                                                        "Users without Managers", figure(3)}));
                QCOMPARE(Row(list, r + 3), (QStringList{sn, "Non Dormant Users", figure(4)}));
                QCOMPARE(Row(list, r + 4),
                         (QStringList{sn, "Dormant Users Old Last Logon", figure(5),
                                      "Dormant Users Never Logged On", figure(6)}));
                // Disabled users are not in the statistics file.
                QCOMPARE(Row(list, r + 5),
                         (QStringList{sn, "Disabled Users", QString::number(st.DisabledUsers[n]),
                                      "Elevated Privileged Users", figure(7)}));
                // The seventh row of each application is a lone "-" separator.
                QCOMPARE(Row(list, r + 6), QStringList{"-"});
            }
        }));
    }

    void saveAndPrint() {
        // Two applications give 14 rows.
        RanDemo run({{1, 3}, false, true});
        QVERIFY(run.completed());
        QVERIFY(run.open<SelfDialog>("ReportSummarySelfItem", [&](SelfDialog& dlg) {
            QCOMPARE(List(dlg, "qavRep2ListView1")->rowCount(), 14);
            CheckSaveAndPrint(run, dlg, true, "qav-gui-self.png");
        }));
    }
};

class ReportViewerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        InitPictures();
        ObjectNameDescriber::install();
    }

    void threeTabsOverTheRunsFiles() {
        RanDemo run({});
        QVERIFY(run.completed());
        QVERIFY(run.open<ReportViewerDialog>("ReportDetailItem", [&](ReportViewerDialog& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Report Viewer"));
            // A screen reader finds every named control by its name.
            QVERIFY(ControlsFoundByDescription(dlg) >= 9);
            // The three tabs must keep this order, and the viewer opens on the first.
            auto* pages = dlg.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
            QCOMPARE(pages->count(), 3);
            QCOMPARE(pages->tabText(0), QStringLiteral("Match Orphans"));
            QCOMPARE(pages->tabText(1), QStringLiteral("Data flow"));
            QCOMPARE(pages->tabText(2), QStringLiteral("Report General"));
            QCOMPARE(pages->currentIndex(), 0);
            QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("PathLabel1"))->text(),
                     PathToQt(ShortFolderText(ProjectPathText(run.prog.ctx))));
            // The project's delimiter splits the expected cells, as the viewer reads these files.
            const std::string delim = ReportDelimiter(run.prog.ctx.project);
            const struct {
                ReportViewerDialog::Tab tab;
                ReportFileKind kind;
            } files[] = {{ReportViewerDialog::kMatchOrphans, ReportFileKind::MatchOrphans},
                         {ReportViewerDialog::kDataFlow, ReportFileKind::BusRules}};
            for (const auto& f : files) {
                const std::vector<std::string> lines = Lines(ReadAll(run.outputFile(f.kind)));
                SCOPED_TRACE_QT(run.outputFile(f.kind).c_str());
                QVERIFY(lines.size() > 2);
                ReportTableModel* model = dlg.model(f.tab);
                // The file's first line is the header, so the model has one row fewer than the
                // file has lines.
                QCOMPARE(model->rowCount(), int(lines.size()) - 1);
                const auto cells = [&](std::size_t i) {
                    QStringList out;
                    for (const auto& c : SplitDelimitedLine(lines[i], delim)) out << ToQt(c);
                    return out;
                };
                QCOMPARE(model->headerCells(), cells(0));
                QCOMPARE(model->rowCells(0), cells(1));
                QCOMPARE(model->rowCells(model->rowCount() - 1), cells(lines.size() - 1));
                // Rows are numbered from 1 in the vertical header.
                QCOMPARE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
                // Neither of these files is capped.
                QVERIFY(!model->cut());
            }
            QVERIFY(dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-viewer.png")));

            QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("HelpButton1")),
                              Qt::LeftButton);
            QVERIFY(Shown(run.prog.host, kViewerHelpText));
        }));
    }

    // The general log shows 12 data rows, and a row saying so only when the file holds a
    // thirteenth; a quoted field holding the delimiter is one cell.
    void generalTabCapAndQuotedDelimiter() {
        RanDemo run({});
        QVERIFY(run.completed());
        const std::string general = run.outputFile(ReportFileKind::GenLog);
        struct Case {
            int dataRows;
            int shownRows;
            bool cut;
        };
        // Data rows in, rows shown and cap state out. 20 and 13 both show 13 rows, the thirteenth
        // being the cap row. 12 shows all 12, and 0 shows none.
        const Case cases[] = {{20, 13, true}, {13, 13, true}, {12, 12, false}, {0, 0, false}};
        for (const Case& c : cases) {
            const QByteArray what = QStringLiteral("%1 data rows").arg(c.dataRows).toUtf8();
            SCOPED_TRACE_QT(what.constData());
            {
                // The inner scope closes the file before the viewer reads it. trunc replaces the
                // run's general log on each case.
                std::ofstream out(general, std::ios::binary | std::ios::trunc);
                out << "\"Direction\",\"Account\",\"Note\",\"A\",\"B\"\r\n";
                for (int i = 1; i <= c.dataRows; ++i) {
                    // Each data row has a quoted comma inside field 2 and doubled quotes inside
                    // field 3. The expected cells below show them parsed as "cn=User n,o=Acme" and
                    // said "hi".
                    out << "\"A\",\"cn=User " << i
                        << ",o=Acme\",\"said \"\"hi\"\"\",\"x\",\"y\"\r\n";
                }
            }
            QVERIFY(run.open<ReportViewerDialog>("ReportDetailItem", [&](ReportViewerDialog& dlg) {
                ReportTableModel* model = dlg.model(ReportViewerDialog::kGeneral);
                QCOMPARE(model->rowCount(), c.shownRows);
                QCOMPARE(model->cut(), c.cut);
                if (c.dataRows > 0) {
                    QCOMPARE(model->rowCells(0),
                             (QStringList{"A", "cn=User 1,o=Acme", "said \"hi\"", "x", "y"}));
                    QCOMPARE(model->data(model->index(0, 1), Qt::DisplayRole).toString(),
                             QStringLiteral("cn=User 1,o=Acme"));
                }
                if (c.cut) {
                    const int last = model->rowCount() - 1;
                    // The cap row is numbered 13, holding kGeneralCapText in column 2 and
                    // kGeneralCapMoreText in column 4.
                    QCOMPARE(model->headerData(last, Qt::Vertical, Qt::DisplayRole).toInt(), 13);
                    QCOMPARE(model->data(model->index(last, 2), Qt::DisplayRole).toString(),
                             QString::fromLatin1(kGeneralCapText));
                    QCOMPARE(model->data(model->index(last, 4), Qt::DisplayRole).toString(),
                             QString::fromLatin1(kGeneralCapMoreText));
                } else if (c.dataRows > 0) {
                    // Uncapped, the last row is the last data row written, User n for n data rows.
                    QCOMPARE(model->rowCells(model->rowCount() - 1)[1],
                             QStringLiteral("cn=User %1,o=Acme").arg(c.dataRows));
                }
            }));
        }
    }

    void stoppedRunAndMissingFiles() {
        RanDemo run({});
        QVERIFY(run.completed());
        // Removes the data-flow file of a completed run.
        fs::remove(run.outputFile(ReportFileKind::BusRules));
        QVERIFY(run.open<ReportViewerDialog>("ReportDetailItem", [&](ReportViewerDialog& dlg) {
            // A file no run made leaves its tab empty; the others are filled.
            QCOMPARE(dlg.model(ReportViewerDialog::kDataFlow)->rowCount(), 0);
            QVERIFY(dlg.model(ReportViewerDialog::kMatchOrphans)->rowCount() > 0);
        }));
        // A missing file alone does not bring up the stopped message.
        QVERIFY(!Shown(run.prog.host, kViewerStoppedText));

        // With a stop requested, the viewer loads nothing and shows the stopped message instead.
        run.prog.ctx.StopRequested = true;
        QVERIFY(run.open<ReportViewerDialog>("ReportDetailItem", [&](ReportViewerDialog& dlg) {
            for (auto t : {ReportViewerDialog::kMatchOrphans, ReportViewerDialog::kDataFlow,
                           ReportViewerDialog::kGeneral}) {
                QCOMPARE(dlg.model(t)->rowCount(), 0);
            }
        }));
        QVERIFY(Shown(run.prog.host, kViewerStoppedText));
    }
};

}  // namespace qav::ui

// Each Run function runs one test class through qExec and returns its result.
int RunSummaryDialogTest(int argc, char** argv) {
    qav::ui::SummaryDialogTest t;
    return QTest::qExec(&t, argc, argv);
}

int RunSelfDialogTest(int argc, char** argv) {
    qav::ui::SelfDialogTest t;
    return QTest::qExec(&t, argc, argv);
}

int RunReportViewerTest(int argc, char** argv) {
    qav::ui::ReportViewerTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "report_windows_test.moc"
