/*
 * A project setup dialog with three modes. Edit fills the fields from the open project and locks
 * its number and name, New starts from the delimiter and a path, and Open only browses folders and
 * previews *setup.xml files. showFolder and listFiles keep the folder tree, file list and path
 * field in step, and m_shownFolder remembers the folder that is listed. The project record and
 * modified flag are copied at construction; OK saves or opens through the project commands, while
 * Cancel or a failed save writes the copy back.
 */
#include "shell/ui/project_setup_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <string>

#include "base/text.h"
#include "shell/context.h"
#include "shell/project_commands.h"
#include "shell/project_files.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// Adds a slash unless the path is empty or already ends in one: "C:/qav" becomes "C:/qav/", and ""
// stays "".
QString WithSlash(const QString& path) {
    return path.isEmpty() || path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

}  // namespace

ProjectSetupDialog::ProjectSetupDialog(Context& ctx, Mode mode, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), m_mode(mode) {
    setObjectName(QStringLiteral("qavProjSetupDlg1"));
    setWindowTitle(QStringLiteral("qav Project Setup"));
    build();

    // Everything shown is undone from here when the dialog does not save.
    m_snapshot = ctx.project.rec;
    // restoreSnapshot writes back both the record and this flag, so a cancelled dialog leaves the
    // project flagged exactly as before.
    m_snapshotModified = ctx.project.state.ProjectModified;

    const ProjectRecord& r = ctx.project.rec;
    switch (mode) {
        case Mode::kEdit:
            m_title->setText(QStringLiteral("Project Setup - Edit"));
            fillFromRecord(r);
            // A project's number and name name its files: they cannot change here.
            m_projNo->setEnabled(false);
            m_projName->setEnabled(false);
            break;
        case Mode::kNew: {
            m_title->setText(QStringLiteral("Project Setup - New"));
            // A blank stored delimiter defaults to a comma.
            m_delim->setText(r.RepOutDelim.empty() ? QStringLiteral(",")
                                                   : ToQt(r.RepOutDelim.view()));
            // Index 0 is AUTO, so a new project starts in automatic path mode.
            m_pathMode->setCurrentIndex(0);
            QString path = PathToQt(r.ProjPath.str());
            // A blank stored path falls back to the working folder; only when that is empty too is
            // the user told to choose one.
            if (IsBlank(r.ProjPath.view())) path = QDir::currentPath();
            if (path.isEmpty()) {
                ctx.host.showMessage(
                    "Issue detecting path - QAV path will have to be manually selected");
            }
            m_path->setText(WithSlash(path));
            showFolder(WithSlash(path));
            break;
        }
        case Mode::kOpen: {
            m_title->setText(QStringLiteral("Project Setup - Open"));
            // Open only reads a chosen file, so every field except the path and the folder lists
            // is locked.
            for (QWidget* w : std::initializer_list<QWidget*>{m_cust, m_si, m_projNo, m_projName,
                                                              m_pathMode, m_delim}) {
                w->setEnabled(false);
            }
            QString path = PathToQt(r.ProjPath.str());
            if (IsBlank(r.ProjPath.view())) path = QDir::currentPath();
            m_path->setText(WithSlash(path));
            showFolder(WithSlash(path));
            break;
        }
    }
    // Until this is set, the edit handlers leave m_changed false.
    m_ready = true;
}

