#pragma once

#include <array>

#include "output/report_view.h"
#include "viewing/ui/report_picture_dialog.h"

class QChartView;
class QLabel;
class QTableWidget;

namespace qav::ui {

class VerticalLabel;

// The summary window (`TqavReport1Dlg1`): the totals of the last run as four lists, three
// charts and the two grand totals, read from the statistics record.
class SummaryDialog : public ReportPictureDialog {
    Q_OBJECT
public:
    explicit SummaryDialog(Context& ctx, QWidget* parent = nullptr);

    void rebuild() override;

    // The charts in order: application matching, business rules, report totals.
    QChartView* chartView(int which) const { return m_charts[static_cast<std::size_t>(which)]; }

private:
    void showChart(int which, const ChartModel& model, bool pie);

    std::array<QTableWidget*, 4> m_lists{};
    std::array<QChartView*, 3> m_charts{};
    QLabel* m_runId = nullptr;
    QLabel* m_total = nullptr;
    QLabel* m_detailed = nullptr;
    VerticalLabel* m_project = nullptr;
};

}  // namespace qav::ui
