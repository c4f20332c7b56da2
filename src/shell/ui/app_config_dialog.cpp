/*
 * Builds and runs a Qt dialog that edits one application's settings inside the project, plus a
 * small dialog that edits one row of the schema grid. openFor checks the application number and
 * snapshots the project's entity record and modified flag. It then clears every control, fills
 * them from that record and sets m_mode back to 0, after which tab changes refresh the folder
 * view. Some controls write into m_ctx.project.ent as they change, each behind a storing() check.
 * The rest are copied out only by accept(), which also hands the grid rows and mask list to
 * SaveAppConfigDialog. reject() puts the snapshot back. The schema grid is a QTableWidget whose
 * rows can be dragged. gridRows() reads them in the order shown, and m_gridFilling keeps
 * cellEdited from reacting to the dialog's own writes.
 */
#include "shell/ui/app_config_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "base/text.h"
#include "project/schema_file.h"
#include "shell/app_config_edit.h"
#include "shell/context.h"
#include "shell/project_files.h"
#include "shell/project_view.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// The first entry is empty. fill selects it for any stored type not found in the list, because
// std::max turns EntryOf's -1 into 0.
const QStringList kInputTypes = {QString(), QStringLiteral("CSV"), QStringLiteral("XML"),
                                 QStringLiteral("LDIF"), QStringLiteral("UNIX")};
// Attribute types offered by both the row editor and the schema page's entry combo. Both combos
// are editable, so a type outside this list can still be typed and kept.
const QStringList kAttrTypes = {QStringLiteral("CIS"), QStringLiteral("Number"),
                                QStringLiteral("INT"), QStringLiteral("DN"), QStringLiteral("BOL")};
const QStringList kSvMv = {QStringLiteral("SV"), QStringLiteral("MV")};
// Plain codes for the schema page's non-editable Special combo. The empty first entry is what
// clearAll and addRow reset to.
const char* const kSpecials[] = {"",     "ACCNT", "GN",    "SN",    "FN",    "DN",
                                 "UID",  "DEPT",  "ENTMT", "LLOG1", "LLOG2", "LOCN",
                                 "MAIL", "MGR",   "TEL",   "X",     "-"};
// The same codes as kSpecials, in the same order, each with a description after "|". The row
// editor shows these. Its fill and row() pass each entry through SpecialEntryValue to compare it
// with, or turn it back into, the value kept in a grid row.
const char* const kSpecialsDescribed[] = {"",
                                          "ACCNT|Account",
                                          "GN|Given Name",
                                          "SN|Surname",
                                          "FN|Full Name",
                                          "DN|Distinguished Name",
                                          "UID|Unique ID",
                                          "DEPT|Department",
                                          "ENTMT|Entitlement",
                                          "LLOG1|Last Logon 1",
                                          "LLOG2|Last Logon 2",
                                          "LOCN|Location",
                                          "MAIL|Email",
                                          "MGR|Manager",
                                          "TEL|Telephone",
                                          "X|Memory Exclude",
                                          "-"};
// Tooltip for the two Copy buttons that take the attribute name from the selected schema grid row
// through copyAttribute.
const char* const kCopyHint = "Copies the selected user schema attribute";
// Shown through the host's message box by the "?" button on the LDAP page.
const char* const kClassHint =
    "Enter the include only object class e.g. For people enter: Person - leave blank for all";

// The default of 32767 is QLineEdit's own maximum, so callers that leave the length out get no
// tighter limit.
QLineEdit* Edit(QWidget* parent, const QString& name, int maxLength = 32767) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

// Items keep the order given, and callers rely on it: the Y/N lists put Y at index 0 and N at
// index 1. Only editable combos have a lineEdit(), which is why callers cap text length only on
// combos built with editable true.
QComboBox* List(QWidget* parent, const QString& name, const QStringList& items,
                bool editable = false) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    c->setEditable(editable);
    return c;
}

