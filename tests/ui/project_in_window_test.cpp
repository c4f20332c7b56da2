// A whole project made in the window from an empty folder, as a consultant makes one: the
// project, two applications, their exports, schemas read from the exports' headers, the
// first matching pair, two schema-map rows, Save; then the command line runs it and finds
// the matches and the one differing surname the exports hold.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
#include "shell/ui/app_config_dialog.h"
#include "shell/ui/object_names.h"
#include "ui/ui_support.h"

namespace qav::ui {

namespace {

// An empty folder made the current directory (the start folder) while it lives.
class EmptyFolder {
public:
    EmptyFolder() : m_previous(fs::current_path()) { fs::current_path(m_dir.fspath()); }
    ~EmptyFolder() { fs::current_path(m_previous); }
    EmptyFolder(const EmptyFolder&) = delete;
    EmptyFolder& operator=(const EmptyFolder&) = delete;
    std::string path(std::string_view name) const { return m_dir / name; }
    QString qpath() const { return QString::fromStdString(m_dir.path()); }

private:
    fs::path m_previous;
    test::TempFolder m_dir;
};

void Choose(QComboBox* c, const QString& text) {
    QVERIFY2(c, qPrintable(text));
    const int i = c->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    c->setCurrentIndex(i);
    emit c->activated(i);
}

// Two exports: three people share a mail address with a badge, one person has no badge and
// two badges have no person; one matched badge spells the surname differently.
const char* const kPeople =
    "uid,givenName,sn,mail\r\n"
    "p1,Ann,Archer,ann@x.test\r\n"
    "p2,Bob,Baker,bob@x.test\r\n"
    "p3,Cy,Cole,cy@x.test\r\n"
    "p4,Di,Dale,di@x.test\r\n";
const char* const kBadges =
    "badge,first,last,email\r\n"
    "b1,Ann,Archer,ann@x.test\r\n"
    "b2,Bob,Baker,bob@x.test\r\n"
    "b3,Cy,Coles,cy@x.test\r\n"
    "b7,Ed,East,ed@x.test\r\n"
    "b8,Flo,Fox,flo@x.test\r\n";

}  // namespace

class ProjectInWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { ObjectNameDescriber::install(); }

