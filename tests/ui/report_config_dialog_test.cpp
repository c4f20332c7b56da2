// The report configuration dialog on a copy of the demo project, opened from R. Conf and
// Report > Report Config: its defaults, the report mode, the count edit, Cancel, the date
// check and what OK does to the statistics file of the report in memory.
#include "shell/ui/report_config_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "shell/folders.h"
#include "shell/project_commands.h"
#include "shell/report_run.h"
#include "support/report_settings.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

using test::ReadBytes;

// A program on a fresh demo copy, through its start-up; `ready` when the project opened.
struct Started {
    Started() {
        prog.window.show();
        ready = prog.window.firstActivation() == MainWindow::Startup::kReady;
    }
    // Members are built in declaration order, so the demo copy exists before the program starts on
    // it and outlives it.
    DemoCopy demo;
    Program prog;
    bool ready = false;
};

// The driver is process-wide: every test leaves it unset.
struct DriverScope {
    // setDriver is static, so the driver applies to every ReportConfigDialog shown while this
    // object lives.
    explicit DriverScope(ReportConfigDialog::Driver d) {
        ReportConfigDialog::setDriver(std::move(d));
    }
    // Resetting in the destructor also covers a QVERIFY that returns early from the test, so no
    // driver leaks into the next test.
    ~DriverScope() { ReportConfigDialog::setDriver({}); }
};

void Retype(QWidget& dlg, const char* name, const QString& text) {
    auto* e = In<QLineEdit>(dlg, name);
    QVERIFY2(e, name);
    // Selecting first makes the keys replace the old text; keyClicks sends one key at a time, so a
    // validator can refuse each key, unlike setText.
    e->selectAll();
    QTest::keyClicks(e, text);
}

bool Ticked(QWidget& dlg, const char* name) {
    auto* b = In<QCheckBox>(dlg, name);
    // A missing box counts as unticked, so tests that must prove a box exists check In separately.
    return b != nullptr && b->isChecked();
}

// The statistics file of the run in memory.
std::string StatsPath(Context& ctx) {
    // The file name comes from the report in memory, so it names the file of the last run.
    return RunOutputFolder(ctx) + ctx.report.inclusion.qaVrepstatsFileName.str();
}

std::string LineOf(const std::string& file, const std::string& head) {
    for (const std::string& line : Lines(file)) {
        // rfind with position 0 is a prefix test; the first line starting with head wins and an
        // empty string means none.
        if (line.rfind(head, 0) == 0) return line;
    }
    return {};
}

// A completed run of App1..App5 on the demo copy, as the Run button makes it.
void RunAllApps(Program& prog) {
    // Index 0 is left 0; indexes 1 to 5 select App1 to App5.
    prog.ctx.selection.AppSelection = {0, 1, 1, 1, 1, 1};
    QCOMPARE(RunReport(prog.ctx).end, RunEnd::kCompleted);
}

}  // namespace

class ReportConfigDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Both commands open it, except while a run is in progress; a fresh start shows the
    // defaults and the memory figures.
    void defaultsFromEitherCommand() {
        for (const char* command : {"RepConfButton1", "ReportConfigItem"}) {
            SCOPED_TRACE_QT(command);
            Started started;
            QVERIFY(started.ready);
            Program& prog = started.prog;
            // Counts driver calls, i.e. how many times the dialog was actually shown.
            int opened = 0;
            DriverScope driver([&](ReportConfigDialog& dlg) {
                ++opened;
                QCOMPARE(dlg.objectName(), QStringLiteral("TqavReport1ConfDlg1"));
                for (const char* on : {"MatchCaseCheckBox1", "BusRuleCaseCheckBox1",
                                       "InactiveCheckBox1", "Base64CheckBox1"}) {
                    SCOPED_TRACE_QT(on);
                    QVERIFY(Ticked(dlg, on));
                }
                for (const char* off :
                     {"SelfAnalysisCheckBox1", "MultiMatchCheckBox1", "FuzzyMatchCheckBox1",
                      "TestModeCheckBox1", "LdifVer1CheckBox1", "MemLoadCheckBox1",
                      "PathLockCheckBox1", "InputOverrideCheckBox1", "FullADCheckBox1",
                      "DriverAssocCheckBox1", "IncludeACLsCheckBox1", "MigrationStripCheckBox1",
                      "DateOverrideCheckBox1"}) {
                    SCOPED_TRACE_QT(off);
                    // Checked separately because Ticked also returns false for a missing box.
                    QVERIFY(In<QCheckBox>(dlg, off));
                    QVERIFY(!Ticked(dlg, off));
                }
                QVERIFY(In<QRadioButton>(dlg, "ParallelRadioButton1")->isChecked());
                QCOMPARE(In<QLineEdit>(dlg, "TestModeCountEdit1")->text(), QStringLiteral("5000"));
                QCOMPARE(In<QLineEdit>(dlg, "DateCutOffEdit1")->text(), QStringLiteral("20171201"));
                QCOMPARE(In<QLineEdit>(dlg, "DateCutOffEdit1")->maxLength(), 8);
                QCOMPARE(In<QCheckBox>(dlg, "MigrationStripCheckBox1")->text(),
                         QStringLiteral("Migration Strip \" <>"));
                // Every inclusion box ticked; only five can be unticked.
                for (const char* fixed :
                     {"MatchIDV2EntCheckBox1", "MatchIDV2EntDupMatchCheckBox1",
                      "MatchEnt2IDVCheckBox1", "MatchEnt2IDVDupMatchCheckBox1"}) {
                    SCOPED_TRACE_QT(fixed);
                    QVERIFY(Ticked(dlg, fixed));
                    QVERIFY(!In<QCheckBox>(dlg, fixed)->isEnabled());
                }
                for (const char* editable :
                     {"MatchIDV2EntOrphansCheckBox1", "MatchEnt2IDVOrphansCheckBox1",
                      "BusRulesDataFlowCheckBox1", "GeneralIDVactEntinactCheckBox1",
                      "GeneralIDVinactEntactCheckBox1"}) {
                    SCOPED_TRACE_QT(editable);
                    QVERIFY(Ticked(dlg, editable));
                    QVERIFY(In<QCheckBox>(dlg, editable)->isEnabled());
                }
                // The dialog's path is the main window's PathEdit2 text at the time it opens.
                QCOMPARE(In<QLineEdit>(dlg, "PathEdit1")->text(),
                         prog.find<QLineEdit>(QStringLiteral("PathEdit2"))->text());
                QCOMPARE(In<QLineEdit>(dlg, "InputFile1Edit1")->text(),
                         QString::fromStdString(prog.ctx.project.ent.EntityFileName[1].str()));
                // Guards against both sides being empty, which would make the comparison above
                // pass trivially.
                QVERIFY(!In<QLineEdit>(dlg, "InputFile1Edit1")->text().isEmpty());
                // Kilobytes with thousands separators.
                struct Label {
                    const char* name;
                    const char* prefix;
                };
                for (const Label& l : {Label{"QAVMemAvailLabel1", "QAV Mem Avail:  "},
                                       Label{"SysMemAvailLabel1", "Sys Mem Avail:  "},
                                       Label{"SysMemMaxLabel1", "Sys Mem Max: "}}) {
                    SCOPED_TRACE_QT(l.name);
                    const QString text = In<QLabel>(dlg, l.name)->text();
                    // Anchored and with the prefix escaped: "Sys Mem Max: 1,234,567 KB" matches,
                    // while "1234567 KB" (no separators) or "01 KB" (leading zero) do not.
                    const QRegularExpression form(QRegularExpression::anchoredPattern(
                        QRegularExpression::escape(QString::fromLatin1(l.prefix)) +
                        QStringLiteral("(0|[1-9][0-9]{0,2}(,[0-9]{3})*) KB")));
                    QVERIFY2(form.match(text).hasMatch(), qPrintable(text));
                }
                // The screenshot is taken on one of the two passes only.
                if (std::string(command) == "RepConfButton1") {
                    dlg.adjustSize();
                    QVERIFY(dlg.grab().save(
                        QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-report-config.png")));
                }
                // The driver must close the dialog itself, otherwise opening it would not return.
                Click(dlg, "CancelBtn1");
            });
            // A failing QVERIFY here returns from the lambda only; the later QCOMPARE on opened
            // still reports the test failed.
            auto use = [&] {
                if (std::string(command) == "RepConfButton1") {
                    auto* button = prog.find<QPushButton>(QStringLiteral("RepConfButton1"));
                    QVERIFY(button->isEnabled());
                    QTest::mouseClick(button, Qt::LeftButton);
                } else {
                    auto* item = prog.find<QAction>(QStringLiteral("ReportConfigItem"));
                    QVERIFY(item->isEnabled());
                    item->trigger();
                }
            };
            // Refused while a run is in progress, with the message.
            prog.ctx.shell.RunActive = true;
            use();
            QCOMPARE(opened, 0);
            QCOMPARE(prog.host.texts(QtHost::Kind::kMessage).back(),
                     std::string(kReportNotCompleteText));
            // Cleared again so the same command now opens the dialog exactly once.
            prog.ctx.shell.RunActive = false;
            use();
            QCOMPARE(opened, 1);
        }
    }

    // Choosing Cascade unticks multiple matches; it can be ticked again afterwards.
    void cascadeUntickMultipleMatches() {
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        DriverScope driver([&](ReportConfigDialog& dlg) {
            // Multiple matches is off by default, so it is ticked first to give Cascade something
            // to untick; the option in memory changes on the click, before OK.
            Click(dlg, "MultiMatchCheckBox1");
            QCOMPARE(prog.ctx.report.options.CheckMultipleMatches, 1);
            Click(dlg, "CascadeRadioButton1");
            QVERIFY(!Ticked(dlg, "MultiMatchCheckBox1"));
            QCOMPARE(prog.ctx.report.options.CheckMultipleMatches, 0);
            QCOMPARE(prog.ctx.report.reportMode, kModeCascade);
            Click(dlg, "MultiMatchCheckBox1");
            QCOMPARE(prog.ctx.report.options.CheckMultipleMatches, 1);
            Click(dlg, "OKBtn1");
        });
        // openReportConfig returns once the driver has pressed OK, so the settings checked below
        // are those OK kept.
        prog.window.openReportConfig();
        QCOMPARE(prog.ctx.report.reportMode, kModeCascade);
        QCOMPARE(prog.ctx.report.options.CheckMultipleMatches, 1);
    }

    // The count takes whole numbers only; anything else leaves it as it was.
    void countEditRefusesNonIntegers() {
        struct Case {
            const char* typed;   // typed into the edit (the validator may refuse keys)
            const char* pasted;  // a text arriving whole, as by a paste past the validator
            int count;
        };
        // Only typed "250" gets through; "abc" is refused key by key, and each pasted text,
        // including the empty one, the negative, the fraction and the value past int range, leaves
        // 5000.
        const Case cases[] = {{"250", nullptr, 250},          {"abc", nullptr, 5000},
                              {nullptr, "1.5", 5000},         {nullptr, "12/3", 5000},
                              {nullptr, "-7", 5000},          {nullptr, "abc", 5000},
                              {nullptr, "99999999999", 5000}, {nullptr, "", 5000}};
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.typed ? c.typed : c.pasted);
            // Reset for each case, so every refused input is measured against 5000.
            prog.ctx.report.options.TestModeRecordCount = 5000;
            DriverScope driver([&](ReportConfigDialog& dlg) {
                auto* edit = In<QLineEdit>(dlg, "TestModeCountEdit1");
                if (c.typed) {
                    Retype(dlg, "TestModeCountEdit1", QString::fromLatin1(c.typed));
                } else {
                    edit->setText(QString::fromLatin1(c.pasted));
                    // setText alone does not emit textEdited, so it is emitted by hand to reach
                    // the dialog's handler the way a paste would.
                    emit edit->textEdited(edit->text());
                }
                QCOMPARE(prog.ctx.report.options.TestModeRecordCount, c.count);
                Click(dlg, "OKBtn1");
            });
            prog.window.openReportConfig();
            QCOMPARE(prog.ctx.report.options.TestModeRecordCount, c.count);
        }
    }

    // Cancel puts back every option, flag and edit changed while the dialog was open.
    void cancelRestoresEveryChange() {
        struct Case {
            const char* what;
            std::function<void(ReportConfigDialog&)> change;
        };
        const std::vector<Case> cases = {
            {"every check box",
             [](ReportConfigDialog& dlg) {
                 // Only enabled boxes are clicked; the four fixed inclusion boxes stay as they
                 // are.
                 for (QCheckBox* b : dlg.findChildren<QCheckBox*>()) {
                     if (b->isEnabled()) QTest::mouseClick(b, Qt::LeftButton);
                 }
             }},
            {"cascade", [](ReportConfigDialog& dlg) { Click(dlg, "CascadeRadioButton1"); }},
            {"count", [](ReportConfigDialog& dlg) { Retype(dlg, "TestModeCountEdit1", "77"); }},
            {"cut-off",
             [](ReportConfigDialog& dlg) { Retype(dlg, "DateCutOffEdit1", "20200101"); }},
            {"path", [](ReportConfigDialog& dlg) { Retype(dlg, "PathEdit1", "/tmp/elsewhere/"); }},
        };
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        prog.ctx.report.options.CheckMultipleMatches = 1;  // so Cascade has something to undo
        // Snapshot of every report setting, compared after each Cancel.
        const std::string before = test::ReportSettings(prog.ctx.report);
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DriverScope driver([&](ReportConfigDialog& dlg) {
                c.change(dlg);
                // Proves each change really reached the settings while the dialog was open, so the
                // restore check below cannot pass for nothing.
                QVERIFY(test::ReportSettings(prog.ctx.report) != before);
                Click(dlg, "CancelBtn1");
            });
            prog.window.openReportConfig();
            QCOMPARE(test::ReportSettings(prog.ctx.report), before);
        }
        // Shown again, the dialog shows the restored settings.
        DriverScope driver([&](ReportConfigDialog& dlg) {
            QVERIFY(Ticked(dlg, "MultiMatchCheckBox1"));
            QVERIFY(In<QRadioButton>(dlg, "ParallelRadioButton1")->isChecked());
            QCOMPARE(In<QLineEdit>(dlg, "DateCutOffEdit1")->text(), QStringLiteral("20171201"));
            Click(dlg, "CancelBtn1");
        });
        prog.window.openReportConfig();
    }

    // OK keeps the dialog open while the cut-off names no day, saying so.
    void badDateRefused() {
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        // "20230230" has the right form but names no day; "2023" is too short to be a date.
        for (const char* bad : {"20230230", "2023"}) {
            SCOPED_TRACE_QT(bad);
            DriverScope driver([&](ReportConfigDialog& dlg) {
                Retype(dlg, "DateCutOffEdit1", QString::fromLatin1(bad));
                Click(dlg, "OKBtn1");
                QVERIFY(dlg.isVisible());
                // The message is the fixed text followed by the refused value.
                QCOMPARE(prog.host.texts(QtHost::Kind::kMessage).back(),
                         std::string(kDateCutOffNotADateText) + bad);
                // 29 February 2024 exists, so the leap day is accepted and OK closes.
                Retype(dlg, "DateCutOffEdit1", "20240229");
                Click(dlg, "OKBtn1");
                QVERIFY(!dlg.isVisible());
            });
            prog.window.openReportConfig();
            QCOMPARE(prog.ctx.report.dateCutOff, std::string("20240229"));
            // Put back so the next bad date starts from the same default cut-off.
            prog.ctx.report.dateCutOff = "20171201";
        }
    }

    // After a completed run, OK's inclusion mask reaches the statistics file.
    void okRewritesStatisticsOfCompletedReport() {
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        RunAllApps(prog);
        const std::string path = StatsPath(prog.ctx);
        const std::string before = ReadBytes(path);
        QVERIFY(!before.empty());
        // The first 23 characters, "Report Conf", tab, colon, "1|2|3|4|5" and a tab, show all five
        // inclusion groups in the run's file.
        QCOMPARE(LineOf(before, "Report Conf\t:").substr(0, 23),
                 std::string("Report Conf\t:1|2|3|4|5\t"));
        DriverScope driver([&](ReportConfigDialog& dlg) {
            // Unticking these two editable boxes drops groups 1 and 5, leaving 2|3|4.
            Click(dlg, "MatchIDV2EntOrphansCheckBox1");
            Click(dlg, "GeneralIDVinactEntactCheckBox1");
            Click(dlg, "OKBtn1");
            QCOMPARE(dlg.okEnd(), ReportConfigOkEnd::kStatsRewritten);
        });
        prog.window.openReportConfig();
        QCOMPARE(prog.ctx.report.inclusion.qavRepConfComboSelect, 28);
        const std::string after = ReadBytes(path);
        // After the mask come a tab, a bar and the options text, all rebuilt from the settings OK
        // kept.
        QCOMPARE(LineOf(after, "Report Conf\t:"),
                 "Report Conf\t:2|3|4\t|" + prog.ctx.report.OptionsText(2));
        // The UID line is unchanged, so the rewrite keeps the same report rather than making a new
        // one.
        QCOMPARE(LineOf(after, "Report UID\t:"), LineOf(before, "Report UID\t:"));
        QVERIFY(!LineOf(after, "Report UID\t:").empty());
        QVERIFY(prog.host.texts(QtHost::Kind::kError).empty());
    }

    // Without a completed report in memory OK writes nothing: never a file of zeros.
    void noRewriteWithoutCompletedReport() {
        Started started;
        QVERIFY(started.ready);
        Program& prog = started.prog;
        auto untickAndOk = [](ReportConfigDialog& dlg) {
            Click(dlg, "BusRulesDataFlowCheckBox1");
            Click(dlg, "OKBtn1");
            // kApplied, not kStatsRewritten: the settings are kept but no statistics file is
            // touched.
            QCOMPARE(dlg.okEnd(), ReportConfigOkEnd::kApplied);
        };
        // Before any run: no statistics file appears.
        auto statsFiles = [&started] {
            int n = 0;
            // Searches the whole copy, subfolders included, for any file with "repstats" in its
            // name.
            for (const auto& e : fs::recursive_directory_iterator(started.demo.path("."))) {
                if (e.path().filename().string().find("repstats") != std::string::npos) ++n;
            }
            return n;
        };
        {
            // Scoped so the driver is reset before the run below.
            DriverScope driver(untickAndOk);
            prog.window.openReportConfig();
        }
        QCOMPARE(statsFiles(), 0);

        // After the report was cleared: the file stays byte-identical.
        RunAllApps(prog);
        const std::string path = StatsPath(prog.ctx);
        const std::string before = ReadBytes(path);
        QVERIFY(!before.empty());
        // Yes to the question that clearing the report asks.
        prog.host.scriptAnswers({true});
        QVERIFY(ClearReportCommand(prog.ctx));
        {
            DriverScope driver(untickAndOk);
            prog.window.openReportConfig();
        }
        // The file from the earlier run is left byte-identical, not rewritten from the cleared
        // report.
        QCOMPARE(ReadBytes(path), before);
    }
};

}  // namespace qav::ui

// Runs every private slot in order; qExec returns 0 only when all pass.
int RunReportConfigDialogTest(int argc, char** argv) {
    qav::ui::ReportConfigDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "report_config_dialog_test.moc"
