/*
 * Builds the main window and keeps it in step with the project held in the Context: menus, a
 * toolbar mirroring menu actions, a left panel with run controls and a progress list, and tabs for
 * the Architect page, the Match page and each application's schema map. User edits go into the
 * project through core calls, and then refreshWindow or a refill repaints the window from it.
 * m_filling marks changes the program makes itself, so their signals are not stored back as edits.
 * Everything passed to lockDuringRun is disabled by setRunActive for the length of a report run
 * and restored after it.
 */
#include "shell/ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "shell/context.h"
#include "shell/match_rules_edit.h"
#include "shell/project_view.h"
#include "shell/report_run.h"
#include "shell/schema_map_view.h"
#include "shell/ui/app_config_dialog.h"
#include "shell/ui/architect_view.h"
#include "shell/ui/choice_box.h"
#include "shell/ui/pictures.h"
#include "shell/ui/progress_model.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/report_config_dialog.h"
#include "shell/ui/schema_map_page.h"
#include "shell/ui/texts.h"
#include "viewing/ui/report_viewer_dialog.h"
#include "viewing/ui/self_dialog.h"
#include "viewing/ui/summary_dialog.h"

namespace qav::ui {

namespace {

// The page control's pages, in order (indexes of Part of the schema-map editor).
constexpr int kArchitectPage = 0;
constexpr int kMatchPage = 1;
const std::array<QString, 7> kPageCaptions{
    QStringLiteral("Project1-Architect"), QStringLiteral("Project1-Match"),
    QStringLiteral("IDV-Ent2_Schema"),    QStringLiteral("IDV-Ent3_Schema"),
    QStringLiteral("IDV-Ent4_Schema"),    QStringLiteral("IDV-Ent5_Schema"),
    QStringLiteral("IDV Schema")};

// The schema-map page of application k: pages 2..5 for App2..App5, page 6 for App1.
int SchemaPageIndex(int k) {
    // For example k = 1 gives tab 6 and k = 3 gives tab 3; this holds because the constructor adds
    // App1's map page last.
    return k == 1 ? 6 : k;
}

// A type list that a turning mouse wheel passes over unless the user clicked into it:
// scrolling the page must not change an application's type.
class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    // Eats a wheel event aimed at an unfocused widget: returning true keeps it from the combo box,
    // and ignore() leaves it unaccepted so Qt hands it on to the parent, where the enclosing
    // scroll area can scroll.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* w = qobject_cast<QWidget*>(watched);
            // The lists get StrongFocus, so a click into one gives it focus, and from then on the
            // wheel steps through its entries as usual.
            if (w && !w->hasFocus()) {
                event->ignore();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// A picture label that acts on a click, as a button would.
class PictureClicks : public QObject {
public:
    PictureClicks(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    // Acts on the release, not the press, and only when the release lands inside the widget, so
    // pressing on the picture and dragging off does nothing. Every release is swallowed either
    // way, while presses and other events pass on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* w = qobject_cast<QWidget*>(watched);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (w && w->rect().contains(mouse->position().toPoint())) m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

// Makes a label carrying an object name; the parent passed in owns it.
QLabel* Caption(const QString& text, QWidget* parent, const QString& name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

MainWindow::MainWindow(Context& ctx, QtHost& host, std::vector<std::string> args, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_host(host), m_args(std::move(args)) {
    InitPictures();
    setObjectName(QStringLiteral("dbedtmain"));
    setWindowTitle(QStringLiteral("Orvane"));
    setWindowIcon(QIcon(ProductMarkPath()));

    // The order of building matters: the menus create the report items that setReportWindowOpener
    // enables and the actions the toolbar mirrors, the left panel creates the progress widgets
    // handed to the host, and showNoProject needs the Architect view and every schema-map page
    // already made.
    buildMenus();
    // The window opens its own report dialogs; setting the opener also enables the three report
    // items built just above.
    setReportWindowOpener([this](ReportWindow which) { showReportWindow(which); });
    buildToolBar();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("MainSplitter1"));
    splitter->addWidget(buildLeftPanel());

    m_pages = new QTabWidget(splitter);
    m_pages->setObjectName(QStringLiteral("TabbedNotebook1"));
    // Made without a parent here; addTab below makes the tab control its parent.
    m_architect = new ArchitectView;
    connect(m_architect, &ArchitectView::pictureClicked, this, &MainWindow::architectClicked);
    connect(m_architect, &ArchitectView::pictureDoubleClicked, this,
            &MainWindow::architectDoubleClicked);
    // The Architect pictures change the selection a run reads, so clicks on them are blocked while
    // a run is active.
    for (int k = 1; k <= 5; ++k) lockDuringRun(m_architect->picture(k));
    m_pages->addTab(m_architect, kPageCaptions[kArchitectPage]);
    m_pages->addTab(buildMatchPage(), kPageCaptions[kMatchPage]);
    // App2..App5 take tabs 2..5 and App1 comes last at tab 6, as SchemaPageIndex expects.
    for (int k = 2; k <= 5; ++k) m_pages->addTab(buildSchemaPage(k), kPageCaptions[k]);
    m_pages->addTab(buildSchemaPage(1), kPageCaptions[6]);
    connect(m_pages, &QTabWidget::currentChanged, this, &MainWindow::pageChanged);
    splitter->addWidget(m_pages);
    // On resize the left panel keeps its width and the pages take the extra space.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    m_statusText = Caption(QString(), statusBar(), QStringLiteral("StatusBarText1"));
    statusBar()->addWidget(m_statusText, 1);

    // The host gets the window and the progress widgets to write to during a run, plus a pointer
    // into the selection's draw mode; the destructor takes them back.
    m_host.attach({this, m_progress, m_progressView, m_status, m_workingWith, m_count, m_bar,
                   &m_ctx.selection.ProgressDrawMode});
    // Starts with the empty look; a project is painted only after the start-up sequence opens one.
    showNoProject();
    sizeToScreen();
}

MainWindow::~MainWindow() {
    // The host outlives the window; it must not reach widgets that are gone.
    m_host.attach({});
}

void MainWindow::sizeToScreen() {
    // The starting size; the layouts resize with the window.
    const QScreen* screen = QApplication::primaryScreen();
    // Without a primary screen the larger size is assumed.
    const QSize avail = screen ? screen->availableSize() : QSize(1580, 900);
    // For example an available area of 1920 by 1080 gives 1580 by 900, and 1366 by 768 gives 1366
    // by 750. The min calls below keep the window within a smaller screen, so 1280 by 720 gives
    // 1280 by 720.
    const int w = avail.width() > 1366 ? 1580 : 1366;
    const int h = avail.height() > 900 ? 900 : 750;
    resize(std::min(w, avail.width()), std::min(h, avail.height()));
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // Both helpers set an object name on every menu and action they create.
    auto menu = [&](const QString& text, const QString& name) {
        QMenu* m = bar->addMenu(text);
        m->setObjectName(name);
        return m;
    };
    auto item = [&](QMenu* m, const QString& text, const QString& name) {
        QAction* a = m->addAction(text);
        a->setObjectName(name);
        return a;
    };

    QMenu* file = menu(tr("&File"), QStringLiteral("File1"));
    m_fileNew = item(file, QStringLiteral("&New"), QStringLiteral("FileNewItem"));
    m_fileOpen = item(file, QStringLiteral("&Open"), QStringLiteral("FileOpenItem"));
    m_fileClose = item(file, QStringLiteral("&Close"), QStringLiteral("FileCloseItem"));
    m_fileRefresh =
        item(file, QStringLiteral("Re&fresh Project"), QStringLiteral("FileRefreshItem"));
    m_fileSetup = item(file, QStringLiteral("&Project Setup"), QStringLiteral("FileSetupItem"));
    m_fileSave = item(file, QStringLiteral("&Save"), QStringLiteral("FileSaveItem"));
    m_fileSaveAs = item(file, QStringLiteral("Save &As..."), QStringLiteral("FileSaveAsItem"));
    file->addSeparator();
    m_fileExit = item(file, QStringLiteral("E&xit"), QStringLiteral("FileExitItem"));
    // Exit goes through close(), so closeEvent's run and save checks apply to it.
    connect(m_fileExit, &QAction::triggered, this, &QWidget::close);
    connect(m_fileNew, &QAction::triggered, this, &MainWindow::fileNew);
    connect(m_fileOpen, &QAction::triggered, this, &MainWindow::fileOpen);
    connect(m_fileRefresh, &QAction::triggered, this, &MainWindow::fileRefresh);
    connect(m_fileSetup, &QAction::triggered, this, &MainWindow::fileSetup);
    connect(m_fileSave, &QAction::triggered, this, &MainWindow::fileSave);
    // Save is offered while the project holds unsaved changes (refreshWindow keeps it so).
    m_fileSave->setEnabled(false);
    // Close, Save As and the Edit and Window items act on report child windows; the report
    // windows are modal dialogs, so there is never a child window and they stay disabled.
    m_fileClose->setEnabled(false);
    m_fileSaveAs->setEnabled(false);
    // These are registered with the state they have now, but setRunActive reads the state again
    // when a run starts, so later enabling or disabling is kept. Save is left out: refreshWindow
    // keeps it off during a run.
    for (QAction* a : {m_fileNew, m_fileOpen, m_fileRefresh, m_fileSetup, m_fileExit})
        lockDuringRun(a);

    QMenu* edit = menu(tr("&Edit"), QStringLiteral("Edit1"));
    for (auto [text, name] : {std::pair{"Cu&t", "EditCutItem"}, std::pair{"&Copy", "EditCopyItem"},
                              std::pair{"&Paste", "EditPasteItem"}}) {
        item(edit, QString::fromLatin1(text), QString::fromLatin1(name))->setEnabled(false);
    }

    QMenu* report = menu(tr("&Report"), QStringLiteral("Report1"));
    m_reportRun = item(report, QStringLiteral("R&un"), QStringLiteral("ReportRunItem"));
    connect(m_reportRun, &QAction::triggered, this, &MainWindow::runReport);
    // Each slot is indexed by the ReportWindow value it opens, since the loop below casts the
    // index to ReportWindow; the Self item sits in the submenu but keeps slot 1.
    m_reportWindows[0] =
        item(report, QStringLiteral("&Summary"), QStringLiteral("ReportSummaryItem"));
    m_reportWindows[2] =
        item(report, QStringLiteral("Report &Detail"), QStringLiteral("ReportDetailItem"));
    QMenu* other = report->addMenu(QStringLiteral("Report Ot&her"));
    other->setObjectName(QStringLiteral("ReportOther1"));
    m_reportWindows[1] =
        item(other, QStringLiteral("Summary Self"), QStringLiteral("ReportSummarySelfItem"));
    for (std::size_t i = 0; i < m_reportWindows.size(); ++i) {
        const auto which = static_cast<ReportWindow>(i);
        // Offered once an opener is set (the window's own is set at construction).
        m_reportWindows[i]->setEnabled(false);
        connect(m_reportWindows[i], &QAction::triggered, this,
                [this, which] { openReportWindow(which); });
    }
    m_reportConfig =
        item(report, QStringLiteral("Report C&onfig"), QStringLiteral("ReportConfigItem"));
    connect(m_reportConfig, &QAction::triggered, this, &MainWindow::openReportConfig);
    m_reportClear =
        item(report, QStringLiteral("&Clear Report"), QStringLiteral("ReportClearItem"));
    connect(m_reportClear, &QAction::triggered, this, &MainWindow::clearReport);
    // Config and Clear also refuse during a run in their own code; the lock makes that visible.
    for (QAction* a : {m_reportRun, m_reportConfig, m_reportClear, m_reportWindows[0],
                       m_reportWindows[1], m_reportWindows[2]})
        lockDuringRun(a);

    QMenu* tools = menu(tr("&Tools"), QStringLiteral("Tools1"));
    tools->setEnabled(false);  // the Tools menu is always disabled

    QMenu* window = menu(tr("&Window"), QStringLiteral("Window1"));
    for (auto [text, name] :
         {std::pair{"&Cascade", "WindowCascadeItem"}, std::pair{"&Tile", "WindowTileItem"},
          std::pair{"&Arrange Icons", "WindowArrangeItem"},
          std::pair{"&Minimize All", "WindowMinimizeItem"}}) {
        item(window, QString::fromLatin1(text), QString::fromLatin1(name))->setEnabled(false);
    }

    QMenu* help = menu(tr("&Help"), QStringLiteral("Help1"));
    connect(item(help, QStringLiteral("&About"), QStringLiteral("HelpAboutItem")),
            &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::buildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Tools"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    QStyle* st = style();
    struct Button {
        QStyle::StandardPixmap icon;
        const char* hint;
        const char* name;
        QAction* action;
    };
    // Cut, Copy and Paste act on report child windows, which never exist (modal reports).
    const Button buttons[] = {
        {QStyle::SP_DialogOpenButton, "Open", "OpenSpeedButton", m_fileOpen},
        {QStyle::SP_DialogSaveButton, "Save", "SaveSpeedButton", m_fileSave},
        {QStyle::SP_FileDialogDetailedView, "Cut", "CutSpeedButton", nullptr},
        {QStyle::SP_FileDialogListView, "Copy", "CopySpeedButton", nullptr},
        {QStyle::SP_FileDialogContentsView, "Paste", "PasteSpeedButton", nullptr},
        {QStyle::SP_DialogCloseButton, "Exit", "ExitSpeedButton", m_fileExit},
    };
    // A button tied to a menu action copies that action's enabled state now and on every change,
    // and triggers the action when pressed. The menu item's handler therefore does the work, and
    // the run lock and Save's state reach the toolbar too. Buttons with no action stay disabled.
    for (const Button& b : buttons) {
        QAction* a = bar->addAction(st->standardIcon(b.icon), QString::fromLatin1(b.hint));
        a->setObjectName(QString::fromLatin1(b.name) + QStringLiteral("Action"));
        a->setToolTip(QString::fromLatin1(b.hint));
        if (b.action) {
            a->setEnabled(b.action->isEnabled());
            connect(b.action, &QAction::changed, a,
                    [a, src = b.action] { a->setEnabled(src->isEnabled()); });
            connect(a, &QAction::triggered, b.action, &QAction::trigger);
        } else {
            a->setEnabled(false);
        }
        // The tool button widget gets the name plus 1, for example OpenSpeedButton1, while its
        // action got OpenSpeedButtonAction.
        if (QWidget* w = bar->widgetForAction(a))
            w->setObjectName(QString::fromLatin1(b.name) + "1");
    }
    bar->addSeparator();
    auto* caption =
        Caption(QStringLiteral("Project Name:"), bar, QStringLiteral("ProjectNameCaption1"));
    caption->setContentsMargins(8, 0, 4, 0);
    bar->addWidget(caption);
    m_projectName = Caption(QString(), bar, QStringLiteral("QAVprojectNameLabel1"));
    QFont bold = m_projectName->font();
    bold.setBold(true);
    m_projectName->setFont(bold);
    bar->addWidget(m_projectName);
}

QWidget* MainWindow::buildLeftPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("LeftPanel1"));
    auto* v = new QVBoxLayout(panel);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(Caption(QStringLiteral("Path:"), panel, QStringLiteral("PathLabel1")));
    // Shown only: refreshWindow writes the project's path here.
    m_path = new QLineEdit(panel);
    m_path->setObjectName(QStringLiteral("PathEdit2"));
    m_path->setReadOnly(true);
    pathRow->addWidget(m_path, 1);
    v->addLayout(pathRow);

    m_verbose = new QCheckBox(QStringLiteral("Verbose Display"), panel);
    m_verbose->setObjectName(QStringLiteral("VerboseCheckBox1"));
    // Read by the run as it goes: ticked during a run it adds lines, the colouring stays.
    connect(m_verbose, &QCheckBox::toggled, this,
            [this](bool on) { m_ctx.report.verboseDisplay = on ? 1 : 0; });
    v->addWidget(m_verbose);

    auto* buttons = new QGridLayout;
    auto button = [&](const char* text, const char* name, int row, int col) {
        auto* b = new QPushButton(QString::fromLatin1(text), panel);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b, row, col);
        return b;
    };
    m_confButton = button("R. Co&nf", "RepConfButton1", 0, 0);
    m_clearButton = button("&Clear", "ClearButton1", 0, 1);
    m_runButton = button("&Run", "RunButton1", 1, 0);
    m_stopButton = button("&Stop", "StopButton1", 1, 1);
    m_stopButton->setEnabled(false);  // there is a run to stop only while one is active
    connect(m_confButton, &QPushButton::clicked, this, &MainWindow::openReportConfig);
    connect(m_clearButton, &QPushButton::clicked, this, &MainWindow::clearReport);
    connect(m_runButton, &QPushButton::clicked, this, &MainWindow::runReport);
    connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::stopReport);
    // Stop is not in the lock list: setRunActive enables it exactly while a run is active, the
    // reverse of the locked ones.
    for (QWidget* w : {static_cast<QWidget*>(m_confButton), static_cast<QWidget*>(m_clearButton),
                       static_cast<QWidget*>(m_runButton)})
        lockDuringRun(w);
    v->addLayout(buttons);

    // The model is owned by the window, not the panel, and the host writes run lines into it
    // through attach.
    m_progress = new ProgressListModel(this);
    m_progressView = new QListView(panel);
    m_progressView->setObjectName(QStringLiteral("ListBox1"));
    m_progressView->setModel(m_progress);
    m_progressView->setItemDelegate(new ProgressLineDelegate(m_progressView));
    m_progressView->setUniformItemSizes(true);  // a million lines stay cheap to lay out
    m_progressView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_progressView->setMinimumWidth(300);
    v->addWidget(m_progressView, 1);

    auto* form = new QFormLayout;
    // A run writes whole texts into these ("Working with:" and a count, "Status: Init"):
    // each label is its own caption.
    m_workingWith =
        Caption(QStringLiteral("Working With:"), panel, QStringLiteral("WorkingWithLabel2"));
    m_status = Caption(QStringLiteral("Status:"), panel, QStringLiteral("StatusLabel2"));
    m_count = Caption(QString(), panel, QStringLiteral("CountLabel1"));
    m_bar = new QProgressBar(panel);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 1);  // empty, not busy, until a run sets its length
    m_bar->setValue(0);
    form->addRow(m_workingWith);
    form->addRow(m_status);
    // The count sits in the field column under an empty caption, lined up with the progress bar.
    form->addRow(QString(), m_count);
    form->addRow(Caption(QStringLiteral("Progess:"), panel, QStringLiteral("ProgressLabel1")),
                 m_bar);
    v->addLayout(form);

    auto* corner = new QLabel(panel);
    corner->setObjectName(QStringLiteral("qavCnrImage1"));
    corner->setPixmap(Picture(CornerPicturePath(), QSize(160, 120), devicePixelRatioF()));
    corner->setAlignment(Qt::AlignCenter);
    v->addWidget(corner);
    return panel;
}

QWidget* MainWindow::buildMatchPage() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("MatchPageScroll1"));
    // The page takes the scroll area's width and scrolls vertically when the five areas do not
    // fit.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("MatchPage1"));
    auto* grid = new QGridLayout(page);
    // App1 across the top, App2..App5 in two rows of two below it.
    grid->addWidget(buildMatchArea(1), 0, 0, 1, 2);
    // k = 2 and 3 land in row 1, columns 0 and 1; k = 4 and 5 land in row 2, columns 0 and 1.
    for (int k = 2; k <= 5; ++k) grid->addWidget(buildMatchArea(k), 1 + (k - 2) / 2, (k - 2) % 2);
    // The empty row 3 takes the spare height, so the areas stay at the top.
    grid->setRowStretch(3, 1);
    scroll->setWidget(page);
    return scroll;
}

