#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "project/records.h"
#include "project/schema_edit.h"

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTreeView;

namespace qav {
class Context;
}

namespace qav::ui {

// The schema row editor (`TqavSchConfRowEdtDlg`): one row of the schema grid. It checks
// nothing; the caller takes the row back after OK.
class SchemaRowEditor : public QDialog {
    Q_OBJECT
public:
    explicit SchemaRowEditor(QWidget* parent = nullptr);
    // Clears the controls and shows `row` (grid row number `rowNo`, counted from 1).
    void fill(int rowNo, const SchemaGridRow& row);
    // What the controls hold: the special code is the text before "|".
    SchemaGridRow row() const;

private:
    bool m_filling = false;
    QLabel* m_rowLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_nameRef = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_svmv = nullptr;
    QLineEdit* m_length = nullptr;
    QComboBox* m_special = nullptr;
};

// The application configuration dialog (`TqavEntConfDlg1`): one application's export
// layout, schema, security, XML, LDAP, auxiliary and special-account settings. Some controls
// store into the project as soon as they change; Cancel puts back the settings and the
// modified flag as they were when the dialog opened. OK stores the rest and writes the
// application's configuration and schema files.
class AppConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit AppConfigDialog(Context& ctx, QWidget* parent = nullptr);

    // Fills the dialog for application k. False (nothing filled) when k is out of range
    // (message shown) or not in use: the dialog must then not be shown.
    bool openFor(int k);
    int app() const { return m_app; }

    // The schema grid's rows in the order shown (rows may be dragged).
    SchemaGrid gridRows() const;
    std::vector<std::string> maskRows() const;

    // Tests drive the row editor without a modal loop: when set, the editor is shown and
    // handed to `driver`, which ends it before it returns.
    using RowEditorDriver = std::function<void(SchemaRowEditor&)>;
    void setRowEditorDriver(RowEditorDriver driver) { m_rowDriver = std::move(driver); }
    // A double-click on schema grid row `row` (0-based): the row editor for it.
    void editRow(int row);

    void accept() override;
    void reject() override;

private:
    enum Page { kUserFile, kUserSchema, kGroup, kSecurity, kXml, kLdap, kAux, kSpecial };

    void build();
    QWidget* buildLeftPanel();
    QWidget* buildUserFilePage();
    // The delimiter edits and the header and quote lists of file n (1 main, 2 second).
    QGroupBox* buildCsvBox(QWidget* page, int n, QLineEdit*& delim, QLineEdit*& entDelim,
                           QComboBox*& header, QComboBox*& quotes);
    QWidget* buildSchemaPage();
    QWidget* buildGroupPage();
    QWidget* buildSecurityPage();
    QWidget* buildXmlPage();
    QWidget* buildLdapPage();
    QWidget* buildAuxPage();
    QWidget* buildSpecialPage();

    void clearAll();
    void fill();
    // Points the folder and file lists at the current page's folder.
    void showPageFolder();
    void showFolder(const QString& folder);
    void folderChosen(const QString& folder);

    // Immediate stores.
    bool storing() const { return m_mode == 0 && m_app != 0; }
    // An input type chosen for the main file (1) or the second file (2): stored, and its
    // CSV settings set to the type's defaults.
    void typeChosen(int n);
    void copyInto(QLineEdit* edit, PerApp<BText<128>> EntityR::*field);
    void copyAttribute(QLineEdit* edit);

    // Schema grid and masks.
    void setGrid(const SchemaGrid& rows);
    void appendGridRow(const SchemaGridRow& row);
    void refreshCounts();
    void resetCounts();
    void addRow();
    void deleteRow();
    void clearRows();
    void cellEdited(QTableWidgetItem* item);
    void loadTemplate();
    void readCsvHeader();
    void addMask();

    Context& m_ctx;
    int m_app = 0;
    // 5 while the dialog fills its controls, 2 while Copy writes a name: edits store nothing.
    int m_mode = 0;
    bool m_gridFilling = false;
    EntityR m_snapshot;
    std::uint8_t m_snapshotModified = 0;
    RowEditorDriver m_rowDriver;
    SchemaRowEditor* m_rowEditor = nullptr;

    QLabel* m_title = nullptr;
    QLabel* m_appType = nullptr;
    QLabel* m_entity = nullptr;
    QLabel* m_projNo = nullptr;
    QLabel* m_confFile = nullptr;
    QTabWidget* m_pages = nullptr;

    // Left panel.
    QLineEdit* m_path = nullptr;
    QTreeView* m_folders = nullptr;
    QFileSystemModel* m_folderModel = nullptr;
    QListWidget* m_files = nullptr;
    QLineEdit* m_file = nullptr;
    QString m_shownFolder;

    // User File.
    QComboBox* m_detect = nullptr;
    QComboBox* m_lineTerm = nullptr;
    QLineEdit* m_mainFile = nullptr;
    QComboBox* m_inputType = nullptr;
    QLineEdit* m_delim = nullptr;
    QLineEdit* m_entDelim = nullptr;
    QComboBox* m_header = nullptr;
    QComboBox* m_quotes = nullptr;
    QLineEdit* m_skipLines = nullptr;
    QLineEdit* m_skipText = nullptr;
    QLineEdit* m_csvHeader = nullptr;

    // User Schema.
    QLineEdit* m_schemaFile = nullptr;
    QLineEdit* m_attrName = nullptr;
    QLineEdit* m_attrNameRef = nullptr;
    QComboBox* m_attrType = nullptr;
    QComboBox* m_attrSvmv = nullptr;
    QLineEdit* m_attrLength = nullptr;
    QComboBox* m_attrSpecial = nullptr;
    QLabel* m_totalRows = nullptr;
    QLabel* m_loadedRows = nullptr;
    QTableWidget* m_grid = nullptr;

    // Group.
    QComboBox* m_lineTerm2 = nullptr;
    QLineEdit* m_file2 = nullptr;
    QComboBox* m_inputType2 = nullptr;
    QLineEdit* m_delim2 = nullptr;
    QLineEdit* m_entDelim2 = nullptr;
    QComboBox* m_header2 = nullptr;
    QComboBox* m_quotes2 = nullptr;

    // Security.
    QLineEdit* m_ctrlAttr = nullptr;
    QLineEdit* m_ctrlValue = nullptr;
    std::array<QCheckBox*, 4> m_track{};

    // XML and LDAP.
    std::array<QLineEdit*, 5> m_xml{};
    QLineEdit* m_ldapBase = nullptr;
    QLineEdit* m_ldapUser = nullptr;
    QLineEdit* m_ldapActive = nullptr;
    QLineEdit* m_ldapInactive = nullptr;
    QLineEdit* m_ldapClass = nullptr;

    // Aux and Special Account.
    QLineEdit* m_auxFile = nullptr;
    QComboBox* m_samSelect = nullptr;
    QLineEdit* m_samFile = nullptr;
    QLineEdit* m_samAttr = nullptr;
    QLineEdit* m_samMask = nullptr;
    QListWidget* m_masks = nullptr;
};

}  // namespace qav::ui