void ProjectSetupDialog::build() {
    auto* v = new QVBoxLayout(this);
    m_title = new QLabel(QStringLiteral("Project Setup"), this);
    m_title->setObjectName(QStringLiteral("TitleLabel1"));
    QFont big = m_title->font();
    big.setBold(true);
    // The title font is 1.3 times the default size, e.g. 9 pt becomes 11.7 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    m_title->setFont(big);
    v->addWidget(m_title);

    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    m_cust = Edit(this, "CustNameEdit1", 50);
    m_si = Edit(this, "SINameEdit1", 50);
    m_projNo = Edit(this, "ProjNoEdit1", 8);
    m_projName = Edit(this, "ProjNameEdit1", 25);
    m_pathMode = new QComboBox(this);
    m_pathMode->setObjectName(QStringLiteral("PathAutoManComboBox1"));
    // The third, empty item gives a blank choice, and the box starts with nothing selected (index
    // -1) until a mode or record sets it.
    m_pathMode->addItems({QStringLiteral("AUTO"), QStringLiteral("MAN"), QString()});
    m_pathMode->setCurrentIndex(-1);
    m_delim = Edit(this, "RepOutDelimEdit1", 1);
    m_uid = new QLabel(QStringLiteral("ProjUID:"), this);
    m_uid->setObjectName(QStringLiteral("ProjUIDLabel1"));
    m_uid->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("Customer:"), m_cust);
    form->addRow(QStringLiteral("System Integrator (SI): *optional "), m_si);
    form->addRow(QStringLiteral("Project No:"), m_projNo);
    form->addRow(QStringLiteral("Project Name:"), m_projName);
    form->addRow(QStringLiteral("Path - Auto Detect or Manual:"), m_pathMode);
    form->addRow(QStringLiteral("Output file delimiter:"), m_delim);
    form->addRow(m_uid);
    top->addLayout(form, 1);

    auto* apps = new QGroupBox(QStringLiteral("Applications"), this);
    apps->setObjectName(QStringLiteral("AppsGroupBox1"));
    auto* appsLayout = new QVBoxLayout(apps);
    // The boxes sit in m_apps at their application number 1..5, matching the AppEnabled indexing
    // used when they are filled.
    for (int k = 1; k <= 5; ++k) {
        auto* box = new QCheckBox(QStringLiteral("App %1").arg(k), apps);
        box->setObjectName(QStringLiteral("App%1CheckBox1").arg(k));
        // They only show which applications are in use.
        box->setEnabled(false);
        appsLayout->addWidget(box);
        m_apps[k] = box;
    }
    appsLayout->addStretch();
    top->addWidget(apps);
    v->addLayout(top);

    auto* lists = new QHBoxLayout;
    auto* folderCol = new QVBoxLayout;
    auto* folderCaption = new QLabel(QStringLiteral("File Directory"), this);
    folderCaption->setObjectName(QStringLiteral("FileDirectoryLabel1"));
    folderCol->addWidget(folderCaption);
    m_folderModel = new QFileSystemModel(this);
    // Only folders and drives are listed, and the empty root path lets the tree start from the top
    // of the file system.
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folderModel->setRootPath(QString());
    m_folders = new QTreeView(this);
    m_folders->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_folders->setModel(m_folderModel);
    // Column 0 is the name; the size, type and date columns are hidden.
    for (int c = 1; c < m_folderModel->columnCount(); ++c) m_folders->hideColumn(c);
    m_folders->setHeaderHidden(true);
    connect(m_folders, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        showFolder(WithSlash(m_folderModel->filePath(index)));
    });
    folderCol->addWidget(m_folders);
    lists->addLayout(folderCol, 1);

    auto* fileCol = new QVBoxLayout;
    auto* fileCaption = new QLabel(QStringLiteral("File list"), this);
    fileCaption->setObjectName(QStringLiteral("FileListLabel1"));
    fileCol->addWidget(fileCaption);
    m_files = new QListWidget(this);
    m_files->setObjectName(QStringLiteral("FileListBox1"));
    connect(m_files, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Files can only be picked in Open mode; in Edit and New the list is only for viewing.
        if (m_mode == Mode::kOpen) chooseFile(QDir(m_shownFolder).filePath(item->text()));
    });
    fileCol->addWidget(m_files);
    lists->addLayout(fileCol, 1);
    v->addLayout(lists, 1);

    auto* pathRow = new QHBoxLayout;
    auto* pathCaption = new QLabel(QStringLiteral("Path:"), this);
    pathCaption->setObjectName(QStringLiteral("PathLabel1"));
    pathRow->addWidget(pathCaption);
    m_path = Edit(this, "PathEdit1", 255);
    pathRow->addWidget(m_path, 1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("RefreshButton1"));
    connect(m_refresh, &QPushButton::clicked, this, &ProjectSetupDialog::refreshClicked);
    pathRow->addWidget(m_refresh);
    v->addLayout(pathRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton1"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton1"));
    connect(m_ok, &QPushButton::clicked, this, &ProjectSetupDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ProjectSetupDialog::reject);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    v->addLayout(buttons);

    for (QLineEdit* e : {m_projNo, m_projName, m_path}) {
        // textEdited fires only when the user types, not on setText, and only these three fields
        // and the path mode mark the dialog changed.
        connect(e, &QLineEdit::textEdited, this, [this] { m_changed = m_ready; });
    }
    connect(m_pathMode, &QComboBox::activated, this, [this] { m_changed = m_ready; });
    resize(760, 560);
}

void ProjectSetupDialog::fillFromRecord(const ProjectRecord& r) {
    m_cust->setText(ToQt(r.CustName.view()));
    m_si->setText(ToQt(r.SIName.view()));
    m_projNo->setText(ToQt(r.ProjNo.view()));
    m_projName->setText(ToQt(r.ProjName.view()));
    m_delim->setText(ToQt(r.RepOutDelim.view()));
    m_uid->setText(QStringLiteral("ProjUID:") + ToQt(r.ProjUID.view()));
    // Anything but "MAN" is shown (and saved) as "AUTO".
    m_pathMode->setCurrentIndex(r.ProjPathAutoMan.view() == "MAN" ? 1 : 0);
    const QString path = PathToQt(r.ProjPath.str());
    // An empty path clears the field and leaves the folder lists where they were.
    if (!path.isEmpty()) {
        m_path->setText(WithSlash(path));
        showFolder(WithSlash(path));
    } else {
        m_path->clear();
    }
    for (int k = 1; k <= 5; ++k) {
        // A box shows an application as in use only when its flag is exactly 1.
        m_apps[k]->setChecked(r.AppEnabled[static_cast<std::size_t>(k)] == 1);
    }
}

