#pragma once

#include "viewing/ui/report_picture_dialog.h"

class QLabel;
class QTableWidget;

namespace qav::ui {

// The self window (`TqavReport2Dlg1`): per application of the last run its account counts
// and the self-analysis figures, read from the statistics record.
class SelfDialog : public ReportPictureDialog {
    Q_OBJECT
public:
    explicit SelfDialog(Context& ctx, QWidget* parent = nullptr);

    void rebuild() override;

private:
    QTableWidget* m_list = nullptr;
    QLabel* m_project = nullptr;
    QLabel* m_runId = nullptr;
};

}  // namespace qav::ui
