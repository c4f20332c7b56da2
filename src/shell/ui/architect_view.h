#pragma once

#include <QWidget>
#include <array>
#include <string_view>

class QLabel;
class QToolButton;

namespace qav::ui {

// The Project1-Architect page: App1 in the middle, applications 2..5 around it, each joined
// to App1 by a line, with its picture, its "k:" + name label (hidden while not in use), its
// loaded marker and the result labels a run fills.
class ArchitectView : public QWidget {
    Q_OBJECT
public:
    explicit ArchitectView(QWidget* parent = nullptr);

    // Application k's picture (of its type, normal or highlighted) and label.
    void showApp(int k, std::string_view type, bool inUse, const QString& label, bool highlighted);
    // The report pictures and labels back to their look before any run.
    void resetReportLabels();
    // Application k's picture (its clicks change the run's selection).
    QWidget* picture(int k) const;

signals:
    // A click; a double-click gives one click and then pictureDoubleClicked, so its highlight
    // toggles once.
    void pictureClicked(int k);
    void pictureDoubleClicked(int k);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Slot {
        QWidget* panel = nullptr;
        QToolButton* picture = nullptr;
        QLabel* loaded = nullptr;
        QLabel* name = nullptr;
        std::array<QLabel*, 5> results{};
    };
    void place();
    QPoint centreOf(int k) const;

    std::array<Slot, 6> m_slots{};
};

}  // namespace qav::ui
