/*
 * Shows one application's page of the schema map. The page has a title and logo and, for
 * applications other than 1, a pager and kMapLinesPerPage lines. Each line pairs an App1 attribute
 * list with an application attribute list, plus merge, subscribe and publish choice groups and two
 * arrow pictures. refresh fills every line from a page view computed from the project. User edits
 * go to ChangeMapLine or the Store functions, which write the project, and then raise edited.
 * m_filling is set while the page writes its own controls, so handlers ignore any signals that
 * filling raises.
 */
#include "shell/ui/schema_map_page.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/host.h"
#include "project/records.h"
#include "shell/project_view.h"
#include "shell/schema_map_view.h"
#include "shell/ui/choice_box.h"
#include "shell/ui/pictures.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// Logical size of the arrow pictures; showPictures scales it by the device pixel ratio.
constexpr QSize kFlowPictureSize(40, 20);

// The entry a list has selected; "" when none is.
std::string SelectedEntry(const QComboBox* list) {
    // Because the lists are editable, the typed text can differ from the selected entry, so both
    // are passed on. Index -1 means no entry is selected.
    const int i = list->currentIndex();
    return i < 0 ? std::string() : FromQt(list->itemText(i));
}

}  // namespace

SchemaMapPage::SchemaMapPage(Project& project, Host& host, int app, QWidget* parent)
    : QWidget(parent), m_project(project), m_host(host), m_app(app) {
    setObjectName(QStringLiteral("SchemaPage%1").arg(app));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_logo = new QLabel(this);
    m_logo->setObjectName(QStringLiteral("TabNoteEnt%1Image1").arg(app));
    m_logo->setFixedSize(64, 64);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("IDVEnt%1Label1").arg(app));
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_title->setFont(big);
    top->addWidget(m_logo);
    top->addWidget(m_title);
    // Only pages other than App1's get a system-name label, so setSystemName does nothing on
    // App1's page.
    if (app != 1) {
        m_sysName = new QLabel(QStringLiteral("----"), this);
        m_sysName->setObjectName(QStringLiteral("IDVEnt%1SysNameL1").arg(app));
        top->addSpacing(16);
        top->addWidget(m_sysName);
    }
    top->addStretch();
    v->addLayout(top);
    // App1's page carries its title and logo only: App1 has no map of its own.
    if (app == 1) {
        v->addStretch();
        return;
    }

    auto* paging = new QHBoxLayout;
    m_pgUp = new QPushButton(QStringLiteral("PgUp"), this);
    m_pgUp->setObjectName(QStringLiteral("qavEnt%1PgUpSpeedButton1").arg(app));
    m_pgDn = new QPushButton(QStringLiteral("PgDn"), this);
    m_pgDn->setObjectName(QStringLiteral("qavEnt%1PgDnSpeedButton1").arg(app));
    m_pageLabel = new QLabel(QStringLiteral("page 1"), this);
    m_pageLabel->setObjectName(QStringLiteral("qavEnt%1SchMapPglabel1").arg(app));
    connect(m_pgUp, &QPushButton::clicked, this, [this] { page(false); });
    connect(m_pgDn, &QPushButton::clicked, this, [this] { page(true); });
    paging->addWidget(m_pgUp);
    paging->addWidget(m_pgDn);
    paging->addSpacing(12);
    paging->addWidget(m_pageLabel);
    paging->addStretch();
    v->addLayout(paging);

    m_lines = new QWidget(this);
    m_lines->setObjectName(QStringLiteral("IDVEnt%1SchemaMapLines1").arg(app));
    auto* grid = new QGridLayout(m_lines);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(2);
    // The middle column holds the "=" labels and gets no header; empty strings are skipped.
    const QString headers[] = {QStringLiteral("App1 attribute"), QString(),
                               QStringLiteral("Application attribute")};
    for (int c = 0; c < 3; ++c) {
        if (headers[c].isEmpty()) continue;
        grid->addWidget(new QLabel(headers[c], m_lines), 0, c);
        // The header label was just added, so it is fetched back from the grid to be named; the
        // names end in 1 and 3.
        grid->itemAtPosition(0, c)->widget()->setObjectName(
            QStringLiteral("IDVEnt%1SchemaMapHeader%2").arg(app).arg(c + 1));
    }
    // Line numbers start at 1 and double as grid rows, because row 0 holds the headers.
    for (int line = 1; line <= kMapLinesPerPage; ++line) buildLine(line, grid);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    v->addWidget(m_lines);
    v->addStretch();
    // Every line starts with empty lists, and its pictures are drawn for the unchecked groups.
    for (Line& l : m_line) clearLine(l);
}

