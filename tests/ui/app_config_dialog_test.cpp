// The application configuration dialog and the schema row editor on a copy of the demo
// project, opened from the Match page's pictures and edited through their widgets: what OK
// writes, what Cancel leaves alone, and what the dialog shows when opened again.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/app_config_edit.h"
#include "shell/context.h"
#include "shell/ui/app_config_dialog.h"
#include "shell/ui/object_names.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

// Snapshots every regular file under the demo copy as a map from full path to bytes. Two snapshots
// of the same copy compare equal with == only when the same files exist with identical contents.
// The tests use this to prove that Cancel, or a refused OK, wrote nothing.
std::map<std::string, std::string> Files(const DemoCopy& demo) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(demo.path("."))) {
        // The file named kDemoLog is left out, so lines it gains while the test clicks around do
        // not make two snapshots differ.
        if (e.is_regular_file() && e.path().filename() != kDemoLog) {
            out[e.path().string()] = Slurp(e.path().string());
        }
    }
    return out;
}

// The demo opened in the main window.
struct Opened {
    // Shows the window and records whether its first activation reached kReady. Every test checks
    // `ok` before it drives anything, because a window that did not open the demo has no pictures
    // to click.
    Opened() {
        prog.window.show();
        ok = prog.window.firstActivation() == MainWindow::Startup::kReady;
    }
    // Clicks application k's picture on the Match page; `driver` gets the dialog when it
    // opens. False when no dialog was shown.
    bool openFromPicture(int k, const std::function<void(AppConfigDialog&)>& driver) {
        // Page 1 of the notebook holds the application pictures. The picture name is built from k;
        // for k = 3 it is "TN1Ent3Image1".
        return openFrom(1, QStringLiteral("TN1Ent%1Image1").arg(k), driver);
    }
    // Clicks the picture `name` on page `page` of the main window.
    bool openFrom(int page, const QString& name,
                  const std::function<void(AppConfigDialog&)>& driver) {
        // Wraps the caller's driver so `shown` records whether the window actually called it. A
        // click that opens nothing leaves it false.
        bool shown = false;
        prog.window.setAppConfigDriver([&](AppConfigDialog& dlg) {
            shown = true;
            driver(dlg);
        });
        // The page is selected before the lookup so the picture being clicked is the one on the
        // current page.
        prog.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(page);
        auto* picture = prog.find<QLabel>(name);
        // A missing picture counts as "no dialog shown", so callers' QVERIFY fails instead of
        // crashing on a null widget.
        if (picture == nullptr) return false;
        // The driver runs inside this synchronous click, while the dialog is open, and the click
        // returns after the dialog is done.
        QTest::mouseClick(picture, Qt::LeftButton);
        // The driver is cleared once the click returns. It captures `shown` and `driver` by
        // reference, and both end with this call, so a later open must not reach them.
        prog.window.setAppConfigDriver({});
        return shown;
    }
    // Returns the texts of host messages from index `from` onward. Callers take shown().size()
    // just before an action, so the result holds only what that action showed; a `from` at or past
    // the end gives an empty list.
    std::vector<std::string> messagesSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto& shown = prog.host.shown();
        for (std::size_t i = from; i < shown.size(); ++i) out.push_back(shown[i].text);
        return out;
    }
    Program prog;
    bool ok = false;
};

// Replaces the text as a user does: select everything, then type over it. A failed QVERIFY2 here
// ends only this helper and marks the test failed; the caller carries on.
void Type(QWidget& dlg, const char* name, const QString& text) {
    auto* e = In<QLineEdit>(dlg, name);
    QVERIFY2(e, name);
    e->selectAll();
    // keyClicks with an empty string types nothing and would leave the old selected text in place,
    // so an empty value is entered with Delete.
    if (text.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
    } else {
        QTest::keyClicks(e, text);
    }
}

