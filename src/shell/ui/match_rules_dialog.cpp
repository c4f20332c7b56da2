/*
 * The matching rules dialog for one application. It is built once, then filled from the core's
 * view of that application's rule set. Every combo box change, operator click and bracket press is
 * written into the project's rule table at once through the core functions. Because of that, the
 * constructor copies the rule table and the modified flag first: reject puts both back, and accept
 * keeps the edits once any warnings are confirmed. While the dialog sets its own boxes, m_filling
 * keeps their change signals from storing anything.
 */
#include "shell/ui/match_rules_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/context.h"
#include "shell/match_rules_edit.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// The first bracket shape is drawn in this colour and the later ones in the next, as the colours
// array in build() picks them.
const QColor kSkyBlue(0x87, 0xce, 0xeb);
const QColor kLightGreen(0x90, 0xee, 0x90);

// Creates a label owned by parent and gives it the object name passed in.
QLabel* NamedLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

}  // namespace

BracketShapeWidget::BracketShapeWidget(const QColor& colour, QWidget* parent)
    : QWidget(parent), m_colour(colour) {
    setCursor(Qt::PointingHandCursor);
    // A fixed width with an expanding height lets the shape stretch over the three grid rows it
    // spans.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

void BracketShapeWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_colour.darker(130));
    painter.setBrush(m_colour);
    // The 1.5 px inset keeps the antialiased outline inside the widget's rectangle.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.drawRoundedRect(r, 6, 6);
}

void BracketShapeWidget::mousePressEvent(QMouseEvent* event) {
    // Only a left click emits pressed. The event still goes to the base class.
    if (event->button() == Qt::LeftButton) emit pressed();
    QWidget::mousePressEvent(event);
}

void PressLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit pressed();
    QLabel::mousePressEvent(event);
}