void ProjectSetupDialog::showFolder(const QString& folder) {
    m_path->setText(folder);
    // A folder the model does not know gives an invalid index, so the tree keeps its selection,
    // but the file list still shows that folder.
    const QModelIndex index = m_folderModel->index(folder);
    if (index.isValid()) {
        m_folders->setCurrentIndex(index);
        m_folders->scrollTo(index);
    }
    listFiles(folder);
}

void ProjectSetupDialog::listFiles(const QString& folder) {
    // An empty folder lists the working folder instead.
    m_shownFolder = folder.isEmpty() ? QDir::currentPath() : folder;
    m_files->clear();
    // Project setup files only: the default project file (qav_setup_proj.xml) is not one.
    const QStringList names =
        QDir(m_shownFolder)
            .entryList({QStringLiteral("*setup.xml")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Names are listed without their folder, sorted ignoring case; the click handler joins them
    // back onto m_shownFolder.
    m_files->addItems(names);
}

QString ProjectSetupDialog::folderOfPathField() const {
    const QString text = m_path->text();
    return text.isEmpty() ? QDir::currentPath() : text;
}

void ProjectSetupDialog::refreshClicked() {
    // An empty path field means the working folder.
    const QString folder = WithSlash(folderOfPathField());
    if (!QDir(folder).exists()) {
        m_ctx.host.showMessage("Invalid path");
        // On a missing folder the field goes back to the folder that is still listed.
        m_path->setText(m_shownFolder);
        return;
    }
    showFolder(folder);
}

void ProjectSetupDialog::chooseFile(const QString& path) {
    if (m_mode != Mode::kOpen) return;
    // Only a preview: the open project stays as it is until OK.
    const ProjectFilePreview preview = PreviewProjectFile(m_ctx, PathFromQt(path));
    if (!preview.read) {
        // A failed preview forgets any earlier choice and blanks every field, so OK then closes
        // without opening anything.
        m_chosen.clear();
        fillFromRecord(ProjectRecord{});
        return;
    }
    m_chosen = path;
    // fillFromRecord moves the lists to the file's stored project path, so the folder listed now
    // is saved first and put back afterwards.
    const QString shown = m_shownFolder;
    fillFromRecord(preview.rec);
    // The folder lists stay on the folder the file was chosen in.
    m_path->setText(WithSlash(shown));
    listFiles(shown);
    for (int k = 1; k <= 5; ++k) {
        m_apps[k]->setChecked(preview.rec.AppEnabled[static_cast<std::size_t>(k)] == 1);
    }
}

void ProjectSetupDialog::restoreSnapshot() {
    m_ctx.project.rec = m_snapshot;
    m_ctx.project.state.ProjectModified = m_snapshotModified;
}

void ProjectSetupDialog::accept() {
    if (m_mode == Mode::kOpen) {
        // With no file chosen, Open closes as accepted without touching the project and without
        // setting m_exit.
        if (m_chosen.isEmpty()) {
            QDialog::accept();
            return;
        }
        // An unreadable file or an unwritten default project file was shown; the dialog
        // stays so another file can be chosen.
        if (!OpenChosenProjectFile(m_ctx, PathFromQt(m_chosen))) return;
        // m_exit becomes 2 only here, after a chosen file has opened.
        m_exit = 2;
        QDialog::accept();
        return;
    }
    ProjectDialogFields f;
    f.custName = FromQt(m_cust->text());
    f.siName = FromQt(m_si->text());
    f.projNo = FromQt(m_projNo->text());
    f.projName = FromQt(m_projName->text());
    f.path = PathFromQt(m_path->text());
    // The combo index is passed as it is: 0 AUTO, 1 MAN, 2 the blank item, -1 nothing selected.
    f.pathMode = m_pathMode->currentIndex();
    f.delim = FromQt(m_delim->text());
    std::string uid;
    const bool newMode = m_mode == Mode::kNew;
    // newMode is given twice, once for each of the two flags, and uid is filled by the save; a
    // non-empty one is shown below.
    const DialogSaveResult r = SaveProjectFromDialog(m_ctx, f, newMode, &uid, newMode);
    if (r != kDialogSaved) {
        // What was typed stays for correcting; the project is as it was.
        restoreSnapshot();
        return;
    }
    if (!uid.empty()) m_uid->setText(ToQt(uid));
    // The name field is reloaded from the saved record, which may differ from what was typed.
    m_projName->setText(ToQt(m_ctx.project.rec.ProjName.view()));
    m_changed = false;
    QDialog::accept();
}

void ProjectSetupDialog::reject() {
    // Cancel, Esc and the close box all reach reject, so each of them undoes any change made while
    // the dialog was open.
    restoreSnapshot();
    QDialog::reject();
}

}  // namespace qav::ui
