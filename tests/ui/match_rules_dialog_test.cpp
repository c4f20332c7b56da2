// The matching rules dialog opened from the Match page on a copy of the demo project: edits
// through its widgets, OK and Cancel, checked by the matching-rule file Save writes, by what
// the dialog shows when opened again and by what a report run matches with the saved rule.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/ui/match_rules_dialog.h"
#include "shell/ui/object_names.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

const char* const kMatchFile = "Demo_Sync_D1_match.xml";

// The 20 lines of rule set i (1..9) of a matching-rule file.
std::vector<std::string> RuleSetLines(const std::string& bytes, int i) {
    const std::vector<std::string> lines = Lines(bytes);
    const std::size_t first = 4 + static_cast<std::size_t>(i - 1) * 20;
    if (lines.size() < first + 20) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(first),
            lines.begin() + static_cast<std::ptrdiff_t>(first + 20)};
}

// The lines of one condition of a rule set as the file holds them.
std::vector<std::string> Condition(const char* idv, const char* app, const char* op,
                                   const char* bracket) {
    return {std::string("<idv-name>") + idv + "</idv-name>",
            std::string("<app-name>") + app + "</app-name>",
            std::string("<operator>") + op + "</operator>",
            std::string("<operatorbrkt>") + bracket + "</operatorbrkt>"};
}

std::vector<std::string> AdRuleSet(const std::vector<std::vector<std::string>>& conditions) {
    std::vector<std::string> lines{"<attr-name class-name=\"User\" MatchNo=2>",
                                   "<qav-matchno>2</qav-matchno>", "<entity-type>AD</entity-type>"};
    for (const auto& c : conditions) lines.insert(lines.end(), c.begin(), c.end());
    lines.emplace_back("</attr-name>");
    return lines;
}

// Chooses the entry `text` of a box as a user would pick it from the list.
void Choose(QWidget& dlg, const QString& box, const QString& text) {
    auto* c = In<QComboBox>(dlg, box);
    QVERIFY2(c, qPrintable(box));
    const int entry = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QVERIFY2(entry >= 0, qPrintable(box + ": no entry " + text));
    c->setCurrentIndex(entry);
}

QString Shown(QWidget& dlg, const QString& box) {
    auto* c = In<QComboBox>(dlg, box);
    if (!c) return QStringLiteral("<no %1>").arg(box);
    return c->currentIndex() < 0 ? QStringLiteral("<none>") : c->currentText();
}

QStringList Entries(QComboBox* c) {
    QStringList out;
    for (int i = 0; c && i < c->count(); ++i) out << c->itemText(i);
    return out;
}

// The demo opened in the main window, its project saved once so that a later Save can be
// compared with what the program itself writes.
struct Opened {
    explicit Opened(const DemoCopy& d) : demo(d) {
        ok = prog.start() == MainWindow::Startup::kReady;
        prog.window.fileSave();
        saved = Slurp(demo.path(kMatchFile));
        ok = ok && saved != "<missing>";
    }
    // Clicks application k's Match button; `drive` acts on the dialog while it is shown.
    // False when no dialog was shown.
    bool openRules(int k, const std::function<void(MatchRulesDialog&)>& drive) {
        bool shown = false;
        prog.window.setMatchDialogDriver([&](MatchRulesDialog& dlg) {
            shown = true;
            drive(dlg);
        });
        auto* button = prog.find<QPushButton>(QStringLiteral("TN1MatchButton%1").arg(k));
        if (button == nullptr || !button->isEnabled()) return false;
        QTest::mouseClick(button, Qt::LeftButton);
        prog.window.setMatchDialogDriver({});
        return shown;
    }
    std::string saveAndRead() {
        prog.window.fileSave();
        return Slurp(demo.path(kMatchFile));
    }
    const DemoCopy& demo;
    Program prog;
    bool ok = false;
    std::string saved;
};