// Auto-default is turned off so that pressing Enter in a field does not press whichever button
// last had focus. Only a button set with setDefault reacts to Enter.
QPushButton* Button(QWidget* parent, const QString& text, const QString& name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QLabel* Caption(QWidget* parent, const QString& text, const QString& name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Adds one trailing '/' unless the path is empty or already ends in one. For example "C:/data"
// becomes "C:/data/", "C:/data/" stays as it is, and "" stays empty.
QString WithSlash(const QString& path) {
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The combo's entry of `text`, compared exactly; -1 when none.
int EntryOf(const QComboBox* c, std::string_view text) {
    // MatchExactly together with MatchCaseSensitive means "csv" does not find the "CSV" entry, and
    // a prefix such as "CS" finds nothing.
    return c->findText(ToQt(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

// For an editable combo: a known value selects its entry. An unknown value clears the selection
// and puts the text in the edit, so currentText() later returns it unchanged. For example, "Text"
// in the type combo gives index -1 with "Text" shown.
void SetEditableList(QComboBox* c, std::string_view text) {
    const int i = EntryOf(c, text);
    if (i >= 0) {
        c->setCurrentIndex(i);
    } else {
        c->setCurrentIndex(-1);
        c->setEditText(ToQt(text));
    }
}

// A label and a control beside it.
QHBoxLayout* Row(QWidget* parent, const QString& caption, const QString& name, QWidget* control) {
    // The stretch factor of 1 gives the control all spare width, and the caption keeps its natural
    // size.
    auto* h = new QHBoxLayout;
    h->addWidget(Caption(parent, caption, name));
    h->addWidget(control, 1);
    return h;
}

}  // namespace

// ---- Schema row editor ----------------------------------------------------------------

SchemaRowEditor::SchemaRowEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("qavSchConfRowEdtDlg"));
    setWindowTitle(QStringLiteral("Schema Config Row Edit"));
    auto* v = new QVBoxLayout(this);
    // Its text is replaced by fill with the number of the row being edited.
    m_rowLabel = Caption(this, QStringLiteral("Schema Row number: "), QStringLiteral("RowLabel1"));
    v->addWidget(m_rowLabel);
    auto* form = new QFormLayout;
    // These length caps match those of the schema page's entry controls, so both ways of entering
    // a row take the same amount of text.
    m_name = Edit(this, QStringLiteral("AttrNameEdit1"), 80);
    m_nameRef = Edit(this, QStringLiteral("AttrNameRefEdit1"), 80);
    m_type = List(this, QStringLiteral("AttrTypeComboBox1"), kAttrTypes, true);
    m_type->lineEdit()->setMaxLength(20);
    m_svmv = List(this, QStringLiteral("AttrSVMVComboBox1"), kSvMv, true);
    m_svmv->lineEdit()->setMaxLength(12);
    m_length = Edit(this, QStringLiteral("AttrLengthEdit1"), 12);
    m_special = new QComboBox(this);
    m_special->setObjectName(QStringLiteral("AttrSpecialComboBox1"));
    // Entries read like "GN|Given Name". fill matches them to a row's stored value through
    // SpecialEntryValue, not by their text.
    for (const char* s : kSpecialsDescribed) m_special->addItem(QString::fromLatin1(s));
    // Editable so that a special value found in none of the entries can be shown and kept, as fill
    // does when no entry matches.
    m_special->setEditable(true);
    form->addRow(QStringLiteral("Attribute"), m_name);
    form->addRow(QStringLiteral("Attribute Altername Name (optional)"), m_nameRef);
    form->addRow(QStringLiteral("Attribute type"), m_type);
    form->addRow(QStringLiteral("Single or Multi value (SV or MV)"), m_svmv);
    form->addRow(QStringLiteral("Length"), m_length);
    form->addRow(QStringLiteral("Attribute special"), m_special);
    v->addLayout(form);
    // "#" separates the two sides of a map pair: it never stands in a name.
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        // While fill loads a row, the stored name is shown as it is; only typed text goes through
        // SchemaRowName. The cursor position is saved because setText moves the cursor to the end
        // of the text.
        if (m_filling || !text.contains(QLatin1Char('#'))) return;
        const int at = m_name->cursorPosition();
        m_name->setText(ToQt(SchemaRowName(FromQt(text))));
        m_name->setCursorPosition(at);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = Button(this, QStringLiteral("OK"), QStringLiteral("OKButton1"));
    auto* cancel = Button(this, QStringLiteral("Cancel"), QStringLiteral("CancelButton1"));
    // OK is the default button, so Enter in any field accepts the row.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(460, 260);
}

// Loads one grid row into the editor. m_filling is held true for the whole load so the name
// handler leaves the loaded name alone. Type and SV/MV go through SetEditableList, so unknown
// values appear as typed text.
void SchemaRowEditor::fill(int rowNo, const SchemaGridRow& row) {
    m_filling = true;
    m_rowLabel->setText(QStringLiteral("Schema Row number: %1").arg(rowNo));
    m_name->setText(ToQt(row.name));
    m_nameRef->setText(ToQt(row.nameRef));
    SetEditableList(m_type, row.type);
    SetEditableList(m_svmv, row.svmv);
    m_length->setText(ToQt(row.length));
    int special = -1;
    // Every entry is tested and there is no break, so if two entries map to the same value the
    // later one is selected.
    for (int i = 0; i < m_special->count(); ++i) {
        if (SpecialEntryValue(FromQt(m_special->itemText(i))) == row.special) special = i;
    }
    // With no matching entry the stored value is shown as edit text, the same way SetEditableList
    // treats the other two combos.
    if (special >= 0) {
        m_special->setCurrentIndex(special);
    } else {
        m_special->setCurrentIndex(-1);
        m_special->setEditText(ToQt(row.special));
    }
    m_filling = false;
}

// Reads the editor back in SchemaGridRow's field order: name, alternate name, type, SV/MV, length,
// special. The name goes through SchemaRowName again, which also covers a name loaded by fill and
// left unchanged. The special entry is turned back into its stored value by SpecialEntryValue.
SchemaGridRow SchemaRowEditor::row() const {
    return {SchemaRowName(FromQt(m_name->text())),
            FromQt(m_nameRef->text()),
            FromQt(m_type->currentText()),
            FromQt(m_svmv->currentText()),
            FromQt(m_length->text()),
            SpecialEntryValue(FromQt(m_special->currentText()))};
}

// ---- Application configuration dialog -------------------------------------------------

AppConfigDialog::AppConfigDialog(Context& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("qavEntConfDlg1"));
    setWindowTitle(QStringLiteral("qav Entity Config"));
    // Builds every widget once. An m_app of 0 means no application has been opened, and accept,
    // showPageFolder, copyInto, loadTemplate and readCsvHeader all check for it.
    build();
}

void AppConfigDialog::build() {
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // The title and the four labels beside it start with placeholder text; fill rewrites them for
    // the opened application.
    m_title = Caption(this, QStringLiteral("Application Config"), QStringLiteral("TitleLabel1"));
    QFont big = m_title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_title->setFont(big);
    top->addWidget(m_title);
    top->addStretch();
    m_appType = Caption(this, QStringLiteral("App Type: "), QStringLiteral("AppTypeLabel1"));
    m_entity = Caption(this, QStringLiteral("Entity:"), QStringLiteral("EntityLabel1"));
    m_projNo = Caption(this, QStringLiteral("Project No:"), QStringLiteral("ProjNoLabel1"));
    m_confFile = Caption(this, QStringLiteral("Conf File: "), QStringLiteral("ConfFileLabel1"));
    for (QLabel* l : {m_appType, m_entity, m_projNo, m_confFile}) top->addWidget(l);
    v->addLayout(top);

    auto* body = new QHBoxLayout;
    body->addWidget(buildLeftPanel());
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // The page constants kUserFile, kUserSchema, kGroup, kAux and kSpecial are compared with
    // currentIndex(), so this insertion order must stay in line with them.
    m_pages->addTab(buildUserFilePage(), QStringLiteral("User File"));
    m_pages->addTab(buildSchemaPage(), QStringLiteral("User Schema"));
    m_pages->addTab(buildGroupPage(), QStringLiteral("Group"));
    m_pages->addTab(buildSecurityPage(), QStringLiteral("Security"));
    m_pages->addTab(buildXmlPage(), QStringLiteral("XML"));
    m_pages->addTab(buildLdapPage(), QStringLiteral("LDAP"));
    m_pages->addTab(buildAuxPage(), QStringLiteral("Aux"));
    m_pages->addTab(buildSpecialPage(), QStringLiteral("Special Account"));
    // Tab changes refresh the folder view only in mode 0. The setCurrentIndex calls made while
    // openFor loads (mode 5) therefore do not each redraw it; openFor calls showPageFolder once at
    // the end.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_mode == 0) showPageFolder();
    });
    body->addWidget(m_pages, 1);
    v->addLayout(body, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = Button(this, QStringLiteral("OK"), QStringLiteral("OKButton1"));
    auto* cancel = Button(this, QStringLiteral("Cancel"), QStringLiteral("CancelButton1"));
    // Help has no pages to show yet.
    auto* help = Button(this, QStringLiteral("Help"), QStringLiteral("HelpButton1"));
    help->setEnabled(false);
    // Connected to this class's accept override, which can refuse to close when the grid holds
    // duplicate names.
    connect(ok, &QPushButton::clicked, this, &AppConfigDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &AppConfigDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    v->addLayout(buttons);

    // One row editor is made here and reused by every editRow call. clearAll skips line edits
    // whose parent is this editor.
    m_rowEditor = new SchemaRowEditor(this);
    resize(1040, 640);
}

// The left panel shows the current folder, a tree of folders and the files in the selected one. A
// clicked file name goes into m_file, which copyInto and loadTemplate read, and a clicked folder
// goes through folderChosen.
QWidget* AppConfigDialog::buildLeftPanel() {
    auto* box = new QGroupBox(QStringLiteral("App Global"), this);
    box->setObjectName(QStringLiteral("AppGlobalGroupBox1"));
    auto* v = new QVBoxLayout(box);
    m_path = Edit(box, QStringLiteral("PathEdit1"), 255);
    // Read-only: the path changes only through fill and folderChosen.
    m_path->setReadOnly(true);
    v->addLayout(Row(box, QStringLiteral("Path:"), QStringLiteral("PathLabel1"), m_path));
    v->addWidget(Caption(box, QStringLiteral("File Directory"), QStringLiteral("FileDirLabel1")));
    m_folderModel = new QFileSystemModel(this);
    // Only folders and drives are listed, without "." and "..", so the tree is used to move
    // between folders and the file list shows their files.
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path makes the model cover the whole file system, so any folder can be reached
    // and located by showFolder.
    m_folderModel->setRootPath(QString());
    m_folders = new QTreeView(box);
    m_folders->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_folders->setModel(m_folderModel);
    // Hides every column after the name, leaving the tree as a plain list of folder names.
    for (int c = 1; c < m_folderModel->columnCount(); ++c) m_folders->hideColumn(c);
    m_folders->setHeaderHidden(true);
    connect(m_folders, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        // Folder paths from the model have no trailing slash; WithSlash adds one so the path edit
        // and EntityPath receive the same form as showPageFolder produces.
        folderChosen(WithSlash(m_folderModel->filePath(index)));
    });
    v->addWidget(m_folders, 1);
    v->addWidget(Caption(box, QStringLiteral("File list"), QStringLiteral("FileListLabel1")));
    m_files = new QListWidget(box);
    m_files->setObjectName(QStringLiteral("FileListBox1"));
    connect(m_files, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_file->setText(item->text()); });
    v->addWidget(m_files, 1);
    auto* refresh = Button(box, QStringLiteral("Refresh"), QStringLiteral("RefreshButton1"));
    connect(refresh, &QPushButton::clicked, this, &AppConfigDialog::showPageFolder);
    v->addWidget(refresh);
    m_file = Edit(box, QStringLiteral("FileEdit1"), 128);
    // "*.*" is the starting text until fill replaces it.
    m_file->setText(QStringLiteral("*.*"));
    v->addLayout(Row(box, QStringLiteral("File"), QStringLiteral("FileLabel1"), m_file));
    box->setMinimumWidth(260);
    return box;
}

// Builds the CSV settings group shared by the User File page (n = 1) and the Group page (n = 2). n
// makes the object names of the two copies differ. The created widgets are passed back through the
// reference parameters so the caller's members point at them.
QGroupBox* AppConfigDialog::buildCsvBox(QWidget* page, int n, QLineEdit*& delim,
                                        QLineEdit*& entDelim, QComboBox*& header,
                                        QComboBox*& quotes) {
    auto* csv = new QGroupBox(QStringLiteral("CSV - Entitlement delim"), page);
    csv->setObjectName(QStringLiteral("CSVGroupBox%1").arg(n));
    auto* cg = new QGridLayout(csv);
    delim = Edit(csv, QStringLiteral("DelimEdit%1").arg(n), 5);
    delim->setToolTip(QStringLiteral("Enter the delimiter character.. for tab enter #9"));
    entDelim = Edit(csv, QStringLiteral("EntDelimEdit%1").arg(n), 5);
    entDelim->setToolTip(
        QStringLiteral("Delimiter character used to delimit items in an entitlement column - AD "
                       "and unix use ; "));
    // Y comes first and N second. fill relies on this order when it maps "Y" to index 0 and
    // anything else to index 1.
    const QStringList yesNo = {QStringLiteral("Y"), QStringLiteral("N")};
    header = List(csv, QStringLiteral("HeaderComboBox%1").arg(n), yesNo);
    quotes = List(csv, QStringLiteral("QuotesComboBox%1").arg(n), yesNo);
    auto* delims = new QHBoxLayout;
    delims->addWidget(delim);
    delims->addWidget(entDelim);
    delims->addStretch();
    // The two delimiter edits share row 0 across three columns. Rows 1 and 2 hold the Y/N lists,
    // and the User File page adds rows 3 and 4 to this same grid.
    cg->addLayout(delims, 0, 0, 1, 3);
    for (QWidget* w : std::initializer_list<QWidget*>{delim, entDelim, header, quotes}) {
        w->setMaximumWidth(80);
    }
    // Only column 2 stretches, which keeps the captions and the narrow controls in columns 0 and 1
    // at their own widths.
    cg->setColumnStretch(2, 1);
    cg->addWidget(Caption(csv, QStringLiteral("Header?"), QStringLiteral("HeaderLabel%1").arg(n)),
                  1, 0);
    cg->addWidget(header, 1, 1);
    cg->addWidget(Caption(csv, QStringLiteral("Opt. enclosed Quotes?"),
                          QStringLiteral("QuotesLabel%1").arg(n)),
                  2, 0);
    cg->addWidget(quotes, 2, 1);
    return csv;
}

