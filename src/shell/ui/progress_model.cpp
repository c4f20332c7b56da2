/*
 * Keeps progress lines in two vectors. append only queues a line in the pending batch, and flush
 * moves the whole batch into the shown lines inside one row insertion, so a view gets one update
 * per pump instead of one per line. data colours each shown line through ProgressLineStyle with
 * the current draw mode, and the delegate paints that background and text itself.
 */
#include "shell/ui/progress_model.h"

#include <QBrush>
#include <QColor>
#include <QPainter>

#include "output/progress_style.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

QColor Colour(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

}  // namespace

ProgressListModel::ProgressListModel(QObject* parent) : QAbstractListModel(parent) {}

int ProgressListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has children, and only shown lines are counted, not
    // pending ones.
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant ProgressListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const std::string& line = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return ToQt(line);
        case Qt::ForegroundRole:
            // Colours depend on the line, its row and the draw mode, so a change of mode must
            // refresh every row.
            return QBrush(Colour(ProgressLineStyle(line, index.row(), m_drawMode).text));
        case Qt::BackgroundRole:
            return QBrush(Colour(ProgressLineStyle(line, index.row(), m_drawMode).background));
        default:
            return {};
    }
}

void ProgressListModel::append(std::string_view line) {
    m_pending.emplace_back(line);
}

bool ProgressListModel::flush() {
    if (m_pending.empty()) return false;
    const int first = static_cast<int>(m_lines.size());
    // E.g. with 10 shown and 3 pending, rows 10..12 are announced before the vector grows, since
    // Qt needs begin before the change.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(m_pending.size()) - 1);
    for (std::string& l : m_pending) m_lines.push_back(std::move(l));
    m_pending.clear();
    endInsertRows();
    return true;
}

void ProgressListModel::clear() {
    beginResetModel();
    m_lines.clear();
    m_pending.clear();
    endResetModel();
}

void ProgressListModel::setDrawMode(std::uint8_t mode) {
    if (mode == m_drawMode) return;
    m_drawMode = mode;
    if (!m_lines.empty()) {
        // Only colours change, so dataChanged over all rows is enough and no reset is needed.
        emit dataChanged(index(0), index(static_cast<int>(m_lines.size()) - 1));
    }
}

void ProgressLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QBrush>());
    painter->setPen(index.data(Qt::ForegroundRole).value<QBrush>().color());
    painter->setFont(option.font);
    painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                      index.data(Qt::DisplayRole).toString());
    painter->restore();
}

QSize ProgressLineDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    return {option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 4,
            option.fontMetrics.height()};
}

const std::string& ProgressListModel::lineAt(int row) const {
    const auto r = static_cast<std::size_t>(row);
    // Rows past the shown lines index the pending batch: with 10 shown, row 11 is pending[1]. The
    // row must be below lineCount().
    return r < m_lines.size() ? m_lines[r] : m_pending[r - m_lines.size()];
}

}  // namespace qav::ui
