// The main window on a copy of the demo project: start-up, what it shows, the switches,
// shutdown, a second copy on the same project, and the object names of every control.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/startup.h"
#include "shell/ui/main_window.h"
#include "shell/ui/object_names.h"
#include "shell/ui/project_setup_dialog.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/texts.h"
#include "support/temp_folder.h"
#include "ui/ui_support.h"

namespace qav::ui {

// Qt Test fixture: QTest::qExec runs each private slot below as one test function, in declaration
// order. Most slots build their own DemoCopy and Program, so a file written or a flag set in one
// test does not reach the next. The exception is what initTestCase installs once for all of them.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once, before any test slot and so before any window is built. The later
    // checks that compare accessibleDescription with objectName therefore all run with the
    // describer already installed.
    void initTestCase() { ObjectNameDescriber::install(); }

    void startShowsTheDemoProject() {
        // The members are destroyed in reverse order of declaration, so prog is torn down before
        // demo. The program is therefore gone before its project folder is.
        DemoCopy demo;
        Program prog;
        prog.window.show();
        // firstActivation reports how start-up went; kReady is the outcome for a project that
        // opened normally, and the other tests compare against kStaff, kMustExit and kAlreadyRan.
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        QCOMPARE(prog.window.windowTitle(), QStringLiteral("Orvane - QAV"));
        QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(), QStringLiteral("Demo Sync"));
        QCOMPARE(prog.find<QLabel>("StatusBarText1")->text(), QStringLiteral("1 Demo Sync"));
        // The path edit shows the demo folder with a "/" appended, so the expected text is the
        // folder path plus that slash.
        QCOMPARE(prog.find<QLineEdit>("PathEdit2")->text(), demo.qpath() + "/");
        // host.shown() records what the host displayed; empty means start-up raised no message box
        // of any kind.
        QVERIFY2(prog.host.shown().empty(), "a good project opens without a message");

        // One row per application slot 1 to 5: the type shown in its list, its name, the label
        // next to its architect picture, and the caption of its schema-map tab.
        struct Case {
            int app;
            const char* type;
            const char* name;
            const char* architectLabel;
            const char* caption;  // of the application's schema-map page
        };
        const Case cases[] = {
            {1, "eDir", "Vault", "1:Vault", "1.App1 Schema"},
            {2, "AD", "Corp AD", "2:Corp AD", "2.App1-AD_Schema"},
            {3, "JDBC", "HR DB", "3:HR DB", "3.App1-JDBC_Schema"},
            {4, "SAP", "Finance SAP", "4:Finance SAP", "4.App1-SAP_Schema"},
            {5, "Generic", "Unix Hosts", "5:Unix Hosts", "5.App1-Generic_Schema"},
        };
        // pages is the main notebook; index 0 must be current right after start-up, before any
        // test switches pages.
        auto* pages = prog.find<QTabWidget>("TabbedNotebook1");
        QCOMPARE(pages->currentIndex(), 0);
        for (const Case& c : cases) {
            const QString app = QStringLiteral("App%1: ").arg(c.app);
            auto* type = prog.find<QComboBox>(QStringLiteral("TN1pdComboBox%1").arg(c.app));
            auto* name = prog.find<QLineEdit>(QStringLiteral("TN1Ent1NameEdit%1").arg(c.app));
            auto* label = prog.find<QLabel>(QStringLiteral("ArchEnt%1NameLabel1").arg(c.app));
            QVERIFY2(type && name && label, qPrintable(app + "controls found"));
            QVERIFY2(type->currentText() == c.type, qPrintable(app + type->currentText()));
            QVERIFY2(name->text() == c.name, qPrintable(app + name->text()));
            // Each name edit is limited to 25 characters, so longer names cannot be typed.
            QVERIFY2(name->maxLength() == 25, qPrintable(app + "name bound"));
            QVERIFY2(label->text() == c.architectLabel && label->isVisible(),
                     qPrintable(app + label->text()));
            // Tab index matches the slot number for slots 2 to 5, but slot 1's schema page sits at
            // tab 6. For example, app 3 checks tab 3, while app 1 checks tab 6. Tab 1 holds the
            // Match page.
            const int page = c.app == 1 ? 6 : c.app;
            QVERIFY2(pages->tabText(page) == c.caption, qPrintable(app + pages->tabText(page)));
        }
        // The defaults of the demo's applications (button 1 "App1" / "sync", 2 "Application"
        // / "ignore"): HR DB is its own merge authority and takes no values from App1.
        struct Choices {
            int app;
            int merge;
            int sub;
            int pub;
        };
        // Each row gives the button that must be checked in each group. For example, {3, 2, 2, 1}
        // means slot 3's merge-authority and subscribe groups have button 2 checked, and its
        // publish group has button 1.
        const Choices choices[] = {{2, 1, 1, 1}, {3, 2, 2, 1}, {4, 1, 1, 1}, {5, 1, 1, 1}};
        for (const Choices& c : choices) {
            const QString app = QStringLiteral("App%1: ").arg(c.app);
            // Builds names such as "PMSubRadioGroup3Button2" from the group pattern and the button
            // number. A button that does not exist counts as unchecked instead of dereferencing
            // null.
            auto checked = [&](const char* group, int button) {
                auto* b = prog.find<QRadioButton>(QString::fromLatin1(group).arg(c.app) +
                                                  QStringLiteral("Button%1").arg(button));
                return b && b->isChecked();
            };
            QVERIFY2(checked("PMMergeAuthRadioGroup%1", c.merge), qPrintable(app + "merge"));
            QVERIFY2(checked("PMSubRadioGroup%1", c.sub), qPrintable(app + "subscribe"));
            QVERIFY2(checked("PMPubRadioGroup%1", c.pub), qPrintable(app + "publish"));
        }
        // Showing the project changed nothing in it.
        QCOMPARE(int(prog.ctx.project.state.ProjectModified), 0);