// The user file page sets detection, line ends, the main input file name and type, and the CSV
// options. Its combos store on user choice, its edits store as their text changes, and the CSV
// header text waits for accept.
QWidget* AppConfigDialog::buildUserFilePage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("UserFileTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    m_detect = List(page, QStringLiteral("DetectComboBox1"),
                    {QStringLiteral("AUTO"), QStringLiteral("MAN")});
    m_lineTerm = List(page, QStringLiteral("LineTermComboBox1"),
                      {QStringLiteral("CRLF"), QStringLiteral("LF")});
    g->addWidget(Caption(page, QStringLiteral("Detect:"), QStringLiteral("DetectLabel1")), 0, 0);
    g->addWidget(m_detect, 0, 1);
    g->addWidget(Caption(page, QStringLiteral("Line term:"), QStringLiteral("LineTermLabel1")), 0,
                 2);
    g->addWidget(m_lineTerm, 0, 3);
    m_mainFile = Edit(page, QStringLiteral("MainFileEdit1"), 128);
    auto* copy = Button(page, QStringLiteral("Copy"), QStringLiteral("MainFileCopyButton1"));
    g->addWidget(Caption(page, QStringLiteral("App Input File"), QStringLiteral("MainFileLabel1")),
                 1, 0);
    g->addWidget(m_mainFile, 1, 1, 1, 3);
    g->addWidget(copy, 1, 4);
    m_inputType = List(page, QStringLiteral("InputTypeComboBox1"), kInputTypes);
    g->addWidget(Caption(page, QStringLiteral("Input Type"), QStringLiteral("InputTypeLabel1")), 2,
                 0);
    g->addWidget(m_inputType, 2, 1);
    v->addLayout(g);

    auto* csv = buildCsvBox(page, 1, m_delim, m_entDelim, m_header, m_quotes);
    // Reuses the grid layout that buildCsvBox set on the group box, adding the skip-lines rows
    // under its rows 0 to 2.
    auto* cg = qobject_cast<QGridLayout*>(csv->layout());
    m_skipLines = Edit(csv, QStringLiteral("SkipLinesEdit1"), 5);
    cg->addWidget(Caption(csv,
                          QStringLiteral("Number of lines to skip at the top of the file "
                                         "excluding header"),
                          QStringLiteral("SkipLinesLabel1")),
                  3, 0);
    cg->addWidget(m_skipLines, 3, 1);
    m_skipLines->setMaximumWidth(80);
    m_skipText = Edit(csv, QStringLiteral("SkipTextEdit1"), 20);
    cg->addWidget(Caption(csv, QStringLiteral("Skip lines that start with:"),
                          QStringLiteral("SkipTextLabel1")),
                  4, 0);
    cg->addWidget(m_skipText, 4, 1, 1, 2);
    m_skipText->setMaximumWidth(240);
    v->addWidget(csv);

    m_csvHeader = Edit(page, QStringLiteral("CSVHeaderEdit1"));
    auto* read =
        Button(page, QStringLiteral("Read CSV Header"), QStringLiteral("ReadCSVHeaderButton1"));
    auto* hrow =
        Row(page, QStringLiteral("CSV Header:"), QStringLiteral("CSVHeaderLabel1"), m_csvHeader);
    hrow->addWidget(read);
    v->addLayout(hrow);
    v->addStretch();

    // Copy moves the file name picked in the left panel into the main file edit and into
    // EntityFileName.
    connect(copy, &QPushButton::clicked, this,
            [this] { copyInto(m_mainFile, &EntityR::EntityFileName); });
    connect(read, &QPushButton::clicked, this, &AppConfigDialog::readCsvHeader);
    // QComboBox::activated fires only on a user choice, not on setCurrentIndex. This keeps fill
    // and typeChosen from triggering these stores.
    connect(m_inputType, &QComboBox::activated, this, [this] { typeChosen(1); });
    connect(m_detect, &QComboBox::activated, this, [this](int entry) {
        if (!storing()) return;
        // Entry 0 is stored as "AUTO" and entry 1 as "MAN", the same strings fill reads back.
        m_ctx.project.ent.EntityPathAutoMan[Ix(m_app)] = entry == 0 ? "AUTO" : "MAN";
        m_ctx.project.MarkModified();
    });
    // Each combo stores its current text in the given five-character per-application field. For
    // example, choosing "LF" in m_lineTerm puts "LF" into EntityFileReturnMethod for this
    // application.
    auto listStore = [this](QComboBox* c, PerApp<BText<5>> EntityR::*field) {
        connect(c, &QComboBox::activated, this, [this, c, field] {
            if (!storing()) return;
            (m_ctx.project.ent.*field)[Ix(m_app)] = FromQt(c->currentText());
            m_ctx.project.MarkModified();
        });
    };
    listStore(m_lineTerm, &EntityR::EntityFileReturnMethod);
    listStore(m_header, &EntityR::EntityCSVHeaderYN);
    listStore(m_quotes, &EntityR::EntityCSVoptQuotes);
    // field is a generic parameter so that fields of different text widths can share this helper.
    // Unlike activated, textChanged also fires on setText, so whether a change is written depends
    // on storing().
    auto editStore = [this](QLineEdit* e, auto field) {
        connect(e, &QLineEdit::textChanged, this, [this, e, field] {
            if (!storing()) return;
            (m_ctx.project.ent.*field)[Ix(m_app)] = FromQt(e->text());
            m_ctx.project.MarkModified();
        });
    };
    editStore(m_delim, &EntityR::EntityCSVdelim);
    editStore(m_entDelim, &EntityR::EntityCSVentitlementdelim);
    editStore(m_skipLines, &EntityR::EntityHeaderSkipLines);
    editStore(m_skipText, &EntityR::EntitySkipLinesContain);
    // Both a typed name and one set by Copy reach EntityFileName, the latter also written directly
    // by copyInto.
    editStore(m_mainFile, &EntityR::EntityFileName);
    return page;
}

// The schema page holds the schema file name, an entry row of six controls that mirror the grid's
// six columns, the Add, Delete and Clear buttons, the row counts and the grid itself. Grid changes
// stay in the table until accept passes gridRows() to SaveAppConfigDialog.
QWidget* AppConfigDialog::buildSchemaPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("UserSchemaTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* fileRow = new QHBoxLayout;
    m_schemaFile = Edit(page, QStringLiteral("SchemaFileEdit1"), 128);
    fileRow->addWidget(Caption(page, QStringLiteral("File: "), QStringLiteral("SchemaFileLabel1")));
    fileRow->addWidget(m_schemaFile, 1);
    auto* tmpl =
        Button(page, QStringLiteral("Load Template"), QStringLiteral("LoadTemplateButton1"));
    auto* autoSchema =
        Button(page, QStringLiteral("CSV Auto Schema"), QStringLiteral("CSVAutoSchemaButton1"));
    fileRow->addWidget(tmpl);
    fileRow->addWidget(autoSchema);
    v->addLayout(fileRow);

    auto* entry = new QGridLayout;
    m_attrName = Edit(page, QStringLiteral("SchAttrNameEdit1"), 80);
    m_attrNameRef = Edit(page, QStringLiteral("SchAttrNameRefEdit1"), 80);
    m_attrType = List(page, QStringLiteral("SchAttrTypeComboBox1"), kAttrTypes, true);
    m_attrType->lineEdit()->setMaxLength(20);
    m_attrSvmv = List(page, QStringLiteral("SchAttrSVMVComboBox1"), kSvMv, true);
    m_attrSvmv->lineEdit()->setMaxLength(12);
    m_attrSvmv->setToolTip(QStringLiteral("Single or Multi Valued attribute"));
    m_attrLength = Edit(page, QStringLiteral("SchAttrLengthEdit1"), 12);
    m_attrSpecial = new QComboBox(page);
    m_attrSpecial->setObjectName(QStringLiteral("SchAttrSpecialComboBox1"));
    // Non-editable, unlike the row editor's special combo, so Add can only pick one of the listed
    // codes.
    for (const char* s : kSpecials) m_attrSpecial->addItem(QString::fromLatin1(s));
    const std::pair<const char*, QWidget*> cols[] = {
        {"Attribute/Field", m_attrName}, {"Attribute alternate name (optional)", m_attrNameRef},
        {"Attr type", m_attrType},       {"SV/MV", m_attrSvmv},
        {"Length", m_attrLength},        {"Special", m_attrSpecial}};
    int col = 0;
    for (const auto& [caption, w] : cols) {
        // Labels are numbered SchEntryLabel1 to SchEntryLabel6 from col + 1.
        entry->addWidget(Caption(page, QString::fromLatin1(caption),
                                 QStringLiteral("SchEntryLabel%1").arg(col + 1)),
                         0, col);
        entry->addWidget(w, 1, col);
        ++col;
    }
    // The two name columns get three times the stretch of the others.
    entry->setColumnStretch(0, 3);
    entry->setColumnStretch(1, 3);
    for (QComboBox* c : {m_attrType, m_attrSvmv, m_attrSpecial}) c->setMinimumWidth(90);
    v->addLayout(entry);

    auto* actions = new QHBoxLayout;
    auto* add = Button(page, QStringLiteral("Add"), QStringLiteral("SchAddButton1"));
    auto* del = Button(page, QStringLiteral("Delete"), QStringLiteral("SchDeleteButton1"));
    auto* clear = Button(page, QStringLiteral("Clear"), QStringLiteral("SchClearButton1"));
    for (QPushButton* b : {add, del, clear}) actions->addWidget(b);
    actions->addSpacing(24);
    actions->addWidget(
        Caption(page, QStringLiteral("Total Rows:"), QStringLiteral("TotalRowsLabel1")));
    m_totalRows = Caption(page, QString(), QStringLiteral("TotalRowsCountLabel1"));
    actions->addWidget(m_totalRows);
    actions->addSpacing(12);
    actions->addWidget(Caption(page, QStringLiteral("Rows loaded to memory:"),
                               QStringLiteral("LoadedRowsLabel1")));
    m_loadedRows = Caption(page, QString(), QStringLiteral("LoadedRowsCountLabel1"));
    actions->addWidget(m_loadedRows);
    actions->addStretch();
    v->addLayout(actions);

    // Columns follow SchemaGridRow's field order, which appendGridRow, gridRows and editRow all
    // index by number from 0 to 5.
    m_grid = new QTableWidget(0, 6, page);
    m_grid->setObjectName(QStringLiteral("SchStringGrid1"));
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("Attribute"), QStringLiteral("Alternate name"), QStringLiteral("Type"),
         QStringLiteral("SV/MV"), QStringLiteral("Length"), QStringLiteral("Special")});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Rows are dragged by their number: the order shown is the order saved.
    m_grid->verticalHeader()->setSectionsMovable(true);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Double-click is left out of the edit triggers because a double-click opens the row editor
    // through cellDoubleClicked.
    m_grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::SelectedClicked);
    v->addWidget(m_grid, 1);

    connect(tmpl, &QPushButton::clicked, this, &AppConfigDialog::loadTemplate);
    // CSV Auto Schema runs the same readCsvHeader as the User File page's Read CSV Header button.
    connect(autoSchema, &QPushButton::clicked, this, &AppConfigDialog::readCsvHeader);
    connect(add, &QPushButton::clicked, this, &AppConfigDialog::addRow);
    connect(del, &QPushButton::clicked, this, &AppConfigDialog::deleteRow);
    connect(clear, &QPushButton::clicked, this, &AppConfigDialog::clearRows);
    connect(m_grid, &QTableWidget::itemChanged, this, &AppConfigDialog::cellEdited);
    // cellDoubleClicked gives the logical row; editRow turns it into the visual position.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { editRow(row); });
    return page;
}

