#pragma once

#include <QDialog>
#include <QString>

#include "project/records.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeView;

namespace qav {
class Context;
}

namespace qav::ui {

// The project setup dialog (`TqavProjSetupDlg1`): makes a project (new), edits the open
// project's settings (edit) or chooses a project to open (open). It moves texts between its
// controls and the core's save and read; until OK nothing is stored or written, so Cancel,
// Esc and the close box leave the project as it was.
class ProjectSetupDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { kEdit = 0, kNew = 1, kOpen = 2 };

    ProjectSetupDialog(Context& ctx, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // `xpspsExit`: 2 when a chosen project file became the default project file (open mode).
    int exitCode() const { return m_exit; }

    // A click on a name of the file list (open mode): the file is previewed.
    void chooseFile(const QString& path);
    // The folder list moved to `folder`: copied into the path field, its files listed.
    void showFolder(const QString& folder);

    void accept() override;
    void reject() override;

private:
    void build();
    void fillFromRecord(const ProjectRecord& r);
    void listFiles(const QString& folder);
    void refreshClicked();
    void restoreSnapshot();
    // The path field's text as a folder (an empty field is the current folder).
    QString folderOfPathField() const;

    Context& m_ctx;
    Mode m_mode;
    int m_exit = 0;
    bool m_ready = false;
    bool m_changed = false;
    QString m_chosen;  // the file chosen in open mode
    QString m_shownFolder;

    // The project record and ProjectModified as they were when the dialog was shown.
    ProjectRecord m_snapshot;
    std::uint8_t m_snapshotModified = 0;

    QLabel* m_title = nullptr;
    QLineEdit* m_cust = nullptr;
    QLineEdit* m_si = nullptr;
    QLineEdit* m_projNo = nullptr;
    QLineEdit* m_projName = nullptr;
    QComboBox* m_pathMode = nullptr;
    QLineEdit* m_delim = nullptr;
    QLabel* m_uid = nullptr;
    QCheckBox* m_apps[6] = {};
    QTreeView* m_folders = nullptr;
    QFileSystemModel* m_folderModel = nullptr;
    QListWidget* m_files = nullptr;
    QLineEdit* m_path = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qav::ui
