/*
 * Builds the report configuration dialog over the context's report settings and writes each change
 * into them as soon as the user makes it. Every option check box is tied to one byte of those
 * settings, and the test count, date cut-off and path edits write their fields as text is typed.
 * The constructor builds the controls first, then showConfig fills them from the context, and
 * showMemory fills the memory labels. OK and Cancel go to a session made from the same context:
 * accept asks it and stays open when refused, and reject cancels it unless the dialog already
 * ended. runModal picks between a test driver, a scripted host and a modal loop.
 */
#include "shell/ui/report_config_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "shell/context.h"
#include "shell/project_view.h"
#include "shell/ui/qt_host.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// A function-local static, made on first use and kept for every later dialog; setDriver replaces
// it, and an empty std::function means no driver is set.
ReportConfigDialog::Driver& DriverSlot() {
    static ReportConfigDialog::Driver driver;
    return driver;
}

// Each helper gives its widget an object name, so the widget can be looked up by name with
// findChild.
QGroupBox* Group(const char* title, const char* name, QWidget* parent) {
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// A maxLength of 0 or less keeps Qt's default limit; the path edit passes 0, the date cut-off 8.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QLabel* Label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

// The order of the constructor's calls matters: showConfig and showMemory dereference widgets that
// only build creates.
ReportConfigDialog::ReportConfigDialog(Context& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_session(ctx) {
    setObjectName(QStringLiteral("TqavReport1ConfDlg1"));
    setWindowTitle(QStringLiteral("Report Config"));
    build();
    showConfig();
    showMemory(ReadMemoryStatus());
}

ReportConfigDialog::~ReportConfigDialog() = default;

void ReportConfigDialog::setDriver(Driver driver) {
    DriverSlot() = std::move(driver);
}

// The driver branch shows the dialog without a modal loop. result() is Accepted only when accept
// got past the session's refusal. The scripted branch leaves result at its initial Rejected, so it
// returns false.
bool ReportConfigDialog::runModal(Context& ctx, QtHost& host, QWidget* parent) {
    ReportConfigDialog dlg(ctx, parent);
    int result = QDialog::Rejected;
    if (DriverSlot()) {
        dlg.show();
        DriverSlot()(dlg);
        // A driver that did not end the dialog leaves it as Cancel would.
        if (dlg.isVisible()) dlg.reject();
        result = dlg.result();
    } else if (host.scripted()) {
        // A scripted program never waits on a modal dialog: unanswered, it is cancelled.
        dlg.reject();
    } else {
        result = dlg.exec();
    }
    return result == QDialog::Accepted;
}

// The lambda keeps a reference to the byte inside m_ctx.report, which must outlive the dialog.
// clicked is raised by user clicks but not by setChecked, so showConfig's filling writes nothing
// back. m_bound pairs the box with its byte for showConfig.
QCheckBox* ReportConfigDialog::optionBox(const char* caption, const char* name,
                                         std::uint8_t& option) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), this);
    box->setObjectName(QString::fromLatin1(name));
    // Only the user's click writes the option; showing the configuration does not.
    connect(box, &QCheckBox::clicked, this, [&option](bool on) { option = on ? 1 : 0; });
    m_bound.push_back({box, &option});
    return box;
}

