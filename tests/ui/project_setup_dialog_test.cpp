// The project setup dialog in its three modes on a copy of the demo project: what OK,
// Cancel and the file list write or leave alone, checked by the files themselves.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "shell/context.h"
#include "shell/ui/object_names.h"
#include "shell/ui/project_setup_dialog.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

// Every file of the demo copy's folder with its bytes, to show what a step left alone.
std::map<std::string, std::string> Files(const DemoCopy& demo) {
    // Collects only the top level of the copy's folder, keyed by bare file name, so comparing two
    // of these maps shows any file there that was added, removed or rewritten; files in subfolders
    // are not looked at.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(demo.path("."))) {
        if (e.is_regular_file()) out[e.path().filename().string()] = Slurp(e.path().string());
    }
    return out;
}

// The demo opened in the main window, and a dialog over it shown without blocking: OK and
// Cancel are clicked as a user would; the dialog's result and visibility tell how it ended.
struct Opened {
    Opened() {
        prog.window.show();
        // ok is true only when start-up ends in kReady, so every test checks it before using the
        // dialog; the DemoCopy each test declares first exists before this program starts and is
        // destroyed after it.
        ok = prog.window.firstActivation() == MainWindow::Startup::kReady;
    }
    Program prog;
    bool ok = false;
};

void Type(QWidget& dlg, const char* name, const QString& text) {
    // setText does not emit textEdited, so the dialog sees the typed value only through
    // textChanged or when it reads the edits on OK; if the edit is missing, QVERIFY2 returns from
    // this helper alone and the failure is recorded for the test.
    auto* e = In<QLineEdit>(dlg, name);
    QVERIFY2(e, name);
    e->setText(text);
}

// A second project beside the demo, to be opened: its setup file as the dialog saves one.
void WriteOtherProject(const DemoCopy& demo) {
    // Binary mode keeps the CRLF line ends byte for byte; entities 1 and 2 are on and 3 to 5 off,
    // which openModePreviewsThenOpens reads back as App2 ticked and App3 unticked, and the file
    // name follows the Name_No_setup.xml form the dialog writes.
    std::ofstream out(demo.path("HR_Pilot_P1_setup.xml"), std::ios::binary);
    out << "<qav_version>1</qav_version>\r\n<default_project>0</default_project>\r\n"
           "<qav_project projno=\"P1\">\r\n<qav_project_Name>HR Pilot</qav_project_Name>\r\n"
           "<qav_projUID>P1HRPilot2501010000</qav_projUID>\r\n"
           "<qav_cust_Name>Contoso</qav_cust_Name>\r\n<qav_si_Name></qav_si_Name>\r\n"
           "<qav-proj-path-automan>AUTO</qav-proj-path-automan>\r\n"
           "<qav-proj-repout-delim>;</qav-proj-repout-delim>\r\n"
           "<qav-proj-path></qav-proj-path>\r\n"
           "<qav-proj-file>HR_Pilot_P1_setup.xml</qav-proj-file>\r\n"
           "<qav-entity-1>1</qav-entity-1>\r\n<qav-entity-2>1</qav-entity-2>\r\n"
           "<qav-entity-3>0</qav-entity-3>\r\n<qav-entity-4>0</qav-entity-4>\r\n"
           "<qav-entity-5>0</qav-entity-5>\r\n</qav_project>\r\n";
}

}  // namespace

class ProjectSetupDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ObjectNameDescriber::install(); }

    // New mode: a failed check keeps the dialog open with what was typed and writes
    // nothing; a name taken by an existing project is replaced only on Yes.
    void newModeChecksAndSaves() {
        struct Case {
            const char* what;
            const char* cust;
            const char* no;
            const char* name;
            // Yes/No replies handed to the host before OK; an empty list means no question is
            // expected.
            std::initializer_list<bool> answers;
            const char* message;  // the last text shown, "" for none
            bool closes;          // the dialog closed with OK
            const char* written;  // the setup file that must now exist, "" for none
        };
        const Case cases[] = {
            {"all blank",
             "",
             "",
             "",
             {},
             "Invalid Project Name - aborting project save",
             false,
             ""},
            {"name with a slash",
             "Acme",
             "7",
             "a/b",
             {},
             "Invalid Project Name - it may not contain \"/\", \"\\\" or \"..\" - aborting "
             "project save",
             false,
             ""},
            {"number with ..",
             "Acme",
             "..",
             "Pilot",
             {},
             "Invalid Project No - it may not contain \"/\", \"\\\" or \"..\" - aborting "
             "project save",
             false,
             ""},
            {"existing project, No", "Acme", "D1", "Demo Sync", {false}, "", false, ""},
            {"existing project, Yes",
             "Acme",
             "D1",
             "Demo Sync",
             {true},
             "",
             true,
             "Demo_Sync_D1_setup.xml"},
            {"a new project", "Acme", "N2", "New  Pilot", {}, "", true, "New_Pilot_N2_setup.xml"},
        };
        // Each case gets its own demo copy and program, so a setup file written by one case cannot
        // make the next case's name "already exist".
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Opened o;
            QVERIFY(o.ok);
            // Taken after start-up, so only what the dialog itself writes can differ later.
            const auto before = Files(demo);
            const std::string recordName = o.prog.ctx.project.rec.ProjName.str();
            // Shown with show() rather than exec(), so Click returns and the test can check
            // visibility and result itself.
            ProjectSetupDialog dlg(o.prog.ctx, ProjectSetupDialog::Mode::kNew, &o.prog.window);
            dlg.show();
            QCOMPARE(In<QLabel>(dlg, "TitleLabel1")->text(), QStringLiteral("Project Setup - New"));
            QCOMPARE(In<QComboBox>(dlg, "PathAutoManComboBox1")->currentText(),
                     QStringLiteral("AUTO"));
            // Limits checked: name 25, number 8, customer 50 characters.
            QCOMPARE(In<QLineEdit>(dlg, "ProjNameEdit1")->maxLength(), 25);
            QCOMPARE(In<QLineEdit>(dlg, "ProjNoEdit1")->maxLength(), 8);
            QCOMPARE(In<QLineEdit>(dlg, "CustNameEdit1")->maxLength(), 50);
            Type(dlg, "CustNameEdit1", QString::fromUtf8(c.cust));
            Type(dlg, "ProjNoEdit1", QString::fromUtf8(c.no));
            Type(dlg, "ProjNameEdit1", QString::fromUtf8(c.name));
            // Scripted before the click because the overwrite question is asked during OK's
            // handling.
            o.prog.host.scriptAnswers(c.answers);
            // Later checks look only at texts shown after this count, i.e. what OK produced.
            const std::size_t shownBefore = o.prog.host.shown().size();
            Click(dlg, "OKButton1");

            QCOMPARE(dlg.isVisible(), !c.closes);
            const auto& shown = o.prog.host.shown();
            // With a reply scripted the last text is the overwrite question; in the No case
            // nothing is written, so the path falls back to the demo's own file,
            // Demo_Sync_D1_setup.xml, whose name "Demo Sync" with number "D1" produced it.
            if (c.answers.size() > 0) {
                QVERIFY(shown.size() > shownBefore);
                QVERIFY(shown.back().kind == QtHost::Kind::kQuestion);
                QCOMPARE(shown.back().text,
                         "Project setup file " +
                             demo.path(c.written[0] ? c.written : "Demo_Sync_D1_setup.xml") +
                             " already exists - replace it?");
            }
            // An empty expected message skips this check.
            if (*c.message != '\0') {
                QVERIFY(shown.size() > shownBefore);
                QCOMPARE(shown.back().text, std::string(c.message));
            }
            if (!c.closes) {
                // What was typed stays; nothing was written or stored.
                QCOMPARE(In<QLineEdit>(dlg, "ProjNameEdit1")->text(), QString::fromUtf8(c.name));
                QVERIFY(Files(demo) == before);
                QCOMPARE(o.prog.ctx.project.rec.ProjName.str(), recordName);
                // The open dialog is rejected before the next case builds a new program and copy.
                dlg.reject();
                continue;
            }
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            // c.written shows how the file name is formed: "New  Pilot" with two spaces and number
            // N2 gives New_Pilot_N2_setup.xml, a single underscore.
            const std::string setup = Slurp(demo.path(c.written));
            QVERIFY(setup.find("<qav_cust_Name>Acme</qav_cust_Name>") != std::string::npos);
            // The default-project file now carries the new number, which makes the new project the
            // default.
            const std::string def = Slurp(demo.path("qav_setup_proj.xml"));
            QVERIFY(def.find("projno=\"" + std::string(c.no) + "\"") != std::string::npos);
            // Only the start is compared; the rest of the UID follows the number, as in the edit
            // case's "ProjUID:D1DemoSync2406110900".
            QVERIFY(In<QLabel>(dlg, "ProjUIDLabel1")
                        ->text()
                        .startsWith("ProjUID:" + QString::fromUtf8(c.no)));
        }
    }

    // Edit mode: number and name cannot change; OK saves the customer and keeps the UID;
    // Cancel and Esc leave every file and the record as they were.
    void editModeSavesOrChangesNothing() {
        // Four ways to end the dialog; each gets a fresh copy, so OK's write cannot leak into the
        // rejection cases.
        for (const char* end : {"OK", "Cancel", "Esc", "close box"}) {
            SCOPED_TRACE_QT(end);
            DemoCopy demo;
            Opened o;
            QVERIFY(o.ok);
            const auto before = Files(demo);
            ProjectSetupDialog dlg(o.prog.ctx, ProjectSetupDialog::Mode::kEdit, &o.prog.window);
            dlg.show();
            QCOMPARE(In<QLabel>(dlg, "TitleLabel1")->text(),
                     QStringLiteral("Project Setup - Edit"));
            QVERIFY(!In<QLineEdit>(dlg, "ProjNoEdit1")->isEnabled());
            QVERIFY(!In<QLineEdit>(dlg, "ProjNameEdit1")->isEnabled());
            QCOMPARE(In<QLineEdit>(dlg, "CustNameEdit1")->text(),
                     QStringLiteral("Northwind Holdings"));
            QCOMPARE(In<QLabel>(dlg, "ProjUIDLabel1")->text(),
                     QStringLiteral("ProjUID:D1DemoSync2406110900"));
            // In edit mode all five application boxes show the demo's enabled applications and
            // cannot be changed.
            for (int k = 1; k <= 5; ++k) {
                auto* box = In<QCheckBox>(
                    dlg, QStringLiteral("App%1CheckBox1").arg(k).toLatin1().constData());
                QVERIFY(box->isChecked());
                QVERIFY(!box->isEnabled());
            }
            // The customer is changed before every ending, so the three rejection routes prove the
            // change is discarded rather than never made.
            Type(dlg, "CustNameEdit1", QStringLiteral("Fabrikam"));
            const std::string end_(end);
            if (end_ == "OK") {
                Click(dlg, "OKButton1");
                QVERIFY(!dlg.isVisible());
                const std::string setup = Slurp(demo.path("Demo_Sync_D1_setup.xml"));
                QVERIFY(setup.find("<qav_cust_Name>Fabrikam</qav_cust_Name>") != std::string::npos);
                // The UID from the original file survives the rewrite.
                QVERIFY(setup.find("D1DemoSync2406110900") != std::string::npos);
                QCOMPARE(o.prog.ctx.project.rec.CustName.str(), std::string("Fabrikam"));
                continue;
            }
            // Cancel, Escape and the close box must all end as Rejected with files and record
            // unchanged.
            if (end_ == "Cancel") Click(dlg, "CancelButton1");
            if (end_ == "Esc") QTest::keyClick(&dlg, Qt::Key_Escape);
            if (end_ == "close box") dlg.close();
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(Files(demo) == before);
            QCOMPARE(o.prog.ctx.project.rec.CustName.str(), std::string("Northwind Holdings"));
        }
    }

    // Open mode: a click previews the chosen file and writes nothing; Cancel changes
    // nothing; OK makes it the default project (exit code 2); an unreadable file gives a
    // message and writes nothing.
    void openModePreviewsThenOpens() {
        for (const char* end : {"OK", "Cancel", "unreadable"}) {
            SCOPED_TRACE_QT(end);
            DemoCopy demo;
            // Written before the program and dialog start, so the file list includes it.
            WriteOtherProject(demo);
            Opened o;
            QVERIFY(o.ok);
            const auto before = Files(demo);
            ProjectSetupDialog dlg(o.prog.ctx, ProjectSetupDialog::Mode::kOpen, &o.prog.window);
            dlg.show();
            QCOMPARE(In<QLabel>(dlg, "TitleLabel1")->text(),
                     QStringLiteral("Project Setup - Open"));
            // Open mode locks the customer edit and leaves the path editable.
            QVERIFY(!In<QLineEdit>(dlg, "CustNameEdit1")->isEnabled());
            QVERIFY(In<QLineEdit>(dlg, "PathEdit1")->isEnabled());
            auto* list = In<QListWidget>(dlg, "FileListBox1");
            QStringList names;
            for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
            // The default project file is not a project setup file.
            QCOMPARE(names, (QStringList{"Demo_Sync_D1_setup.xml", "HR_Pilot_P1_setup.xml"}));

            const std::string end_(end);
            if (end_ == "unreadable") {
                // Removed after it was listed.
                fs::remove(demo.path("HR_Pilot_P1_setup.xml"));
                const auto now = Files(demo);
                // chooseFile is called directly with the full path instead of a click on the list.
                dlg.chooseFile(QString::fromStdString(demo.path("HR_Pilot_P1_setup.xml")));
                QCOMPARE(o.prog.host.shown().back().text,
                         "Could not read project file " + demo.path("HR_Pilot_P1_setup.xml"));
                Click(dlg, "OKButton1");
                // Exit code 0 means no project was opened; files are compared with the state after
                // the removal, not with before.
                QCOMPARE(dlg.exitCode(), 0);
                QVERIFY(Files(demo) == now);
                QCOMPARE(o.prog.ctx.project.rec.ProjName.str(), std::string("Demo Sync"));
                continue;
            }
            // Item 1 is HR_Pilot_P1_setup.xml by the order checked above; the click goes to the
            // viewport at the item's centre, in viewport coordinates.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(1)).center());
            QCOMPARE(In<QLineEdit>(dlg, "ProjNameEdit1")->text(), QStringLiteral("HR Pilot"));
            QCOMPARE(In<QLineEdit>(dlg, "CustNameEdit1")->text(), QStringLiteral("Contoso"));
            QVERIFY(In<QCheckBox>(dlg, "App2CheckBox1")->isChecked());
            QVERIFY(!In<QCheckBox>(dlg, "App3CheckBox1")->isChecked());
            // A preview only: nothing written, the open project untouched.
            QVERIFY(Files(demo) == before);
            QCOMPARE(o.prog.ctx.project.rec.ProjName.str(), std::string("Demo Sync"));
            // The demo has App3 enabled while the preview shows it off, so this proves the preview
            // did not copy into the open project's record.
            QCOMPARE(int(o.prog.ctx.project.rec.AppEnabled[3]), 1);
            if (end_ == "Cancel") {
                Click(dlg, "CancelButton1");
                QCOMPARE(dlg.exitCode(), 0);
                QVERIFY(Files(demo) == before);
                QCOMPARE(o.prog.ctx.project.rec.ProjName.str(), std::string("Demo Sync"));
                continue;
            }
            // Grabbed while the preview of HR Pilot is shown, before OK closes the dialog.
            QVERIFY(dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-setup-open.png")));
            Click(dlg, "OKButton1");
            // 2 is the exit code for "open the chosen project"; Cancel and the failed read give 0.
            QCOMPARE(dlg.exitCode(), 2);
            QVERIFY(!dlg.isVisible());
            const std::string def = Slurp(demo.path("qav_setup_proj.xml"));
            QVERIFY(def.find("<qav_project_Name>HR Pilot</qav_project_Name>") != std::string::npos);
            QVERIFY(def.find("<qav-entity-2>1</qav-entity-2>") != std::string::npos);
            // Entity 3 was 0 in the chosen file, so no line setting it to 1 may appear.
            QVERIFY(def.find("<qav-entity-3>1</qav-entity-3>") == std::string::npos);
        }
    }

    void screenshotOfTheNewMode() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        ProjectSetupDialog dlg(o.prog.ctx, ProjectSetupDialog::Mode::kNew, &o.prog.window);
        dlg.show();
        Type(dlg, "CustNameEdit1", QStringLiteral("Acme"));
        QVERIFY(dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-setup-new.png")));
        // The dialog is never accepted, so the screenshot writes no project file.
        dlg.reject();
    }
};

}  // namespace qav::ui

// Runs every private slot in order; qExec returns 0 only when all pass.
int RunProjectSetupDialogTest(int argc, char** argv) {
    qav::ui::ProjectSetupDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "project_setup_dialog_test.moc"