QWidget* MainWindow::buildMatchArea(int k) {
    // Areas are indexed by application number 1..5.
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    a.box =
        new QGroupBox(k == 1 ? QStringLiteral("App1 / Primary") : QStringLiteral("App%1").arg(k));
    a.box->setObjectName(QStringLiteral("TN1Ent%1GroupBox1").arg(k));
    auto* grid = new QGridLayout(a.box);
    grid->setContentsMargins(6, 6, 6, 6);

    a.picture = new QLabel(a.box);
    a.picture->setObjectName(QStringLiteral("TN1Ent%1Image1").arg(k));
    a.picture->setFixedSize(64, 64);
    // The filter is parented to the picture, so it goes with it; openAppConfig itself ignores
    // clicks for an application not in use or during a run.
    a.picture->installEventFilter(new PictureClicks(a.picture, [this, k] { openAppConfig(k); }));
    grid->addWidget(a.picture, 0, 0, 3, 1, Qt::AlignTop);

    a.type = new QComboBox(a.box);
    a.type->setObjectName(QStringLiteral("TN1pdComboBox%1").arg(k));
    for (std::string_view t : kAppTypeChoices) a.type->addItem(ToQt(t));
    a.type->setFocusPolicy(Qt::StrongFocus);
    a.type->installEventFilter(new WheelGuard(a.type));
    // activated fires only on a user's choice, not on setCurrentIndex, so the program's own resets
    // of the list in fillMatchArea and typeChosen do not come back here.
    connect(a.type, &QComboBox::activated, this, [this, k](int entry) { typeChosen(k, entry); });
    grid->addWidget(
        Caption(QStringLiteral("Type:"), a.box, QStringLiteral("TN1Ent%1TypeLabel1").arg(k)), 0, 1);
    grid->addWidget(a.type, 0, 2);

    a.name = new QLineEdit(a.box);
    a.name->setObjectName(QStringLiteral("TN1Ent1NameEdit%1").arg(k));
    // Typing is capped at 25 characters, and setText from the project is truncated to the same
    // length by QLineEdit.
    a.name->setMaxLength(25);
    // textEdited fires only for the user's typing, never for setText, so filling the field does
    // not count as an edit.
    connect(a.name, &QLineEdit::textEdited, this, [this, k] { nameEdited(k); });
    grid->addWidget(
        Caption(QStringLiteral("Name:"), a.box, QStringLiteral("TN1Ent%1NameLabel1").arg(k)), 1, 1);
    grid->addWidget(a.name, 1, 2);

    // Each ChoiceBox call fills the area's group pointer (merge, sub, pub) through its reference
    // argument; the connects below rely on it.
    a.mergeBox =
        ChoiceBox(QStringLiteral("Merge Authority"),
                  QStringLiteral("PMMergeAuthRadioGroup%1").arg(k), kMergeChoices, a.merge, a.box);
    a.subBox = ChoiceBox(QStringLiteral("App1 -> App"), QStringLiteral("PMSubRadioGroup%1").arg(k),
                         kFlowChoices, a.sub, a.box);
    a.pubBox = ChoiceBox(QStringLiteral("App -> App1"), QStringLiteral("PMPubRadioGroup%1").arg(k),
                         kFlowChoices, a.pub, a.box);
    a.subArrow = new QLabel(a.box);
    a.subArrow->setObjectName(QStringLiteral("PMImageSub%1").arg(k));
    a.pubArrow = new QLabel(a.box);
    a.pubArrow->setObjectName(QStringLiteral("PMImagePub%1").arg(k));
    // Clicks are dropped while m_filling is set; SetChoice's setChecked calls do not emit
    // idClicked in any case.
    connect(a.merge, &QButtonGroup::idClicked, this, [this, k](int id) { mergeClicked(k, id); });
    connect(a.sub, &QButtonGroup::idClicked, this, [this, k](int id) { subClicked(k, id); });
    connect(a.pub, &QButtonGroup::idClicked, this, [this, k](int id) { pubClicked(k, id); });

    grid->addWidget(a.mergeBox, 2, 1, 1, 2);
    // The two data flows side by side, each with its arrow.
    auto* flows = new QHBoxLayout;
    flows->addWidget(a.subBox);
    flows->addWidget(a.subArrow);
    flows->addWidget(a.pubBox);
    flows->addWidget(a.pubArrow);
    flows->addStretch();
    grid->addLayout(flows, 3, 1, 1, 2);

    auto* matchRow = new QHBoxLayout;
    a.app1Attr = new QComboBox(a.box);
    a.app1Attr->setObjectName(QStringLiteral("TN1MatchIDVComboBox%1").arg(k));
    a.appAttr = new QComboBox(a.box);
    a.appAttr->setObjectName(QStringLiteral("TN1MatchAppComboBox%1").arg(k));
    for (QComboBox* c : {a.app1Attr, a.appAttr}) {
        c->setFocusPolicy(Qt::StrongFocus);
        c->installEventFilter(new WheelGuard(c));
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(8);
        // A choice in either list stores both current texts as the first match condition.
        connect(c, &QComboBox::activated, this, [this, k] { matchListChanged(k); });
    }
    matchRow->addWidget(
        Caption(QStringLiteral("Match:"), a.box, QStringLiteral("TN1Ent%1MatchLabel1").arg(k)));
    matchRow->addWidget(a.app1Attr, 1);
    matchRow->addWidget(
        Caption(QStringLiteral("="), a.box, QStringLiteral("TN1Ent%1MatchEqLabel1").arg(k)));
    matchRow->addWidget(a.appAttr, 1);
    // Only App2..App5 get a rules button; App1's stays null, which showAreaInUse allows for.
    if (k > 1) {
        a.matchButton = new QPushButton(QStringLiteral("Match"), a.box);
        a.matchButton->setObjectName(QStringLiteral("TN1MatchButton%1").arg(k));
        connect(a.matchButton, &QPushButton::clicked, this, [this, k] { openMatchRules(k); });
        lockDuringRun(a.matchButton);
        matchRow->addWidget(a.matchButton);
    }
    grid->addLayout(matchRow, 4, 0, 1, 3);
    lockDuringRun(a.box);  // type, name, choices and rules are what a run reads

    // App1's choices and matching lists exist but are not shown.
    if (k == 1) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 a.mergeBox, a.subBox, a.pubBox, a.subArrow, a.pubArrow, a.app1Attr, a.appAttr}) {
            w->hide();
        }
        // This also hides the captions of App1's matching row, which have no member of their own.
        for (int i = 0; i < matchRow->count(); ++i) {
            if (QWidget* w = matchRow->itemAt(i)->widget()) w->hide();
        }
    }
    return a.box;
}

