/*
 * Draws App1 in the middle of the page and App2 to App5 at the four corners around it, with a line
 * from App1 to each of the others. The constructor builds one panel per application: a picture
 * button, a hidden "export loaded" marker, a bold name and hidden result labels. showApp changes a
 * slot's picture and name. place() turns each slot's fractional place into pixels for the current
 * size, so it runs after every showApp, resize and show. A click on a picture emits
 * pictureClicked; the event filter turns a double-click into pictureDoubleClicked.
 */
#include "shell/ui/architect_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "shell/ui/pictures.h"

namespace qav::ui {

namespace {

// Side, in pixels, of the square icon on each application's picture button.
constexpr int kPictureSize = 64;

// Where each application sits, as fractions of the page: App1 in the middle, the others at
// the four corners around it.
constexpr std::array<QPointF, 6> kPlaces{QPointF(0, 0),       QPointF(0.5, 0.45),
                                         QPointF(0.18, 0.2),  QPointF(0.82, 0.2),
                                         QPointF(0.18, 0.75), QPointF(0.82, 0.75)};

// Each result label starts hidden and centred; its object name is what lets it be found by name.
QLabel* ResultLabel(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignHCenter);
    l->hide();
    return l;
}

}  // namespace

ArchitectView::ArchitectView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ArchitectView1"));
    setMinimumSize(560, 420);
    // Slots are indexed by application number 1..5, so m_slots[0] is never built here.
    for (int k = 1; k <= 5; ++k) {
        Slot& s = m_slots[static_cast<std::size_t>(k)];
        s.panel = new QWidget(this);
        s.panel->setObjectName(QStringLiteral("ArchEnt%1Panel1").arg(k));
        auto* v = new QVBoxLayout(s.panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);

        auto* row = new QHBoxLayout;
        row->setSpacing(2);
        s.picture = new QToolButton(s.panel);
        s.picture->setObjectName(QStringLiteral("ArchEnt%1Image1").arg(k));
        s.picture->setAutoRaise(true);
        s.picture->setIconSize(QSize(kPictureSize, kPictureSize));
        s.picture->setToolTip(tr("Select App%1 for the next report").arg(k));
        // k is captured by value, so each button reports its own application number.
        connect(s.picture, &QToolButton::clicked, this, [this, k] { emit pictureClicked(k); });
        // The view watches its own picture buttons so eventFilter can catch their double-clicks.
        s.picture->installEventFilter(this);
        s.loaded = new QLabel(s.panel);
        s.loaded->setObjectName(QStringLiteral("Ent%1LoadedImage1").arg(k));
        s.loaded->setPixmap(Picture(LoadedMarkerPath(), QSize(20, 20), devicePixelRatioF()));
        s.loaded->setToolTip(tr("Export loaded"));
        // The marker starts hidden, and resetReportLabels hides it again.
        s.loaded->hide();
        row->addStretch();
        row->addWidget(s.picture);
        row->addWidget(s.loaded, 0, Qt::AlignTop);
        row->addStretch();
        v->addLayout(row);

        s.name = new QLabel(s.panel);
        s.name->setObjectName(QStringLiteral("ArchEnt%1NameLabel1").arg(k));
        s.name->setAlignment(Qt::AlignHCenter);
        QFont bold = s.name->font();
        bold.setBold(true);
        s.name->setFont(bold);
        v->addWidget(s.name);

        // The labels a run fills (Part of the statistics): the export's count, and for
        // applications 2..5 both directions' matches and orphans.
        s.results[0] = ResultLabel(s.panel, QStringLiteral("Ent%1TotLabel1").arg(k));
        v->addWidget(s.results[0]);
        // App1 gets only its count label, so results[1..4] stay unset for it; resetReportLabels
        // skips those null entries.
        if (k > 1) {
            s.results[1] = ResultLabel(s.panel, QStringLiteral("VaultEnt%1MatchLabel1").arg(k));
            s.results[2] = ResultLabel(s.panel, QStringLiteral("VaultEnt%1OrphansLabel1").arg(k));
            s.results[3] = ResultLabel(s.panel, QStringLiteral("Ent%1VaultMatchLabel1").arg(k));
            s.results[4] = ResultLabel(s.panel, QStringLiteral("Ent%1VaultOrphansLabel1").arg(k));
            for (std::size_t i = 1; i < s.results.size(); ++i) v->addWidget(s.results[i]);
        }
        // This is the initial look: type "-", name hidden and not highlighted. It calls place()
        // while later slots are not yet built.
        showApp(k, "-", false, QStringLiteral("App%1").arg(k), false);
    }
}

void ArchitectView::showApp(int k, std::string_view type, bool inUse, const QString& label,
                            bool highlighted) {
    // An out-of-range k is ignored without any message.
    if (k < 1 || k > 5) return;
    Slot& s = m_slots[static_cast<std::size_t>(k)];
    s.picture->setIcon(QIcon(TypePicturePath(type, highlighted)));
    s.picture->setChecked(highlighted);
    s.name->setText(label);
    s.name->setVisible(inUse);
    // Resizing first lets place() re-centre the panel when the name label appears or disappears.
    s.panel->adjustSize();
    place();
}

void ArchitectView::resetReportLabels() {
    for (int k = 1; k <= 5; ++k) {
        Slot& s = m_slots[static_cast<std::size_t>(k)];
        s.loaded->hide();
        for (QLabel* l : s.results) {
            if (!l) continue;
            l->clear();
            l->hide();
        }
    }
}

// Gives nullptr for any k outside 1..5.
QWidget* ArchitectView::picture(int k) const {
    return k >= 1 && k <= 5 ? m_slots[static_cast<std::size_t>(k)].picture : nullptr;
}

bool ArchitectView::eventFilter(QObject* watched, QEvent* event) {
    // Only double-clicks on the five pictures are consumed; every other event goes to the base
    // class.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 1; k <= 5; ++k) {
            if (watched != m_slots[static_cast<std::size_t>(k)].picture) continue;
            // The button would take the second press as another click and toggle the
            // highlight back; the first click has toggled it already.
            emit pictureDoubleClicked(k);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Scales the fractional place by the current size. For example, at 560x420 App1 (0.5, 0.45) gives
// (280, 189). k is not range-checked.
QPoint ArchitectView::centreOf(int k) const {
    const QPointF f = kPlaces[static_cast<std::size_t>(k)];
    return QPoint(static_cast<int>(f.x() * width()), static_cast<int>(f.y() * height()));
}

void ArchitectView::place() {
    for (int k = 1; k <= 5; ++k) {
        Slot& s = m_slots[static_cast<std::size_t>(k)];
        if (!s.panel) continue;  // still being built
        s.panel->adjustSize();
        const QPoint c = centreOf(k);
        // The picture's middle sits on the application's place; labels hang below it.
        const int pictureMiddle = s.picture->geometry().center().y();
        // For example, with a panel 80 wide, its picture's middle at y 34 and a centre of (280,
        // 189), the panel moves to (240, 155).
        s.panel->move(c.x() - s.panel->width() / 2, c.y() - pictureMiddle);
    }
    update();
}

// The child panels paint over these lines, so each line seems to run between the pictures.
void ArchitectView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 3));
    const QPoint hub = centreOf(1);
    for (int k = 2; k <= 5; ++k) painter.drawLine(hub, centreOf(k));
}

void ArchitectView::resizeEvent(QResizeEvent* event) {
    // Places are fractions of the size, so every resize moves the panels.
    QWidget::resizeEvent(event);
    place();
}

void ArchitectView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The size can change before the first show, so the panels are placed again here.
    place();
}

}  // namespace qav::ui
