#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "base/memory_status.h"
#include "shell/report_config.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qav {
class Context;
}

namespace qav::ui {

class QtHost;

// The report configuration dialog (`TqavReport1ConfDlg1`). Its check boxes and edits write
// the report options as they change; Cancel puts back everything changed while it was
// shown; OK is refused while the date cut-off is not a real date, and otherwise takes the
// inclusion flags and rewrites the statistics of a completed report.
class ReportConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportConfigDialog(Context& ctx, QWidget* parent = nullptr);
    ~ReportConfigDialog() override;

    // Tests drive the dialog without a modal loop: when set, each dialog opened by runModal() is
    // shown and handed to the driver, which ends it before it returns.
    using Driver = std::function<void(ReportConfigDialog&)>;
    static void setDriver(Driver driver);

    // Shows the dialog modally (a scripted host cancels it at once); true when it closed
    // with OK.
    static bool runModal(Context& ctx, QtHost& host, QWidget* parent);

    // How OK ended (kRefused until OK was accepted).
    ReportConfigOkEnd okEnd() const { return m_okEnd; }

    void accept() override;
    void reject() override;

private:
    void build();
    void showConfig();
    void showMemory(const MemoryStatus& status);
    QCheckBox* optionBox(const char* caption, const char* name, std::uint8_t& option);

    Context& m_ctx;
    ReportConfigSession m_session;
    ReportConfigOkEnd m_okEnd = ReportConfigOkEnd::kRefused;
    bool m_ended = false;

    struct Bound {
        QCheckBox* box;
        std::uint8_t* value;
    };
    std::vector<Bound> m_bound;  // every check box and the byte it writes
    QCheckBox* m_multiMatch = nullptr;
    QLineEdit* m_count = nullptr;
    QButtonGroup* m_mode = nullptr;
    QRadioButton* m_parallel = nullptr;
    QRadioButton* m_cascade = nullptr;
    QLineEdit* m_cutOff = nullptr;
    QLineEdit* m_path = nullptr;
    std::array<QLineEdit*, 6> m_inputFiles{};
    QLabel* m_qavMem = nullptr;
    QLabel* m_sysMemAvail = nullptr;
    QLabel* m_sysMemMax = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qav::ui
