#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QTabWidget;
class QTableView;

namespace qav {
class Context;
}

namespace qav::ui {

class ReportTableModel;

// The report viewer (`TReportPagesDlg`): the match-orphan file, the business-rule file and
// the general log of the last run, each in a table on its own tab. The tables are filled
// each time the window is shown, from the files as they are then.
class ReportViewerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportViewerDialog(Context& ctx, QWidget* parent = nullptr);

    // The tabs in order: match orphans, data flow, report general.
    enum Tab { kMatchOrphans = 0, kDataFlow = 1, kGeneral = 2 };
    ReportTableModel* model(Tab tab) const { return m_models[tab]; }
    QTableView* table(Tab tab) const { return m_tables[tab]; }

    // Reads the three files again (what showing the window does).
    void fill();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sizeColumns(Tab tab);

    Context& m_ctx;
    QTabWidget* m_pages = nullptr;
    QLabel* m_path = nullptr;
    std::array<ReportTableModel*, 3> m_models{};
    std::array<QTableView*, 3> m_tables{};
};

}  // namespace qav::ui
