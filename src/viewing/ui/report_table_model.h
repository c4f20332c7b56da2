#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <map>
#include <string>

#include "base/line_index.h"

namespace qav::ui {

// One report file as a table: the file's first line is the header row, every further line
// a row, cut into cells at the delimiter. Rows are read from the mapped file when they are
// shown, so a file of any size costs its offsets only.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(QObject* parent = nullptr);

    // Reads the file at `path` (once; it is closed at once). `maxRows` > 0 shows that many
    // rows at most, followed by a row naming the cut when the file holds more. False, and an
    // empty table, when the file cannot be opened.
    bool load(const std::string& path, const std::string& delimiter, std::size_t maxRows = 0);
    void clear();

    // The cells of data row `row` (as the view shows them).
    QStringList rowCells(int row) const;
    QStringList headerCells() const { return m_header; }
    // The cut row is shown (the file holds more rows than maxRows).
    bool cut() const { return m_cut; }
    // Bytes the table keeps per file beside the file's mapped pages (its row offsets).
    std::size_t indexBytes() const { return m_index.memoryBytes(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The columns a new table starts with.
    static constexpr int kStartColumns = 13;

private:
    QStringList split(std::string_view line) const;
    void growColumns(int columns);

    LineIndex m_index;
    std::string m_delimiter;
    QStringList m_header;
    int m_dataRows = 0;
    bool m_cut = false;
    int m_columns = kStartColumns;
    bool m_growQueued = false;
    // The rows split last: a view asks for every cell of a row in turn.
    mutable std::map<int, QStringList> m_cache;
    mutable int m_widest = 0;
};

}  // namespace qav::ui
