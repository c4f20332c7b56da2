#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "shell/project_commands.h"
#include "shell/startup.h"
#include "shell/ui/match_rules_dialog.h"
#include "shell/ui/project_setup_dialog.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qav {
class Context;
}

namespace qav::ui {

class AppConfigDialog;
class ArchitectView;
class ProgressListModel;
class QtHost;
class SchemaMapPage;

// The main window (`Tdbedtmain`): menus, tool bar, the left panel with the progress list,
// the seven pages and the status bar. It shows the open project and hands every decision
// to the core; the texts it shows are the core's.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Context& ctx, QtHost& host, std::vector<std::string> args,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // How the first activation ended.
    enum class Startup {
        kAlreadyRan,  // a later activation: nothing happened
        kReady,       // the project is open
        kStopped,     // the open stopped (message shown); the window stays open
        kMustExit,    // a fatal start-up message was shown: the program closes
        kStaff,       // STAFF: the start-up finished and the program closes
    };
    // `CmdLineCheckSpeedBut1Click`: the start-up sequence on the first activation only.
    Startup firstActivation();

    // The window refresh after most actions, and `PaintProjectX` after an open.
    void refreshWindow();
    void paintProject();

    // The outcome of the last close attempt: false while the window had to stay open.
    bool closedForGood() const { return m_closed; }

    // Tests drive the project setup dialog without a modal loop: when set, the dialog is
    // shown and handed to `driver`, which ends it (OK, Cancel) before it returns.
    using DialogDriver = std::function<void(ProjectSetupDialog&)>;
    void setDialogDriver(DialogDriver driver) { m_dialogDriver = std::move(driver); }
    // The same for the application configuration dialog.
    using AppConfigDriver = std::function<void(AppConfigDialog&)>;
    void setAppConfigDriver(AppConfigDriver driver) { m_appConfigDriver = std::move(driver); }
    using MatchDialogDriver = std::function<void(MatchRulesDialog&)>;
    void setMatchDialogDriver(MatchDialogDriver driver) { m_matchDialogDriver = std::move(driver); }
    // The same for the report windows of the Report menu.
    using ReportDriver = std::function<void(QDialog&)>;
    void setReportDriver(ReportDriver driver) { m_reportDriver = std::move(driver); }

    // While a report run is active every command that could free or change what the engine
    // reads is disabled. Whoever adds such a command registers it here once; an opener
    // called some other way checks runActive() and refuses.
    bool runActive() const { return m_runActive; }
    void lockDuringRun(QAction* action);
    void lockDuringRun(QWidget* widget);

    // R. Conf and Report > Report Config: the report configuration dialog.
    void openReportConfig();

    // The report commands (Report menu items and the left panel's buttons).
    void runReport();
    void stopReport();
    void clearReport();
    // The Report menu's Summary, Report Detail and Summary Self: the guard's message, then
    // the window from the opener (the items are offered once an opener is set).
    using ReportWindowOpener = std::function<void(ReportWindow)>;
    void setReportWindowOpener(ReportWindowOpener opener);
    void openReportWindow(ReportWindow which);

    // The File commands (menu items and tool-bar buttons).
    void fileNew();
    void fileOpen();
    void fileSetup();
    void fileRefresh();
    void fileSave();
    // Application k's picture clicked (Match page) or double-clicked (architect page): its
    // configuration dialog, for an application in use and never during a run.
    void openAppConfig(int k);
    // The Match button of application k: the matching rules dialog, then its matching lists.
    void openMatchRules(int k);

signals:
    // The start-up sequence ended in a way that closes the program (fatal or STAFF).
    void programMustEnd(int exitCode);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct MatchArea {
        QGroupBox* box = nullptr;
        QComboBox* type = nullptr;
        QLineEdit* name = nullptr;
        QLabel* picture = nullptr;
        QGroupBox* mergeBox = nullptr;
        QButtonGroup* merge = nullptr;
        QGroupBox* subBox = nullptr;
        QButtonGroup* sub = nullptr;
        QLabel* subArrow = nullptr;
        QGroupBox* pubBox = nullptr;
        QButtonGroup* pub = nullptr;
        QLabel* pubArrow = nullptr;
        QComboBox* app1Attr = nullptr;
        QComboBox* appAttr = nullptr;
        QPushButton* matchButton = nullptr;
    };