        // The screenshot a reviewer looks at, with the Match page beside it.
        prog.window.resize(1366, 750);
        // qWait(0) processes pending events, so the resize has taken effect and the layout has
        // settled before grab() paints the window.
        QTest::qWait(0);
        // QAV_SCREENSHOT_DIR is a build-time string macro; placing it next to the file-name
        // literal joins the two into one path.
        QVERIFY(prog.window.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-main.png")));
        pages->setCurrentIndex(1);
        // Switching to tab 1, the Match page, before the second grab shows that page in the saved
        // image.
        QTest::qWait(0);  // the page lays itself out when first shown
        QVERIFY(prog.window.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-match.png")));
        prog.window.close();
    }

    void architectClickTogglesTheSelection() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        // ArchEnt3Image1 is the architect picture for slot 3, the HR DB application in the demo.
        auto* picture = prog.find<QToolButton>("ArchEnt3Image1");
        QVERIFY(picture);
        QCOMPARE(int(prog.ctx.shell.ReportRunState), int(kReportNeverRun));
        // The first click sets AppSelection[3] to 1 and the second click clears it. The picture
        // acts as a toggle, not a one-way select.
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(int(prog.ctx.selection.AppSelection[3]), 1);
        // No report has run that the new selection could make stale.
        QCOMPARE(int(prog.ctx.shell.ReportRunState), int(kReportNeverRun));
        QTest::mouseClick(picture, Qt::LeftButton);
        QCOMPARE(int(prog.ctx.selection.AppSelection[3]), 0);
        prog.window.close();
    }