// The group page holds a second input file's line ends, name, type and CSV options. The list
// choices and the file name store immediately. The two delimiter edits have no handler here;
// accept copies them out.
QWidget* AppConfigDialog::buildGroupPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("GroupTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* g = new QGridLayout;
    m_lineTerm2 = List(page, QStringLiteral("LineTermComboBox2"),
                       {QStringLiteral("CRLF"), QStringLiteral("LF")});
    g->addWidget(Caption(page, QStringLiteral("Line term:"), QStringLiteral("LineTermLabel2")), 0,
                 0);
    g->addWidget(m_lineTerm2, 0, 1);
    m_file2 = Edit(page, QStringLiteral("MainFileEdit2"), 128);
    auto* copy = Button(page, QStringLiteral("Copy"), QStringLiteral("MainFileCopyButton2"));
    g->addWidget(Caption(page, QStringLiteral("App Input File"), QStringLiteral("MainFileLabel2")),
                 1, 0);
    g->addWidget(m_file2, 1, 1, 1, 2);
    g->addWidget(copy, 1, 3);
    m_inputType2 = List(page, QStringLiteral("InputTypeComboBox2"), kInputTypes);
    g->addWidget(Caption(page, QStringLiteral("Input Type"), QStringLiteral("InputTypeLabel2")), 2,
                 0);
    g->addWidget(m_inputType2, 2, 1);
    v->addLayout(g);
    auto* csv = buildCsvBox(page, 2, m_delim2, m_entDelim2, m_header2, m_quotes2);
    v->addWidget(csv);
    v->addStretch();

    connect(copy, &QPushButton::clicked, this,
            [this] { copyInto(m_file2, &EntityR::EntityFileName2); });
    connect(m_inputType2, &QComboBox::activated, this, [this] { typeChosen(2); });
    // Member pointers to the three per-application list fields of the second file, paired with the
    // combo that sets each one.
    const std::pair<QComboBox*, PerApp<BText<5>> EntityR::*> lists[] = {
        {m_lineTerm2, &EntityR::EntityFileReturnMethod2},
        {m_header2, &EntityR::EntityCSVHeaderYN2},
        {m_quotes2, &EntityR::EntityCSVoptQuotes2}};
    for (const auto& [c, field] : lists) {
        // The structured bindings are copied into named captures, which C++17 lambdas need because
        // structured bindings cannot be captured directly.
        connect(c, &QComboBox::activated, this, [this, c = c, field = field] {
            if (!storing()) return;
            (m_ctx.project.ent.*field)[Ix(m_app)] = FromQt(c->currentText());
            m_ctx.project.MarkModified();
        });
    }
    connect(m_file2, &QLineEdit::textChanged, this, [this] {
        if (!storing()) return;
        m_ctx.project.ent.EntityFileName2[Ix(m_app)] = FromQt(m_file2->text());
        m_ctx.project.MarkModified();
    });
    return page;
}

// The security page has the account control attribute and its value, plus four tracking check
// boxes. fill enables the first two for applications other than 1 and the last two for application
// 1. All of these values are written only by accept.
QWidget* AppConfigDialog::buildSecurityPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SecurityTabSheet1"));
    auto* v = new QVBoxLayout(page);
    m_ctrlAttr = Edit(page, QStringLiteral("AccntCtrlAttrEdit1"), 80);
    auto* copy = Button(page, QStringLiteral("Copy"), QStringLiteral("AccntCtrlAttrCopyButton1"));
    copy->setToolTip(QString::fromLatin1(kCopyHint));
    auto* row = Row(page, QStringLiteral("Account Ctrl attr:"),
                    QStringLiteral("AccntCtrlAttrLabel1"), m_ctrlAttr);
    row->addWidget(copy);
    v->addLayout(row);
    m_ctrlValue = Edit(page, QStringLiteral("AccntCtrlValueEdit1"), 25);
    m_ctrlValue->setToolTip(QStringLiteral("Account Enabled Value"));
    v->addLayout(
        Row(page, QStringLiteral("Value:"), QStringLiteral("AccntCtrlValueLabel1"), m_ctrlValue));
    auto* sec = new QGroupBox(QStringLiteral("Account Security"), page);
    sec->setObjectName(QStringLiteral("AccountSecurityGroupBox1"));
    auto* sv = new QVBoxLayout(sec);
    auto* items = new QGroupBox(QStringLiteral("Items"), sec);
    items->setObjectName(QStringLiteral("ItemsGroupBox1"));
    auto* iv = new QVBoxLayout(items);
    const char* const texts[] = {"Track Enabled in App but Disabled in App1",
                                 "Track Disabled in App but Enabled in App1",
                                 "Track Disabled account in App1 Active Location",
                                 "Track Enabled account in App1 Inactive Location"};
    // texts has four captions and is indexed by this loop, so m_track must hold no more than four
    // boxes.
    for (std::size_t i = 0; i < m_track.size(); ++i) {
        m_track[i] = new QCheckBox(QString::fromLatin1(texts[i]), items);
        m_track[i]->setObjectName(QStringLiteral("TrackCheckBox%1").arg(i + 1));
        iv->addWidget(m_track[i]);
    }
    sv->addWidget(items);
    v->addWidget(sec);
    v->addStretch();
    // Copy takes the attribute name of the selected schema grid row.
    connect(copy, &QPushButton::clicked, this, [this] { copyAttribute(m_ctrlAttr); });
    return page;
}

// The XML page has one edit per element name of the user header. fill and accept pair m_xml[i]
// with EntityXMLheaderUser1[k][i + 1], so that field's index 0 is not used by this page.
QWidget* AppConfigDialog::buildXmlPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("XMLTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("XML headers"), page);
    box->setObjectName(QStringLiteral("XMLHeadersGroupBox1"));
    auto* bv = new QVBoxLayout(box);
    bv->addWidget(Caption(box, QStringLiteral("User class 1"), QStringLiteral("UserClass1Label1")));
    // Each element name one level deeper than the one before.
    for (std::size_t i = 0; i < m_xml.size(); ++i) {
        auto* h = new QHBoxLayout;
        // Indentation grows by 24 pixels per level: 24 for the first edit, 48 for the second, and
        // so on.
        h->addSpacing(static_cast<int>(24 * (i + 1)));
        h->addWidget(
            Caption(box, QStringLiteral("<"), QStringLiteral("XMLOpenLabel%1").arg(i + 1)));
        m_xml[i] = Edit(box, QStringLiteral("XMLUser1Edit%1").arg(i + 1), 20);
        m_xml[i]->setMinimumWidth(160);
        h->addWidget(m_xml[i]);
        h->addWidget(
            Caption(box, QStringLiteral(">"), QStringLiteral("XMLCloseLabel%1").arg(i + 1)));
        h->addStretch();
        bv->addLayout(h);
    }
    v->addWidget(box);
    v->addStretch();
    return page;
}