    void projectMadeInTheWindowRuns() {
        EmptyFolder folder;
        {
            Program prog;
            prog.window.resize(1366, 750);
            prog.window.show();
            prog.window.firstActivation();

            // The project.
            prog.window.setDialogDriver([](ProjectSetupDialog& dlg) {
                In<QLineEdit>(dlg, "CustNameEdit1")->setText(QStringLiteral("Acme"));
                In<QLineEdit>(dlg, "ProjNoEdit1")->setText(QStringLiteral("E1"));
                In<QLineEdit>(dlg, "ProjNameEdit1")->setText(QStringLiteral("Badge Check"));
                Click(dlg, "OKButton1");
            });
            prog.host.scriptAnswers({true});
            prog.find<QAction>(QStringLiteral("FileNewItem"))->trigger();
            prog.window.setDialogDriver({});
            QCOMPARE(prog.ctx.project.rec.ProjName.str(), std::string("Badge Check"));

            // Two applications with their exports in input/.
            const char* const names[] = {"", "People", "Badges"};
            for (int k = 1; k <= 2; ++k) {
                Choose(prog.find<QComboBox>(QStringLiteral("TN1pdComboBox%1").arg(k)),
                       QStringLiteral("Generic"));
                auto* name = prog.find<QLineEdit>(QStringLiteral("TN1Ent1NameEdit%1").arg(k));
                name->setText(QString::fromLatin1(names[k]));
                emit name->textEdited(name->text());
            }
            fs::create_directories(folder.path("input"));
            std::ofstream(folder.path("input/people.csv"), std::ios::binary) << kPeople;
            std::ofstream(folder.path("input/badges.csv"), std::ios::binary) << kBadges;

            // Each application's export and a schema from its header, through its dialog.
            const char* const exports[] = {"", "people.csv", "badges.csv"};
            for (int k = 1; k <= 2; ++k) {
                SCOPED_TRACE_QT(names[k]);
                bool shown = false;
                prog.window.setAppConfigDriver([&](AppConfigDialog& dlg) {
                    shown = true;
                    In<QTabWidget>(dlg, "PageControl1")->setCurrentIndex(0);
                    In<QLineEdit>(dlg, "FileEdit1")->setText(QString::fromLatin1(exports[k]));
                    Click(dlg, "MainFileCopyButton1");
                    Choose(In<QComboBox>(dlg, "InputTypeComboBox1"), QStringLiteral("CSV"));
                    prog.host.scriptAnswers({true});  // create the schema from the header
                    Click(dlg, "ReadCSVHeaderButton1");
                    QCOMPARE(dlg.gridRows().size(), std::size_t{4});
                    Click(dlg, "OKButton1");
                });
                // A modified project is offered for saving first: Yes.
                prog.host.scriptAnswers({true});
                prog.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(1);
                QTest::mouseClick(prog.find<QLabel>(QStringLiteral("TN1Ent%1Image1").arg(k)),
                                  Qt::LeftButton);
                prog.window.setAppConfigDriver({});
                QVERIFY(shown);
            }

            // The first matching pair: App1 mail = App2 email.
            Choose(prog.find<QComboBox>(QStringLiteral("TN1MatchIDVComboBox2")),
                   QStringLiteral("mail"));
            Choose(prog.find<QComboBox>(QStringLiteral("TN1MatchAppComboBox2")),
                   QStringLiteral("email"));
            // Two map rows on App2's schema-map page: given name and surname.
            prog.find<QTabWidget>(QStringLiteral("TabbedNotebook1"))->setCurrentIndex(2);
            const char* const pairs[][2] = {{"givenName", "first"}, {"sn", "last"}};
            for (int line = 1; line <= 2; ++line) {
                Choose(prog.find<QComboBox>(QStringLiteral("IDVent2SchemaMapComboBox%1").arg(line)),
                       QString::fromLatin1(pairs[line - 1][0]));
                Choose(prog.find<QComboBox>(QStringLiteral("APPent2SchemaMapComboBox%1").arg(line)),
                       QString::fromLatin1(pairs[line - 1][1]));
            }
            prog.find<QAction>(QStringLiteral("FileSaveItem"))->trigger();
            QCOMPARE(prog.host.shown().back().text, std::string("Project Saved!"));
            prog.window.close();
            QVERIFY(prog.window.closedForGood());
        }

        // The command line runs the saved project.
        QProcess cli;
        cli.setWorkingDirectory(folder.qpath());
        cli.start(QStringLiteral(QAV_CLI_PATH), {"run", "--apps", "1,2"});
        QVERIFY(cli.waitForFinished(120000));
        QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
        std::map<std::string, std::vector<std::string>> rows;
        for (const std::string& l :
             Lines(Slurp(folder.path("output/Badge_Check_E1_repstats.txt")))) {
            const auto f = Fields(l);
            if (!f.empty()) rows.emplace(f[0], f);
        }
        QCOMPARE(rows["App 1"].at(2), std::string("4"));
        QCOMPARE(rows["App 2"].at(2), std::string("5"));
        // Badges: App1 to App2 three matches and one orphan, back three and two.
        const std::vector<std::string> badges = rows["Badges"];
        QVERIFY2(badges.size() >= 5,
                 Slurp(folder.path("output/Badge_Check_E1_repstats.txt")).c_str());
        QCOMPARE(std::vector<std::string>(badges.begin() + 1, badges.begin() + 5),
                 (std::vector<std::string>{"3", "1", "3", "2"}));
        // The map rows reached the run: the one surname that differs is a data-flow issue.
        const std::string stats = Slurp(folder.path("output/Badge_Check_E1_repstats.txt"));
        std::string issues;
        for (const std::string& l : Lines(stats)) {
            if (l.find("core data overwrite by") != std::string::npos) issues += l + "\n";
        }
        // People (App1) holds the merge authority of both rows, so it overwrites Badges.
        QCOMPARE(issues, std::string("People\t\t\tPeople core data overwrite by Badges\t\t\t0\n"
                                     "Badges\t\t\tBadges core data overwrite by People\t\t\t1\n"));
    }
};

}  // namespace qav::ui

int RunProjectInWindowTest(int argc, char** argv) {
    qav::ui::ProjectInWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "project_in_window_test.moc"