    void staffSwitchOpensAndShutsDown() {
        struct Case {
            const char* label;
            std::vector<std::string> args;
            bool staff;
        };
        // A switch is recognised by its leading slash, with letter case ignored. "/STAFF" and
        // "/Staff" both enter staff mode, while "STAFF" without the slash does not.
        const Case cases[] = {
            {"upper case", {"/STAFF"}, true},
            {"any case", {"/Staff"}, true},
            {"without the slash", {"STAFF"}, false},
        };
        for (const Case& c : cases) {
            // A fresh copy per case keeps the log and the output folder made by one case from
            // satisfying the checks of the next.
            DemoCopy demo;
            {
                // A log left by an earlier run is started afresh.
                test::WriteBytes(demo.path(kDemoLog), "old line\r\n");
                // The inner block ends prog's lifetime before the log is read below. Whatever the
                // program writes while shutting down is therefore already in the file.
                Program prog(c.args);
                // The spy must exist before firstActivation, because in staff mode programMustEnd
                // is emitted during that call.
                QSignalSpy ends(&prog.window, &MainWindow::programMustEnd);
                const auto outcome = prog.window.firstActivation();
                // Staff mode yields kStaff and one programMustEnd signal. Without the switch the
                // start is normal and nothing is emitted.
                QVERIFY2((outcome == MainWindow::Startup::kStaff) == c.staff, c.label);
                QVERIFY2(ends.count() == (c.staff ? 1 : 0), c.label);
                // The output folder is expected in every case, staff or not.
                QVERIFY2(fs::is_directory(demo.path("output")), c.label);
                prog.window.close();
            }
            // The log was seeded with "old line", so a first line reading the start text shows the
            // earlier content was not kept.
            const auto lines = Lines(test::ReadBytes(demo.path(kDemoLog)));
            QVERIFY2(lines.size() >= 2, c.label);
            QVERIFY2(LogText(lines.front()) == "QAV log started", c.label);
            QVERIFY2(LogText(lines.back()) == "QAV log normal shutdown", c.label);
        }
    }

    void staffProgramClosesByItself() {
        // The program itself, as a user starts it: /staff opens the project and closes.
        DemoCopy demo;
        QProcess gui;
        // The working directory is the demo copy, where the started program is expected to find
        // the project.
        gui.setWorkingDirectory(demo.qpath());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform plugin lets the GUI process run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        gui.setProcessEnvironment(env);
        gui.start(QStringLiteral(QAV_GUI_PATH), {QStringLiteral("/staff")});
        // waitForFinished gives up after 60000 ms and returns false, which fails the test instead
        // of hanging it.
        QVERIFY(gui.waitForFinished(60000));
        QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
        QCOMPARE(gui.exitCode(), 0);
        // The log is read after the process has exited, so its last line must be the shutdown line
        // the program writes on its way out.
        const auto lines = Lines(test::ReadBytes(demo.path(kDemoLog)));
        QVERIFY(!lines.empty());
        QCOMPARE(LogText(lines.front()), std::string("QAV log started"));
        QCOMPARE(LogText(lines.back()), std::string("QAV log normal shutdown"));
    }

    // No project is needed here: --help only prints text to standard output and exits with code 0.
    void helpExplainsTheSwitches() {
        QProcess gui;
        gui.start(QStringLiteral(QAV_GUI_PATH), {QStringLiteral("--help")});
        QVERIFY(gui.waitForFinished(60000));
        QCOMPARE(gui.exitCode(), 0);
        const QString help = QString::fromUtf8(gui.readAllStandardOutput());
        // The help text must mention each of the three switches by its upper-case spelling.
        for (const char* sw : {"/STAFF", "/AUTO", "/SILENT"}) {
            QVERIFY2(help.contains(QLatin1String(sw)), sw);
        }
    }