// The LDAP page has four context edits and an object class filter, all copied out only by accept.
QWidget* AppConfigDialog::buildLdapPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("LDAPTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* box = new QGroupBox(QStringLiteral("LDAP context"), page);
    box->setObjectName(QStringLiteral("LDAPContextGroupBox1"));
    box->setToolTip(
        QStringLiteral("QAV will validate context scope on User then Base if User blank"));
    auto* form = new QFormLayout(box);
    m_ldapBase = Edit(box, QStringLiteral("LDAPBaseEdit1"), 128);
    m_ldapUser = Edit(box, QStringLiteral("LDAPUserEdit1"), 128);
    m_ldapActive = Edit(box, QStringLiteral("LDAPActiveEdit1"), 128);
    m_ldapInactive = Edit(box, QStringLiteral("LDAPInactiveEdit1"), 128);
    form->addRow(QStringLiteral("Base"), m_ldapBase);
    form->addRow(QStringLiteral("User"), m_ldapUser);
    form->addRow(QStringLiteral("Active"), m_ldapActive);
    form->addRow(QStringLiteral("Inactive"), m_ldapInactive);
    v->addWidget(box);
    m_ldapClass = Edit(page, QStringLiteral("LDAPClassEdit1"), 128);
    auto* hint = Button(page, QStringLiteral("?"), QStringLiteral("LDAPClassHintButton1"));
    auto* row = Row(page, QStringLiteral("Include only the following Class:"),
                    QStringLiteral("LDAPClassLabel1"), m_ldapClass);
    row->addWidget(hint);
    v->addLayout(row);
    v->addStretch();
    connect(hint, &QPushButton::clicked, this, [this] { m_ctx.host.showMessage(kClassHint); });
    return page;
}

// The aux page names the auxiliary input file. Copy and typing both write EntityFileNameAux1, and
// the labels only describe the file's fixed two-field layout.
QWidget* AppConfigDialog::buildAuxPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("AuxTabSheet1"));
    auto* v = new QVBoxLayout(page);
    auto* text = Caption(page,
                         QStringLiteral("The auxiliary (aux) file is a user ediitable text file "
                                        "comprising an entitlement/value pair delimited by the # "
                                        "character "),
                         QStringLiteral("AuxTextLabel1"));
    text->setWordWrap(true);
    v->addWidget(text);
    m_auxFile = Edit(page, QStringLiteral("AuxFileEdit1"), 128);
    auto* copy = Button(page, QStringLiteral("Copy"), QStringLiteral("AuxFileCopyButton1"));
    auto* row =
        Row(page, QStringLiteral("Aux Input File 1"), QStringLiteral("AuxFileLabel1"), m_auxFile);
    row->addWidget(copy);
    v->addLayout(row);
    auto* layout = new QHBoxLayout;
    int n = 1;
    for (const char* t :
         {"Auxiliary file fixed schema:", "Entitlement name", "#", "Entitlement value"}) {
        layout->addWidget(
            Caption(page, QString::fromLatin1(t), QStringLiteral("AuxSchemaLabel%1").arg(n++)));
    }
    layout->addStretch();
    v->addLayout(layout);
    v->addStretch();
    connect(copy, &QPushButton::clicked, this,
            [this] { copyInto(m_auxFile, &EntityR::EntityFileNameAux1); });
    connect(m_auxFile, &QLineEdit::textChanged, this, [this] {
        if (!storing()) return;
        m_ctx.project.ent.EntityFileNameAux1[Ix(m_app)] = FromQt(m_auxFile->text());
        m_ctx.project.MarkModified();
    });
    return page;
}

// The special account page selects Off, Table or File, names the special account file, and keeps
// the attribute and the list of masks. The mask list is edited only in the widget; accept passes
// maskRows() to SaveAppConfigDialog.
QWidget* AppConfigDialog::buildSpecialPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("SpecialAccountTabSheet1"));
    auto* v = new QVBoxLayout(page);
    m_samSelect = List(page, QStringLiteral("SAMSelectComboBox1"),
                       {QStringLiteral("Off"), QStringLiteral("Table"), QStringLiteral("File")});
    auto* sel = Row(page, QStringLiteral("Special Account Select"),
                    QStringLiteral("SAMSelectLabel1"), m_samSelect);
    sel->addStretch(2);
    v->addLayout(sel);

    auto* fileBox = new QGroupBox(QStringLiteral("Special Account File"), page);
    fileBox->setObjectName(QStringLiteral("SAMFileGroupBox1"));
    auto* fv = new QVBoxLayout(fileBox);
    m_samFile = Edit(fileBox, QStringLiteral("SAMFileEdit1"), 128);
    auto* copyFile = Button(fileBox, QStringLiteral("Copy"), QStringLiteral("SAMFileCopyButton1"));
    auto* frow = new QHBoxLayout;
    frow->addWidget(m_samFile, 1);
    frow->addWidget(copyFile);
    fv->addLayout(frow);
    auto* layout = new QHBoxLayout;
    int n = 1;
    for (const char* t :
         {"Special Account file fixed schema:", "Account Attribute", "#", "Account Mask"}) {
        layout->addWidget(
            Caption(fileBox, QString::fromLatin1(t), QStringLiteral("SAMSchemaLabel%1").arg(n++)));
    }
    layout->addStretch();
    fv->addLayout(layout);
    v->addWidget(fileBox);

    auto* table = new QGroupBox(QStringLiteral("Special Account Table"), page);
    table->setObjectName(QStringLiteral("SAMTableGroupBox1"));
    auto* tv = new QVBoxLayout(table);
    m_samAttr = Edit(table, QStringLiteral("SAMAttrEdit1"), 128);
    auto* copyAttr = Button(table, QStringLiteral("Copy"), QStringLiteral("SAMAttrCopyButton1"));
    copyAttr->setToolTip(QString::fromLatin1(kCopyHint));
    auto* arow = Row(table, QStringLiteral("Special Account Attribute"),
                     QStringLiteral("SAMAttrLabel1"), m_samAttr);
    arow->addWidget(copyAttr);
    tv->addLayout(arow);
    m_samMask = Edit(table, QStringLiteral("SAMMaskEdit1"), 50);
    auto* mrow = Row(table, QStringLiteral("Special Account Mask"), QStringLiteral("SAMMaskLabel1"),
                     m_samMask);
    auto* add = Button(table, QStringLiteral("Add"), QStringLiteral("SAMAddButton1"));
    auto* del = Button(table, QStringLiteral("Delete"), QStringLiteral("SAMDeleteButton1"));
    auto* clear = Button(table, QStringLiteral("Clear"), QStringLiteral("SAMClearButton1"));
    for (QPushButton* b : {add, del, clear}) mrow->addWidget(b);
    tv->addLayout(mrow);
    m_masks = new QListWidget(table);
    m_masks->setObjectName(QStringLiteral("SAMStringGrid1"));
    tv->addWidget(m_masks, 1);
    v->addWidget(table, 1);

    connect(m_samSelect, &QComboBox::activated, this, [this](int entry) {
        if (!storing()) return;
        // The entry number is stored as text: Off "0", Table "1", File "2". fill maps these
        // strings back to the same entries.
        m_ctx.project.ent.EntitySpecialAccountMaskSelect[Ix(m_app)] = std::to_string(entry);
        m_ctx.project.MarkModified();
    });
    connect(copyFile, &QPushButton::clicked, this,
            [this] { copyInto(m_samFile, &EntityR::EntityFileNameSAM1); });
    // A typed name is kept like the other file names, so what the page shows is saved.
    connect(m_samFile, &QLineEdit::textChanged, this, [this] {
        if (!storing()) return;
        m_ctx.project.ent.EntityFileNameSAM1[Ix(m_app)] = FromQt(m_samFile->text());
        m_ctx.project.MarkModified();
    });
    connect(copyAttr, &QPushButton::clicked, this, [this] { copyAttribute(m_samAttr); });
    connect(add, &QPushButton::clicked, this, &AppConfigDialog::addMask);
    connect(del, &QPushButton::clicked, this, [this] {
        // takeItem hands the item back to the caller, so it must be deleted here. With no current
        // row nothing is removed.
        if (m_masks->currentRow() >= 0) delete m_masks->takeItem(m_masks->currentRow());
    });
    // Clear acts on the widget alone; the saved masks change only when accept runs.
    connect(clear, &QPushButton::clicked, m_masks, &QListWidget::clear);
    return page;
}

// ---- Opening --------------------------------------------------------------------------

