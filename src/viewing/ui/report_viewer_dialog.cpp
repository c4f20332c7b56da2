/*
 * Shows three delimited report files, each in a read-only table on its own tab, above a folder
 * label and OK, Cancel and Help buttons. The constructor builds one QTableView over its own
 * ReportTableModel per tab, and m_models and m_tables share the Tab enum's indexes. Each
 * non-spontaneous show runs fill(), which asks the core for the paths, loads each model, then
 * sizes the columns from the header and the first rows.
 */
#include "viewing/ui/report_viewer_dialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "shell/context.h"
#include "shell/report_view.h"
#include "shell/ui/texts.h"
#include "viewing/ui/report_table_model.h"

namespace qav::ui {

namespace {

// Column widths: sized to the widest text among the first rows, within these bounds, plus
// a small margin.
constexpr int kMinColumnWidth = 80;
constexpr int kMaxColumnWidth = 300;
constexpr int kColumnMargin = 5;
// Only the first 100 rows are measured, so even a very large file costs 100 row reads when sized.
constexpr int kMeasuredRows = 100;

}  // namespace

ReportViewerDialog::ReportViewerDialog(Context& ctx, QWidget* parent)
    : QDialog(parent), m_ctx(ctx) {
    setObjectName(QStringLiteral("ReportPagesDlg"));
    setWindowTitle(QStringLiteral("Report Viewer"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(967, 558);

    auto* layout = new QVBoxLayout(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(m_pages, 1);

    const struct {
        const char* caption;
        const char* sheet;
        const char* grid;
    } tabs[] = {
        {"Match Orphans", "MatchOrphansSheet", "MatchOrphansGrid"},
        {"Data flow", "DataFlowSheet", "DataFlowGrid"},
        {"Report General", "ReportGeneralSheet", "ReportGeneralGrid"},
    };
    // tabs[] must hold one entry per slot of m_tables, in Tab enum order, because t indexes both
    // the table of names and the arrays.
    for (std::size_t t = 0; t < m_tables.size(); ++t) {
        auto* model = new ReportTableModel(this);
        auto* view = new QTableView;
        view->setObjectName(QString::fromLatin1(tabs[t].grid));
        view->setModel(model);
        view->setSelectionMode(QAbstractItemView::ContiguousSelection);
        view->setShowGrid(true);
        view->setWordWrap(false);
        view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        // Columns added after sizeColumns ran, such as those the model grows to later, get this
        // default width of 80 + 5 = 85 pixels.
        view->horizontalHeader()->setDefaultSectionSize(kMinColumnWidth + kColumnMargin);
        // Every row is one line high: the view never measures a million rows.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        // Rows are the view font's height plus 6 pixels.
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        auto* sheet = new QWidget;
        sheet->setObjectName(QString::fromLatin1(tabs[t].sheet));
        auto* sheetLayout = new QVBoxLayout(sheet);
        sheetLayout->setContentsMargins(0, 0, 0, 0);
        sheetLayout->addWidget(view);
        m_pages->addTab(sheet, QString::fromLatin1(tabs[t].caption));
        m_models[t] = model;
        m_tables[t] = view;
    }

    auto* bottom = new QHBoxLayout;
    m_path = new QLabel(this);
    m_path->setObjectName(QStringLiteral("PathLabel1"));
    bottom->addWidget(m_path, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton1"));
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("HelpButton1"));
    for (QPushButton* b : {ok, cancel, help}) bottom->addWidget(b);
    layout->addLayout(bottom);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { m_ctx.host.showMessage(kViewerHelpText); });
}

void ReportViewerDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Filled when shown, not on every activation: closing a message box of its own must
    // not read the files again.
    if (!event->spontaneous()) fill();
}

void ReportViewerDialog::fill() {
    // The first tab is selected before anything is loaded, so it is also the tab shown when the
    // stop message returns early.
    m_pages->setCurrentIndex(kMatchOrphans);
    const ViewerFiles files = ReportViewerFiles(m_ctx);
    // When stopped, the tables and folder label keep whatever they showed before.
    if (files.stopped) {
        m_ctx.host.showMessage(kViewerStoppedText);
        return;
    }
    m_path->setText(PathToQt(files.folderLabel));
    // A file that cannot be opened (no run has made it yet) leaves its table empty.
    m_models[kGeneral]->load(files.general, files.delimiter, kGeneralShownRows);
    m_models[kDataFlow]->load(files.dataFlow, files.delimiter);
    m_models[kMatchOrphans]->load(files.matchOrphans, files.delimiter);
    for (Tab t : {kGeneral, kDataFlow, kMatchOrphans}) {
        sizeColumns(t);
        // On an empty table, index(0,0) is invalid, so no cell becomes current.
        m_tables[t]->setCurrentIndex(m_models[t]->index(0, 0));
    }
}

void ReportViewerDialog::sizeColumns(Tab tab) {
    ReportTableModel* model = m_models[tab];
    QTableView* view = m_tables[tab];
    // Widths start at kMinColumnWidth for each column the model has now, at least its starting 13.
    std::vector<int> widths(static_cast<std::size_t>(model->columnCount()), kMinColumnWidth);
    // Each width becomes max(current, min(text + padding, 300)). A header text of 250 pixels plus
    // 12 gives 262, a 400-pixel text gives 300, and a 40-pixel text leaves 80.
    const auto measure = [&](const QStringList& cells, const QFontMetrics& metrics, int padding) {
        for (int c = 0; c < cells.size() && c < static_cast<int>(widths.size()); ++c) {
            auto& w = widths[static_cast<std::size_t>(c)];
            w = std::max(w,
                         std::min(metrics.horizontalAdvance(cells[c]) + padding, kMaxColumnWidth));
        }
    };
    // The header row is drawn in the header's font, with the section's own margins.
    measure(model->headerCells(), QFontMetrics(view->horizontalHeader()->font()), 12);
    const QFontMetrics cellMetrics(view->font());
    // rowCells records the widest row but does not add columns itself. Fields past the current
    // column count are skipped by the bound in measure.
    for (int r = 0; r < std::min(model->rowCount(), kMeasuredRows); ++r) {
        measure(model->rowCells(r), cellMetrics, 0);
    }
    for (std::size_t c = 0; c < widths.size(); ++c) {
        // The final width is the measured width plus 5, for example 262 becomes 267 and the 300
        // cap becomes 305.
        view->setColumnWidth(static_cast<int>(c), widths[c] + kColumnMargin);
    }
}

}  // namespace qav::ui