void SchemaMapPage::buildLine(int line, QGridLayout* grid) {
    // Lines are numbered from 1 and m_line from 0.
    Line& l = m_line[static_cast<std::size_t>(line - 1)];
    const int k = m_app;
    const int row = line;  // grid row 0 holds the headers
    auto list = [&](const QString& name) {
        auto* c = new QComboBox(m_lines);
        c->setObjectName(name);
        c->setEditable(true);
        // A typed text selects an entry or nothing; it never becomes an attribute name.
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
        c->setFocusPolicy(Qt::StrongFocus);
        // activated comes only from a user's choice, not from setCurrentIndex, so refresh's
        // filling does not trigger it.
        connect(c, &QComboBox::activated, this, [this, line] { listChanged(line); });
        // Erasing a list's text unmaps the line.
        connect(c->lineEdit(), &QLineEdit::textEdited, this, [this, line](const QString& text) {
            if (text.isEmpty()) listChanged(line);
        });
        return c;
    };
    l.app1 = list(QStringLiteral("IDVent%1SchemaMapComboBox%2").arg(k).arg(line));
    l.app = list(QStringLiteral("APPent%1SchemaMapComboBox%2").arg(k).arg(line));
    auto* eq = new QLabel(QStringLiteral("="), m_lines);
    eq->setObjectName(QStringLiteral("IDVent%1SchemaMapEqLabel%2").arg(k).arg(line));

    l.mergeBox = ChoiceBox(QStringLiteral("Merge Authority"),
                           QStringLiteral("IDVent%1schemaMergeAuthRadioGroup%2").arg(k).arg(line),
                           kMergeChoices, l.merge, m_lines);
    l.subBox = ChoiceBox(QStringLiteral("App1 -> App"),
                         QStringLiteral("IDVent%1SubRadioGroup%2").arg(k).arg(line), kFlowChoices,
                         l.sub, m_lines);
    l.pubBox = ChoiceBox(QStringLiteral("App -> App1"),
                         QStringLiteral("IDVent%1PubRadioGroup%2").arg(k).arg(line), kFlowChoices,
                         l.pub, m_lines);
    for (QGroupBox* box : {l.mergeBox, l.subBox, l.pubBox})
        box->layout()->setContentsMargins(6, 2, 6, 2);  // eight lines must fit a page
    l.subPicture = new QLabel(m_lines);
    l.subPicture->setObjectName(QStringLiteral("IDVent%1ImageSub%2").arg(k).arg(line));
    l.pubPicture = new QLabel(m_lines);
    l.pubPicture->setObjectName(QStringLiteral("IDVent%1ImagePub%2").arg(k).arg(line));
    connect(l.merge, &QButtonGroup::idClicked, this,
            [this, line](int id) { mergeClicked(line, id); });
    connect(l.sub, &QButtonGroup::idClicked, this, [this, line](int id) { subClicked(line, id); });
    connect(l.pub, &QButtonGroup::idClicked, this, [this, line](int id) { pubClicked(line, id); });

    // Columns are the App1 list, "=", the application list, merge, subscribe with its picture, and
    // publish with its picture. The headers sit above columns 0 and 2.
    int c = 0;
    grid->addWidget(l.app1, row, c++);
    grid->addWidget(eq, row, c++);
    grid->addWidget(l.app, row, c++);
    grid->addWidget(l.mergeBox, row, c++);
    grid->addWidget(l.subBox, row, c++);
    grid->addWidget(l.subPicture, row, c++);
    grid->addWidget(l.pubBox, row, c++);
    grid->addWidget(l.pubPicture, row, c++);
}

// Starts from the shown caption and title. When SchemaPageTextsFor returns false, nothing changes
// and false is returned; otherwise both texts take the new values. The logo is reloaded for the
// system type only when in use, and hidden otherwise.
bool SchemaMapPage::showState(bool inUse, QString& caption) {
    SchemaPageTexts texts{FromQt(caption), FromQt(m_title->text())};
    if (!SchemaPageTextsFor(m_project, m_app, inUse, texts)) return false;
    caption = ToQt(texts.caption);
    m_title->setText(ToQt(texts.title));
    if (inUse) {
        const std::string type = m_project.ent.systemtype[Ix(m_app)].str();
        m_logo->setPixmap(
            Picture(TypePicturePath(type, false), QSize(64, 64), devicePixelRatioF()));
    }
    m_logo->setVisible(inUse);
    return true;
}

void SchemaMapPage::setSystemName(const QString& name) {
    if (m_sysName) m_sysName->setText(name);
}

// clear removes the entries, and setEditText empties any typed text. All three groups get -1, the
// same value a reset line gets in listChanged.
void SchemaMapPage::clearLine(Line& l) {
    for (QComboBox* c : {l.app1, l.app}) {
        c->clear();
        c->setEditText(QString());
    }
    SetChoice(l.merge, -1);
    SetChoice(l.sub, -1);
    SetChoice(l.pub, -1);
    showPictures(l);
}