// The Match page's counts of one application in the statistics file: PA->A matches and
// orphans, A->PA matches and orphans.
QStringList MatchCounts(const DemoCopy& demo, const QString& appName) {
    const QString stats =
        QString::fromStdString(Slurp(demo.path("output/Demo_Sync_D1_repstats.txt")));
    const QRegularExpression row(QStringLiteral("^") + QRegularExpression::escape(appName) +
                                     QStringLiteral("\\t+(\\d+)\\t+(\\d+)\\t+(\\d+)\\t+(\\d+)"),
                                 QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = row.match(stats);
    if (!m.hasMatch()) return {};
    return {m.captured(1), m.captured(2), m.captured(3), m.captured(4)};
}

// "In scope" of the applications' table in the statistics file.
QString InScope(const DemoCopy& demo, int app) {
    const QString stats =
        QString::fromStdString(Slurp(demo.path("output/Demo_Sync_D1_repstats.txt")));
    const QRegularExpression row(QStringLiteral("^App %1\\t+\\S+\\t+\\d+\\t+(\\d+)").arg(app),
                                 QRegularExpression::MultilineOption);
    return row.match(stats).captured(1);
}

bool RunReport(const DemoCopy& demo) {
    QProcess qav;
    qav.setWorkingDirectory(demo.qpath());
    qav.start(QStringLiteral(QAV_CLI_PATH),
              {QStringLiteral("run"), QStringLiteral("--apps"), QStringLiteral("1,2")});
    return qav.waitForFinished(60000) && qav.exitStatus() == QProcess::NormalExit &&
           qav.exitCode() == 0;
}

}  // namespace

class MatchRulesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ObjectNameDescriber::install(); }

    // Rule 2 made an "or" with the bracket over Rule1..Rule2, a Rule3 chosen and emptied
    // again with "-": OK keeps it all, Save writes it, the dialog shows it when reopened.
    void editsThroughTheWidgetsAreSavedAndShownAgain() {
        DemoCopy demo;
        Opened o(demo);
        QVERIFY(o.ok);
        const std::size_t messagesBefore = o.prog.host.shown().size();
        const bool shown = o.openRules(2, [&](MatchRulesDialog& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("qav Matching"));
            QCOMPARE(In<QLabel>(dlg, "TitleLabel1")->text(), QStringLiteral("Matching Rules"));
            QCOMPARE(In<QLabel>(dlg, "EntNameLabel2")->text(), QStringLiteral("Corp AD"));
            QCOMPARE(In<QLabel>(dlg, "EntTypeLabel2")->text(), QStringLiteral("AD"));
            QCOMPARE(Shown(dlg, "IDVComboBox1"), QStringLiteral("workforceID"));
            QCOMPARE(Shown(dlg, "AppComboBox1"), QStringLiteral("employeeID"));
            // Rules that are not set show no selection; the brackets are hidden.
            for (const char* box :
                 {"IDVComboBox2", "AppComboBox2", "IDVComboBox3", "AppComboBox3"}) {
                QCOMPARE(Shown(dlg, box), QStringLiteral("<none>"));
            }
            QVERIFY(!In<QLabel>(dlg, "BracketLabel1")->isVisible());
            QVERIFY(!In<QLabel>(dlg, "BracketLabel2")->isVisible());
            QVERIFY(!In<QWidget>(dlg, "RuleLabel4")->isVisible());
            QVERIFY(!In<QWidget>(dlg, "IDVComboBox4")->isEnabled());
            QVERIFY(dlg.isVisible());

            Choose(dlg, "IDVComboBox2", "mail");
            Choose(dlg, "AppComboBox2", "mail");
            Click(dlg, "OperatorButton1");
            QCOMPARE(In<QPushButton>(dlg, "OperatorButton1")->text(), QStringLiteral("or"));
            // The rows 2-3 bracket first, then the rows 1-2 one: only the last stays.
            Click(dlg, "BracketShape2");
            QVERIFY(In<QLabel>(dlg, "BracketLabel2")->isVisible());
            Click(dlg, "BracketShape1");
            QVERIFY(In<QLabel>(dlg, "BracketLabel1")->isVisible());
            QVERIFY(!In<QLabel>(dlg, "BracketLabel2")->isVisible());
            Choose(dlg, "IDVComboBox3", "cn");
            Choose(dlg, "AppComboBox3", "sAMAccountName");
            Choose(dlg, "IDVComboBox3", "-");
            QCOMPARE(Shown(dlg, "IDVComboBox3"), QStringLiteral("<none>"));
            QCOMPARE(Shown(dlg, "AppComboBox3"), QStringLiteral("<none>"));

            dlg.resize(dlg.sizeHint().expandedTo(QSize(520, 0)));
            QTest::qWait(0);
            QVERIFY(dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-matching.png")));
            Click(dlg, "OKButton1");
            QVERIFY(!dlg.isVisible());
        });
        QVERIFY(shown);
        QCOMPARE(o.prog.host.shown().size(), messagesBefore);
        QCOMPARE(int(o.prog.ctx.project.state.ProjectModified), 1);

        const std::string written = o.saveAndRead();
        const std::vector<std::string> expected = AdRuleSet({
            Condition("workforceID", "employeeID", "", ""),
            Condition("mail", "mail", "or", ")"),
            Condition("-1", "-1", "and", ""),
            Condition("-1", "-1", "", ""),
        });
        QCOMPARE(RuleSetLines(written, 2), expected);
        // Every other rule set is written as before.
        for (int i : {1, 3, 4, 5, 6, 7, 8, 9}) {
            QVERIFY2(RuleSetLines(written, i) == RuleSetLines(o.saved, i),
                     qPrintable(QStringLiteral("rule set %1").arg(i)));
        }

        QVERIFY(o.openRules(2, [&](MatchRulesDialog& dlg) {
            QCOMPARE(Shown(dlg, "IDVComboBox1"), QStringLiteral("workforceID"));
            QCOMPARE(Shown(dlg, "IDVComboBox2"), QStringLiteral("mail"));
            QCOMPARE(Shown(dlg, "AppComboBox2"), QStringLiteral("mail"));
            QCOMPARE(Shown(dlg, "IDVComboBox3"), QStringLiteral("<none>"));
            QCOMPARE(In<QPushButton>(dlg, "OperatorButton1")->text(), QStringLiteral("or"));
            QCOMPARE(In<QPushButton>(dlg, "OperatorButton2")->text(), QStringLiteral("and"));
            QVERIFY(In<QLabel>(dlg, "BracketLabel1")->isVisible());
            QVERIFY(!In<QLabel>(dlg, "BracketLabel2")->isVisible());
            // A press on the shown ")" removes the bracket.
            Click(dlg, "BracketLabel1");
            QVERIFY(!In<QLabel>(dlg, "BracketLabel1")->isVisible());
            Click(dlg, "OKButton1");
        }));
        QCOMPARE(RuleSetLines(o.saveAndRead(), 2)[10],
                 std::string("<operatorbrkt></operatorbrkt>"));
    }

    // However the dialog is left without OK, the rule table and the modified flag are as
    // they were: Save writes the same file and stays disabled.
    void leavingWithoutOkChangesNothing() {
        struct Case {
            const char* what;
            std::function<void(MatchRulesDialog&)> leave;
        };
        const Case cases[] = {
            {"Cancel", [](MatchRulesDialog& dlg) { Click(dlg, "CancelButton1"); }},
            {"Escape", [](MatchRulesDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }},
            {"closed", [](MatchRulesDialog& dlg) { dlg.close(); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Opened o(demo);
            QVERIFY(o.ok);
            QCOMPARE(int(o.prog.ctx.project.state.ProjectModified), 0);
            QVERIFY(o.openRules(3, [&](MatchRulesDialog& dlg) {
                Choose(dlg, "IDVComboBox1", "mail");
                Choose(dlg, "IDVComboBox2", "cn");
                Choose(dlg, "AppComboBox2", "empno");
                Click(dlg, "OperatorButton1");
                Click(dlg, "OperatorButton2");
                Click(dlg, "BracketShape2");
                QCOMPARE(int(o.prog.ctx.project.state.ProjectModified), 1);
                c.leave(dlg);
                QVERIFY(!dlg.isVisible());
            }));
            QCOMPARE(int(o.prog.ctx.project.state.ProjectModified), 0);
            QVERIFY(!o.prog.find<QAction>("FileSaveItem")->isEnabled());
            // The Match page shows rule 1 as it was.
            QCOMPARE(o.prog.find<QComboBox>("TN1MatchIDVComboBox3")->currentText(),
                     QStringLiteral("workforceID"));
            QVERIFY(o.saveAndRead() == o.saved);
            QVERIFY(o.openRules(3, [&](MatchRulesDialog& dlg) {
                QCOMPARE(Shown(dlg, "IDVComboBox1"), QStringLiteral("workforceID"));
                QCOMPARE(Shown(dlg, "IDVComboBox2"), QStringLiteral("<none>"));
                QVERIFY(!In<QLabel>(dlg, "BracketLabel2")->isVisible());
                Click(dlg, "CancelButton1");
            }));
        }
    }

    // OK with an incomplete Rule1 asks first; No keeps the dialog open for correcting, Yes
    // keeps the rules. The Match page then shows rule 1 as stored.
    void okWarnsWhenRuleOneIsIncomplete() {
        DemoCopy demo;
        Opened o(demo);
        QVERIFY(o.ok);
        const std::string question =
            "Rule1 is incomplete - without it the report run cannot match this application\n"
            "Keep these matching rules?";
        QVERIFY(o.openRules(4, [&](MatchRulesDialog& dlg) {
            Choose(dlg, "IDVComboBox1", "-");
            o.prog.host.scriptAnswers({false});
            Click(dlg, "OKButton1");
            QVERIFY(dlg.isVisible());
            QCOMPARE(o.prog.host.texts(QtHost::Kind::kQuestion),
                     std::vector<std::string>{question});
            o.prog.host.scriptAnswers({true});
            Click(dlg, "OKButton1");
            QVERIFY(!dlg.isVisible());
        }));
        QCOMPARE(o.prog.host.texts(QtHost::Kind::kQuestion),
                 (std::vector<std::string>{question, question}));
        QCOMPARE(o.prog.find<QComboBox>("TN1MatchIDVComboBox4")->currentText(),
                 QStringLiteral("-"));
        QCOMPARE(RuleSetLines(o.saveAndRead(), 4)[3], std::string("<idv-name>-</idv-name>"));

        // Complete rules close without a question.
        QVERIFY(o.openRules(4, [&](MatchRulesDialog& dlg) {
            Choose(dlg, "IDVComboBox1", "workforceID");
            Click(dlg, "OKButton1");
            QVERIFY(!dlg.isVisible());
        }));
        QCOMPARE(o.prog.host.texts(QtHost::Kind::kQuestion).size(), std::size_t{2});
    }

    // Only applications 2..5 have matching rules: another number shows the message and no
    // dialog.
    void anApplicationOutOfRangeGetsNoDialog() {
        DemoCopy demo;
        Opened o(demo);
        QVERIFY(o.ok);
        QVERIFY(o.prog.find<QPushButton>("TN1MatchButton1") == nullptr);
        for (int k : {1, 6}) {
            bool shown = false;
            o.prog.window.setMatchDialogDriver([&](MatchRulesDialog&) { shown = true; });
            o.prog.window.openMatchRules(k);
            QVERIFY(!shown);
            QCOMPARE(o.prog.host.texts(QtHost::Kind::kMessage).back(),
                     "qavMatch - Entity out of range: " + std::to_string(k));
        }
        QCOMPARE(int(o.prog.ctx.project.state.ProjectModified), 0);
    }

    // The Unix hosts' "password" is excluded ("X"): neither the Match page nor the dialog
    // offers it.
    void excludedAttributesAreNotOffered() {
        DemoCopy demo;
        Opened o(demo);
        QVERIFY(o.ok);
        const QStringList unix{"-",     "NAME", "uidNumber", "gidNumber",
                               "gecos", "home", "SHELL",     "groups"};
        QCOMPARE(Entries(o.prog.find<QComboBox>("TN1MatchAppComboBox5")), unix);
        QVERIFY(o.openRules(5, [&](MatchRulesDialog& dlg) {
            for (int r = 1; r <= 3; ++r) {
                QCOMPARE(Entries(In<QComboBox>(dlg, QStringLiteral("AppComboBox%1").arg(r))), unix);
                QCOMPARE(In<QComboBox>(dlg, QStringLiteral("IDVComboBox%1").arg(r))->count(), 14);
            }
            Click(dlg, "CancelButton1");
        }));
    }

    // While a report runs the Match buttons are disabled and the opener refuses: the run
    // reads the rules.
    void theRulesAreLockedDuringARun() {
        DemoCopy demo;
        Opened o(demo);
        QVERIFY(o.ok);
        auto* button = o.prog.find<QPushButton>("TN1MatchButton2");
        QVERIFY(button->isEnabled());
        for (int k : {1, 2}) {
            QTest::mouseClick(o.prog.find<QToolButton>(QStringLiteral("ArchEnt%1Image1").arg(k)),
                              Qt::LeftButton);
        }
        bool during = false;
        bool enabledDuring = true;
        bool shownDuring = false;
        o.prog.window.setMatchDialogDriver([&](MatchRulesDialog& dlg) {
            shownDuring = true;
            dlg.reject();
        });
        o.prog.host.setPumpHook([&] {
            if (during || !o.prog.window.runActive()) return;
            during = true;
            enabledDuring = button->isEnabled();
            o.prog.window.openMatchRules(2);
        });
        QTest::mouseClick(o.prog.find<QPushButton>("RunButton1"), Qt::LeftButton);
        o.prog.host.setPumpHook({});
        o.prog.window.setMatchDialogDriver({});
        QVERIFY(during);
        QVERIFY(!enabledDuring);
        QVERIFY(!shownDuring);
        QVERIFY(button->isEnabled());
    }

    // A rule saved through the dialog is the rule a report run matches with: an "and" with a
    // pair that never holds leaves every account unmatched, an "or" with it changes nothing.
    void aSavedRuleIsUsedByTheReportRun() {
        struct Case {
            const char* op;
            bool matchesNothing;
        };
        const Case cases[] = {{"and", true}, {"or", false}};
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.op);
            DemoCopy demo;
            QVERIFY(RunReport(demo));
            const QStringList unchanged = MatchCounts(demo, QStringLiteral("Corp AD"));
            QCOMPARE(unchanged.size(), 4);
            QVERIFY(unchanged[0].toInt() > 0);
            {
                Opened o(demo);
                QVERIFY(o.ok);
                QVERIFY(o.openRules(2, [&](MatchRulesDialog& dlg) {
                    Choose(dlg, "IDVComboBox2", "title");
                    Choose(dlg, "AppComboBox2", "telephoneNumber");
                    if (std::string(c.op) == "or") Click(dlg, "OperatorButton1");
                    Click(dlg, "OKButton1");
                }));
                o.prog.window.fileSave();
                o.prog.window.close();
            }
            QVERIFY(RunReport(demo));
            const QStringList counts = MatchCounts(demo, QStringLiteral("Corp AD"));
            if (c.matchesNothing) {
                QCOMPARE(counts, (QStringList{"0", InScope(demo, 1), "0", InScope(demo, 2)}));
            } else {
                QCOMPARE(counts, unchanged);
            }
        }
    }
};

}  // namespace qav::ui

int RunMatchRulesDialogTest(int argc, char** argv) {
    qav::ui::MatchRulesDialogTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "match_rules_dialog_test.moc"
