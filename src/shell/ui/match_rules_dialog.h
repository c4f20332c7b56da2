#pragma once

#include <QDialog>
#include <QLabel>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "project/records.h"

class QComboBox;
class QPushButton;

namespace qav {
class Context;
}

namespace qav::ui {

// A rounded shape at the right of two rule rows; a mouse press on it toggles its bracket.
class BracketShapeWidget : public QWidget {
    Q_OBJECT
public:
    BracketShapeWidget(const QColor& colour, QWidget* parent);
    QColor colour() const { return m_colour; }
    QSize sizeHint() const override { return {18, 40}; }

signals:
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_colour;
};

// A label that reports a mouse press (the ")" of a bracket: a press removes it).
class PressLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The matching rules dialog (`TqavMatchDlg1`) of one application (2..5): up to three rules
// pairing an App1 attribute with one of the application, the operators between them and an
// optional bracket. Every change goes into the project's rule set at once, as the core
// decides it; Cancel (Esc, the close box) puts back the rule table and the modified flag
// taken when the dialog was made. The opener checks the application number first.
class MatchRulesDialog : public QDialog {
    Q_OBJECT
public:
    MatchRulesDialog(Context& ctx, int app, QWidget* parent = nullptr);

    int app() const { return m_app; }

    void accept() override;
    void reject() override;

private:
    struct RuleRow {
        QLabel* label = nullptr;
        QComboBox* idv = nullptr;
        QComboBox* app = nullptr;
    };

    void build();
    void showRules();
    void rowChanged(int rule, QComboBox* changed);
    void operatorClicked(int rule);
    void showBrackets();

    Context& m_ctx;
    int m_app;
    bool m_filling = false;
    // Only ever copied into: a default-made table trips a false -Wrestrict of GCC 12.
    std::optional<MatchRuleTable> m_snapshot;
    std::uint8_t m_snapshotModified = 0;

    QLabel* m_name = nullptr;
    QLabel* m_type = nullptr;
    // Rules 1..4 (index 0 is Rule1); the fourth row exists but is hidden and disabled.
    std::array<RuleRow, 4> m_rows{};
    // The operator buttons above Rule2, Rule3 (and the hidden Rule4).
    std::array<QPushButton*, 3> m_operators{};
    // The shapes and ")" labels over Rule1..Rule2, Rule2..Rule3 (and the hidden Rule4's).
    std::array<BracketShapeWidget*, 3> m_shapes{};
    std::array<PressLabel*, 3> m_brackets{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace qav::ui