MatchRulesDialog::MatchRulesDialog(Context& ctx, int app, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_app(app) {
    setObjectName(QStringLiteral("qavMatchDlg1"));
    setWindowTitle(QStringLiteral("qav Matching"));
    build();
    // Edits go into the rule table at once: these copies are the only way back.
    m_snapshot.emplace(ctx.project.matchRules);
    // The flag is saved as well, so Cancel can put back an unmodified state after edits have
    // marked the project modified.
    m_snapshotModified = ctx.project.state.ProjectModified;
    // Filling happens after the snapshot and under m_filling, so no signal stores anything yet.
    showRules();
}

void MatchRulesDialog::build() {
    auto* v = new QVBoxLayout(this);
    auto* title = NamedLabel(QStringLiteral("Matching Rules"), QStringLiteral("TitleLabel1"), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    title->setFont(big);
    v->addWidget(title);

    auto* heads = new QGridLayout;
    heads->addWidget(
        NamedLabel(QStringLiteral("Entity Name:"), QStringLiteral("EntNameLabel1"), this), 0, 0);
    m_name = NamedLabel(QString(), QStringLiteral("EntNameLabel2"), this);
    heads->addWidget(m_name, 0, 1);
    heads->addWidget(
        NamedLabel(QStringLiteral("Entity Type:"), QStringLiteral("EntTypeLabel1"), this), 1, 0);
    m_type = NamedLabel(QString(), QStringLiteral("EntTypeLabel2"), this);
    heads->addWidget(m_type, 1, 1);
    // Kept for the layout of the rule set; merge authority is set on the Match page.
    auto* merge =
        NamedLabel(QStringLiteral("Merge Authority:"), QStringLiteral("MergeAuthLabel1"), this);
    // The label is hidden but still takes its grid cell.
    merge->hide();
    heads->addWidget(merge, 2, 0);
    heads->setColumnStretch(1, 1);
    v->addLayout(heads);

    // Rule rows on grid rows 1, 3, 5 (7 hidden), operator buttons between them; the shape of
    // each bracket spans the two rule rows it groups, its ")" beside it.
    auto* grid = new QGridLayout;
    grid->addWidget(NamedLabel(QStringLiteral("IDV"), QStringLiteral("IDVLabel1"), this), 0, 1);
    grid->addWidget(NamedLabel(QStringLiteral("Application"), QStringLiteral("AppLabel1"), this), 0,
                    2);
    QFont bracketFont = font();
    bracketFont.setBold(true);
    bracketFont.setPointSizeF(bracketFont.pointSizeF() * 2.2);
    const QColor colours[3] = {kSkyBlue, kLightGreen, kLightGreen};
    // For r = 2 the rule sits on grid row 3 and its operator on row 2. Its bracket shape spans
    // rows 1 to 3 in column 3, with its ")" in column 4.
    for (int r = 1; r <= 4; ++r) {
        RuleRow& row = m_rows[static_cast<std::size_t>(r - 1)];
        const int gridRow = 2 * r - 1;
        row.label =
            NamedLabel(QStringLiteral("Rule%1").arg(r), QStringLiteral("RuleLabel%1").arg(r), this);
        row.idv = new QComboBox(this);
        row.idv->setObjectName(QStringLiteral("IDVComboBox%1").arg(r));
        row.app = new QComboBox(this);
        row.app->setObjectName(QStringLiteral("AppComboBox%1").arg(r));
        for (QComboBox* c : {row.idv, row.app}) {
            c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            c->setMinimumContentsLength(16);
            // r and c are captured so rowChanged knows which rule changed and which of its two
            // boxes.
            connect(c, &QComboBox::currentIndexChanged, this, [this, r, c] { rowChanged(r, c); });
        }
        grid->addWidget(row.label, gridRow, 0);
        grid->addWidget(row.idv, gridRow, 1);
        grid->addWidget(row.app, gridRow, 2);
        // Rule1 has no operator or bracket above it.
        if (r == 1) continue;

        const auto i = static_cast<std::size_t>(r - 2);
        auto* op = new QPushButton(QStringLiteral("and"), this);
        op->setObjectName(QStringLiteral("OperatorButton%1").arg(r - 1));
        connect(op, &QPushButton::clicked, this, [this, r] { operatorClicked(r); });
        m_operators[i] = op;
        grid->addWidget(op, gridRow - 1, 1, 1, 2, Qt::AlignHCenter);

        auto* shape = new BracketShapeWidget(colours[i], this);
        shape->setObjectName(QStringLiteral("BracketShape%1").arg(r - 1));
        shape->setToolTip(QStringLiteral("Rule%1 and Rule%2 in brackets").arg(r - 1).arg(r));
        m_shapes[i] = shape;
        auto* label = new PressLabel(QStringLiteral(")"), this);
        label->setObjectName(QStringLiteral("BracketLabel%1").arg(r - 1));
        label->setFont(bracketFont);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, colours[i].darker(115));
        label->setPalette(pal);
        label->hide();
        m_brackets[i] = label;
        // Rule1..Rule2 in columns 3-4, Rule2..Rule3 in columns 5-6: the two may overlap.
        const int column = 3 + 2 * static_cast<int>(i % 2);
        grid->addWidget(shape, gridRow - 2, column, 3, 1);
        grid->addWidget(label, gridRow - 2, column + 1, 3, 1, Qt::AlignVCenter);
        const BracketShape which = i == 0 ? BracketShape::kRules12 : BracketShape::kRules23;
        // Only the first two brackets are connected, since r = 4 belongs to the hidden fourth
        // condition.
        if (r <= 3) {
            connect(shape, &BracketShapeWidget::pressed, this, [this, which] {
                // After the core records the click, showBrackets rereads from the rule set which
                // ")" labels show.
                ClickBracketShape(m_ctx.project, m_app, which);
                showBrackets();
            });
            connect(label, &PressLabel::pressed, this, [this, which] {
                ClickBracketLabel(m_ctx.project, m_app, which);
                showBrackets();
            });
        }
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // The fourth condition is kept in the rule set but not edited here.
    for (QWidget* w : std::initializer_list<QWidget*>{m_rows[3].label, m_rows[3].idv, m_rows[3].app,
                                                      m_operators[2], m_shapes[2], m_brackets[2]}) {
        w->setEnabled(false);
        w->hide();
    }
    v->addLayout(grid);
    v->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("ButtonBox1"));
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("OKButton1"));
    m_ok->setDefault(true);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("CancelButton1"));
    connect(buttons, &QDialogButtonBox::accepted, this, &MatchRulesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &MatchRulesDialog::reject);
    v->addWidget(buttons);
}

