#include "viewing/ui/report_table_model.h"

#include <QMetaObject>
#include <algorithm>

#include "base/delimited.h"
#include "base/text.h"
#include "shell/report_view.h"
#include "shell/ui/texts.h"

namespace qav::ui {

namespace {

// Enough rows for a screen or two; the cache is emptied when it holds more.
constexpr std::size_t kCachedRows = 512;
// The cut row's cells: the data columns that hold its two texts.
constexpr int kCapColumn = 2;
constexpr int kCapMoreColumn = 4;

}  // namespace

ReportTableModel::ReportTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ReportTableModel::clear() {
    beginResetModel();
    m_index = LineIndex();
    m_header.clear();
    m_dataRows = 0;
    m_cut = false;
    m_columns = kStartColumns;
    m_cache.clear();
    m_widest = 0;
    endResetModel();
}

bool ReportTableModel::load(const std::string& path, const std::string& delimiter,
                            std::size_t maxRows) {
    clear();
    beginResetModel();
    m_delimiter = delimiter;
    std::string error;
    // The header row, the rows shown and one more that tells whether the file goes on.
    const bool opened = m_index.open(path, maxRows == 0 ? 0 : maxRows + 2, error);
    if (opened && m_index.rows() > 0) {
        m_header = split(m_index.row(0));
        const std::size_t rows = m_index.rows() - 1;
        m_cut = maxRows != 0 && rows > maxRows;
        m_dataRows = static_cast<int>(m_cut ? maxRows : rows);
        if (m_cut) ++m_dataRows;
        m_columns = std::max<int>(m_columns, static_cast<int>(m_header.size()));
    }
    endResetModel();
    return opened;
}

QStringList ReportTableModel::split(std::string_view line) const {
    QStringList cells;
    if (IsBlank(line)) return cells;
    for (const std::string& field : SplitDelimitedLine(line, m_delimiter)) cells << ToQt(field);
    return cells;
}

QStringList ReportTableModel::rowCells(int row) const {
    if (row < 0 || row >= m_dataRows) return {};
    if (m_cut && row == m_dataRows - 1) {
        QStringList cells;
        for (int c = 0; c <= kCapMoreColumn; ++c) cells << QString();
        cells[kCapColumn] = ToQt(kGeneralCapText);
        cells[kCapMoreColumn] = ToQt(kGeneralCapMoreText);
        return cells;
    }
    if (const auto hit = m_cache.find(row); hit != m_cache.end()) return hit->second;
    if (m_cache.size() >= kCachedRows) m_cache.clear();
    QStringList cells = split(m_index.row(static_cast<std::size_t>(row) + 1));
    m_widest = std::max<int>(m_widest, static_cast<int>(cells.size()));
    m_cache.emplace(row, cells);
    return cells;
}

void ReportTableModel::growColumns(int columns) {
    m_growQueued = false;
    if (columns <= m_columns) return;
    beginInsertColumns({}, m_columns, columns - 1);
    m_columns = columns;
    endInsertColumns();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_dataRows;
}

int ReportTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
    const QStringList cells = rowCells(index.row());
    // A row wider than the table so far: the table grows to hold it (as soon as the view
    // is done asking), so no field of a shown row is ever left out.
    if (m_widest > m_columns && !m_growQueued) {
        auto* self = const_cast<ReportTableModel*>(this);
        self->m_growQueued = true;
        const int widest = m_widest;
        QMetaObject::invokeMethod(
            self, [self, widest] { self->growColumns(widest); }, Qt::QueuedConnection);
    }
    return index.column() < cells.size() ? cells[index.column()] : QString();
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Rows are numbered as the file's lines after the header row (which is row 0).
    if (orientation == Qt::Vertical) return section + 1;
    return section < m_header.size() ? m_header[section] : QString();
}

}  // namespace qav::ui