// checkedId is -1 when no button is checked; FlowBlocked turns the id into the choice between the
// two arrow pictures.
void SchemaMapPage::showPictures(Line& l) {
    const qreal dpr = devicePixelRatioF();
    l.subPicture->setPixmap(
        Picture(SubArrowPath(FlowBlocked(l.sub->checkedId())), kFlowPictureSize, dpr));
    l.pubPicture->setPixmap(
        Picture(PubArrowPath(FlowBlocked(l.pub->checkedId())), kFlowPictureSize, dpr));
}

// App1's page has no lines. firstPage picks the project's first page of the map instead of its
// current one. Each line is cleared before it is filled, so its lists get a single fresh set of
// entries. The view's editable flag enables or disables all of the line's controls together.
void SchemaMapPage::refresh(bool firstPage) {
    if (m_app == 1) return;
    m_filling = true;
    const MapPageView v =
        firstPage ? FirstMapPageOf(m_project, m_app) : MapPageOf(m_project, m_app);
    QStringList app1Attrs;
    QStringList appAttrs;
    for (const std::string& n : v.app1Attrs) app1Attrs << ToQt(n);
    for (const std::string& n : v.appAttrs) appAttrs << ToQt(n);
    for (std::size_t i = 0; i < m_line.size(); ++i) {
        Line& l = m_line[i];
        const MapLineView& lv = v.lines[i];
        clearLine(l);
        l.app1->addItems(app1Attrs);
        l.app->addItems(appAttrs);
        l.app1->setCurrentIndex(lv.app1Selected);
        l.app->setCurrentIndex(lv.appSelected);
        SetChoice(l.merge, lv.merge);
        SetChoice(l.sub, lv.sub);
        SetChoice(l.pub, lv.pub);
        showPictures(l);
        for (QWidget* w : std::initializer_list<QWidget*>{l.app1, l.app, l.mergeBox, l.subBox,
                                                          l.pubBox, l.subPicture, l.pubPicture}) {
            w->setEnabled(lv.editable);
        }
    }
    m_pageLabel->setText(ToQt(v.pageLabel));
    m_filling = false;
}

// ChangeMapLine gets both typed texts and both selected entries and decides what happens. A reset
// clears the choices and shows "-" at index 0. defaultsSet checks the first choice in all three
// groups. A duplicate shows the message and reloads the current page. edited is raised in every
// case.
void SchemaMapPage::listChanged(int line) {
    if (m_filling) return;
    Line& l = m_line[static_cast<std::size_t>(line - 1)];
    const MapLineChange c =
        ChangeMapLine(m_project, m_app, line, FromQt(l.app1->currentText()),
                      FromQt(l.app->currentText()), SelectedEntry(l.app1), SelectedEntry(l.app));
    // The line's controls are written here, so handlers must ignore them until m_filling is
    // cleared.
    m_filling = true;
    if (c.reset) {
        SetChoice(l.merge, -1);
        SetChoice(l.sub, -1);
        SetChoice(l.pub, -1);
        for (QComboBox* list : {l.app1, l.app}) {
            list->setCurrentIndex(0);
            list->setEditText(QStringLiteral("-"));
        }
    }
    if (c.defaultsSet) {
        SetChoice(l.merge, 0);
        SetChoice(l.sub, 0);
        SetChoice(l.pub, 0);
    }
    showPictures(l);
    m_filling = false;
    // refresh runs after m_filling is cleared, and it sets and clears the flag itself.
    if (c.duplicate) {
        m_host.showMessage(c.message);
        // The line shows again what its row holds.
        refresh(false);
    }
    emit edited();
}

// A merge choice has no picture, so only the project is written.
void SchemaMapPage::mergeClicked(int line, int choice) {
    if (m_filling) return;
    StoreMapMergeChoice(m_project, m_app, line, choice);
    emit edited();
}

// The subscribe arrow depends on the choice, so it is redrawn right after storing.
void SchemaMapPage::subClicked(int line, int choice) {
    if (m_filling) return;
    StoreMapSubChoice(m_project, m_app, line, choice);
    showPictures(m_line[static_cast<std::size_t>(line - 1)]);
    emit edited();
}

void SchemaMapPage::pubClicked(int line, int choice) {
    if (m_filling) return;
    StoreMapPubChoice(m_project, m_app, line, choice);
    showPictures(m_line[static_cast<std::size_t>(line - 1)]);
    emit edited();
}

// When PageMap does not move, its message is shown and the lines stay as they are. Otherwise
// refresh(false) shows the page that is now current.
void SchemaMapPage::page(bool forward) {
    const MapPaging r = PageMap(m_project, m_app, forward);
    if (!r.moved) {
        m_host.showMessage(r.message);
        return;
    }
    refresh(false);
}

}  // namespace qav::ui