QWidget* MainWindow::buildSchemaPage(int k) {
    auto* page = new SchemaMapPage(m_ctx.project, m_host, k);
    // Stored for every k, including App1 at index 1, since refreshWindow and fillMatchArea reach
    // all five pages.
    m_schemaPages[static_cast<std::size_t>(k)] = page;
    // An edit on the map page refreshes the window, which offers Save once the project is marked
    // modified.
    connect(page, &SchemaMapPage::edited, this, &MainWindow::refreshWindow);
    if (QWidget* lines = page->linesArea()) lockDuringRun(lines);  // the map is what runs read
    // The page's type logo opens the application's configuration, as its Match page picture
    // does.
    page->logo()->installEventFilter(
        new PictureClicks(page->logo(), [this, k] { openAppConfig(k); }));
    return page;
}

void MainWindow::refreshMapPages(int app) {
    // app = 0 refreshes pages 2..5 with refresh(true); any other app refreshes that page alone
    // with refresh(false), so app = 3 touches page 3 only. App1's page is never refreshed here.
    for (int k = 2; k <= 5; ++k) {
        if (app == 0 || app == k) m_schemaPages[static_cast<std::size_t>(k)]->refresh(app == 0);
    }
}

MainWindow::Startup MainWindow::firstActivation() {
    OpenHooks hooks;
    // Without a usable project file the user makes one: new mode, since an edit of a
    // project that does not exist would leave nothing to do but exit.
    hooks.showProjectSetupDialog = [this] { runSetupDialog(ProjectSetupDialog::Mode::kNew); };
    // Runs the core's start-up sequence, which may show the setup dialog through the hook above.
    // It reports whether it ran, how the project open ended and which switches were given.
    const StartupResult r = RunStartupSequence(m_ctx, m_args, hooks);
    // Returns before touching the window when the sequence had already run.
    if (!r.ran) return Startup::kAlreadyRan;
    // The caption is set before the project opens, so it shows even when the open stops.
    setWindowTitle(ToQt(kMainCaption));
    Startup outcome = Startup::kReady;
    switch (r.open) {
        case OpenResult::kOpened:
            paintProject();
            m_projectName->setText(ToQt(m_ctx.project.rec.ProjName.view()));
            m_statusText->setText(ToQt(StatusProjectText(m_ctx.project)));
            break;
        // A stopped open leaves the empty look from construction in place.
        case OpenResult::kStopped:
            outcome = Startup::kStopped;
            break;
        case OpenResult::kMustExit:
            // A fatal start-up message was shown: nothing more is done, the program ends.
            m_closed = true;
            emit programMustEnd(1);
            return Startup::kMustExit;
    }
    // The staff switch ends the program with code 0 after the open, whether the open succeeded or
    // stopped.
    if (r.switches.staff) {
        emit programMustEnd(0);
        return Startup::kStaff;
    }
    return outcome;
}

