// The schema-map pages of the main window on a copy of the demo project: lines edited through
// their lists and choices, saved, and shown again after File Refresh; paging; duplicate pairs;
// rows below an empty row.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <string>
#include <vector>

#include "shell/context.h"
#include "shell/ui/object_names.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

// What one map line shows.
struct Shows {
    const char* app1;
    const char* app;
    int merge;  // checked button 1..3 of each choice, 0 none
    int sub;
    int pub;
};

QString LineName(const char* pattern, int k, int line) {
    return QString::fromLatin1(pattern).arg(k).arg(line);
}

QComboBox* List(Program& prog, const char* pattern, int k, int line) {
    return prog.find<QComboBox>(LineName(pattern, k, line));
}

int Checked(Program& prog, const char* group, int k, int line) {
    for (int b = 1; b <= 3; ++b) {
        auto* button = prog.find<QAbstractButton>(LineName(group, k, line) +
                                                  QStringLiteral("Button%1").arg(b));
        if (button && button->isChecked()) return b;
    }
    return 0;
}

std::string Describe(Program& prog, int k, int line) {
    return List(prog, "IDVent%1SchemaMapComboBox%2", k, line)->currentText().toStdString() + "#" +
           List(prog, "APPent%1SchemaMapComboBox%2", k, line)->currentText().toStdString() + " " +
           std::to_string(Checked(prog, "IDVent%1schemaMergeAuthRadioGroup%2", k, line)) +
           std::to_string(Checked(prog, "IDVent%1SubRadioGroup%2", k, line)) +
           std::to_string(Checked(prog, "IDVent%1PubRadioGroup%2", k, line));
}

std::string Expected(const Shows& s) {
    return std::string(s.app1) + "#" + s.app + " " + std::to_string(s.merge) +
           std::to_string(s.sub) + std::to_string(s.pub);
}

// Checks the eight lines of application k's page; a failure names the line and what it showed.
void CheckPage(Program& prog, int k, const Shows (&want)[8], const char* what) {
    for (int line = 1; line <= 8; ++line) {
        const std::string got = Describe(prog, k, line);
        QVERIFY2(got == Expected(want[line - 1]),
                 qPrintable(QStringLiteral("%1, line %2 shows %3")
                                .arg(QString::fromLatin1(what))
                                .arg(line)
                                .arg(QString::fromStdString(got))));
    }
}

// Chooses an entry of a line's list as a user does: the entry selected, then activated.
void Choose(Program& prog, const char* pattern, int k, int line, const char* entry) {
    QComboBox* list = List(prog, pattern, k, line);
    QVERIFY2(list, qPrintable(LineName(pattern, k, line)));
    const int i = list->findText(QString::fromUtf8(entry));
    QVERIFY2(i >= 0, entry);
    list->setCurrentIndex(i);
    emit list->activated(i);
}

void ChoosePair(Program& prog, int k, int line, const char* app1, const char* app) {
    Choose(prog, "IDVent%1SchemaMapComboBox%2", k, line, app1);
    Choose(prog, "APPent%1SchemaMapComboBox%2", k, line, app);
}

void Click(Program& prog, const char* group, int k, int line, int button) {
    auto* b = prog.find<QAbstractButton>(LineName(group, k, line) +
                                         QStringLiteral("Button%1").arg(button));
    QVERIFY2(b, group);
    QTest::mouseClick(b, Qt::LeftButton);
}

void Press(Program& prog, const QString& name) {
    auto* b = prog.find<QPushButton>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The map rules of application k in the schema-map file, one "idv#app merge sub pub" each.
std::vector<std::string> SavedRows(const DemoCopy& demo, int k) {
    std::vector<std::string> rows;
    const auto lines = Lines(test::ReadBytes(demo.path("Demo_Sync_D1_schmap.xml")));
    auto value = [](const std::string& l) {
        const auto open = l.find('>');
        const auto close = l.rfind("</");
        return l.substr(open + 1, close - open - 1);
    };
    int block = 0;
    std::string row;
    for (const std::string& l : lines) {
        if (l.rfind("<entity-no>", 0) == 0) block = std::stoi(value(l));
        if (block != k) continue;
        if (l.rfind("<idv-name>", 0) == 0) row = value(l);
        if (l.rfind("<app-name>", 0) == 0) row += "#" + value(l);
        if (l.rfind("<merge-auth>", 0) == 0 || l.rfind("<subscribe>", 0) == 0) {
            row += " " + value(l);
        }
        if (l.rfind("<publish>", 0) == 0) rows.push_back(row + " " + value(l));
    }
    return rows;
}

bool Shown(const QtHost& host, const std::string& text) {
    for (const auto& s : host.shown()) {
        if (s.text == text) return true;
    }
    return false;
}

}  // namespace

class SchemaMapPageTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ObjectNameDescriber::install(); }

    void editsAreSavedAndShownAfterRefresh() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        auto* pages = prog.find<QTabWidget>("TabbedNotebook1");
        pages->setCurrentIndex(2);
        QCOMPARE(pages->tabText(2), QStringLiteral("2.App1-AD_Schema"));
        QCOMPARE(prog.find<QLabel>("IDVEnt2Label1")->text(), QStringLiteral("App1-AD Schema Map"));
        QCOMPARE(prog.find<QLabel>("IDVEnt2SysNameL1")->text(), QStringLiteral("Corp AD"));

        // The demo's map of Corp AD as the page shows it.
        const Shows demoRows[] = {
            {"givenName", "givenName", 1, 1, 1},
            {"sn", "sn", 1, 1, 1},
            {"mail", "mail", 1, 1, 2},
            {"title", "title", 1, 1, 1},
            {"telephoneNumber", "telephoneNumber", 2, 1, 1},
            {"-", "-", 0, 0, 0},
            {"-", "-", 0, 0, 0},
            {"-", "-", 0, 0, 0},
        };
        CheckPage(prog, 2, demoRows, "the demo's map");
        if (QTest::currentTestFailed()) return;
        // The lists hold "-" and the attribute names, App1's on the left.
        auto* app1List = List(prog, "IDVent%1SchemaMapComboBox%2", 2, 1);
        QCOMPARE(app1List->count(), 14);
        QCOMPARE(app1List->itemText(0), QStringLiteral("-"));
        QCOMPARE(List(prog, "APPent%1SchemaMapComboBox%2", 2, 1)->count(), 13);

        // Line 1 no longer takes values from App1; line 4 publishes nothing; line 6 maps
        // manager (its first side chosen against "-" sets the default flows) with Corp AD as
        // its merge authority.
        Click(prog, "IDVent%1SubRadioGroup%2", 2, 1, 2);
        Click(prog, "IDVent%1PubRadioGroup%2", 2, 4, 2);
        ChoosePair(prog, 2, 6, "manager", "manager");
        QCOMPARE(Describe(prog, 2, 6), Expected({"manager", "manager", 1, 1, 1}));
        Click(prog, "IDVent%1schemaMergeAuthRadioGroup%2", 2, 6, 2);
        // Line 3 set back to "-" on one side: unmapped, with the default flows shown.
        Choose(prog, "APPent%1SchemaMapComboBox%2", 2, 3, "-");
        QCOMPARE(Describe(prog, 2, 3), Expected({"mail", "-", 1, 1, 1}));
        QCOMPARE(int(prog.ctx.project.state.ProjectModified), 1);
        QVERIFY2(prog.find<QAction>("FileSaveItem")->isEnabled(), "an edit offers Save");

        prog.window.fileSave();
        QVERIFY(Shown(prog.host, "Project Saved!"));
        const std::vector<std::string> saved{
            "givenName#givenName IDV ignore sync", "sn#sn IDV sync sync",
            "title#title IDV sync ignore",         "telephoneNumber#telephoneNumber App sync sync",
            "manager#manager App sync sync",
        };
        QCOMPARE(SavedRows(demo, 2), saved);

        // File Refresh reads nothing back from the file but draws every page afresh from the
        // map; the unmapped row stays empty until the project is opened again.
        prog.window.fileRefresh();
        pages->setCurrentIndex(2);
        QCOMPARE(prog.find<QLabel>("qavEnt2SchMapPglabel1")->text(), QStringLiteral("page 1"));
        const Shows afterRefresh[] = {
            {"givenName", "givenName", 1, 2, 1},
            {"sn", "sn", 1, 1, 1},
            {"-", "-", 0, 0, 0},
            {"title", "title", 1, 1, 2},
            {"telephoneNumber", "telephoneNumber", 2, 1, 1},
            {"manager", "manager", 2, 1, 1},
            {"-", "-", 0, 0, 0},
            {"-", "-", 0, 0, 0},
        };
        CheckPage(prog, 2, afterRefresh, "after File Refresh");
        if (QTest::currentTestFailed()) return;
        // The other applications' maps were not touched.
        QCOMPARE(SavedRows(demo, 4), (std::vector<std::string>{"mail#SMTP_ADDR IDV sync ignore",
                                                               "sn#NACHN None sync sync"}));

        prog.window.resize(1366, 750);
        QTest::qWait(0);
        QVERIFY(
            prog.window.grab().save(QStringLiteral(QAV_SCREENSHOT_DIR "/qav-gui-schema-map.png")));
        prog.window.close();
    }

    void pagingStaysWithinItsOwnMap() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        auto* pages = prog.find<QTabWidget>("TabbedNotebook1");
        pages->setCurrentIndex(2);
        auto* label2 = prog.find<QLabel>("qavEnt2SchMapPglabel1");
        auto* label3 = prog.find<QLabel>("qavEnt3SchMapPglabel1");

        Press(prog, "qavEnt2PgUpSpeedButton1");
        QCOMPARE(prog.host.texts(QtHost::Kind::kMessage).back(),
                 std::string("No more pages before page 1"));
        QCOMPARE(label2->text(), QStringLiteral("page 1"));

        // Corp AD has 12 attributes: "-" and 12 entries make two pages; rows 1..13 are saved,
        // so page 2 offers lines 1..5 (rows 9..13) only.
        Press(prog, "qavEnt2PgDnSpeedButton1");
        QCOMPARE(label2->text(), QStringLiteral("page 2"));
        for (int line = 1; line <= 8; ++line) {
            SCOPED_TRACE_QT(qPrintable(QStringLiteral("page 2 line %1").arg(line)));
            QCOMPARE(Describe(prog, 2, line), Expected({"-", "-", 0, 0, 0}));
            QCOMPARE(List(prog, "APPent%1SchemaMapComboBox%2", 2, line)->isEnabled(), line <= 5);
        }
        Press(prog, "qavEnt2PgDnSpeedButton1");
        QCOMPARE(prog.host.texts(QtHost::Kind::kMessage).back(),
                 std::string("No more pages past page 2"));
        QCOMPARE(label2->text(), QStringLiteral("page 2"));

        // A pair chosen on line 2 of page 2 is row 10 of the map.
        ChoosePair(prog, 2, 2, "department", "memberOf");
        QCOMPARE(prog.ctx.project.schemaMap.cells[2][10][1].str(),
                 std::string("department#memberOf"));

        // A page's buttons page its own application's map, whichever application is selected.
        prog.ctx.project.ent.qavGlobEntitySelected = 3;
        Press(prog, "qavEnt2PgUpSpeedButton1");
        QCOMPARE(label2->text(), QStringLiteral("page 1"));
        QCOMPARE(label3->text(), QStringLiteral("page 1"));
        QCOMPARE(int(prog.ctx.project.schemaMap.MapPage[3]), 1);
        QCOMPARE(Describe(prog, 2, 1), Expected({"givenName", "givenName", 1, 1, 1}));
        pages->setCurrentIndex(3);
        QCOMPARE(int(prog.ctx.project.ent.qavGlobEntitySelected), 3);
        Press(prog, "qavEnt3PgDnSpeedButton1");
        QCOMPARE(label3->text(), QStringLiteral("page 2"));
        QCOMPARE(label2->text(), QStringLiteral("page 1"));
        prog.window.close();
    }

    void duplicatesAreRefusedAlsoBelowAGap() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        prog.find<QTabWidget>("TabbedNotebook1")->setCurrentIndex(2);

        // Row 8 is filled below the empty rows 6 and 7; the page shows it when drawn again.
        ChoosePair(prog, 2, 8, "manager", "manager");
        Press(prog, "qavEnt2PgDnSpeedButton1");
        Press(prog, "qavEnt2PgUpSpeedButton1");
        QCOMPARE(Describe(prog, 2, 8), Expected({"manager", "manager", 1, 1, 1}));
        QCOMPARE(Describe(prog, 2, 6), Expected({"-", "-", 0, 0, 0}));

        struct Case {
            const char* what;
            int line;
            const char *app1, *app;
        };
        const Case cases[] = {
            {"a pair above the gap", 6, "sn", "sn"},
            {"a pair below the gap", 7, "manager", "manager"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE_QT(c.what);
            ChoosePair(prog, 2, c.line, c.app1, c.app);
            QCOMPARE(prog.host.texts(QtHost::Kind::kMessage).back(),
                     "Duplicate Schema Mapping - map pair = " + std::string(c.app1) + "#" + c.app);
            // The page is drawn again from the map: the line shows its own (empty) row.
            QCOMPARE(Describe(prog, 2, c.line), Expected({"-", "-", 0, 0, 0}));
        }
        prog.window.fileSave();
        const auto rows = SavedRows(demo, 2);
        QCOMPARE(rows.size(), std::size_t(6));
        QCOMPARE(rows.back(), std::string("manager#manager IDV sync sync"));
        prog.window.close();
    }

    void erasingAListTextUnmapsTheLine() {
        DemoCopy demo;
        Program prog;
        prog.window.show();
        QCOMPARE(prog.window.firstActivation(), MainWindow::Startup::kReady);
        prog.find<QTabWidget>("TabbedNotebook1")->setCurrentIndex(4);
        // Finance SAP's second row (sn#NACHN) loses its App1 attribute.
        QComboBox* list = List(prog, "IDVent%1SchemaMapComboBox%2", 4, 2);
        list->lineEdit()->selectAll();
        QTest::keyClick(list->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(Describe(prog, 4, 2), Expected({"-", "-", 0, 0, 0}));
        QCOMPARE(prog.ctx.project.schemaMap.cells[4][2][1].str(), std::string("-#-"));
        prog.window.fileSave();
        QCOMPARE(SavedRows(demo, 4), std::vector<std::string>{"mail#SMTP_ADDR IDV sync ignore"});
        prog.window.close();
    }
};

}  // namespace qav::ui

int RunSchemaMapPageTest(int argc, char** argv) {
    qav::ui::SchemaMapPageTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "schema_map_page_test.moc"
