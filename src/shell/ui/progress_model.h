#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QStyledItemDelegate>
#include <cstdint>
#include <string>
#include <vector>

namespace qav::ui {

// The progress list (`ListBox1`) as a model: a run adds lines far faster than a view can
// show them, so lines wait in a batch and reach the view when the host pumps.
class ProgressListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ProgressListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    void append(std::string_view line);
    // Hands the waiting lines to the view; true when there were any.
    bool flush();
    void clear();
    // The line colouring (RunSelection::ProgressDrawMode).
    void setDrawMode(std::uint8_t mode);
    // Every line, shown and waiting (tests and the host's record).
    int lineCount() const { return static_cast<int>(m_lines.size() + m_pending.size()); }
    const std::string& lineAt(int row) const;

private:
    std::vector<std::string> m_lines;
    std::vector<std::string> m_pending;
    std::uint8_t m_drawMode = 0;
};

// Draws a progress line as the list always drew it: the line's background over the whole
// row, its text at the top left, the same for a selected row (selecting the last line only
// scrolls the list), one line's height per row.
class ProgressLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace qav::ui