bool AppConfigDialog::openFor(int k) {
    // Application numbers run from 1 to kAppCount. 0, negative numbers and kAppCount + 1 are
    // reported and refused without touching the dialog.
    if (k > kAppCount || k < 1) {
        m_ctx.host.showMessage("qavEntConf - Entity out of range: " + std::to_string(k));
        return false;
    }
    // Not in use: its settings are not this application's, and OK would write them over
    // the application's files.
    if (!AppInUse(m_ctx.project, k)) return false;
    // Mode 5 lasts through the page change, clearAll and fill. The tab handler acts only in mode
    // 0.
    m_mode = 5;
    m_app = k;
    m_pages->setCurrentIndex(kUserFile);
    // The snapshot is taken before fill, so Cancel also undoes the values fill writes: the "AUTO"
    // and "CRLF" defaults and the schema file name stores.
    m_snapshot = m_ctx.project.ent;
    m_snapshotModified = m_ctx.project.state.ProjectModified;
    // Clearing first keeps a previously opened application's values out of controls that fill
    // leaves alone, such as the grid when no schema is loaded.
    clearAll();
    fill();
    m_mode = 0;
    // Runs after mode returns to 0, so the folder for the page now shown is listed once.
    showPageFolder();
    return true;
}

// Empties every control for a fresh load. m_path and m_file are kept, as are line edits whose
// parent is the row editor. The non-editable combos go blank at index -1. The editable type and
// SV/MV combos select entry 0 and then clear their edit text. The grid, masks and counts are
// emptied.
void AppConfigDialog::clearAll() {
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        if (e != m_path && e != m_file && e->parent() != m_rowEditor) e->clear();
    }
    for (QComboBox* c : {m_detect, m_lineTerm, m_inputType, m_header, m_quotes, m_lineTerm2,
                         m_inputType2, m_header2, m_quotes2, m_samSelect}) {
        c->setCurrentIndex(-1);
    }
    for (QComboBox* c : {m_attrType, m_attrSvmv}) {
        c->setCurrentIndex(0);
        c->setEditText(QString());
    }
    m_attrSpecial->setCurrentIndex(0);
    for (QCheckBox* b : m_track) b->setChecked(false);
    m_masks->clear();
    // setGrid({}) also runs setGrid's header-order reset.
    setGrid({});
    resetCounts();
}

// Loads the opened application's values from the project into every control and sets the header
// labels. It also normalizes a few stored values in the process and picks the starting page.
void AppConfigDialog::fill() {
    Project& p = m_ctx.project;
    EntityR& e = p.ent;
    const std::size_t k = Ix(m_app);
    // Called before the labels are set, so the Conf File label shows the name as it stands after
    // this call.
    EnsureConfFileName(m_ctx, m_app);
    m_title->setText(QStringLiteral("%1: ").arg(m_app) + ToQt(e.systemname[k].view()) +
                     QStringLiteral(" Configuration"));
    m_appType->setText(QStringLiteral("App Type: ") + ToQt(e.systemtype[k].view()));
    m_entity->setText(QStringLiteral("Entity:%1").arg(m_app));
    m_projNo->setText(QStringLiteral("Project No:") + ToQt(p.rec.ProjNo.view()));
    m_confFile->setText(QStringLiteral("Conf File: ") + ToQt(e.EntityConfFileName[k].view()));

    // With a blank project path, m_file stays "*.*" and the path has no added slash. Otherwise
    // m_file is preset to the application's conf file name.
    m_file->setText(QStringLiteral("*.*"));
    m_path->setText(PathToQt(p.rec.ProjPath.str()));
    if (!IsBlank(p.rec.ProjPath.view())) {
        m_file->setText(ToQt(e.EntityConfFileName[k].view()));
        m_path->setText(WithSlash(m_path->text()));
    }

    m_mainFile->setText(ToQt(e.EntityFileName[k].view()));
    m_file2->setText(ToQt(e.EntityFileName2[k].view()));
    m_auxFile->setText(ToQt(e.EntityFileNameAux1[k].view()));
    m_samFile->setText(ToQt(e.EntityFileNameSAM1[k].view()));
    m_delim->setText(ToQt(e.EntityCSVdelim[k].view()));
    m_entDelim->setText(ToQt(e.EntityCSVentitlementdelim[k].view()));
    m_delim2->setText(ToQt(e.EntityCSVdelim2[k].view()));
    m_entDelim2->setText(ToQt(e.EntityCSVentitlementdelim2[k].view()));
    m_csvHeader->setText(ToQt(e.EntityCSVheaderDetect[k]));
    m_skipLines->setText(ToQt(e.EntityHeaderSkipLines[k].view()));
    m_skipText->setText(ToQt(e.EntitySkipLinesContain[k].view()));
    m_ctrlAttr->setText(ToQt(e.EntityAccntCtrlAttr[k].view()));
    m_ctrlValue->setText(ToQt(e.EntityAccntCtrlAttrVal[k].view()));
    m_samAttr->setText(ToQt(e.EntitySpecialAccountMaskAttr[k].view()));
    m_ldapBase->setText(ToQt(e.EntityLDAPbaseContext[k].view()));
    m_ldapUser->setText(ToQt(e.EntityLDAPUserContext[k].view()));
    m_ldapActive->setText(ToQt(e.EntityLDAPactiveContext[k].view()));
    m_ldapInactive->setText(ToQt(e.EntityLDAPinactiveContext[k].view()));
    m_ldapClass->setText(ToQt(e.EntityLDAPobjClass[k].view()));
    for (std::size_t i = 0; i < m_xml.size(); ++i) {
        m_xml[i]->setText(ToQt(e.EntityXMLheaderUser1[k][i + 1].view()));
    }

    const std::string_view sel = e.EntitySpecialAccountMaskSelect[k].view();
    // "0", "1" and "2" select Off, Table and File. Any other text leaves the list blank.
    m_samSelect->setCurrentIndex(sel == "0" ? 0 : sel == "1" ? 1 : sel == "2" ? 2 : -1);
    // An unknown type shows the empty first entry.
    m_inputType->setCurrentIndex(std::max(0, EntryOf(m_inputType, e.EntityInputType[k].view())));
    m_inputType2->setCurrentIndex(std::max(0, EntryOf(m_inputType2, e.EntityInputType2[k].view())));
    // Only an exact "Y" shows Y; a blank or any other value shows N. The stored value is left as
    // it was.
    m_header->setCurrentIndex(e.EntityCSVHeaderYN[k] == "Y" ? 0 : 1);
    m_quotes->setCurrentIndex(e.EntityCSVoptQuotes[k] == "Y" ? 0 : 1);
    m_header2->setCurrentIndex(e.EntityCSVHeaderYN2[k] == "Y" ? 0 : 1);
    m_quotes2->setCurrentIndex(e.EntityCSVoptQuotes2[k] == "Y" ? 0 : 1);
    // Any value other than "MAN", blank included, shows AUTO and is written back as "AUTO". The
    // setting then matches what the list shows.
    if (e.EntityPathAutoMan[k] == "MAN") {
        m_detect->setCurrentIndex(1);
    } else {
        m_detect->setCurrentIndex(0);
        e.EntityPathAutoMan[k] = "AUTO";
    }
    // The same rule for both files' line ends: anything but "LF" shows CRLF and is stored as
    // "CRLF".
    const std::pair<QComboBox*, PerApp<BText<5>>*> ends[] = {
        {m_lineTerm, &e.EntityFileReturnMethod}, {m_lineTerm2, &e.EntityFileReturnMethod2}};
    for (const auto& [c, field] : ends) {
        if ((*field)[k] == "LF") {
            c->setCurrentIndex(1);
        } else {
            c->setCurrentIndex(0);
            (*field)[k] = "CRLF";
        }
    }

    // When EntityVersion is "1", the stored schema file name is stored again with the extra
    // argument true. A blank name is stored as empty. The edit then shows the field as it stands
    // after both calls.
    if (e.EntityVersion[k] == "1")
        p.StoreSchemaFileName(m_app, e.EntitySchFileName[k].view(), true);
    if (IsBlank(e.EntitySchFileName[k].view())) p.StoreSchemaFileName(m_app, "");
    m_schemaFile->setText(ToQt(e.EntitySchFileName[k].view()));

    // The masks are kept as one field and split by SplitMasks into list entries.
    for (const std::string& mask : SplitMasks(e.EntitySpecialAccountMask[k].view())) {
        m_masks->addItem(ToQt(mask));
    }
    const bool app1 = m_app == 1;
    // app1 == (i >= 2) enables boxes 2 and 3 for application 1 and boxes 0 and 1 for every other
    // application. Application 1's two settings are single values, while the others are indexed by
    // application.
    for (std::size_t i = 0; i < m_track.size(); ++i) m_track[i]->setEnabled(app1 == (i >= 2));
    if (app1) {
        m_track[2]->setChecked(e.EntitySecTrackDisabledIDVactiveLoc == 1);
        m_track[3]->setChecked(e.EntitySecTrackEnabledIDVinactiveLoc == 1);
    } else {
        m_track[0]->setChecked(e.EntitySecTrackEnabledEntDisabledIDV[k] == 1);
        m_track[1]->setChecked(e.EntitySecTrackDisabledEntEnabledIDV[k] == 1);
    }
    // The grid is filled only when the schema is marked loaded; otherwise it stays empty from
    // clearAll, with blank counts.
    if (p.rec.SchemaLoaded[k] != 0) {
        setGrid(GridFromSchema(p.schema[k]));
        refreshCounts();
    }
    // A main input file name that IsNullValue does not treat as null opens the dialog on the User
    // Schema page instead of User File.
    if (!IsNullValue(e.EntityFileName[k].view())) m_pages->setCurrentIndex(kUserSchema);
}