    void switchMessagesGoThroughTheHost() {
        DemoCopy demo;
        // The switches are given in lower case; they are still recognised because case is ignored.
        Program prog({"/auto", "/silent"});
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        const auto messages = prog.host.texts(QtHost::Kind::kMessage);
        // Exactly two messages, in order: first the fixed /auto text, then the silent-mode text
        // that repeats the switches as they were given.
        QCOMPARE(messages.size(), std::size_t(2));
        QCOMPARE(messages[0], std::string(kAutoSwitchText));
        QCOMPARE(messages[1], std::string("QAV Silent Mode: /auto /silent"));
        // PathAutoOverride is the flag that /auto is expected to set.
        QVERIFY(prog.ctx.shell.PathAutoOverride);
        // A second activation does not read the project again.
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kAlreadyRan);
        QCOMPARE(prog.host.shown().size(), std::size_t(2));
        prog.window.close();
    }

    void secondCopyOnTheSameProjectIsRefused() {
        DemoCopy demo;
        Program first;
        // The first program is left open for the whole test, so its project and log are in use
        // while the second program starts.
        QCOMPARE(first.window.firstActivation(), MainWindow::Startup::kReady);
        // These bytes serve as a snapshot; the log must be byte-for-byte the same after the second
        // program has come and gone.
        const std::string logBefore = test::ReadBytes(demo.path(kDemoLog));
        {
            Program second;
            QSignalSpy ends(&second.window, &MainWindow::programMustEnd);
            // The second program is refused with kMustExit and emits programMustEnd exactly once,
            // with 1 as its first argument.
            QCOMPARE(second.window.firstActivation(), MainWindow::Startup::kMustExit);
            QCOMPARE(ends.count(), 1);
            QCOMPARE(ends.at(0).at(0).toInt(), 1);
            const auto messages = second.host.texts(QtHost::Kind::kMessage);
            QCOMPARE(messages.size(), std::size_t(1));
            // The single message the refused copy shows is the log-open text.
            QCOMPARE(messages[0], std::string(kLogOpenIssueText));
            second.window.close();
        }
        // The first copy's log is neither emptied nor closed by the refused second copy.
        QCOMPARE(test::ReadBytes(demo.path(kDemoLog)), logBefore);
        first.window.close();
        // Only after the first program closes does its log end with the shutdown line.
        const auto lines = Lines(test::ReadBytes(demo.path(kDemoLog)));
        QCOMPARE(LogText(lines.back()), std::string("QAV log normal shutdown"));
    }

    void missingSetupFileEndsTheProgram() {
        DemoCopy demo;
        // Without qav_setup_proj.xml, start-up cannot open a project and turns to the setup dialog
        // instead.
        fs::remove(demo.path("qav_setup_proj.xml"));
        Program prog;
        // The project setup dialog offered to make a project is cancelled.
        bool offered = false;
        // setDialogDriver supplies a callback that takes the dialog's place of a user. Here it
        // records whether the dialog came up in kNew mode and then rejects it, as a Cancel would.
        prog.window.setDialogDriver([&offered](ProjectSetupDialog& dlg) {
            offered = dlg.mode() == ProjectSetupDialog::Mode::kNew;
            dlg.reject();
        });
        // Cancelling the dialog is fatal: start-up returns kMustExit and shows the setup-file
        // message.
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kMustExit);
        QVERIFY(offered);
        const auto messages = prog.host.texts(QtHost::Kind::kMessage);
        QCOMPARE(messages.size(), std::size_t(1));
        QCOMPARE(messages[0], std::string(kSetupFileIssueText));
        prog.window.close();
        // Nothing was created after the fatal message.
        QVERIFY(!fs::exists(demo.path("output")));
        QVERIFY(!fs::exists(demo.path(kDemoLog)));
    }

    // Without a project file the setup dialog opens in new mode and the project made there
    // is opened.
    void missingSetupFileOffersANewProject() {
        DemoCopy demo;
        // The same missing-file start as above, but this time the driver completes the dialog
        // instead of cancelling it.
        fs::remove(demo.path("qav_setup_proj.xml"));
        Program prog;
        prog.window.setDialogDriver([](ProjectSetupDialog& dlg) {
            QCOMPARE(dlg.mode(), ProjectSetupDialog::Mode::kNew);
            // Fills the customer, number and project-name edits by object name, then accepts the
            // dialog as an OK would.
            for (auto [name, text] :
                 {std::pair{"CustNameEdit1", "Acme"}, std::pair{"ProjNoEdit1", "S1"},
                  std::pair{"ProjNameEdit1", "Start Here"}}) {
                dlg.findChild<QLineEdit*>(QString::fromLatin1(name))
                    ->setText(QString::fromLatin1(text));
            }
            dlg.accept();
        });
        // Accepting leads straight on to a normal start, and the new project's name appears in the
        // header label.
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(), QStringLiteral("Start Here"));
        QVERIFY(fs::exists(demo.path("qav_setup_proj.xml")));
        // The project file name is the project name with its space made an underscore, then the
        // number. For example, "Start Here" and "S1" give "Start_Here_S1_setup.xml".
        QVERIFY(fs::exists(demo.path("Start_Here_S1_setup.xml")));
        prog.window.close();
    }

    void everyControlIsFoundByItsObjectName() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        // qWait(0) lets the shown window finish building and laying out before its widgets are
        // looked up.
        QTest::qWait(0);
        // The names the documents give, and the result labels a run fills.
        QStringList names{"PathEdit2",        "QAVprojectNameLabel1", "ListBox1",
                          "TabbedNotebook1",  "qavCnrImage1",         "IDVEnt1Label1",
                          "TabNoteEnt1Image1"};
        // These four controls are checked for every slot from 1 to 5.
        for (int k = 1; k <= 5; ++k) {
            names << QStringLiteral("TN1pdComboBox%1").arg(k)
                  << QStringLiteral("TN1Ent1NameEdit%1").arg(k)
                  << QStringLiteral("Ent%1TotLabel1").arg(k)
                  << QStringLiteral("Ent%1LoadedImage1").arg(k);
        }
        // These controls are checked only for slots 2 to 5, which is where this test expects them.
        for (int k = 2; k <= 5; ++k) {
            names << QStringLiteral("IDVEnt%1SysNameL1").arg(k)
                  << QStringLiteral("IDVEnt%1Label1").arg(k)
                  << QStringLiteral("TabNoteEnt%1Image1").arg(k)
                  << QStringLiteral("PMMergeAuthRadioGroup%1").arg(k)
                  << QStringLiteral("VaultEnt%1MatchLabel1").arg(k)
                  << QStringLiteral("VaultEnt%1OrphansLabel1").arg(k)
                  << QStringLiteral("Ent%1VaultMatchLabel1").arg(k)
                  << QStringLiteral("Ent%1VaultOrphansLabel1").arg(k);
        }
        for (const QString& name : names) {
            auto* w = prog.find<QWidget>(name);
            QVERIFY2(w, qPrintable(name + " not found"));
            // Each listed control must exist, and its accessible description must equal its object
            // name exactly.
            QVERIFY2(w->accessibleDescription() == name, qPrintable(name));
        }
        // Every control the window made carries a name, and that name is its description.
        const auto widgets = prog.window.findChildren<QWidget*>();
        // Requiring more than 100 widgets keeps the loop below from passing on a nearly empty
        // window.
        QVERIFY(widgets.size() > 100);
        for (QWidget* w : widgets) {
            // Only these classes count as controls; QAbstractButton covers tool, radio and push
            // buttons alike.
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) ||
                                 qobject_cast<QProgressBar*>(w);
            // Parts of Qt's own compound widgets are named by Qt ("qt_...") or not at all.
            const bool ownPart = w->objectName().startsWith(QLatin1String("qt_")) ||
                                 qobject_cast<QComboBox*>(w->parentWidget());
            if (!control || ownPart) continue;
            // The failure text names the widget's class and its parent's object name, since an
            // unnamed widget has no name of its own to report.
            QVERIFY2(!w->objectName().isEmpty(),
                     qPrintable(QStringLiteral("unnamed %1 in %2")
                                    .arg(QString::fromLatin1(w->metaObject()->className()),
                                         w->parentWidget() ? w->parentWidget()->objectName()
                                                           : QString())));
            QVERIFY2(w->accessibleDescription() == w->objectName(), qPrintable(w->objectName()));
        }
        prog.window.close();
    }

    // What a screen reader is given: walking the accessibility tree of the main window and
    // of the project setup dialog finds every named control, by a description that is its
    // object name. (The offscreen platform has no bridge; the tree is what a bridge reads.)
    void accessibilityTreeNamesEveryControl() {
        DemoCopy demo;
        Program prog;
        // start() returns the same Startup outcome that firstActivation gives in the other tests.
        QCOMPARE(prog.start(), MainWindow::Startup::kReady);
        QTest::qWait(0);
        // ControlsFoundByDescription is called with the window and its result must exceed 100. The
        // dialog below has a lower bound of 10.
        QVERIFY(ControlsFoundByDescription(prog.window) > 100);
        // The edit-mode dialog is parented to the window and opened on the project that has just
        // been loaded.
        ProjectSetupDialog dlg(prog.ctx, ProjectSetupDialog::Mode::kEdit, &prog.window);
        dlg.show();
        QVERIFY(ControlsFoundByDescription(dlg) > 10);
        dlg.reject();
        prog.window.close();
    }

    // At the smaller starting size the Match page shows all five applications without
    // scrolling.
    void matchPageFitsTheSmallerStartingSize() {
        DemoCopy demo;
        Program prog;
        QCOMPARE(prog.start(), MainWindow::Startup::kReady);
        // 1366×750 is the same size used for the screenshots above.
        prog.window.resize(1366, 750);
        prog.find<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
        // The Match page lays itself out when first shown, so events are processed before its
        // scroll bars are inspected.
        QTest::qWait(0);
        auto* scroll = prog.find<QScrollArea>("MatchPageScroll1");
        QVERIFY(scroll);
        // Neither scroll bar visible means all the page's content fits in the area at this size.
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        prog.window.close();
    }

    void typeChangeToDashAsksFirst() {
        struct Case {
            const char* label;
            bool answer;
        };
        const Case cases[] = {{"answered No", false}, {"answered Yes", true}};
        for (const Case& c : cases) {
            DemoCopy demo;
            // The configuration file of slot 3; its bytes are kept to tell whether the change was
            // written to disk.
            const std::string confFile = demo.path("Demo_Sync_D1_Ent_3_conf.xml");
            const std::string confBefore = test::ReadBytes(confFile);
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            auto* type = prog.find<QComboBox>("TN1pdComboBox3");
            auto* name = prog.find<QLineEdit>("TN1Ent1NameEdit3");
            // scriptAnswers sets the answer the host returns to the next question, standing in for
            // the user's Yes or No.
            prog.host.scriptAnswers({c.answer});
            type->setCurrentIndex(0);
            // setCurrentIndex does not emit activated, which Qt only emits on user interaction, so
            // the test emits it by hand.
            emit type->activated(0);  // as a user's choice of "-"
            const auto questions = prog.host.texts(QtHost::Kind::kQuestion);
            // Choosing "-" asks exactly one question, whatever the answer.
            QVERIFY2(questions.size() == 1, c.label);
            if (!c.answer) {
                // Nothing changed: the list shows the type again, the file is untouched.
                QVERIFY2(type->currentText() == "JDBC", c.label);
                QVERIFY2(name->text() == "HR DB", c.label);
                QVERIFY2(test::ReadBytes(confFile) == confBefore, c.label);
                QVERIFY2(prog.find<QLabel>("ArchEnt3NameLabel1")->isVisible(), c.label);
            } else {
                // A Yes clears and disables the name edit and hides the label. The tab caption
                // uses "ent3" where the type stood, and the new type is written to the file at
                // once.
                QVERIFY2(type->currentText() == "-", c.label);
                QVERIFY2(name->text().isEmpty() && !name->isEnabled(), c.label);
                QVERIFY2(!prog.find<QLabel>("ArchEnt3NameLabel1")->isVisible(), c.label);
                QVERIFY2(
                    prog.find<QTabWidget>("TabbedNotebook1")->tabText(3) == "3.App1-ent3_Schema",
                    c.label);
                const std::string conf = test::ReadBytes(confFile);
                QVERIFY2(conf != confBefore, c.label);
                QVERIFY2(conf.find("<qav_entity>-</qav_entity>") != std::string::npos, c.label);
            }
            // This answer is for the save question asked at close; No leaves the demo files as
            // they are.
            prog.host.scriptAnswers({false});  // not saved on close
            prog.window.close();
        }
    }

    void typeChosenForAnUnusedApplication() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        auto* type = prog.find<QComboBox>("TN1pdComboBox5");
        // The one scripted Yes answers the question raised by choosing "-". The LDAP choice that
        // follows is expected to ask nothing more.
        prog.host.scriptAnswers({true});
        type->setCurrentIndex(0);
        emit type->activated(0);
        const int ldap = type->findText(QStringLiteral("LDAP"));
        type->setCurrentIndex(ldap);
        emit type->activated(ldap);
        auto* name = prog.find<QLineEdit>("TN1Ent1NameEdit5");
        QCOMPARE(type->currentText(), QStringLiteral("LDAP"));
        QVERIFY(name->isEnabled());
        // Choosing a real type for the cleared slot enables the application and stores the new
        // type in the project.
        QCOMPARE(prog.ctx.project.rec.AppEnabled[5], std::uint8_t(1));
        QCOMPARE(prog.ctx.project.ent.systemtype[5].str(), std::string("LDAP"));
        QCOMPARE(prog.find<QTabWidget>("TabbedNotebook1")->tabText(5),
                 QStringLiteral("5.App1-LDAP_Schema"));
        // The type change marks the project modified, which is why the close below is given a No
        // for its save question.
        QCOMPARE(int(prog.ctx.project.state.ProjectModified), 1);
        prog.host.scriptAnswers({false});
        prog.window.close();
    }

    void closingAModifiedProjectOffersTheSave() {
        struct Case {
            const char* label;
            bool answer;
            // Replacing the match file with a folder of the same name makes writing that path
            // fail.
            bool breakMatchFile;  // a folder where the matching-rule file is written
            bool closes;
            bool written;
        };
        // Three close outcomes: No closes without writing; Yes saves and closes; Yes with a
        // failing write keeps the window open and the project modified.
        const Case cases[] = {
            {"No: closes, nothing written", false, false, true, false},
            {"Yes: saved, closes", true, false, true, true},
            // Every other file is written; the project stays marked for saving.
            {"Yes, a file cannot be written: stays open", true, true, false, true},
        };
        for (const Case& c : cases) {
            DemoCopy demo;
            const std::string confFile = demo.path("Demo_Sync_D1_Ent_2_conf.xml");
            const std::string matchFile = demo.path("Demo_Sync_D1_match.xml");
            const std::string confBefore = test::ReadBytes(confFile);
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            auto* name = prog.find<QLineEdit>("TN1Ent1NameEdit2");
            // The keys are appended to the existing name, so "Corp AD" becomes "Corp AD East", and
            // the edit alone marks the project modified.
            QTest::keyClicks(name, " East");
            QVERIFY2(prog.ctx.project.state.ProjectModified == 1, c.label);
            if (c.breakMatchFile) {
                fs::remove(matchFile);
                fs::create_directory(matchFile);
            }
            prog.host.scriptAnswers({c.answer});
            // Closing a modified project asks the save question before the window goes.
            prog.window.close();
            const auto questions = prog.host.texts(QtHost::Kind::kQuestion);
            QVERIFY2(!questions.empty() && questions[0] == "Project not saved.. Save Project?",
                     c.label);
            // closedForGood tells whether the close was carried through; it must match the case,
            // and the window's visibility must be its opposite.
            QVERIFY2(prog.window.closedForGood() == c.closes, c.label);
            QVERIFY2(prog.window.isVisible() == !c.closes, c.label);
            const std::string conf = test::ReadBytes(confFile);
            // The new name is found in the slot 2 file in both Yes cases. In the failing case the
            // other files are still written.
            QVERIFY2((conf.find("<qav-systemname>Corp AD East</qav-systemname>") !=
                      std::string::npos) == c.written,
                     c.label);
            const auto lines = Lines(test::ReadBytes(demo.path(kDemoLog)));
            // The log is closed with the window, and stays held while the window stays.
            QVERIFY2((LogText(lines.back()) == "QAV log normal shutdown") == c.closes, c.label);
            if (!c.closes) {
                // A failed save shows at least one message and leaves ProjectModified at 1, so the
                // next close asks again.
                QVERIFY2(!prog.host.texts(QtHost::Kind::kMessage).empty(), c.label);
                QVERIFY2(prog.ctx.project.state.ProjectModified == 1, c.label);
                // A second close after the folder is gone again saves and closes.
                fs::remove(matchFile);
                prog.host.scriptAnswers({true});
                prog.window.close();
                QVERIFY2(prog.window.closedForGood(), c.label);
                QVERIFY2(fs::is_regular_file(matchFile), c.label);
            }
        }
    }

    void matchingListsStoreTheFirstCondition() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        // The two match lists of slot 2 start on "workforceID" and "employeeID"; item 0 of the
        // first list is the "-" entry.
        auto* app1 = prog.find<QComboBox>("TN1MatchIDVComboBox2");
        auto* app = prog.find<QComboBox>("TN1MatchAppComboBox2");
        QCOMPARE(app1->currentText(), QStringLiteral("workforceID"));
        QCOMPARE(app->currentText(), QStringLiteral("employeeID"));
        QCOMPARE(app1->itemText(0), QStringLiteral("-"));
        const int mail = app1->findText(QStringLiteral("mail"));
        // Requiring an index above 0 makes sure a real attribute is chosen and not the "-" entry.
        QVERIFY(mail > 0);
        app1->setCurrentIndex(mail);
        emit app1->activated(mail);  // as the user's choice
        // The stored condition joins the two lists' values with "#". For example, "mail" and
        // "employeeID" give "mail#employeeID". The rule set for slot 2 also holds MatchNo "2" and
        // the slot's type, "AD", in cell[1].
        QCOMPARE(prog.ctx.project.matchRules.sets[2].cell[3].str(), std::string("mail#employeeID"));
        QCOMPARE(prog.ctx.project.matchRules.sets[2].MatchNo.str(), std::string("2"));
        QCOMPARE(prog.ctx.project.matchRules.sets[2].cell[1].str(), std::string("AD"));
        QCOMPARE(int(prog.ctx.project.state.ProjectModified), 1);
        prog.host.scriptAnswers({false});
        prog.window.close();
    }

    void typeListsIgnoreTheWheelUnlessFocused() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        prog.find<QTabWidget>("TabbedNotebook1")->setCurrentIndex(1);
        auto* type = prog.find<QComboBox>("TN1pdComboBox2");
        QVERIFY(!type->hasFocus());
        // angleDelta (0, -120) is one wheel notch downward; pixelDelta is empty and the direction
        // is not inverted.
        QWheelEvent wheel(QPointF(5, 5), type->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(type, &wheel);
        // The unfocused list keeps "AD", both on screen and in the project, so the notch was
        // ignored.
        QCOMPARE(type->currentText(), QStringLiteral("AD"));
        QCOMPARE(prog.ctx.project.ent.systemtype[2].str(), std::string("AD"));
        prog.window.close();
    }

    void progressLinesArriveInBatches() {
        // No demo copy and no activation: the window is built, but no project is opened.
        Program prog;
        auto* list = prog.find<QAbstractItemView>("ListBox1");
        QVERIFY(list);
        // addProgressLine only queues the lines; the view stays empty until the host pumps.
        for (int i = 0; i < 1000; ++i) prog.host.addProgressLine("line " + std::to_string(i));
        // Nothing reaches the view line by line; one pump hands over the whole batch.
        QCOMPARE(list->model()->rowCount(), 0);
        // One pumpNow hands all 1000 queued lines to the view at once, in the order they were
        // added.
        prog.host.pumpNow();
        QCOMPARE(list->model()->rowCount(), 1000);
        QCOMPARE(list->model()->index(999, 0).data().toString(), QStringLiteral("line 999"));
        // Clearing empties the view immediately, without another pump.
        prog.host.clearProgressLines();
        QCOMPARE(list->model()->rowCount(), 0);
    }

    void resultLabelsAreShownByName() {
        Program prog;
        prog.window.show();
        // showLabel looks the label up by object name, sets its text and makes it visible.
        prog.host.showLabel("VaultEnt2MatchLabel1", "eDir to AD match:12");
        // showLoadedMarker(2) shows the loaded marker for slot 2 only; the slot 3 marker stays
        // hidden.
        prog.host.showLoadedMarker(2);
        auto* label = prog.find<QLabel>("VaultEnt2MatchLabel1");
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("eDir to AD match:12"));
        QVERIFY(label->isVisible());
        QVERIFY(prog.find<QWidget>("Ent2LoadedImage1")->isVisible());
        QVERIFY(!prog.find<QWidget>("Ent3LoadedImage1")->isVisible());
        // A name no label carries is ignored.
        prog.host.showLabel("NoSuchLabel1", "x");
    }
};

}  // namespace qav::ui

// Entry point the test runner calls. It returns QTest::qExec's result, which is 0 when no test
// function failed and non-zero otherwise.
int RunMainWindowTest(int argc, char** argv) {
    qav::ui::MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