// A list entry chosen as a user does: the list shows it and says it was activated.
void Choose(QWidget& dlg, const char* name, const QString& text) {
    // setCurrentIndex alone does not emit activated, the signal for a user's choice. It is emitted
    // by hand so that handlers tied to activated (the type defaults, the immediate store) run as
    // they would for a real choice.
    auto* c = In<QComboBox>(dlg, name);
    QVERIFY2(c, name);
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Looks the name up as a line edit, then a combo box, then a label, and reads the first match. A
// name matching none gives "<no NAME>", so a missing widget cannot pass a comparison against an
// expected empty text.
QString Text(QWidget& dlg, const char* name) {
    if (auto* e = In<QLineEdit>(dlg, name)) return e->text();
    if (auto* c = In<QComboBox>(dlg, name)) return c->currentText();
    if (auto* l = In<QLabel>(dlg, name)) return l->text();
    return QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// Row names in grid order, so whole schemas can be compared as one vector.
std::vector<std::string> Names(const SchemaGrid& rows) {
    std::vector<std::string> out;
    for (const SchemaGridRow& r : rows) out.push_back(r.name);
    return out;
}

// The HR application (number 3) of the demo: its schema file and configuration file. The tests
// read both back after OK to see what was written.
const char* const kHrSchema = "Demo_Sync_D1_HR_DB_sch.xml";
const char* const kHrConfig = "Demo_Sync_D1_Ent_3_conf.xml";

}  // namespace

class AppConfigDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test function, so every test starts with ObjectNameDescriber
    // installed.
    void initTestCase() { ObjectNameDescriber::install(); }

    // What opening shows, and a Cancel after changes leaves settings and files as they were.
    void opensFilledAndCancelRestores() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        // Files and the entity fields are captured before opening. The type choices below are
        // stored into the context at once, so Cancel has to put them back for the later
        // comparisons to hold.
        const auto before = Files(demo);
        const EntityR ent = o.prog.ctx.project.ent;
        // The modified flag is kept too: Cancel must not leave the project marked as changed.
        const std::uint8_t modified = o.prog.ctx.project.state.ProjectModified;
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            QCOMPARE(dlg.windowTitle(), QStringLiteral("qav Entity Config"));
            QCOMPARE(Text(dlg, "TitleLabel1"), QStringLiteral("3: HR DB Configuration"));
            QCOMPARE(Text(dlg, "AppTypeLabel1"), QStringLiteral("App Type: JDBC"));
            QCOMPARE(Text(dlg, "EntityLabel1"), QStringLiteral("Entity:3"));
            QCOMPARE(Text(dlg, "ProjNoLabel1"), QStringLiteral("Project No:D1"));
            QCOMPARE(Text(dlg, "ConfFileLabel1"), QStringLiteral("Conf File: ") + kHrConfig);
            // The main file is named: the dialog opens on the schema.
            QCOMPARE(In<QTabWidget>(dlg, "PageControl1")->currentIndex(), 1);
            QCOMPARE(Text(dlg, "SchemaFileEdit1"), QString::fromLatin1(kHrSchema));
            QCOMPARE(Text(dlg, "MainFileEdit1"), QStringLiteral("hr_db.csv"));
            QCOMPARE(Text(dlg, "InputTypeComboBox1"), QStringLiteral("CSV"));
            QCOMPARE(Text(dlg, "AccntCtrlAttrEdit1"), QStringLiteral("status"));
            QCOMPARE(Text(dlg, "TotalRowsCountLabel1"), QStringLiteral("10"));
            QCOMPARE(Text(dlg, "LoadedRowsCountLabel1"), QStringLiteral("10"));
            // The grid is filled from the schema file on open; its first row is empno.
            QCOMPARE(dlg.gridRows().front().name, std::string("empno"));
            // App3 tracks the first two boxes; the App1 boxes are off.
            QVERIFY(In<QCheckBox>(dlg, "TrackCheckBox1")->isEnabled());
            QVERIFY(!In<QCheckBox>(dlg, "TrackCheckBox3")->isEnabled());
            QVERIFY(In<QCheckBox>(dlg, "TrackCheckBox1")->isChecked());

            // A type change sets its delimiter defaults and stores them at once.
            struct Case {
                const char* type;
                const char* delim;
                const char* ent;
                const char* header;
                const char* quotes;
            };
            // Each type's defaults, in the order chosen. For example, CSV sets "," as delimiter,
            // ";" as entity delimiter, and Y for both header and quotes. The list ends on LDIF, so
            // DelimEdit1 is empty afterwards, which the check after the second file's change
            // relies on.
            const Case cases[] = {{"UNIX", ":", ",", "N", "N"},
                                  {"XML", "", "", "N", "N"},
                                  {"CSV", ",", ";", "Y", "Y"},
                                  {"LDIF", "", "", "N", "N"}};
            for (const Case& c : cases) {
                SCOPED_TRACE_QT(c.type);
                Choose(dlg, "InputTypeComboBox1", QString::fromLatin1(c.type));
                QCOMPARE(Text(dlg, "DelimEdit1"), QString::fromLatin1(c.delim));
                QCOMPARE(Text(dlg, "EntDelimEdit1"), QString::fromLatin1(c.ent));
                QCOMPARE(Text(dlg, "HeaderComboBox1"), QString::fromLatin1(c.header));
                QCOMPARE(Text(dlg, "QuotesComboBox1"), QString::fromLatin1(c.quotes));
                // Re-read on every pass to show the store happens at the choice itself, not at OK.
                // The entity delimiter is compared only on screen.
                const EntityR& e = o.prog.ctx.project.ent;
                QCOMPARE(e.EntityInputType[3].str(), std::string(c.type));
                QCOMPARE(e.EntityCSVdelim[3].str(), std::string(c.delim));
                QCOMPARE(e.EntityCSVHeaderYN[3].str(), std::string(c.header));
                QCOMPARE(e.EntityCSVoptQuotes[3].str(), std::string(c.quotes));
            }
            // The second file's type sets its own controls; its delimiters wait for OK.
            Choose(dlg, "InputTypeComboBox2", QStringLiteral("UNIX"));
            QCOMPARE(Text(dlg, "DelimEdit2"), QStringLiteral(":"));
            QCOMPARE(Text(dlg, "EntDelimEdit2"), QStringLiteral(","));
            QCOMPARE(Text(dlg, "HeaderComboBox2"), QStringLiteral("N"));
            QCOMPARE(Text(dlg, "DelimEdit1"), QStringLiteral(""));
            // The second file's type and header flag are stored at once, while its delimiter field
            // is still empty although the edit shows ":".
            QCOMPARE(o.prog.ctx.project.ent.EntityInputType2[3].str(), std::string("UNIX"));
            QCOMPARE(o.prog.ctx.project.ent.EntityCSVHeaderYN2[3].str(), std::string("N"));
            QCOMPARE(o.prog.ctx.project.ent.EntityCSVdelim2[3].str(), std::string());
            // Typing the skip count also stores it at once: "4" appears in
            // EntityHeaderSkipLines[3] before any OK.
            Type(dlg, "SkipLinesEdit1", QStringLiteral("4"));
            QCOMPARE(o.prog.ctx.project.ent.EntityHeaderSkipLines[3].str(), std::string("4"));
            // Clear empties the grid, and the total count label becomes empty text rather than
            // "0".
            Click(dlg, "SchClearButton1");
            QVERIFY(dlg.gridRows().empty());
            QCOMPARE(Text(dlg, "TotalRowsCountLabel1"), QString());
            Click(dlg, "CancelButton1");
            QVERIFY(!dlg.isVisible());
        }));
        // After Cancel, every file matches its snapshot, each immediately stored field is back to
        // its old value, the modified flag is unchanged, and TempSchemaActive is 0.
        QVERIFY(Files(demo) == before);
        const EntityR& e = o.prog.ctx.project.ent;
        QCOMPARE(e.EntityInputType[3], ent.EntityInputType[3]);
        QCOMPARE(e.EntityCSVdelim[3], ent.EntityCSVdelim[3]);
        QCOMPARE(e.EntityHeaderSkipLines[3], ent.EntityHeaderSkipLines[3]);
        QCOMPARE(e.EntityCSVHeaderYN[3], ent.EntityCSVHeaderYN[3]);
        QCOMPARE(o.prog.ctx.project.state.ProjectModified, modified);
        QCOMPARE(o.prog.ctx.project.rec.TempSchemaActive, std::uint8_t{0});

        // Reopened: the schema is there again and the type is as saved.
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            QCOMPARE(Text(dlg, "InputTypeComboBox1"), QStringLiteral("CSV"));
            QCOMPARE(Text(dlg, "DelimEdit1"), QStringLiteral(","));
            QCOMPARE(dlg.gridRows().size(), std::size_t{10});
        }));
    }

    // Only an application in use opens; an application number out of range is named.
    void opensOnlyForAnApplicationInUse() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        // App 5 is switched off in the record only, so its picture click must open no dialog.
        o.prog.ctx.project.rec.AppEnabled[5] = 0;
        QVERIFY(!o.openFromPicture(5, [](AppConfigDialog&) {}));
        // A dialog built directly on the context, to call openFor without the main window.
        AppConfigDialog dlg(o.prog.ctx);
        const std::size_t from = o.prog.host.shown().size();
        // 6 is refused with a message naming it; nothing opens.
        QVERIFY(!dlg.openFor(6));
        QCOMPARE(o.messagesSince(from),
                 std::vector<std::string>{"qavEntConf - Entity out of range: 6"});
        // The disabled app 5 is refused as well. app() is still 0 after both refusals, so a
        // refused open selects no application.
        QVERIFY(!dlg.openFor(5));
        QCOMPARE(dlg.app(), 0);
    }

    // The type logo of a schema-map page opens its application's configuration too.
    void opensFromTheSchemaMapPageLogo() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        // Each schema-map page paired with the application whose logo it carries: page 2 → app 2,
        // page 5 → app 5, page 6 → app 1. The logo name is built from the application number.
        const struct {
            int page;
            int app;
        } cases[] = {{2, 2}, {5, 5}, {6, 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE_QT(qPrintable(QStringLiteral("page %1").arg(c.page)));
            int opened = 0;
            QVERIFY(o.openFrom(c.page, QStringLiteral("TabNoteEnt%1Image1").arg(c.app),
                               [&](AppConfigDialog& dlg) {
                                   // The dialog's application is recorded and the dialog closed at
                                   // once, so each case only checks which application opened.
                                   opened = dlg.app();
                                   dlg.reject();
                               }));
            QCOMPARE(opened, c.app);
        }
    }

    // While a report runs the dialog does not open (it would change what the run reads).
    void refusedDuringARun() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        // The ArchEnt tool buttons of applications 1 and 2 are clicked before the run.
        for (int k = 1; k <= 2; ++k) {
            QTest::mouseClick(o.prog.find<QToolButton>(QStringLiteral("ArchEnt%1Image1").arg(k)),
                              Qt::LeftButton);
        }
        bool ranDuringRun = false;
        bool shown = false;
        o.prog.window.setAppConfigDriver([&](AppConfigDialog& dlg) {
            shown = true;
            dlg.reject();
        });
        // Fires from the run's first event pump.
        QTimer::singleShot(0, &o.prog.window, [&] {
            ranDuringRun = o.prog.window.runActive();
            o.prog.window.openAppConfig(2);
        });
        // The click returns only after the run ends. By then the timer has fired, seen an active
        // run, and the open was refused.
        QTest::mouseClick(o.prog.find<QPushButton>(QStringLiteral("RunButton1")), Qt::LeftButton);
        QVERIFY(ranDuringRun);
        QVERIFY(!shown);
        QVERIFY(!o.prog.window.runActive());
        // The same call after the run opens the dialog, so the refusal came from the run and not
        // from the application.
        o.prog.window.openAppConfig(2);
        QVERIFY(shown);
        // Cleared because the driver captures this test's local `shown`.
        o.prog.window.setAppConfigDriver({});
    }

    // Read CSV Header on the HR export: the header shown, the schema made on Yes, written by
    // OK and shown again when reopened; No keeps the grid.
    void readCsvHeaderOnTheHrExport() {
        struct Case {
            const char* what;
            bool create;
            std::vector<std::string> names;
        };
        // The header line of the HR export, split at its commas.
        const std::vector<std::string> header = {"empno",  "login",     "first_name", "last_name",
                                                 "email",  "job_title", "phone",      "manager_id",
                                                 "status", "dept"};
        const std::vector<std::string> demoRows = {
            "empno",     "login", "first_name", "last_name", "email",
            "job_title", "phone", "manager_id", "status",    "dept"};
        // Each case gets a fresh demo copy, so the first case's OK write cannot change what the
        // second reads.
        const Case cases[] = {{"No keeps the schema", false, demoRows},
                              {"Yes makes it from the header", true, header}};
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Opened o;
            QVERIFY(o.ok);
            // Make the grid differ from the header first, so No is seen to keep it.
            QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
                const std::size_t from = o.prog.host.shown().size();
                // The scripted answer goes to the create-schema question that Read CSV Header
                // asks: Yes creates the schema from the header, No keeps the grid.
                o.prog.host.scriptAnswers({c.create});
                // Page 0 holds the Read CSV Header button, while the dialog opened on the schema
                // page.
                In<QTabWidget>(dlg, "PageControl1")->setCurrentIndex(0);
                Click(dlg, "ReadCSVHeaderButton1");
                QCOMPARE(Text(dlg, "CSVHeaderEdit1"),
                         QStringLiteral("empno,login,first_name,last_name,email,job_title,phone,"
                                        "manager_id,status,dept"));
                // The question is always shown; on Yes, the creating text follows it.
                std::vector<std::string> shown = {kCreateSchemaQuestion};
                if (c.create) shown.push_back(kCreatingSchemaText);
                QCOMPARE(o.messagesSince(from), shown);
                QCOMPARE(Names(dlg.gridRows()), c.names);
                if (c.create) {
                    // On Yes the rows get their specials from the header names: empno → UID,
                    // first_name → GN, last_name → SN, login → none. email gets length 128 and
                    // type CIS.
                    const SchemaGrid rows = dlg.gridRows();
                    QCOMPARE(rows[0].special, std::string("UID"));
                    QCOMPARE(rows[1].special, std::string("GN"));
                    QCOMPARE(rows[2].special, std::string("SN"));
                    QCOMPARE(rows[3].special, std::string());
                    QCOMPARE(rows[4].length, std::string("128"));
                    QCOMPARE(rows[4].type, std::string("CIS"));
                }
                Click(dlg, "OKButton1");
                QVERIFY(!dlg.isVisible());
            }));
            const std::string schema = Slurp(demo.path(kHrSchema));
            // attr-length 128 reaches the schema file only on Yes, so a No leaves the file without
            // it. The detected header reaches the configuration file in both cases.
            QCOMPARE(schema.find("<attr-length>128</attr-length>") != std::string::npos, c.create);
            QVERIFY(Slurp(demo.path(kHrConfig))
                        .find("<qav-csv-headerDetect>empno,login,first_name,last_name,email,"
                              "job_title,phone,manager_id,status,dept</qav-csv-headerDetect>") !=
                    std::string::npos);
            // On reopening, the rows and the GN special come from the files just written.
            QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
                QCOMPARE(Names(dlg.gridRows()), c.names);
                if (c.create) QCOMPARE(dlg.gridRows()[1].special, std::string("GN"));
            }));
        }
    }

    // Add names every fault in one message; "#" becomes "*" and a name already in the grid is
    // refused, however it enters (Add, a cell edit, the row editor).
    void addEditAndDeleteSchemaRows() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            struct Case {
                const char* what;
                const char* name;
                const char* type;
                const char* length;
                const char* message;  // "" when added
                int rows;             // grid rows afterwards
            };
            // Case 1 fails all three checks, joined with "|" in one message, and the grid keeps 10
            // rows. Case 2 is accepted with an empty type and becomes row 11. Case 3 repeats a#b
            // and is refused because the stored name is already a*b. Case 4 uses a name loaded
            // from the schema.
            const Case cases[] = {
                {"three faults", "", "-", "abc",
                 "Cannot create entry: Invalid Attr/field|Invalid Attr type|Invalid length", 10},
                {"# becomes *", "a#b", "", "20", "", 11},
                {"same name again", "a#b", "CIS", "20", "Entry already exists", 11},
                {"a name of the schema", "login", "CIS", "20", "Entry already exists", 11},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE_QT(c.what);
                const std::size_t from = o.prog.host.shown().size();
                Type(dlg, "SchAttrNameEdit1", QString::fromLatin1(c.name));
                // The type is set as edit text so a value outside the list, such as "-", reaches
                // the check.
                In<QComboBox>(dlg, "SchAttrTypeComboBox1")
                    ->setEditText(QString::fromLatin1(c.type));
                Type(dlg, "SchAttrLengthEdit1", QString::fromLatin1(c.length));
                Click(dlg, "SchAddButton1");
                // An empty message means the add must show nothing at all.
                const std::vector<std::string> expected =
                    *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
                QCOMPARE(o.messagesSince(from), expected);
                QCOMPARE(static_cast<int>(dlg.gridRows().size()), c.rows);
                // The total label follows the grid's size after each add or refusal.
                QCOMPARE(Text(dlg, "TotalRowsCountLabel1"), QString::number(c.rows));
            }
            QCOMPARE(dlg.gridRows().back().name, std::string("a*b"));

            // A cell edit to a name the grid has is put back.
            auto* grid = In<QTableWidget>(dlg, "SchStringGrid1");
            std::size_t from = o.prog.host.shown().size();
            // Row index 10 is the added row; column 0 is its name. Renaming it to an existing name
            // shows the exists text and puts a*b back.
            grid->item(10, 0)->setText(QStringLiteral("email"));
            QCOMPARE(o.messagesSince(from), std::vector<std::string>{kEntryExistsText});
            QCOMPARE(dlg.gridRows().back().name, std::string("a*b"));
            // The same "#"-to-"*" rule applies to cell edits: c#d is kept as c*d.
            grid->item(10, 0)->setText(QStringLiteral("c#d"));
            QCOMPARE(dlg.gridRows().back().name, std::string("c*d"));
            // Marking it "x" keeps it out of memory, as "X" does.
            grid->item(10, 5)->setText(QStringLiteral("x"));
            QCOMPARE(Text(dlg, "LoadedRowsCountLabel1"), QStringLiteral("10"));

            // The row editor: its changes replace the row; a taken name is refused.
            struct Edit {
                const char* what;
                const char* typed;
                bool ok;
                const char* name;  // row 11's name afterwards
                const char* message;
            };
            // cancel discards the typed name. "taken" is refused with the exists text, keeping
            // c*d. "renamed" turns e#f into e*f.
            const Edit edits[] = {{"cancel", "zzz", false, "c*d", ""},
                                  {"taken", "login", true, "c*d", kEntryExistsText},
                                  {"renamed", "e#f", true, "e*f", ""}};
            for (const Edit& e : edits) {
                SCOPED_TRACE_QT(e.what);
                from = o.prog.host.shown().size();
                dlg.setRowEditorDriver([&](SchemaRowEditor& ed) {
                    QCOMPARE(ed.windowTitle(), QStringLiteral("Schema Config Row Edit"));
                    // editRow(10) opens the editor on index 10, which it shows as row number 11.
                    QCOMPARE(Text(ed, "RowLabel1"), QStringLiteral("Schema Row number: 11"));
                    auto* name = In<QLineEdit>(ed, "AttrNameEdit1");
                    name->clear();
                    QTest::keyClicks(name, QString::fromLatin1(e.typed));
                    // The editor itself keeps '#' out of the name while typing.
                    QVERIFY(!name->text().contains(QLatin1Char('#')));
                    // The special is chosen in every case. Only a confirmed, accepted edit stores
                    // it, as its part before "|": MAIL.
                    Choose(ed, "AttrSpecialComboBox1", QStringLiteral("MAIL|Email"));
                    Click(ed, e.ok ? "OKButton1" : "CancelButton1");
                });
                dlg.editRow(10);
                const std::vector<std::string> expected =
                    *e.message ? std::vector<std::string>{e.message} : std::vector<std::string>{};
                QCOMPARE(o.messagesSince(from), expected);
                QCOMPARE(dlg.gridRows().back().name, std::string(e.name));
            }
            QCOMPARE(dlg.gridRows().back().special, std::string("MAIL"));
            // After the editor's accepted replace, the row counts as loaded again: 11.
            QCOMPARE(Text(dlg, "LoadedRowsCountLabel1"), QStringLiteral("11"));
            // Cleared because the driver captures this loop's Edit by reference.
            dlg.setRowEditorDriver({});

            // Deleting row 0 (empno) makes login the first row and the total 10.
            grid->setCurrentCell(0, 0);
            Click(dlg, "SchDeleteButton1");
            QCOMPARE(dlg.gridRows().front().name, std::string("login"));
            QCOMPARE(Text(dlg, "TotalRowsCountLabel1"), QStringLiteral("10"));
            // Copy takes the selected row's name.
            grid->setCurrentCell(2, 0);
            Click(dlg, "AccntCtrlAttrCopyButton1");
            QCOMPARE(Text(dlg, "AccntCtrlAttrEdit1"), QStringLiteral("last_name"));
            Click(dlg, "OKButton1");
        }));
        // OK wrote the schema without empno and with the renamed e*f, and the copied
        // access-control name into the configuration.
        const std::string schema = Slurp(demo.path(kHrSchema));
        QVERIFY(schema.find("<attr-name>empno</attr-name>") == std::string::npos);
        QVERIFY(schema.find("<attr-name>e*f</attr-name>") != std::string::npos);
        QVERIFY(
            Slurp(demo.path(kHrConfig)).find("<qav-accctrl-attr>last_name</qav-accctrl-attr>") !=
            std::string::npos);
        // 10 rows: two pages of the schema map.
        QCOMPARE(o.prog.ctx.project.schemaMap.MapPageCount[3], std::uint8_t{2});
    }

    // OK refuses a grid that holds one name twice (an own schema file may): nothing written.
    void okWarnsAboutDuplicateRows() {
        DemoCopy demo;
        {
            // Before the program starts, the schema file's first login is renamed to empno, so the
            // file holds empno twice.
            std::string schema = Slurp(demo.path(kHrSchema));
            const std::string from = "<attr-name>login</attr-name>";
            schema.replace(schema.find(from), from.size(), "<attr-name>empno</attr-name>");
            // The temporary stream is destroyed at the end of this statement, flushing the file
            // before the program reads it.
            std::ofstream(demo.path(kHrSchema), std::ios::binary) << schema;
        }
        Opened o;
        QVERIFY(o.ok);
        const auto before = Files(demo);
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            // The duplicate is loaded as is: row index 1 is the second empno.
            QCOMPARE(dlg.gridRows()[1].name, std::string("empno"));
            const std::size_t from = o.prog.host.shown().size();
            Click(dlg, "OKButton1");
            // OK names the repeated name after kDuplicateRowsText and keeps the dialog open, and
            // Cancel then leaves every file unchanged.
            QCOMPARE(o.messagesSince(from),
                     std::vector<std::string>{std::string(kDuplicateRowsText) + "empno"});
            QVERIFY(dlg.isVisible());
            Click(dlg, "CancelButton1");
        }));
        QVERIFY(Files(demo) == before);
    }

    // Masks: added, refused, written by OK as "a|b|" and read back as rows.
    void maskListRoundTrip() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            // Page 7 holds the mask list.
            In<QTabWidget>(dlg, "PageControl1")->setCurrentIndex(7);
            struct Case {
                const char* mask;
                const char* message;
            };
            // Case order matters. svc and adm are added. An empty mask is refused. The second svc
            // is a duplicate. "a|b" is refused because "|" separates masks in the stored form
            // "svc|adm|".
            const Case cases[] = {{"svc", ""},
                                  {"", "Cannot create entry: Invalid entry"},
                                  {"adm", ""},
                                  {"svc", "Entry already exists"},
                                  {"a|b", "Cannot create entry: a mask cannot contain |"}};
            for (const Case& c : cases) {
                SCOPED_TRACE_QT(c.mask);
                const std::size_t from = o.prog.host.shown().size();
                Type(dlg, "SAMMaskEdit1", QString::fromLatin1(c.mask));
                Click(dlg, "SAMAddButton1");
                const std::vector<std::string> expected =
                    *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
                QCOMPARE(o.messagesSince(from), expected);
                // The edit keeps its text after both an add and a refusal.
                QCOMPARE(Text(dlg, "SAMMaskEdit1"), QString::fromLatin1(c.mask));
            }
            QCOMPARE(dlg.maskRows(), (std::vector<std::string>{"svc", "adm"}));
            // The "Table" choice is written as 1 in qav-spaccmsk-sel.
            Choose(dlg, "SAMSelectComboBox1", QStringLiteral("Table"));
            Click(dlg, "OKButton1");
        }));
        const std::string config = Slurp(demo.path(kHrConfig));
        QVERIFY(config.find("<qav-spaccmsk>svc|adm|</qav-spaccmsk>") != std::string::npos);
        QVERIFY(config.find("<qav-spaccmsk-sel>1</qav-spaccmsk-sel>") != std::string::npos);
        // On reopening, the stored "svc|adm|" is split back into two rows and the choice shows
        // Table. Deleting row 0 and pressing OK writes "adm|".
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            QCOMPARE(dlg.maskRows(), (std::vector<std::string>{"svc", "adm"}));
            QCOMPARE(Text(dlg, "SAMSelectComboBox1"), QStringLiteral("Table"));
            auto* masks = In<QListWidget>(dlg, "SAMStringGrid1");
            masks->setCurrentRow(0);
            Click(dlg, "SAMDeleteButton1");
            QCOMPARE(dlg.maskRows(), std::vector<std::string>{"adm"});
            Click(dlg, "OKButton1");
        }));
        QVERIFY(Slurp(demo.path(kHrConfig)).find("<qav-spaccmsk>adm|</qav-spaccmsk>") !=
                std::string::npos);
        // App5's stored masks are shown as rows.
        QVERIFY(o.openFromPicture(5, [&](AppConfigDialog& dlg) {
            QCOMPARE(dlg.maskRows(),
                     (std::vector<std::string>{"root", "daemon", "bin", "sys", "nobody", "svc_*"}));
        }));
    }

    // Load Template fills the grid from another application's schema file, while OK writes
    // the rows into this application's own schema file; project files are never taken.
    void loadTemplate() {
        struct Case {
            const char* what;
            const char* file;
            std::vector<std::string> first;  // the grid's first names afterwards
        };
        // A configuration file given as template leaves the grid as loaded (empno, login). Another
        // application's schema file fills it with that file's rows.
        const Case cases[] = {
            {"a configuration file does nothing",
             "Demo_Sync_D1_Ent_2_conf.xml",
             {"empno", "login"}},
            {"another application's schema", "Demo_Sync_D1_Corp_AD_sch.xml", {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            DemoCopy demo;
            Opened o;
            QVERIFY(o.ok);
            // The AD schema is kept to prove the load only reads it.
            const std::string adSchema = Slurp(demo.path("Demo_Sync_D1_Corp_AD_sch.xml"));
            const auto before = Files(demo);
            std::vector<std::string> shownRows;
            QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
                Type(dlg, "FileEdit1", QString::fromLatin1(c.file));
                Click(dlg, "LoadTemplateButton1");
                // Loading a template does not change which schema file this application writes.
                QCOMPARE(Text(dlg, "SchemaFileEdit1"), QString::fromLatin1(kHrSchema));
                shownRows = Names(dlg.gridRows());
                Click(dlg, "OKButton1");
            }));
            // The configuration-file case checks only the grid's first two names.
            if (!c.first.empty()) {
                QCOMPARE(std::vector<std::string>(shownRows.begin(), shownRows.begin() + 2),
                         c.first);
                continue;
            }
            // The AD template gives 12 rows, and the first of them is a name found in the AD file.
            QCOMPARE(shownRows.size(), std::size_t{12});
            QVERIFY(adSchema.find("<attr-name>" + shownRows[0] + "</attr-name>") !=
                    std::string::npos);
            // The AD file is untouched; the HR file now holds the AD rows.
            QCOMPARE(Slurp(demo.path("Demo_Sync_D1_Corp_AD_sch.xml")), adSchema);
            QVERIFY(
                Slurp(demo.path(kHrSchema)).find("<attr-name>" + shownRows[0] + "</attr-name>") !=
                std::string::npos);
            QVERIFY(Slurp(demo.path(kHrSchema)).find("<attr-name>empno</attr-name>") ==
                    std::string::npos);
            QCOMPARE(o.prog.ctx.project.ent.EntitySchFileName[3].str(), std::string(kHrSchema));
            QVERIFY(Files(demo) != before);
        }
    }

    // Copy takes the "File" name into a file edit, never a project file.
    void copyFileNames() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        QVERIFY(o.openFromPicture(3, [&](AppConfigDialog& dlg) {
            struct Case {
                const char* file;
                const char* button;
                const char* edit;
                const char* shown;
            };
            // Copy puts a data file into the edit and stores it. Project files (a schema, the
            // match file) give an empty edit. "*.*" leaves MainFileEdit1 at hr_db.csv. The last
            // case sets corp_ad.csv.
            const Case cases[] = {
                {"hr_db.csv", "AuxFileCopyButton1", "AuxFileEdit1", "hr_db.csv"},
                {"Demo_Sync_D1_HR_DB_sch.xml", "MainFileCopyButton2", "MainFileEdit2", ""},
                {"Demo_Sync_D1_match.xml", "SAMFileCopyButton1", "SAMFileEdit1", ""},
                {"*.*", "MainFileCopyButton1", "MainFileEdit1", "hr_db.csv"},
                {"corp_ad.csv", "MainFileCopyButton1", "MainFileEdit1", "corp_ad.csv"},
            };
            for (const Case& c : cases) {
                SCOPED_TRACE_QT(c.file);
                Type(dlg, "FileEdit1", QString::fromLatin1(c.file));
                Click(dlg, c.button);
                QCOMPARE(Text(dlg, c.edit), QString::fromLatin1(c.shown));
            }
            // Copies are stored into the entity at once; Cancel then puts hr_db.csv back.
            QCOMPARE(o.prog.ctx.project.ent.EntityFileName[3].str(), std::string("corp_ad.csv"));
            QCOMPARE(o.prog.ctx.project.ent.EntityFileNameAux1[3].str(), std::string("hr_db.csv"));
            Click(dlg, "CancelButton1");
        }));
        QCOMPARE(o.prog.ctx.project.ent.EntityFileName[3].str(), std::string("hr_db.csv"));
    }

    // A picture of each page and of the row editor.
    void screenshots() {
        DemoCopy demo;
        Opened o;
        QVERIFY(o.ok);
        // Application 2's dialog is used for the pictures.
        QVERIFY(o.openFromPicture(2, [&](AppConfigDialog& dlg) {
            auto* pages = In<QTabWidget>(dlg, "PageControl1");
            // One file name per tab, in tab order.
            const char* const names[] = {"user-file", "user-schema", "group", "security",
                                         "xml",       "ldap",        "aux",   "special"};
            for (int i = 0; i < pages->count(); ++i) {
                pages->setCurrentIndex(i);
                // Pending paint events are processed before grab so each picture shows the page
                // just selected.
                QApplication::processEvents();
                QVERIFY(
                    dlg.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-appconfig-%1.png")
                                        .arg(QString::fromLatin1(names[i]))));
            }
            // The row editor is modal, so its picture is taken from the driver, after which the
            // editor is rejected.
            dlg.setRowEditorDriver([](SchemaRowEditor& ed) {
                QApplication::processEvents();
                QVERIFY(
                    ed.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-schema-row.png")));
                ed.reject();
            });
            // Opens the editor on the second row; Cancel afterwards writes nothing.
            dlg.editRow(1);
            Click(dlg, "CancelButton1");
        }));
    }
};

}  // namespace qav::ui

// Runs every private slot of the test in order, with Qt Test's command-line options; the result is
// 0 when all pass.
int RunAppConfigDialogTest(int argc, char** argv) {
    qav::ui::AppConfigDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "app_config_dialog_test.moc"