// ---- Folder and file lists ------------------------------------------------------------

void AppConfigDialog::showPageFolder() {
    // The four input pages show DialogInputFolder and the rest show DialogProjectFolder. An empty
    // folder falls back to ".", which QDir makes absolute against the current directory before the
    // slash is added.
    if (m_app == 0) return;
    const int page = m_pages->currentIndex();
    const bool input = page == kUserFile || page == kGroup || page == kAux || page == kSpecial;
    const std::string folder =
        input ? DialogInputFolder(m_ctx, m_app) : DialogProjectFolder(m_ctx, m_app);
    showFolder(
        WithSlash(QDir(PathToQt(folder.empty() ? std::string(".") : folder)).absolutePath()));
}

// Remembers the folder, selects it in the tree when the model knows it, and lists its files by
// name, ignoring case. The file list is refreshed even when the tree has no matching entry.
void AppConfigDialog::showFolder(const QString& folder) {
    m_shownFolder = folder;
    const QModelIndex index = m_folderModel->index(folder);
    if (index.isValid()) {
        m_folders->setCurrentIndex(index);
        m_folders->scrollTo(index);
    }
    m_files->clear();
    m_files->addItems(QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase));
}

// A folder click always updates the tree, file list and path edit. EntityPath is written only on
// the four input pages and only when storing() allows. On the other pages a click just browses.
void AppConfigDialog::folderChosen(const QString& folder) {
    showFolder(folder);
    m_path->setText(folder);
    const int page = m_pages->currentIndex();
    if (storing() && (page == kUserFile || page == kGroup || page == kAux || page == kSpecial)) {
        m_ctx.project.ent.EntityPath[Ix(m_app)] = PathFromQt(WithSlash(folder));
        m_ctx.project.MarkModified();
    }
}

// ---- Immediate stores -----------------------------------------------------------------

void AppConfigDialog::typeChosen(int n) {
    if (!storing()) return;
    EntityR& e = m_ctx.project.ent;
    const std::size_t k = Ix(m_app);
    const bool main = n == 1;
    QComboBox* type = main ? m_inputType : m_inputType2;
    QLineEdit* delim = main ? m_delim : m_delim2;
    QLineEdit* entDelim = main ? m_entDelim : m_entDelim2;
    QComboBox* header = main ? m_header : m_header2;
    QComboBox* quotes = main ? m_quotes : m_quotes2;
    const std::string chosen = FromQt(type->currentText());
    (main ? e.EntityInputType : e.EntityInputType2)[k] = chosen;
    InputTypeDefaults d{};
    if (DefaultsOfInputType(chosen, d)) {
        // The main file's delimiter edits store as they change; the second file's on OK.
        delim->setText(QString::fromLatin1(d.delim));
        entDelim->setText(QString::fromLatin1(d.entitlementDelim));
        // setCurrentIndex does not emit activated, so the list store handlers do not run here. A
        // default that is neither "Y" nor "N" leaves the list blank at -1.
        header->setCurrentIndex(EntryOf(header, d.header));
        quotes->setCurrentIndex(EntryOf(quotes, d.quotes));
        // The lists show the defaults: the settings must say the same.
        (main ? e.EntityCSVHeaderYN : e.EntityCSVHeaderYN2)[k] = d.header;
        (main ? e.EntityCSVoptQuotes : e.EntityCSVoptQuotes2)[k] = d.quotes;
    }
    m_ctx.project.MarkModified();
}

// Copies the file name picked in the left panel into edit and into field. Nothing happens without
// an opened application or when FileNamePickable refuses the name. m_mode is 2 only while the edit
// is set, and the field is then written directly from name.
void AppConfigDialog::copyInto(QLineEdit* edit, PerApp<BText<128>> EntityR::*field) {
    const std::string name = FromQt(m_file->text());
    if (m_app == 0 || !FileNamePickable(name, FilePick::kCopy)) return;
    m_mode = 2;
    edit->setText(m_file->text());
    m_mode = 0;
    (m_ctx.project.ent.*field)[Ix(m_app)] = name;
    m_ctx.project.MarkModified();
}

void AppConfigDialog::copyAttribute(QLineEdit* edit) {
    // currentRow() is a logical row, so the name comes from the row under the selection wherever
    // it has been dragged. No selection or an empty first cell leaves the edit unchanged.
    const int row = m_grid->currentRow();
    if (row < 0 || m_grid->item(row, 0) == nullptr) return;
    edit->setText(m_grid->item(row, 0)->text());
}

// ---- Schema grid ----------------------------------------------------------------------

SchemaGrid AppConfigDialog::gridRows() const {
    SchemaGrid rows;
    const QHeaderView* order = m_grid->verticalHeader();
    for (int visual = 0; visual < m_grid->rowCount(); ++visual) {
        const int r = order->logicalIndex(visual);
        auto cell = [&](int c) {
            const QTableWidgetItem* item = m_grid->item(r, c);
            return item ? FromQt(item->text()) : std::string();
        };
        rows.push_back({cell(0), cell(1), cell(2), cell(3), cell(4), cell(5)});
    }
    return rows;
}

// Masks in list order, as passed to CheckNewMask and saved by accept.
std::vector<std::string> AppConfigDialog::maskRows() const {
    std::vector<std::string> masks;
    for (int i = 0; i < m_masks->count(); ++i) masks.push_back(FromQt(m_masks->item(i)->text()));
    return masks;
}

void AppConfigDialog::setGrid(const SchemaGrid& rows) {
    // The flag keeps itemChanged raised while rows are removed from reaching cellEdited.
    m_gridFilling = true;
    m_grid->setRowCount(0);
    // Dragged rows go back to their own places before new rows come in.
    QHeaderView* order = m_grid->verticalHeader();
    for (int i = 0; i < order->count(); ++i) order->moveSection(order->visualIndex(i), i);
    m_gridFilling = false;
    // Each appended row sets and clears m_gridFilling itself.
    for (const SchemaGridRow& r : rows) appendGridRow(r);
}

// Adds one row at the bottom, with six items in SchemaGridRow's field order, all owned by the
// table. m_gridFilling is held while the items are set because setItem emits itemChanged.
void AppConfigDialog::appendGridRow(const SchemaGridRow& row) {
    m_gridFilling = true;
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    const std::string* cells[] = {&row.name, &row.nameRef, &row.type,
                                  &row.svmv, &row.length,  &row.special};
    for (int c = 0; c < 6; ++c) {
        auto* item = new QTableWidgetItem(ToQt(*cells[c]));
        // The name a cell edit falls back to when the new one is refused.
        if (c == 0) item->setData(Qt::UserRole, item->text());
        m_grid->setItem(r, c, item);
    }
    m_gridFilling = false;
}

// Total Rows counts every grid row. Rows loaded to memory is whatever LoadedRowCount returns for
// those same rows.
void AppConfigDialog::refreshCounts() {
    const SchemaGrid rows = gridRows();
    m_totalRows->setText(QString::number(rows.size()));
    m_loadedRows->setText(QString::number(LoadedRowCount(rows)));
}

void AppConfigDialog::resetCounts() {
    m_totalRows->clear();
    m_loadedRows->clear();
}

// Builds a row from the entry controls and lets CheckNewSchemaRow decide its fate. A duplicate is
// reported and every entry kept, so the name can be changed. An invalid row is reported and the
// name fields cleared. An accepted row, possibly altered by the check, is appended and selected.
// Type, SV/MV and length keep their values after either of the last two outcomes.
void AppConfigDialog::addRow() {
    const SchemaGridRow entry{
        FromQt(m_attrName->text()),        FromQt(m_attrNameRef->text()),
        FromQt(m_attrType->currentText()), FromQt(m_attrSvmv->currentText()),
        FromQt(m_attrLength->text()),      FromQt(m_attrSpecial->currentText())};
    const NewSchemaRow r = CheckNewSchemaRow(gridRows(), entry);
    if (r.outcome == NewSchemaRow::Outcome::kDuplicate) {
        m_ctx.host.showMessage(r.message);
        return;
    }
    if (r.outcome == NewSchemaRow::Outcome::kInvalid) {
        m_ctx.host.showMessage(r.message);
    } else {
        appendGridRow(r.row);
        m_grid->selectRow(m_grid->rowCount() - 1);
        refreshCounts();
    }
    m_attrName->clear();
    m_attrNameRef->clear();
    m_attrSpecial->setCurrentIndex(0);
}

// Removes the logical current row, which is the one selected wherever it is shown. With no
// selection nothing happens.
void AppConfigDialog::deleteRow() {
    const int row = m_grid->currentRow();
    if (row < 0) return;
    m_grid->removeRow(row);
    refreshCounts();
}

// Empties only the grid and counts; the saved schema changes only when accept runs.
void AppConfigDialog::clearRows() {
    setGrid({});
    resetCounts();
}