    void buildMenus();
    void buildToolBar();
    QWidget* buildLeftPanel();
    QWidget* buildMatchPage();
    QWidget* buildMatchArea(int k);
    QWidget* buildSchemaPage(int k);
    void sizeToScreen();

    // The Match page and schema-map page captions from the project (`qavComboBoxControl`).
    void fillMatchPage();
    void fillMatchArea(int k);
    void clearMatchArea(int k);
    void refillMatchArea(int k);
    void showAreaInUse(int k, bool inUse);
    void setChoice(QButtonGroup* group, int choice);
    void showArrows(int k);
    void applySchemaPageTexts(int k, bool inUse);
    // The map pages drawn from the project: all four from their first page, or one as it is.
    void refreshMapPages(int app = 0);
    void showNoProject();

    // Handlers of the Match page and the architect page.
    void mergeClicked(int k, int choice);
    void subClicked(int k, int choice);
    void pubClicked(int k, int choice);
    void matchListChanged(int k);
    void typeChosen(int k, int entry);
    void nameEdited(int k);
    void pageChanged(int index);
    // What the five application-name fields hold, for the core's checks and saves.
    AppNameFields nameFields() const;
    void architectClicked(int k);
    void architectDoubleClicked(int k);
    // The Verbose Display box as the report options hold it.
    void showVerbose();
    void showAbout();
    // Shows a modal dialog and returns its result: handed to `drive` (tests) when given, else
    // cancelled at once in a scripted program, else run by exec().
    int runModal(QDialog& dlg, const std::function<void()>& drive);
    // The report window's own opener: the summary, self or detail window shown modally.
    void showReportWindow(ReportWindow which);
    // Shows the project setup dialog; true when it closed with OK. *exitCode receives its
    // exit code (2: a chosen project became the default project).
    bool runSetupDialog(ProjectSetupDialog::Mode mode, int* exitCode = nullptr);
    // After File New or Open: the window as the project now is; false when the program
    // had to end (message shown).
    bool showOpenedProject(OpenResult r);

    // Disables the registered commands at the start of a run and gives each back the state
    // it had when the run ends.
    void setRunActive(bool active);

    Context& m_ctx;
    QtHost& m_host;
    bool m_runActive = false;
    // The window was closed during a run: it closes when the run returns.
    bool m_closeAfterRun = false;
    ReportWindowOpener m_reportWindowOpener;
    struct Locked {
        QPointer<QObject> target;
        bool wasEnabled = false;
    };
    std::vector<Locked> m_runLocked;
    std::vector<std::string> m_args;
    bool m_closed = false;
    DialogDriver m_dialogDriver;
    AppConfigDriver m_appConfigDriver;
    MatchDialogDriver m_matchDialogDriver;
    ReportDriver m_reportDriver;
    // The project is being shown: list and choice signals must not store anything.
    bool m_filling = false;

    QAction* m_fileNew = nullptr;
    QAction* m_fileOpen = nullptr;
    QAction* m_fileClose = nullptr;
    QAction* m_fileRefresh = nullptr;
    QAction* m_fileSetup = nullptr;
    QAction* m_fileSave = nullptr;
    QAction* m_fileSaveAs = nullptr;
    QAction* m_fileExit = nullptr;
    QAction* m_reportRun = nullptr;
    QAction* m_reportConfig = nullptr;
    QAction* m_reportClear = nullptr;
    std::array<QAction*, 3> m_reportWindows{};  // Summary, Summary Self, Report Detail
    QPushButton* m_confButton = nullptr;
    QPushButton* m_clearButton = nullptr;
    QPushButton* m_runButton = nullptr;
    QPushButton* m_stopButton = nullptr;

    QLabel* m_projectName = nullptr;
    QLabel* m_statusText = nullptr;
    QLineEdit* m_path = nullptr;
    QCheckBox* m_verbose = nullptr;
    ProgressListModel* m_progress = nullptr;
    QListView* m_progressView = nullptr;
    QLabel* m_workingWith = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_count = nullptr;
    QProgressBar* m_bar = nullptr;
    QTabWidget* m_pages = nullptr;
    ArchitectView* m_architect = nullptr;
    std::array<MatchArea, 6> m_areas{};
    std::array<SchemaMapPage*, 6> m_schemaPages{};
};

}  // namespace qav::ui