void MatchRulesDialog::showRules() {
    const MatchDialogView view = ShowMatchRules(m_ctx.project, m_app);
    m_filling = true;
    m_name->setText(ToQt(view.name));
    m_type->setText(ToQt(view.type));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kDialogRules); ++i) {
        RuleRow& row = m_rows[i];
        // The items are rebuilt in every row from the view's attribute lists before the stored
        // selection is set. An index of -1 leaves the box with no selection.
        row.idv->clear();
        row.app->clear();
        for (const std::string& n : view.idvAttrs) row.idv->addItem(ToQt(n));
        for (const std::string& n : view.appAttrs) row.app->addItem(ToQt(n));
        row.idv->setCurrentIndex(view.idvSelected[i]);
        row.app->setCurrentIndex(view.appSelected[i]);
    }
    // Only two operator texts are shown, because the third operator button is hidden.
    m_operators[0]->setText(ToQt(view.operators[0]));
    m_operators[1]->setText(ToQt(view.operators[1]));
    m_filling = false;
    // showBrackets runs after m_filling is cleared; it only reads the rule set.
    showBrackets();
}

void MatchRulesDialog::showBrackets() {
    const MatchRuleSet& set = m_ctx.project.matchRules.sets[Ix(m_app)];
    m_brackets[0]->setVisible(BracketShown(set, BracketShape::kRules12));
    m_brackets[1]->setVisible(BracketShown(set, BracketShape::kRules23));
}

void MatchRulesDialog::rowChanged(int rule, QComboBox* changed) {
    // Signals raised while the dialog fills itself are ignored, and so are rules beyond
    // kDialogRules.
    if (m_filling || rule > kDialogRules) return;
    RuleRow& row = m_rows[static_cast<std::size_t>(rule - 1)];
    // A box without selection gives the empty text.
    auto text = [](QComboBox* c) { return c->currentIndex() < 0 ? QString() : c->currentText(); };
    // toDash is true when the box that changed now shows "-".
    const bool toDash =
        changed->currentIndex() >= 0 && changed->currentText() == QStringLiteral("-");
    // Both boxes' texts go to the core, not only the changed one. When the core reports the rule
    // cleared, both boxes are emptied under m_filling so the clearing does not call back here.
    if (ChangeMatchRuleRow(m_ctx.project, m_app, rule, FromQt(text(row.idv)), FromQt(text(row.app)),
                           toDash)) {
        // The rule is no longer set: the row shows no selection.
        m_filling = true;
        row.idv->setCurrentIndex(-1);
        row.app->setCurrentIndex(-1);
        m_filling = false;
    }
}

void MatchRulesDialog::operatorClicked(int rule) {
    // Rule 2 maps to button 0 and rule 3 to button 1. The core toggles the operator and returns
    // the text to show.
    m_operators[static_cast<std::size_t>(rule - 2)]->setText(
        ToQt(ToggleMatchOperator(m_ctx.project, m_app, rule)));
}

void MatchRulesDialog::accept() {
    const std::vector<std::string> warnings = MatchRuleWarnings(m_ctx.project, m_app);
    // The rules stay open for correcting unless the user keeps them as they are.
    if (!warnings.empty() && !m_ctx.host.askYesNo(MatchRuleWarningQuestion(warnings))) return;
    QDialog::accept();
}

void MatchRulesDialog::reject() {
    // The whole rule table is restored, which undoes every edit made since the dialog opened.
    if (m_snapshot) m_ctx.project.matchRules = *m_snapshot;
    m_ctx.project.state.ProjectModified = m_snapshotModified;
    QDialog::reject();
}

}  // namespace qav::ui