void ReportConfigDialog::build() {
    // References into m_ctx.report, so every binding made below writes the context's own settings.
    ReportConfig& rc = m_ctx.report;
    ReportOptions& o = rc.options;
    qavGlobStatsConfR& inc = rc.inclusion;

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    // Options of the run.
    QGroupBox* control = Group("Report Control", "ReportControlGroupBox1", this);
    auto* cv = new QVBoxLayout(control);
    cv->addWidget(optionBox("App Self Analysis", "SelfAnalysisCheckBox1", o.SelfAnalysis));
    // Kept as a member because choosing a report mode may change CheckMultipleMatches, and this
    // box must then be updated.
    m_multiMatch =
        optionBox("Check Multiple Matches", "MultiMatchCheckBox1", o.CheckMultipleMatches);
    cv->addWidget(m_multiMatch);
    cv->addWidget(optionBox("Fuzzy Matching", "FuzzyMatchCheckBox1", o.FuzzyMatching));
    cv->addWidget(
        optionBox("Business Rule strict case", "BusRuleCaseCheckBox1", o.BusRuleStrictCase));
    cv->addWidget(optionBox("Match Rule strict case", "MatchCaseCheckBox1", o.MatchStrictCase));
    cv->addWidget(optionBox("Include Inactive Identities", "InactiveCheckBox1", o.IncludeInactive));
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(optionBox("Test Mode", "TestModeCheckBox1", o.TestMode));
    m_count = Edit(control, "TestModeCountEdit1", 20);
    // Only digits can be typed; the core ignores any text that is not a count all the same.
    m_count->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_count));
    // textEdited fires only for typing, not for showConfig's setText. The raw text goes to
    // EditTestModeCount, including an empty field.
    connect(m_count, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_ctx.report.EditTestModeCount(FromQt(t)); });
    testRow->addWidget(m_count);
    cv->addLayout(testRow);
    left->addWidget(control);

    QGroupBox* mode = Group("Report Mode", "ReportModeRadioGroup1", this);
    auto* mv = new QHBoxLayout(mode);
    m_parallel = new QRadioButton(QStringLiteral("Parallel"), mode);
    m_parallel->setObjectName(QStringLiteral("ParallelRadioButton1"));
    m_cascade = new QRadioButton(QStringLiteral("Cascade"), mode);
    m_cascade->setObjectName(QStringLiteral("CascadeRadioButton1"));
    m_mode = new QButtonGroup(mode);
    // The button ids are the mode values themselves, so the id from idClicked goes straight to
    // ChooseReportMode.
    m_mode->addButton(m_parallel, kModeParallel);
    m_mode->addButton(m_cascade, kModeCascade);
    mv->addWidget(m_parallel);
    mv->addWidget(m_cascade);
    mv->addStretch();
    connect(m_mode, &QButtonGroup::idClicked, this, [this](int id) {
        m_ctx.report.ChooseReportMode(static_cast<std::uint8_t>(id));
        // setChecked raises no clicked, so showing the option again does not write it a second
        // time.
        m_multiMatch->setChecked(m_ctx.report.options.CheckMultipleMatches != 0);
    });
    left->addWidget(mode);

    QGroupBox* input = Group("Report Input", "ReportInputGroupBox1", this);
    auto* iv = new QVBoxLayout(input);
    iv->addWidget(optionBox("LDIF ver1", "LdifVer1CheckBox1", rc.ldifVer1));
    iv->addWidget(optionBox("base 64", "Base64CheckBox1", rc.base64));
    auto* cutRow = new QHBoxLayout;
    cutRow->addWidget(Label(QStringLiteral("Date cut off (yyyymmdd)"), "DateCutOffLabel1", input));
    // Eight characters is the length of a yyyymmdd date.
    m_cutOff = Edit(input, "DateCutOffEdit1", 8);
    // Wide enough for its eight digits whatever the font.
    m_cutOff->setMinimumWidth(
        m_cutOff->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) +
        4 * m_cutOff->fontMetrics().averageCharWidth());
    // Stored as typed, whether or not it is a date; the check happens only at OK, in the session.
    connect(m_cutOff, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_ctx.report.dateCutOff = FromQt(t); });
    cutRow->addWidget(m_cutOff);
    iv->addLayout(cutRow);
    // Date override uses slot 4 of otherBoxes; slots 0 to 3 are the boxes of the Report Other
    // group.
    iv->addWidget(optionBox("Date override", "DateOverrideCheckBox1", rc.otherBoxes[4]));
    iv->addWidget(optionBox("Mem Load", "MemLoadCheckBox1", rc.memLoad));
    left->addWidget(input);

    QGroupBox* other = Group("Report Other", "ReportOtherGroupBox1", this);
    auto* ov = new QVBoxLayout(other);
    ov->addWidget(optionBox("Full AD", "FullADCheckBox1", rc.otherBoxes[0]));
    ov->addWidget(
        optionBox("Include driver associations", "DriverAssocCheckBox1", rc.otherBoxes[1]));
    ov->addWidget(optionBox("Include ACLs", "IncludeACLsCheckBox1", rc.otherBoxes[2]));
    ov->addWidget(optionBox("Migration Strip \" <>", "MigrationStripCheckBox1", rc.otherBoxes[3]));
    left->addWidget(other);
    left->addStretch();

    // Which findings count towards the totals. The match and duplicate boxes cannot be
    // unticked: those findings are always reported.
    auto fixedBox = [this](const char* caption, const char* name) {
        // These boxes are not added to m_bound and have no click handler, so they write nothing
        // and showConfig never changes them.
        auto* box = new QCheckBox(QString::fromLatin1(caption), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(true);
        box->setEnabled(false);
        return box;
    };
    QGroupBox* a1 = Group("Matching App1/Primary to App/Secondary", "MatchIDV2EntGroupBox1", this);
    auto* a1v = new QVBoxLayout(a1);
    a1v->addWidget(fixedBox("Match: App1 to App", "MatchIDV2EntCheckBox1"));
    a1v->addWidget(optionBox("Match: App1 to App - App1 Orphans", "MatchIDV2EntOrphansCheckBox1",
                             inc.qavRepConfMatchIDV2EntOrphans));
    a1v->addWidget(
        fixedBox("Match: App1 to App - Duplicate Matches", "MatchIDV2EntDupMatchCheckBox1"));
    right->addWidget(a1);

    QGroupBox* a2 = Group("Matching App/Secondary to App1/Primary", "MatchEnt2IDVGroupBox1", this);
    auto* a2v = new QVBoxLayout(a2);
    a2v->addWidget(fixedBox("Match: App to App1 ", "MatchEnt2IDVCheckBox1"));
    a2v->addWidget(optionBox("Match: App to App1 - App Orphans (non lifecycle managed)",
                             "MatchEnt2IDVOrphansCheckBox1", inc.qavRepConfMatchEnt2IDVOrphans));
    a2v->addWidget(
        fixedBox("Match: App to App1 - Duplicate Matches", "MatchEnt2IDVDupMatchCheckBox1"));
    right->addWidget(a2);

    QGroupBox* br = Group("Business Rules", "BusRulesGroupBox1", this);
    auto* brv = new QVBoxLayout(br);
    brv->addWidget(optionBox("Business Rules Data Flow", "BusRulesDataFlowCheckBox1",
                             inc.qavRepConfBusRulesDataFlow));
    right->addWidget(br);

    QGroupBox* ac = Group("Account Control", "AccountControlGroupBox1", this);
    auto* acv = new QVBoxLayout(ac);
    acv->addWidget(optionBox("Active Account in App1 but inactive in App",
                             "GeneralIDVactEntinactCheckBox1",
                             inc.qavRepConfGeneralIDVactEntinact));
    acv->addWidget(optionBox("Inactive Account in App1 but active in App",
                             "GeneralIDVinactEntactCheckBox1",
                             inc.qavRepConfGeneralIDVinactEntact));
    right->addWidget(ac);

    // Where the report works, what it reads, and the memory it has.
    QGroupBox* files = Group("Report Files", "ReportFilesGroupBox1", this);
    auto* form = new QFormLayout(files);
    m_path = Edit(files, "PathEdit1", 0);
    // Any typed change sets the changed flag, even when the text ends up as it was.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_ctx.report.path = PathFromQt(t);
        m_ctx.report.qavRepConfPathChangedBol = 1;
    });
    form->addRow(Label(QStringLiteral("Path:"), "PathLabel1", files), m_path);
    auto* locks = new QHBoxLayout;
    locks->addWidget(optionBox("Path Lock", "PathLockCheckBox1", rc.pathLock));
    locks->addWidget(optionBox("Input Override", "InputOverrideCheckBox1", rc.inputOverride));
    locks->addStretch();
    form->addRow(QString(), locks);
    // The array is indexed by application number k, so slot 0 is not filled here.
    for (int k = 1; k <= kAppCount; ++k) {
        // The QByteArray is held in a named variable so constData stays valid while Edit copies
        // the name.
        const QByteArray name = QStringLiteral("InputFile%1Edit1").arg(k).toLatin1();
        auto* e = Edit(files, name.constData(), 0);
        e->setReadOnly(true);  // they show the applications' export files; nothing reads them
        m_inputFiles[static_cast<std::size_t>(k)] = e;
        const QByteArray label = QStringLiteral("InputFile%1Label1").arg(k).toLatin1();
        form->addRow(Label(QStringLiteral("Input File%1:").arg(k), label.constData(), files), e);
    }
    right->addWidget(files);

    auto* memory = new QVBoxLayout;
    // The labels start empty; showMemory gives them their texts in the constructor.
    m_qavMem = Label(QString(), "QAVMemAvailLabel1", this);
    m_sysMemAvail = Label(QString(), "SysMemAvailLabel1", this);
    m_sysMemMax = Label(QString(), "SysMemMaxLabel1", this);
    for (QLabel* l : {m_qavMem, m_sysMemAvail, m_sysMemMax}) memory->addWidget(l);
    right->addLayout(memory);
    right->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn1"));
    // As the default button, OK also answers Enter pressed in any edit.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn1"));
    // accept and reject are virtual, so these connections run the overrides below.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* v = new QVBoxLayout(this);
    v->addLayout(columns);
    v->addLayout(buttons);
}