bool MainWindow::event(QEvent* e) {
    // The first activation runs the start-up sequence (the core runs it once only).
    if (e->type() == QEvent::WindowActivate && !m_ctx.shell.StartupDone) {
        // Queued so the start-up sequence, with any dialogs it shows, runs after this activation
        // event has been handled rather than inside it; any further queued call comes back as
        // kAlreadyRan.
        QMetaObject::invokeMethod(
            this, [this] { firstActivation(); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Set on the paths that have already ended the project (a fatal open, a finished close), so
    // the window closes without further questions.
    if (m_closed) {
        e->accept();
        return;
    }
    // The run reads the project's memory: the window closes once the run has returned.
    if (m_runActive) {
        e->ignore();
        // If the run is already ending, or the user agrees to stop it, the close is remembered and
        // runReport closes the window once RunReport returns. If the user declines, nothing
        // changes.
        if (m_ctx.stats.EntReportRunStatus1 != kRunInProgress || AskToStopReport(m_ctx))
            m_closeAfterRun = true;
        return;
    }
    // A modified project is offered for saving; when the save fails the window stays open
    // with the project as it is (the failure was shown), so nothing is lost.
    if (!CloseMainWindow(m_ctx, nameFields())) {
        e->ignore();
        return;
    }
    // Runs only after the project was closed: first the core's form teardown, then m_closed, so a
    // later close event passes straight through.
    FormDestroy(m_ctx);
    m_closed = true;
    e->accept();
}

// Puts every area and view in the unused look. setCurrentIndex here does not raise activated, so
// no type change reaches the project.
void MainWindow::showNoProject() {
    m_projectName->clear();
    m_statusText->clear();
    m_path->clear();
    for (int k = 1; k <= 5; ++k) {
        clearMatchArea(k);
        showAreaInUse(k, false);
        m_areas[static_cast<std::size_t>(k)].type->setCurrentIndex(0);
        m_areas[static_cast<std::size_t>(k)].name->clear();
        m_architect->showApp(k, "-", false, QStringLiteral("App%1").arg(k), false);
    }
    m_architect->resetReportLabels();
    // Only the App2..App5 map pages are refreshed; App1's page keeps its state.
    for (int k = 2; k <= 5; ++k) m_schemaPages[static_cast<std::size_t>(k)]->refresh(false);
}

void MainWindow::openReportConfig() {
    // The options are what a run reads: never changed while one is active.
    if (m_runActive || !ReportConfigGuard(m_ctx)) return;
    if (ReportConfigDialog::runModal(m_ctx, m_host, this)) refreshWindow();
}

void MainWindow::lockDuringRun(QAction* action) {
    // Keeps the target and its enabled state now; setRunActive skips an entry whose target reads
    // back as null.
    m_runLocked.push_back({action, action->isEnabled()});
}

void MainWindow::lockDuringRun(QWidget* widget) {
    m_runLocked.push_back({widget, widget->isEnabled()});
}

void MainWindow::setRunActive(bool active) {
    // Repeated calls with the same value return here, so a second activation cannot overwrite the
    // saved states with the disabled ones.
    if (active == m_runActive) return;
    m_runActive = active;
    for (Locked& l : m_runLocked) {
        QObject* o = l.target.data();
        if (!o) continue;
        auto* action = qobject_cast<QAction*>(o);
        auto* widget = qobject_cast<QWidget*>(o);
        if (active) {
            // The state is read at the start of each run, so an item enabled or disabled between
            // runs comes back as it was just before this run.
            l.wasEnabled = action ? action->isEnabled() : widget->isEnabled();
            action ? action->setEnabled(false) : widget->setEnabled(false);
        } else {
            action ? action->setEnabled(l.wasEnabled) : widget->setEnabled(l.wasEnabled);
        }
    }
    m_stopButton->setEnabled(active);
    if (!active) refreshWindow();  // Save and the pictures follow the project again
}

void MainWindow::refreshWindow() {
    // Repaints everything that follows the project: the path, the map page names, each Architect
    // picture with its in-use look, label and selection highlight, the project name and Save.
    const Project& p = m_ctx.project;
    m_path->setText(PathToQt(ProjectPathText(m_ctx)));
    for (int k = 1; k <= 5; ++k) {
        const auto app = static_cast<std::size_t>(k);
        m_schemaPages[app]->setSystemName(ToQt(p.ent.systemname[app].view()));
        m_architect->showApp(k, p.ent.systemtype[app].view(), AppInUse(p, k),
                             ToQt(ArchitectLabel(p, k)), m_ctx.selection.AppSelection[app] != 0);
    }
    m_projectName->setText(ToQt(p.rec.ProjName.view()));
    // Save needs both no active run and unsaved changes; setRunActive(false) calls this to bring
    // it back.
    m_fileSave->setEnabled(!m_runActive && p.state.ProjectModified != 0);
    m_host.pump();
}

void MainWindow::paintProject() {
    m_filling = true;  // the program turns the pages, not the user
    // While m_filling is set, pageChanged skips PageChangeCheck and SelectAppOfPage for these page
    // turns.
    m_pages->setCurrentIndex(kMatchPage);
    // Cleared before refreshWindow paints the highlights from the selection.
    ClearArchitectSelection(m_ctx);
    fillMatchPage();
    refreshMapPages();
    refreshWindow();
    m_pages->setCurrentIndex(kArchitectPage);
    m_filling = false;
}

AppNameFields MainWindow::nameFields() const {
    // Slot 0 stays empty; slots 1..5 take the name fields' current texts, edited or not.
    AppNameFields names;
    for (int k = 1; k <= 5; ++k) {
        names[static_cast<std::size_t>(k)] =
            FromQt(m_areas[static_cast<std::size_t>(k)].name->text());
    }
    return names;
}

void MainWindow::typeChosen(int k, int entry) {
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    // The type is taken from the entry's text, not from its index.
    const std::string type = FromQt(a.type->itemText(entry));
    const TypeChangeResult r = ApplyAppType(m_ctx, k, type, FromQt(a.name->text()));
    if (!r.applied) {
        // Refused or answered No: the list shows the type the application still has.
        a.type->setCurrentIndex(AppTypeChoiceIndex(r.typeShown));
        return;
    }
    // The area as the project now holds it: in-use look, the type's picture, the choices
    // and matching lists of an application taken into use, the schema-map page's caption.
    refillMatchArea(k);
    if (k >= 2) m_schemaPages[static_cast<std::size_t>(k)]->refresh(false);
    // Written after the refill, which shows the stored name, so the field ends with the text
    // ApplyAppType returned.
    a.name->setText(ToQt(r.nameField));
    refreshWindow();
}

void MainWindow::nameEdited(int) {
    // The edited text stays in the field, and the core receives it through nameFields when saving
    // or reloading; the window repaints only when NoteAppNameEdited returns true.
    if (NoteAppNameEdited(m_ctx)) refreshWindow();
}

void MainWindow::pageChanged(int index) {
    if (m_filling) return;
    // PageChangeCheck decides from the new tab index whether to repaint; SelectAppOfPage is given
    // the same index in either case.
    if (PageChangeCheck(m_ctx, index)) refreshWindow();
    SelectAppOfPage(m_ctx.project, index);
}

void MainWindow::fillMatchPage() {
    // Refills App1..App5 one by one, each with its own m_filling and UI-state guard.
    for (int k = 1; k <= 5; ++k) refillMatchArea(k);
}

void MainWindow::fillMatchArea(int k) {
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    // Cleared first so the lists do not keep entries from an earlier fill and the choices show
    // none.
    clearMatchArea(k);
    const MatchAreaView v = FillMatchArea(m_ctx.project, k);
    showAreaInUse(k, v.inUse);
    applySchemaPageTexts(k, v.inUse);
    a.type->setCurrentIndex(v.typeIndex);
    a.name->setText(ToQt(v.name));
    // An unused application stops here with empty lists and no choice checked.
    if (!v.inUse) return;
    setChoice(a.merge, v.merge);
    setChoice(a.sub, v.sub);
    setChoice(a.pub, v.pub);
    // Drawn after the choices are set, since the arrows follow the checked sub and pub buttons.
    showArrows(k);
    for (const std::string& n : v.app1Attrs) a.app1Attr->addItem(ToQt(n));
    for (const std::string& n : v.appAttrs) a.appAttr->addItem(ToQt(n));
    // Selections are set only after the entries have been added.
    a.app1Attr->setCurrentIndex(v.app1Selected);
    a.appAttr->setCurrentIndex(v.appSelected);
}

void MainWindow::refillMatchArea(int k) {
    Project& p = m_ctx.project;
    // Saved here and put back after the fill, so the refill leaves the project's UI state as it
    // found it.
    const std::uint8_t state = p.state.ProjectUIState;
    // Nothing shown here is stored back as a user's edit.
    p.state.ProjectUIState = kUiRefreshing;
    m_filling = true;
    fillMatchArea(k);
    m_filling = false;
    p.state.ProjectUIState = state;
}

void MainWindow::clearMatchArea(int k) {
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    a.app1Attr->clear();
    a.appAttr->clear();
    // -1 means no button is checked; showArrows then draws both arrows in their other look, since
    // checkedId() is -1, not 1.
    setChoice(a.merge, -1);
    setChoice(a.sub, -1);
    setChoice(a.pub, -1);
    showArrows(k);
}

void MainWindow::setChoice(QButtonGroup* group, int choice) {
    SetChoice(group, choice);
}

void MainWindow::showArrows(int k) {
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    const qreal dpr = devicePixelRatioF();
    // checkedId() is the checked button's id, or -1 when none is checked. Only id 1 picks the
    // other arrow picture, so sub choice 0 and no choice give the same arrow.
    a.subArrow->setPixmap(Picture(SubArrowPath(a.sub->checkedId() == 1), QSize(40, 20), dpr));
    a.pubArrow->setPixmap(Picture(PubArrowPath(a.pub->checkedId() == 1), QSize(40, 20), dpr));
}

void MainWindow::showAreaInUse(int k, bool inUse) {
    MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    const std::string type =
        inUse ? m_ctx.project.ent.systemtype[static_cast<std::size_t>(k)].str() : std::string("-");
    a.picture->setPixmap(Picture(TypePicturePath(type, false), QSize(64, 64), devicePixelRatioF()));
    // The type list stays usable: it is how an application is taken into use.
    for (QWidget* w : std::initializer_list<QWidget*>{a.name, a.mergeBox, a.subBox, a.pubBox,
                                                      a.app1Attr, a.appAttr, a.matchButton}) {
        // matchButton is null for App1, hence the check.
        if (w) w->setEnabled(inUse);
    }
}

void MainWindow::applySchemaPageTexts(int k, bool inUse) {
    // The current caption is handed to the page, which may rewrite it; the tab text changes only
    // when showState returns true. For App1 this is tab 6.
    QString caption = m_pages->tabText(SchemaPageIndex(k));
    if (m_schemaPages[static_cast<std::size_t>(k)]->showState(inUse, caption))
        m_pages->setTabText(SchemaPageIndex(k), caption);
}

void MainWindow::mergeClicked(int k, int choice) {
    // Dropped while the program fills the area; a user's click stores the choice and repaints.
    if (m_filling) return;
    StoreMergeChoice(m_ctx.project, k, choice);
    refreshWindow();
}

void MainWindow::subClicked(int k, int choice) {
    if (m_filling) return;
    StoreSubChoice(m_ctx.project, k, choice);
    // The arrow for this flow follows the new choice straight away.
    showArrows(k);
    refreshWindow();
}

void MainWindow::pubClicked(int k, int choice) {
    if (m_filling) return;
    StorePubChoice(m_ctx.project, k, choice);
    showArrows(k);
    refreshWindow();
}

void MainWindow::matchListChanged(int k) {
    if (m_filling) return;
    const MatchArea& a = m_areas[static_cast<std::size_t>(k)];
    // Stores the two lists' current texts as the first match condition; an empty list gives an
    // empty text.
    StoreFirstMatchCondition(m_ctx.project, k, FromQt(a.app1Attr->currentText()),
                             FromQt(a.appAttr->currentText()));
    refreshWindow();
}

void MainWindow::openAppConfig(int k) {
    if (m_runActive || !AppInUse(m_ctx.project, k)) return;
    // The core's check before the dialog may save the project or refuse. The window is repainted
    // either way, and on refusal the dialog is not opened.
    if (!BeforeAppConfigDialog(m_ctx, k, nameFields())) {
        refreshWindow();
        return;
    }
    refreshWindow();  // a save may have run
    AppConfigDialog dlg(m_ctx, this);
    // openFor can decline the application, which ends here without a repaint.
    if (!dlg.openFor(k)) return;
    // With a driver set, the dialog is run by the driver instead of by the user (see runModal).
    const int result =
        runModal(dlg, m_appConfigDriver ? std::function<void()>([&] { m_appConfigDriver(dlg); })
                                        : std::function<void()>());
    if (result != QDialog::Accepted) {
        refreshWindow();
        return;
    }
    // The schemas were rewritten: reload them and show the lists made from them.
    const ReloadOutcome r = ProjectReloadAction(m_ctx, ReloadType::kFull, kAllApps, nameFields());
    if (r.reloaded) {
        fillMatchPage();
        if (r.refreshMapLists) refreshMapPages(r.mapListsApp);
        // The turn to the Match page is made under m_filling, so pageChanged ignores it.
        m_filling = true;
        m_pages->setCurrentIndex(kMatchPage);
        m_filling = false;
    }
    refreshWindow();
}

void MainWindow::architectClicked(int k) {
    // ToggleArchitectSelection returns the new highlight, and only this one picture is repainted.
    // Clicks cannot arrive during a run because the pictures are locked.
    const bool on = ToggleArchitectSelection(m_ctx, k);
    const Project& p = m_ctx.project;
    m_architect->showApp(k, p.ent.systemtype[static_cast<std::size_t>(k)].view(), AppInUse(p, k),
                         ToQt(ArchitectLabel(p, k)), on);
}

void MainWindow::architectDoubleClicked(int k) {
    if (m_runActive) return;
    // The click before the double-click has toggled the highlight.
    m_pages->setCurrentIndex(kArchitectPage);
    openAppConfig(k);
}

void MainWindow::showVerbose() {
    // Blocks toggled while the box is set from the report options, so the lambda does not write
    // the same value back.
    const QSignalBlocker quiet(m_verbose);
    m_verbose->setChecked(m_ctx.report.verboseDisplay != 0);
}

void MainWindow::runReport() {
    if (m_runActive) return;  // the run in progress returns first
    RunHooks hooks;
    // Called by the run when it needs the project saved: a plain reload with the current name
    // fields, then a save.
    hooks.saveProject = [this] {
        ProjectReloadAction(m_ctx, ReloadType::kPlain, 0, nameFields());
        FileSaveDoAction(m_ctx, 1);
        // A save that failed keeps the project marked: Save stays offered after the run.
        m_fileSave->setEnabled(false);
    };
    // RunReport does not return until the run has ended, so the lock covers the whole run; the
    // host's pumpNow is called once after it, before the controls are unlocked.
    setRunActive(true);
    const RunResult r = RunReport(m_ctx, hooks);
    m_host.pumpNow();
    setRunActive(false);
    // "Report already run" answered Yes, or a set that makes no report: the report is gone.
    if (r.end == RunEnd::kCleared || r.end == RunEnd::kNoReport) m_architect->resetReportLabels();
    // A close asked for during the run was held back by closeEvent and is carried out now that the
    // run is over.
    if (m_closeAfterRun) {
        m_closeAfterRun = false;
        close();
    }
}

void MainWindow::stopReport() {
    // Only asks through the core; runReport unlocks the window when RunReport returns.
    AskToStopReport(m_ctx);
}

void MainWindow::clearReport() {
    if (m_runActive) return;
    // ClearReportCommand may refuse or be declined; then nothing on the window changes.
    if (!ClearReportCommand(m_ctx)) return;
    m_architect->resetReportLabels();
    // The checkbox is set again from the report options, which the clear may have changed.
    showVerbose();
    refreshWindow();
}

void MainWindow::setReportWindowOpener(ReportWindowOpener opener) {
    m_reportWindowOpener = std::move(opener);
    // The items are enabled only with an opener set and no run active. During a run, setRunActive
    // restores them afterwards from the state saved at its start.
    for (QAction* a : m_reportWindows)
        a->setEnabled(m_reportWindowOpener != nullptr && !m_runActive);
}

void MainWindow::openReportWindow(ReportWindow which) {
    // The core's guard decides whether the window opens at all.
    if (!ReportWindowGuard(m_ctx, which).opens) return;
    if (m_reportWindowOpener) m_reportWindowOpener(which);
}

void MainWindow::openMatchRules(int k) {
    if (m_runActive) return;
    // An application number outside the dialog's range gets a message instead of a dialog.
    if (!MatchDialogAppInRange(k)) {
        m_host.showMessage(MatchDialogOutOfRangeText(k));
        return;
    }
    MatchRulesDialog dlg(m_ctx, k, this);
    runModal(dlg, m_matchDialogDriver ? std::function<void()>([&] { m_matchDialogDriver(dlg); })
                                      : std::function<void()>());
    // OK or Cancel: the matching lists show rule 1 as the table now holds it.
    refillMatchArea(k);
    refreshWindow();
}

int MainWindow::runModal(QDialog& dlg, const std::function<void()>& drive) {
    // There are three ways to run a dialog: a driver shows it without a modal loop and acts on it,
    // a scripted host cancels it, and otherwise exec() waits for the user. Each way returns the
    // dialog's result code.
    if (drive) {
        dlg.show();
        drive();
        // A driver that did not end the dialog leaves it as Cancel would.
        if (dlg.isVisible()) dlg.reject();
        // Accepted only if the driver accepted the dialog; otherwise Rejected.
        return dlg.result();
    }
    // Checked only when no driver is set; a scripted host never reaches exec().
    if (m_host.scripted()) {
        // A scripted program never waits on a modal dialog: unanswered, it is cancelled.
        dlg.reject();
        return QDialog::Rejected;
    }
    return dlg.exec();
}

bool MainWindow::runSetupDialog(ProjectSetupDialog::Mode mode, int* exitCode) {
    ProjectSetupDialog dlg(m_ctx, mode, this);
    const int result =
        runModal(dlg, m_dialogDriver ? std::function<void()>([&] { m_dialogDriver(dlg); })
                                     : std::function<void()>());
    // exitCode is optional; fileOpen reads it to learn whether a project was chosen.
    if (exitCode != nullptr) *exitCode = dlg.exitCode();
    return result == QDialog::Accepted;
}

void MainWindow::fileNew() {
    // Stops at the first No: the clear question, then a failed save of a modified project, then
    // ClearForNewProject refusing.
    if (!m_host.askYesNo(kClearProjectQuestion)) return;
    // A project whose save failed is never cleared: its changes exist nowhere else.
    if (AskToSaveModified(m_ctx, kSaveOnCloseQuestion, nameFields()) ==
        SavePromptEnd::kSaveFailed) {
        return;
    }
    if (!ClearForNewProject(m_ctx)) return;
    // The empty project is painted before the setup dialog, so the dialog opens over an empty
    // window.
    m_host.clearProgressLines();
    showNoProject();
    paintProject();
    const bool ok = runSetupDialog(ProjectSetupDialog::Mode::kNew);
    // FinishNewProject decides from ok what follows. Only kMustExit ends the program here, with
    // code 1 and marked closed so closeEvent lets the window go.
    const NewProjectEnd end = FinishNewProject(m_ctx, ok);
    if (end == NewProjectEnd::kMustExit) {
        m_closed = true;
        emit programMustEnd(1);
        close();
        return;
    }
    if (ok) m_statusText->setText(ToQt(StatusProjectText(m_ctx.project)));
    showVerbose();
    refreshWindow();
}

void MainWindow::fileOpen() {
    if (!m_host.askYesNo(kClearProjectQuestion)) return;
    if (AskToSaveModified(m_ctx, kSaveOnCloseQuestion, nameFields()) ==
        SavePromptEnd::kSaveFailed) {
        return;
    }
    int exitCode = 0;
    // The open-mode dialog reports through its exit code; its accept result is not used.
    runSetupDialog(ProjectSetupDialog::Mode::kOpen, &exitCode);
    // Nothing was chosen: the open project stays as it is.
    if (exitCode != 2) {
        refreshWindow();
        return;
    }
    // From here the old project is gone from the window: progress lines, report labels and areas
    // are reset before the open, so an open that stops leaves the empty look.
    m_host.clearProgressLines();
    m_architect->resetReportLabels();
    showNoProject();
    const OpenResult r = OpenQAVproject(m_ctx);
    // kMustExit ends the program with code 1 as in fileNew; only kOpened paints the project.
    if (r == OpenResult::kMustExit) {
        m_closed = true;
        emit programMustEnd(1);
        close();
        return;
    }
    if (r == OpenResult::kOpened) {
        paintProject();
        m_statusText->setText(ToQt(StatusProjectText(m_ctx.project)));
    }
    showVerbose();
    refreshWindow();
}

void MainWindow::fileSetup() {
    if (ReportRunning(m_ctx)) {
        m_host.showMessage(kReportNotCompleteText);
        return;
    }
    // A project without a name has nothing to edit: it is made here.
    const auto mode = m_ctx.project.rec.ProjName.empty() ? ProjectSetupDialog::Mode::kNew
                                                         : ProjectSetupDialog::Mode::kEdit;
    if (!runSetupDialog(mode)) return;
    // Any accepted setup marks the project modified, which offers Save in refreshWindow; Cancel
    // leaves the project unmarked and the status text as it was.
    m_ctx.project.MarkModified();
    m_statusText->setText(ToQt(StatusProjectText(m_ctx.project)));
    refreshWindow();
}

void MainWindow::fileRefresh() {
    // A full reload of every application's schemas, with the current name fields.
    const ReloadOutcome r = ProjectReloadAction(m_ctx, ReloadType::kFull, kAllApps, nameFields());
    // The lists are refilled only when the core says the map lists need it; the Match page is
    // turned to whenever the reload happened.
    if (r.reloaded && r.refreshMapLists) {
        // The full refresh: the Match page and the map pages from the reloaded schemas.
        fillMatchPage();
        refreshMapPages(r.mapListsApp);
    }
    if (r.reloaded) {
        m_filling = true;
        m_pages->setCurrentIndex(kMatchPage);
        m_filling = false;
    }
    // Marked modified even when nothing was reloaded.
    m_ctx.project.MarkModified();
    refreshWindow();
}

void MainWindow::fileSave() {
    // The core saves with the current name fields; refreshWindow then shows Save off if the
    // project is no longer modified.
    SaveProjectCommand(m_ctx, nameFields());
    refreshWindow();
}

void MainWindow::showReportWindow(ReportWindow which) {
    // The dialog lives only for this call and is deleted when the method returns, after runModal
    // has run it.
    std::unique_ptr<QDialog> dlg;
    switch (which) {
        case ReportWindow::kSummary:
            dlg = std::make_unique<SummaryDialog>(m_ctx, this);
            break;
        case ReportWindow::kSummarySelf:
            dlg = std::make_unique<SelfDialog>(m_ctx, this);
            break;
        case ReportWindow::kDetail:
            dlg = std::make_unique<ReportViewerDialog>(m_ctx, this);
            break;
    }
    QDialog& shown = *dlg;
    std::function<void()> drive;
    // The driver lambda captures the dialog by reference, which holds because runModal finishes
    // before dlg goes out of scope.
    if (m_reportDriver) drive = [this, &shown] { m_reportDriver(shown); };
    runModal(shown, drive);
}

void MainWindow::showAbout() {
    QMessageBox box(this);
    box.setObjectName(QStringLiteral("AboutBox1"));
    box.setWindowTitle(QStringLiteral("About"));
    box.setIconPixmap(Picture(ProductMarkPath(), QSize(64, 64), devicePixelRatioF()));
    box.setText(QStringLiteral("QAV version %1").arg(QStringLiteral(QAV_VERSION)));
    box.exec();
}

}  // namespace qav::ui