// Checks an in-place name edit. While m_gridFilling is set the call is ignored. A name in column 0
// is cleaned by SchemaRowName and checked against the rows by visual position. If the name is
// taken, the last accepted name kept under Qt::UserRole comes back; otherwise the cleaned name is
// shown and becomes the new fallback. Other columns only refresh the counts.
void AppConfigDialog::cellEdited(QTableWidgetItem* item) {
    if (m_gridFilling) return;
    if (item->column() == 0) {
        const std::string name = SchemaRowName(FromQt(item->text()));
        SchemaGrid rows = gridRows();
        const int visual = m_grid->verticalHeader()->visualIndex(item->row());
        // setText below emits itemChanged again; the flag stops that from re-entering this check.
        m_gridFilling = true;
        if (SchemaNameTaken(rows, name, visual)) {
            m_ctx.host.showMessage(kEntryExistsText);
            item->setText(item->data(Qt::UserRole).toString());
        } else {
            item->setText(ToQt(name));
            item->setData(Qt::UserRole, item->text());
        }
        m_gridFilling = false;
    }
    refreshCounts();
}

// row is logical, while gridRows() is in visual order, so the visual index picks the same row. The
// editor's label shows that position counted from 1.
void AppConfigDialog::editRow(int row) {
    if (row < 0 || row >= m_grid->rowCount()) return;
    const SchemaGrid rows = gridRows();
    const int visual = m_grid->verticalHeader()->visualIndex(row);
    m_rowEditor->fill(visual + 1, rows[static_cast<std::size_t>(visual)]);
    int result = QDialog::Rejected;
    // With m_rowDriver set, the editor is shown without a modal loop and the driver is called with
    // it. If it is still open afterwards it is rejected before the result is read. Without a
    // driver, exec() runs the editor modally.
    if (m_rowDriver) {
        m_rowEditor->show();
        m_rowDriver(*m_rowEditor);
        if (m_rowEditor->isVisible()) m_rowEditor->reject();
        result = m_rowEditor->result();
    } else {
        result = m_rowEditor->exec();
    }
    if (result != QDialog::Accepted) return;
    const SchemaGridRow edited = m_rowEditor->row();
    // Any result other than Accepted changes nothing. A name already used at another position is
    // reported and the row keeps its old values.
    if (SchemaNameTaken(rows, edited.name, visual)) {
        m_ctx.host.showMessage(kEntryExistsText);
        return;
    }
    m_gridFilling = true;
    const std::string* cells[] = {&edited.name, &edited.nameRef, &edited.type,
                                  &edited.svmv, &edited.length,  &edited.special};
    for (int c = 0; c < 6; ++c) m_grid->item(row, c)->setText(ToQt(*cells[c]));
    // The accepted name becomes the fallback that cellEdited restores after a refused in-place
    // edit.
    m_grid->item(row, 0)->setData(Qt::UserRole, m_grid->item(row, 0)->text());
    m_gridFilling = false;
    refreshCounts();
}

// Loads a schema file picked in the left panel as a template into the grid. Without an opened
// application, or when FileNamePickable refuses the name, nothing changes. The schema file edit
// shows the template's name while LoadSchemaForEdit runs.
void AppConfigDialog::loadTemplate() {
    const std::string chosen = FromQt(m_file->text());
    if (m_app == 0 || !FileNamePickable(chosen, FilePick::kTemplate)) return;
    const QString own = m_schemaFile->text();
    m_schemaFile->setText(ToQt(chosen));
    const FileResult r = LoadSchemaForEdit(m_ctx, m_app, chosen, true);
    if (r == kFileDone) {
        std::vector<std::string> dropped;
        // Names that GridFromTemplate drops are collected and reported in one message, joined with
        // ", ".
        setGrid(GridFromTemplate(m_ctx.project.tempSchema, &dropped));
        refreshCounts();
        if (!dropped.empty()) {
            std::string names;
            for (const std::string& n : dropped) names += (names.empty() ? "" : ", ") + n;
            m_ctx.host.showMessage(std::string(kEntryExistsText) + ": " + names);
        }
    } else {
        m_ctx.host.showMessage("Cannot open schema file: " + DialogProjectFolder(m_ctx, m_app) +
                               chosen);
    }
    // The rows are the template's; the file they are saved to stays the application's own.
    m_schemaFile->setText(own);
    // The schema file name is stored again from the saved text whether or not the template loaded.
    m_ctx.project.StoreSchemaFileName(m_app, FromQt(own));
}

// Reads the main input file's CSV header through ReadCsvHeader. If nothing was read, the dialog
// stays as it was. The header text is shown either way, but the grid is replaced only if the user
// answers yes; the old rows stay on no.
void AppConfigDialog::readCsvHeader() {
    if (m_app == 0) return;
    const CsvHeaderRead r = ReadCsvHeader(m_ctx, m_app);
    if (!r.read) return;
    m_csvHeader->setText(ToQt(r.shown));
    if (!m_ctx.host.askYesNo(kCreateSchemaQuestion)) return;
    setGrid(CreateSchemaFromHeader(m_ctx, r.fields));
    refreshCounts();
}

// CheckNewMask returns the text of a refusal, and an empty result accepts the mask. A refused mask
// is reported and not added. The mask edit keeps its text in both cases.
void AppConfigDialog::addMask() {
    const std::string mask = FromQt(m_samMask->text());
    const std::string refusal = CheckNewMask(maskRows(), mask);
    if (!refusal.empty()) {
        m_ctx.host.showMessage(refusal);
        return;
    }
    m_masks->addItem(ToQt(mask));
}

// ---- OK and Cancel --------------------------------------------------------------------

void AppConfigDialog::accept() {
    // Without an opened application there is nothing to save, so the dialog closes through the
    // base reject, skipping this class's reject override.
    if (m_app == 0) {
        QDialog::reject();
        return;
    }
    const SchemaGrid rows = gridRows();
    // Two rows of one name would give two value positions one name: the grid must be fixed.
    if (const std::vector<std::string> twice = DuplicateNames(rows); !twice.empty()) {
        std::string names;
        for (const std::string& n : twice) names += (names.empty() ? "" : ", ") + n;
        m_ctx.host.showMessage(kDuplicateRowsText + names);
        return;
    }
    Project& p = m_ctx.project;
    EntityR& e = p.ent;
    const std::size_t k = Ix(m_app);
    // A blank schema file edit leaves the stored name as it was.
    if (!IsBlank(FromQt(m_schemaFile->text()))) {
        p.StoreSchemaFileName(m_app, FromQt(m_schemaFile->text()));
    }
    // These fields have no change handlers, or, for the main file's delimiters, are copied again;
    // this is where they reach the settings.
    e.EntityCSVdelim[k] = FromQt(m_delim->text());
    e.EntityCSVentitlementdelim[k] = FromQt(m_entDelim->text());
    e.EntityCSVdelim2[k] = FromQt(m_delim2->text());
    e.EntityCSVentitlementdelim2[k] = FromQt(m_entDelim2->text());
    e.EntityCSVheaderDetect[k] = FromQt(m_csvHeader->text());
    e.EntityHeaderSkipLines[k] = FromQt(m_skipLines->text());
    e.EntitySkipLinesContain[k] = FromQt(m_skipText->text());
    e.EntityAccntCtrlAttr[k] = FromQt(m_ctrlAttr->text());
    e.EntityAccntCtrlAttrVal[k] = FromQt(m_ctrlValue->text());
    e.EntitySpecialAccountMaskAttr[k] = FromQt(m_samAttr->text());
    for (std::size_t i = 0; i < m_xml.size(); ++i) {
        e.EntityXMLheaderUser1[k][i + 1] = FromQt(m_xml[i]->text());
    }
    e.EntityLDAPbaseContext[k] = FromQt(m_ldapBase->text());
    e.EntityLDAPUserContext[k] = FromQt(m_ldapUser->text());
    e.EntityLDAPactiveContext[k] = FromQt(m_ldapActive->text());
    e.EntityLDAPinactiveContext[k] = FromQt(m_ldapInactive->text());
    e.EntityLDAPobjClass[k] = FromQt(m_ldapClass->text());
    // Only the two boxes enabled for this application are read, matching how fill loaded them.
    if (m_app == 1) {
        e.EntitySecTrackDisabledIDVactiveLoc = m_track[2]->isChecked() ? 1 : 0;
        e.EntitySecTrackEnabledIDVinactiveLoc = m_track[3]->isChecked() ? 1 : 0;
    } else {
        e.EntitySecTrackEnabledEntDisabledIDV[k] = m_track[0]->isChecked() ? 1 : 0;
        e.EntitySecTrackDisabledEntEnabledIDV[k] = m_track[1]->isChecked() ? 1 : 0;
    }
    // Grid rows in their shown order and the mask list go to SaveAppConfigDialog before the dialog
    // closes. The snapshot is not restored, so the immediate stores stay.
    SaveAppConfigDialog(m_ctx, m_app, rows, maskRows());
    QDialog::accept();
}

// With an application open, frees the temporary schema and puts back the entity record and
// modified flag taken by openFor. That undoes every immediate store and the values fill wrote.
// Without one it only closes.
void AppConfigDialog::reject() {
    if (m_app != 0) {
        FreeTempSchema(m_ctx.project);
        m_ctx.project.ent = m_snapshot;
        m_ctx.project.state.ProjectModified = m_snapshotModified;
    }
    QDialog::reject();
}

}  // namespace qav::ui
