// The File commands of the main window on a copy of the demo project: New, Open, Project
// Setup, Refresh Project and Save with their questions answered Yes and No, each checked by
// the files it writes or leaves byte-identical.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/ui/object_names.h"
#include "shell/ui/project_setup_dialog.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The project files of the demo copy (logs aside, which record every step) with their bytes.
std::map<std::string, std::string> ProjectFiles(const DemoCopy& demo) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(demo.path("."))) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.find("syslog") != std::string::npos) continue;
        out[e.path().lexically_relative(demo.path(".")).string()] = ReadAll(e.path().string());
    }
    return out;
}

bool Shown(const QtHost& host, const std::string& text) {
    for (const auto& s : host.shown()) {
        if (s.text == text) return true;
    }
    return false;
}

void TypeInto(QWidget& dlg, const char* name, const QString& text) {
    auto* e = dlg.findChild<QLineEdit*>(QString::fromLatin1(name));
    QVERIFY2(e, name);
    e->setText(text);
}

void ClickIn(QWidget& dlg, const char* name) {
    auto* b = dlg.findChild<QPushButton*>(QString::fromLatin1(name));
    QVERIFY2(b, name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A dialog driver that fills a new project and presses OK.
MainWindow::DialogDriver MakeProject(const char* cust, const char* no, const char* name) {
    return [=](ProjectSetupDialog& dlg) {
        TypeInto(dlg, "CustNameEdit1", QString::fromUtf8(cust));
        TypeInto(dlg, "ProjNoEdit1", QString::fromUtf8(no));
        TypeInto(dlg, "ProjNameEdit1", QString::fromUtf8(name));
        ClickIn(dlg, "OKButton1");
    };
}

MainWindow::DialogDriver Cancel() {
    return [](ProjectSetupDialog& dlg) { ClickIn(dlg, "CancelButton1"); };
}

void ChooseType(Program& prog, int k, const char* type, const char* name) {
    auto* list = prog.find<QComboBox>(QStringLiteral("TN1pdComboBox%1").arg(k));
    QVERIFY(list);
    const int entry = list->findText(QString::fromLatin1(type));
    QVERIFY(entry >= 0);
    list->setCurrentIndex(entry);
    emit list->activated(entry);
    auto* edit = prog.find<QLineEdit>(QStringLiteral("TN1Ent1NameEdit%1").arg(k));
    edit->setText(QString::fromUtf8(name));
    emit edit->textEdited(edit->text());
}

// App2's part of the saved schema map: from its number to the end of its entity.
std::string App2MapPart(const DemoCopy& demo) {
    const std::string map = ReadAll(demo.path("Demo_Sync_D1_schmap.xml"));
    const auto start = map.find("<entity-no>2</entity-no>");
    if (start == std::string::npos) return "<no App2>";
    return map.substr(start, map.find("</entity>", start) - start);
}

void TypeName(Program& prog, int k, const QString& text) {
    auto* edit = prog.find<QLineEdit>(QStringLiteral("TN1Ent1NameEdit%1").arg(k));
    QVERIFY(edit);
    // Replaced as a user replaces it, so the window hears every edit.
    edit->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(edit, Qt::Key_Delete);
    } else {
        QTest::keyClicks(edit, text);
    }
}

}  // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ObjectNameDescriber::install(); }

    // File New: "Continue?" No changes nothing; Yes and Cancel leaves an empty project
    // without a system log and without "New Project created"; a save that fails stops it.
    void fileNewQuestions() {
        struct Case {
            const char* what;
            bool modify;          // a name edited before File New
            bool breakSetupFile;  // the project setup file cannot be written
            std::initializer_list<bool> answers;
            bool cleared;  // the demo project was left
        };
        const Case cases[] = {
            {"No to Continue", false, false, {false}, false},
            {"Yes, then Cancel", false, false, {true}, true},
            {"modified, Yes, No to saving", true, false, {true, false}, true},
            {"modified, Yes, Yes to saving, the save fails", true, true, {true, true}, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            if (c.modify) {
                auto* edit = prog.find<QLineEdit>("TN1Ent1NameEdit2");
                edit->setText(QStringLiteral("Corp AD 2"));
                emit edit->textEdited(edit->text());
                QVERIFY(prog.find<QAction>("FileSaveItem")->isEnabled());
            }
            if (c.breakSetupFile) {
                fs::remove(demo.path("Demo_Sync_D1_setup.xml"));
                fs::create_directory(demo.path("Demo_Sync_D1_setup.xml"));
            }
            const auto before = ProjectFiles(demo);
            prog.window.setDialogDriver(Cancel());
            prog.host.scriptAnswers(c.answers);
            prog.find<QAction>("FileNewItem")->trigger();

            QCOMPARE(prog.ctx.project.rec.ProjName.empty(), c.cleared);
            QVERIFY(!Shown(prog.host, "New Project created"));
            if (c.cleared) {
                QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(), QString());
                // No log for a project without a name.
                QVERIFY(!fs::exists(demo.path("_syslog.txt")));
                QVERIFY(!fs::exists(demo.path("output/_syslog.txt")));
            } else {
                QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(),
                         QStringLiteral("Demo Sync"));
            }
            if (c.breakSetupFile) {
                QVERIFY(Shown(prog.host, "Project setup could not be saved 2!"));
            }
            // Nothing was saved unless the user said Yes to saving (whose save then failed).
            if (!c.breakSetupFile) QVERIFY(ProjectFiles(demo) == before);
            prog.host.scriptAnswers({false, false});
            prog.window.close();
        }
    }

    // A project made from nothing in the window is what the readers expect: a second
    // program started in the folder opens it with its types and names, and so does the
    // command-line program.
    void projectMadeFromNothingOpensAgain() {
        DemoCopy demo;
        {
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            prog.window.setDialogDriver(MakeProject("Acme", "N7", "Pilot Two"));
            prog.host.scriptAnswers({true});
            prog.find<QAction>("FileNewItem")->trigger();
            QVERIFY(Shown(prog.host, "New Project created"));
            QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(),
                     QStringLiteral("Pilot Two"));
            ChooseType(prog, 1, "eDir", "Vault");
            ChooseType(prog, 2, "AD", "Corp AD");
            QVERIFY(prog.find<QAction>("FileSaveItem")->isEnabled());
            prog.find<QAction>("FileSaveItem")->trigger();
            QVERIFY(Shown(prog.host, "Project Saved!"));
            QVERIFY(!prog.find<QAction>("FileSaveItem")->isEnabled());
            QVERIFY(fs::exists(demo.path("Pilot_Two_N7_setup.xml")));
            prog.window.close();
            QVERIFY(prog.window.closedForGood());
        }
        Program again;
        again.window.show();
        QCOMPARE(again.window.firstActivation(), MainWindow::Startup::kReady);
        QCOMPARE(again.ctx.project.rec.ProjName.str(), std::string("Pilot Two"));
        QCOMPARE(again.ctx.project.rec.CustName.str(), std::string("Acme"));
        QCOMPARE(again.find<QComboBox>("TN1pdComboBox1")->currentText(), QStringLiteral("eDir"));
        QCOMPARE(again.find<QLineEdit>("TN1Ent1NameEdit1")->text(), QStringLiteral("Vault"));
        QCOMPARE(again.find<QComboBox>("TN1pdComboBox2")->currentText(), QStringLiteral("AD"));
        QCOMPARE(again.find<QLineEdit>("TN1Ent1NameEdit2")->text(), QStringLiteral("Corp AD"));
        QCOMPARE(int(again.ctx.project.rec.AppEnabled[3]), 0);
        again.window.close();

        // The command-line program reads the same files: it opens the project and names each
        // application as given. Their schemas and exports are configured later (the
        // application configuration), so a run is refused for each, and App3 is not in use.
        QProcess qav;
        qav.setWorkingDirectory(demo.qpath());
        qav.start(QStringLiteral(QAV_CLI_PATH),
                  {QStringLiteral("run"), QStringLiteral("--apps"), QStringLiteral("1,2,3")});
        QVERIFY(qav.waitForFinished(60000));
        const std::string err = qav.readAllStandardError().toStdString();
        const std::string vault = demo.path("Vault_sch.xml");
        const std::string corp = demo.path("Corp AD_sch.xml");
        const std::vector<std::string> expected = {
            "App 1 schema file " + vault + " cannot be found",
            "App 2 schema file " + corp + " cannot be found",
            "App 1 (Vault) cannot be run: its schema file " + vault + " cannot be found",
            "App 2 (Corp AD) cannot be run: its schema file " + corp + " cannot be found",
            "App 3 cannot be run: it is not in use in project Pilot Two",
        };
        std::vector<std::string> said;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty()) said.push_back(line);
        }
        QCOMPARE(said, expected);
        QCOMPARE(qav.exitCode(), 2);
        // It worked in the project's own log, and closed it.
        const auto log = Lines(ReadAll(demo.path("Pilot_Two_N7_syslog.txt")));
        QVERIFY(!log.empty());
        QCOMPARE(LogText(log.back()), std::string("QAV log normal shutdown"));
    }

    // File Open: No changes nothing; Yes and Cancel in the dialog changes nothing; a chosen
    // project opened with OK becomes the default project and is shown.
    void fileOpenQuestions() {
        for (const char* what : {"No", "Cancel", "OK"}) {
            SCOPED_TRACE_QT(what);
            const std::string w(what);
            DemoCopy demo;
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            // A second project beside the demo, made through the dialog and its save.
            fs::copy_file(demo.path("Demo_Sync_D1_setup.xml"), demo.path("Other_O1_setup.xml"));
            {
                std::string s = ReadAll(demo.path("Other_O1_setup.xml"));
                const auto replace = [&s](const std::string& from, const std::string& to) {
                    s.replace(s.find(from), from.size(), to);
                };
                replace("projno=\"D1\"", "projno=\"O1\"");
                replace(">Demo Sync<", ">Other<");
                std::ofstream(demo.path("Other_O1_setup.xml"), std::ios::binary) << s;
            }
            const auto before = ProjectFiles(demo);
            prog.window.setDialogDriver([&](ProjectSetupDialog& dlg) {
                if (w == "Cancel") {
                    ClickIn(dlg, "CancelButton1");
                    return;
                }
                dlg.chooseFile(QString::fromStdString(demo.path("Other_O1_setup.xml")));
                ClickIn(dlg, "OKButton1");
            });
            prog.host.scriptAnswers({w != "No"});
            prog.find<QAction>("FileOpenItem")->trigger();
            if (w != "OK") {
                QVERIFY(ProjectFiles(demo) == before);
                QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(),
                         QStringLiteral("Demo Sync"));
                prog.window.close();
                continue;
            }
            QCOMPARE(prog.find<QLabel>("QAVprojectNameLabel1")->text(), QStringLiteral("Other"));
            QVERIFY(ReadAll(demo.path("qav_setup_proj.xml")).find("projno=\"O1\"") !=
                    std::string::npos);
            prog.window.close();
        }
    }

    // Project Setup edits the open project and marks it modified; Cancel leaves it.
    void projectSetupEditsTheProject() {
        for (bool ok : {false, true}) {
            SCOPED_TRACE_QT(ok ? "OK" : "Cancel");
            DemoCopy demo;
            Program prog;
            prog.window.show();
            QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
            const auto before = ProjectFiles(demo);
            prog.window.setDialogDriver([ok](ProjectSetupDialog& dlg) {
                QCOMPARE(dlg.mode(), ProjectSetupDialog::Mode::kEdit);
                TypeInto(dlg, "CustNameEdit1", QStringLiteral("Fabrikam"));
                ClickIn(dlg, ok ? "OKButton1" : "CancelButton1");
            });
            prog.find<QAction>("FileSetupItem")->trigger();
            QCOMPARE(prog.find<QAction>("FileSaveItem")->isEnabled(), ok);
            if (!ok) QVERIFY(ProjectFiles(demo) == before);
            QCOMPARE(
                ReadAll(demo.path("Demo_Sync_D1_setup.xml")).find("Fabrikam") != std::string::npos,
                ok);
            prog.host.scriptAnswers({false});
            prog.window.close();
        }
    }

    // Refresh Project re-reads the schemas and writes nothing. A renamed App2 brings the
    // question whether its schema map goes: Yes clears it, No keeps it (the next save shows
    // which); a blank name stops the refresh with its message.
    void refreshProjectQuestions() {
        struct Case {
            const char* what;
            const char* typed;     // App2's new name
            bool answer;           // to "Clear its schema map?"
            const char* question;  // asked, or nullptr
            const char* message;   // shown, or nullptr
            bool mapKept;          // App2's rows in the map saved afterwards
        };
        const char* const renamed =
            "App2 renamed from \"Corp AD\" to \"Corp AD East\".. Clear its schema map?";
        const Case cases[] = {
            {"renamed, Yes", "Corp AD East", true, renamed, nullptr, false},
            {"renamed, No", "Corp AD East", false, renamed, nullptr, true},
            {"blank name", "", true, nullptr,
             "Project NOT saved ..Cannot have a blank Entity name - entity: 2", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Program prog;
            QCOMPARE(prog.start(), MainWindow::Startup::kReady);
            const auto* pages = prog.find<QTabWidget>("TabbedNotebook1");
            QCOMPARE(pages->currentIndex(), 0);
            TypeName(prog, 2, QString::fromUtf8(c.typed));
            const auto before = ProjectFiles(demo);
            const std::size_t shownBefore = prog.host.shown().size();
            prog.host.scriptAnswers({c.answer});
            prog.find<QAction>("FileRefreshItem")->trigger();

            QVERIFY(ProjectFiles(demo) == before);
            QVERIFY(prog.find<QAction>("FileSaveItem")->isEnabled());
            std::vector<std::string> expected;
            if (c.question) expected.emplace_back(c.question);
            if (c.message) expected.emplace_back(c.message);
            std::vector<std::string> shown;
            for (std::size_t i = shownBefore; i < prog.host.shown().size(); ++i) {
                shown.push_back(prog.host.shown()[i].text);
            }
            QCOMPARE(shown, expected);
            // A refresh that ran shows the Match page; a stopped one leaves the page.
            QCOMPARE(pages->currentIndex(), c.message ? 0 : 1);
            if (!c.message) {
                prog.find<QAction>("FileSaveItem")->trigger();
                QVERIFY(Shown(prog.host, "Project Saved!"));
                const std::string app2 = App2MapPart(demo);
                QVERIFY(app2.find("<qav-systemname>Corp AD East</qav-systemname>") !=
                        std::string::npos);
                QCOMPARE(app2.find("<idv-name>telephoneNumber</idv-name>") != std::string::npos,
                         c.mapKept);
                // Asked once: the refresh took the new name.
                QCOMPARE(prog.host.texts(QtHost::Kind::kQuestion).size(), std::size_t(1));
            }
            prog.host.scriptAnswers({false});
            prog.window.close();
        }
    }

    // Save after a rename without a refresh asks the same question itself: Yes saves the map
    // without App2's rows, No with them; either way the project is saved.
    void saveAfterARenameAsks() {
        for (bool clear : {true, false}) {
            SCOPED_TRACE_QT(clear ? "Yes" : "No");
            DemoCopy demo;
            Program prog;
            QCOMPARE(prog.start(), MainWindow::Startup::kReady);
            TypeName(prog, 2, QStringLiteral("Corp AD East"));
            prog.host.scriptAnswers({clear});
            prog.find<QAction>("FileSaveItem")->trigger();
            QCOMPARE(prog.host.texts(QtHost::Kind::kQuestion),
                     std::vector<std::string>{"App2 renamed from \"Corp AD\" to \"Corp AD "
                                              "East\".. Clear its schema map?"});
            QVERIFY(Shown(prog.host, "Project Saved!"));
            QVERIFY(!prog.find<QAction>("FileSaveItem")->isEnabled());
            const std::string app2 = App2MapPart(demo);
            QVERIFY(app2.find("<qav-systemname>Corp AD East</qav-systemname>") !=
                    std::string::npos);
            QCOMPARE(app2.find("<idv-name>telephoneNumber</idv-name>") != std::string::npos,
                     !clear);
            prog.window.close();
            QVERIFY(prog.window.closedForGood());
        }
    }

    // File > Exit and the tool bar's Exit close the window as its close box does: without a
    // question when nothing changed; a changed project is offered for saving, No closes
    // without writing, Yes saves and closes, and a save that fails keeps the window open.
    void exitThroughTheMenu() {
        struct Case {
            const char* what;
            const char* action;
            bool modify;
            bool answer;
            bool breakMatchFile;
            bool closes;
            bool saved;
        };
        const Case cases[] = {
            {"unmodified", "FileExitItem", false, false, false, true, false},
            {"unmodified, tool bar", "ExitSpeedButtonAction", false, false, false, true, false},
            {"modified, No", "FileExitItem", true, false, false, true, false},
            {"modified, Yes", "FileExitItem", true, true, false, true, true},
            {"modified, Yes, the save fails", "FileExitItem", true, true, true, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Program prog;
            QCOMPARE(prog.start(), MainWindow::Startup::kReady);
            if (c.modify) TypeName(prog, 3, QStringLiteral("Ledger Two"));
            if (c.breakMatchFile) {
                fs::remove(demo.path("Demo_Sync_D1_match.xml"));
                fs::create_directory(demo.path("Demo_Sync_D1_match.xml"));
            }
            const auto before = ProjectFiles(demo);
            prog.host.scriptAnswers({c.answer});
            auto* exit = prog.find<QAction>(QString::fromLatin1(c.action));
            QVERIFY(exit);
            exit->trigger();

            const auto questions = prog.host.texts(QtHost::Kind::kQuestion);
            QCOMPARE(questions.size(), std::size_t(c.modify ? 1 : 0));
            if (c.modify) QCOMPARE(questions[0], std::string("Project not saved.. Save Project?"));
            QCOMPARE(prog.window.closedForGood(), c.closes);
            QCOMPARE(prog.window.isVisible(), !c.closes);
            const bool written = ProjectFiles(demo) != before;
            QCOMPARE(written, c.saved || c.breakMatchFile);
            const std::string conf = ReadAll(demo.path("Demo_Sync_D1_Ent_3_conf.xml"));
            QCOMPARE(conf.find("<qav-systemname>Ledger Two</qav-systemname>") != std::string::npos,
                     c.saved || c.breakMatchFile);
            const auto lines = Lines(ReadAll(demo.path(kDemoLog)));
            QVERIFY(!lines.empty());
            QCOMPARE(LogText(lines.back()) == "QAV log normal shutdown", c.closes);
            if (!c.closes) {
                // The project is still there to be saved once the folder is fixed.
                QCOMPARE(prog.ctx.project.state.ProjectModified, std::uint8_t(1));
                fs::remove(demo.path("Demo_Sync_D1_match.xml"));
                prog.host.scriptAnswers({true});
                exit->trigger();
                QVERIFY(prog.window.closedForGood());
            }
        }
    }
};

}  // namespace qav::ui

int RunFileCommandsTest(int argc, char** argv) {
    qav::ui::FileCommandsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "file_commands_test.moc"