// Fills every control from the context without writing anything back. A reportMode other than
// kModeCascade shows Parallel. An empty path shows the project's path, but rc.path stays empty
// until the user types. The input file edits show the project's entity file names for applications
// 1 to kAppCount.
void ReportConfigDialog::showConfig() {
    const ReportConfig& rc = m_ctx.report;
    for (const Bound& b : m_bound) b.box->setChecked(*b.value != 0);
    m_count->setText(QString::number(rc.options.TestModeRecordCount));
    (rc.reportMode == kModeCascade ? m_cascade : m_parallel)->setChecked(true);
    m_cutOff->setText(ToQt(rc.dateCutOff));
    // Until the user picks a folder the report works in the project's.
    m_path->setText(PathToQt(rc.path.empty() ? ProjectPathText(m_ctx) : rc.path));
    const Project& p = m_ctx.project;
    for (int k = 1; k <= kAppCount; ++k) {
        m_inputFiles[static_cast<std::size_t>(k)]->setText(
            PathToQt(p.ent.EntityFileName[static_cast<std::size_t>(k)].str()));
    }
}

// MemoryLabels turns the status into the three label texts.
void ReportConfigDialog::showMemory(const MemoryStatus& status) {
    const MemoryLabelTexts t = MemoryLabels(status);
    m_qavMem->setText(ToQt(t.qavAvailable));
    m_sysMemAvail->setText(ToQt(t.sysAvailable));
    m_sysMemMax->setText(ToQt(t.sysMax));
}

// When the session refuses, the dialog stays open with the cut-off text selected, so typing
// replaces it. m_ended stays false, so a later Cancel still reaches the session.
void ReportConfigDialog::accept() {
    m_okEnd = m_session.Ok();
    if (m_okEnd == ReportConfigOkEnd::kRefused) {
        m_cutOff->setFocus();
        m_cutOff->selectAll();
        return;
    }
    m_ended = true;
    QDialog::accept();
}

// m_ended keeps Cancel from reaching the session after an accepted OK or a second reject. runModal
// can call reject on a dialog that the driver already ended with reject.
void ReportConfigDialog::reject() {
    if (!m_ended) m_session.Cancel();
    m_ended = true;
    QDialog::reject();
}

}  // namespace qav::ui
