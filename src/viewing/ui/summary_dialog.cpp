/*
 * Builds the summary report window and redraws it from the last run's summary data. The
 * constructor lays out three columns: four captioned lists over a totals strip on the left, three
 * chart views in the middle, and a vertical title, project label and the base class's buttons on
 * the right, with stretch factors 5, 4 and 0 sharing out the width. rebuild takes one
 * SummarySource, fills the lists and labels from it, marks the business rule totals rows, then
 * hands each chart model to showChart. showChart builds a fresh QChart as a pie, as
 * one-colour-per-bar stacks or as grouped bars, and swaps it into its view.
 */
#include "viewing/ui/summary_dialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "shell/context.h"
#include "shell/report_view.h"
#include "shell/ui/texts.h"
#include "viewing/ui/vertical_label.h"

namespace qav::ui {

namespace {

// Reads the value as 0xRRGGBB; QColor::fromRgb ignores the top byte and makes the colour opaque.
QColor Colour(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb));
}

// Indexes into m_charts; showChart also compares against kTotalsChart to choose the stacked
// layout.
enum Chart { kMatchingChart = 0, kBusinessRuleChart = 1, kTotalsChart = 2 };

// The charts share the window with four lists: their texts are a little smaller.
QFont SmallFont(const QFont& base) {
    QFont f = base;
    // Two points below the window font, but never under 6: a 9-point base gives 7, and a 7-point
    // base gives 6.
    f.setPointSizeF(std::max(6.0, base.pointSizeF() - 2));
    return f;
}

// A bar chart's value axis from 0 to a fifth above the highest bar (room for the values on
// top of the bars), whole numbers only.
QValueAxis* ValueAxis(std::int32_t highest, const QFont& font) {
    auto* axis = new QValueAxis;
    // Worked: highest 10 gives 10 + 2 + 1 = 13; highest 4 gives 4 + 0 + 1 = 5, because integer
    // division drops the fifth; highest 0 gives max(1, 1) = 1, so an all-zero chart still has a
    // non-empty range.
    axis->setRange(0, std::max(1, highest + highest / 5 + 1));
    axis->setLabelFormat(QStringLiteral("%d"));
    axis->setLabelsFont(font);
    return axis;
}

// The bars under the categories, over a value axis up to a fifth above the highest.
void AddBars(QChart* chart, QAbstractBarSeries* series, const QStringList& categories,
             std::int32_t highest, const QFont& font) {
    // QChart needs the series on the chart, and each axis added to the chart, before attachAxis
    // can link them, hence this order.
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(categories);
    axisX->setLabelsFont(font);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    QValueAxis* axisY = ValueAxis(highest, font);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
}

}  // namespace

SummaryDialog::SummaryDialog(Context& ctx, QWidget* parent)
    : ReportPictureDialog(ctx, false, parent) {
    setObjectName(QStringLiteral("qavReport1Dlg1"));
    setWindowTitle(QStringLiteral("QAV Reports"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(1115, 773);

    auto* outer = new QHBoxLayout(this);

    // Left: the four lists under their caption strips, the totals on a light-yellow strip.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    // Captions, object names and relative heights of the four lists, in the order of m_lists;
    // rebuild fills indexes 0 to 3 in this same order.
    const struct {
        const char* caption;
        const char* captionName;
        const char* list;
        int height;
    } lists[] = {
        {" Matching and Orphans                   App1 (P) to App (S) -> | <- App (S) to App1 (P)",
         "MatchCaption1", "qavRep1ListView1", 123},
        {"Business Rules - App1 (P) to App (S) -> matched", "BusRulesCaption1", "qavRep1ListView2",
         256},
        {"General", "GeneralCaption1", "qavRep1ListView2b", 162},
        {"Discrepancy Totals", "TotalsCaption1", "qavRep1ListView3", 105},
    };
    // The bound is m_lists.size(), 4, so the table above must keep at least four entries. Each
    // height is the layout stretch factor, and half of it is the minimum height: 256 gives stretch
    // 256 and at least 128 pixels.
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        left->addWidget(captionStrip(QString::fromLatin1(lists[i].caption),
                                     QString::fromLatin1(lists[i].captionName)));
        m_lists[i] = makeList(QString::fromLatin1(lists[i].list));
        m_lists[i]->setMinimumHeight(lists[i].height / 2);
        left->addWidget(m_lists[i], lists[i].height);
    }
    auto* totals = new QWidget;
    totals->setObjectName(QStringLiteral("TotalsPanel1"));
    totals->setAutoFillBackground(true);
    totals->setStyleSheet(QStringLiteral("#TotalsPanel1 { background: #FFFFE1; }"));
    auto* totalsRow = new QHBoxLayout(totals);
    m_runId = new QLabel;
    m_runId->setObjectName(QStringLiteral("RunIdLabel1"));
    QFont big = font();
    big.setPointSize(15);
    auto* totalCaption = new QLabel(QStringLiteral("Totals - Issues:"));
    totalCaption->setObjectName(QStringLiteral("TotalIssuesCaption1"));
    m_total = new QLabel;
    m_total->setObjectName(QStringLiteral("TotalIssuesLabel1"));
    auto* detailedCaption = new QLabel(QStringLiteral("Detailed Report:"));
    detailedCaption->setObjectName(QStringLiteral("DetailedReportCaption1"));
    m_detailed = new QLabel;
    m_detailed->setObjectName(QStringLiteral("DetailedReportLabel1"));
    // Only the totals captions and values get the 15-point font; the run identifier keeps the
    // window font.
    for (QLabel* l : {totalCaption, m_total, detailedCaption, m_detailed}) l->setFont(big);
    totalsRow->addWidget(m_runId);
    // The stretch keeps the run identifier at the left and pushes the four totals labels to the
    // right end.
    totalsRow->addStretch(1);
    for (QLabel* l : {totalCaption, m_total, detailedCaption, m_detailed}) totalsRow->addWidget(l);
    left->addWidget(totals);
    outer->addLayout(left, 5);

    // Middle: the three charts stacked.
    auto* middle = new QVBoxLayout;
    // Names in the order of the Chart enum, so index 1 is the business rule chart.
    const char* chartNames[] = {"qavRep1Chart1", "qavRep1Chart2", "qavRep1Chart3"};
    for (std::size_t i = 0; i < m_charts.size(); ++i) {
        m_charts[i] = new QChartView;
        m_charts[i]->setObjectName(QString::fromLatin1(chartNames[i]));
        m_charts[i]->setRenderHint(QPainter::Antialiasing);
        m_charts[i]->setMinimumSize(300, 200);
        middle->addWidget(m_charts[i], 1);
    }
    outer->addLayout(middle, 4);

    // Right: the vertical title and project, the buttons and the picture.
    auto* right = new QVBoxLayout;
    auto* title = new VerticalLabel(QStringLiteral("Summary Report"));
    title->setObjectName(QStringLiteral("TitleLabel1"));
    QFont titleFont = font();
    titleFont.setPointSize(20);
    title->setFont(titleFont);
    m_project = new VerticalLabel;
    m_project->setObjectName(QStringLiteral("ProjectLabel1"));
    right->addWidget(title, 0, Qt::AlignHCenter);
    right->addWidget(m_project, 0, Qt::AlignHCenter);
    // The stretch pushes the buttons to the bottom of the right column.
    right->addStretch(1);
    right->addWidget(buildButtons());
    outer->addLayout(right, 0);
}

void SummaryDialog::rebuild() {
    const SummarySource source = SummaryOf(m_ctx);
    fillList(m_lists[0], MatchingList(source));
    const ReportList rules = BusinessRuleList(source);
    fillList(m_lists[1], rules);
    // The "Totals" rows stand out: blue text on the button face.
    for (int r = 0; r < m_lists[1]->rowCount(); ++r) {
        // IsBusinessRuleTotalsRow looks only at the row index, so it matches the rows in the order
        // BusinessRuleList produced them.
        if (!IsBusinessRuleTotalsRow(static_cast<std::size_t>(r))) continue;
        for (int c = 0; c < m_lists[1]->columnCount(); ++c) {
            QTableWidgetItem* item = m_lists[1]->item(r, c);
            // A cell left without an item gets an empty one so that the whole row is coloured.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                m_lists[1]->setItem(r, c, item);
            }
            item->setForeground(Qt::blue);
            item->setBackground(palette().button());
        }
    }
    fillList(m_lists[2], AccountControlList(source));
    fillList(m_lists[3], TotalsList(source));

    m_project->setText(ToQt(ReportProjectLabel(m_ctx.project.rec)));
    m_runId->setText(ToQt(RunIdentifierLabel(source.stats, source.inclusion)));
    m_total->setText(ToQt(PadCount(source.stats.ReportTotal)));
    m_detailed->setText(ToQt(PadCount(source.stats.ReportBillTotal)));

    // Only the business rule chart is drawn as a pie; the other two are bar charts.
    showChart(kMatchingChart, MatchingChart(source), false);
    showChart(kBusinessRuleChart, BusinessRuleChart(source), true);
    showChart(kTotalsChart, TotalsChart(source), false);
}

void SummaryDialog::showChart(int which, const ChartModel& model, bool pie) {
    // A new chart on every call; the one the view showed before is deleted at the end, after the
    // swap.
    auto* chart = new QChart;
    const QFont small = SmallFont(font());
    chart->setTitle(ToQt(model.title));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(small);
    chart->setMargins(QMargins(2, 2, 2, 2));
    if (pie) {
        auto* series = new QPieSeries;
        // All series feed the one pie, so their slices share it, and setName leaves the last
        // series' title on the pie.
        for (const ChartSeries& s : model.series) {
            series->setName(ToQt(s.title));
            for (const ChartPoint& p : s.points) {
                QPieSlice* slice = series->append(ToQt(p.label), p.value);
                slice->setColor(Colour(p.colour));
            }
        }
        chart->addSeries(series);
        // Beside the pie the slices' names have room.
        chart->legend()->setAlignment(Qt::AlignRight);
    } else if (which == kTotalsChart) {
        // One bar per total, each in its own colour: a set per bar, stacked on its own
        // category (the other categories hold 0).
        auto* series = new QStackedBarSeries;
        QStringList categories;
        std::int32_t highest = 0;
        // Only the first series is read, and front() needs it to exist: the totals model must hold
        // at least one series.
        const ChartSeries& bars = model.series.front();
        for (std::size_t i = 0; i < bars.points.size(); ++i) {
            const ChartPoint& p = bars.points[i];
            categories << ToQt(p.label);
            auto* set = new QBarSet(ToQt(p.label));
            // Set i holds p.value in category i and 0 elsewhere. With totals 5, 8 and 2 the sets
            // are {5,0,0}, {0,8,0} and {0,0,2}, so each stack shows as one bar in its own colour.
            for (std::size_t j = 0; j < bars.points.size(); ++j) *set << (i == j ? p.value : 0);
            set->setColor(Colour(p.colour));
            series->append(set);
            highest = std::max(highest, p.value);
        }
        AddBars(chart, series, categories, highest, small);
        chart->legend()->hide();
        QLinearGradient red(0, 0, 0, 1);
        // ObjectMode makes 0 to 1 span the chart's own rectangle, so the gradient runs top to
        // bottom at any size.
        red.setCoordinateMode(QGradient::ObjectMode);
        red.setColorAt(0, QColor(0xFF, 0xE0, 0xE0));
        red.setColorAt(1, QColor(0xFF, 0x90, 0x90));
        chart->setBackgroundBrush(red);
    } else {
        // Grouped by application: each series' bars in its colour, with its value on top.
        auto* series = new QBarSeries;
        QStringList categories;
        std::int32_t highest = 0;
        for (const ChartSeries& s : model.series) {
            auto* set = new QBarSet(ToQt(s.title));
            for (const ChartPoint& p : s.points) {
                *set << p.value;
                // The set's colour is set again for each point, so the last point's colour covers
                // the whole set.
                set->setColor(Colour(p.colour));
                highest = std::max(highest, p.value);
            }
            series->append(set);
        }
        // Categories come from the first series' point labels, so every series' points are read in
        // that same order.
        if (!model.series.empty()) {
            for (const ChartPoint& p : model.series.front().points) categories << ToQt(p.label);
        }
        series->setLabelsVisible(true);
        // Values sit above the bars, which is why ValueAxis leaves a fifth of headroom.
        series->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        for (QBarSet* set : series->barSets()) {
            set->setLabelColor(Qt::black);
            set->setLabelFont(small);
        }
        AddBars(chart, series, categories, highest, small);
    }
    // The view owns the chart it shows and deletes the one it showed before.
    QChart* old = m_charts[static_cast<std::size_t>(which)]->chart();
    m_charts[static_cast<std::size_t>(which)]->setChart(chart);
    // setChart releases ownership of the previous chart, including the empty one a new QChartView
    // starts with, so that chart is deleted here once the view no longer uses it.
    delete old;
}

}  // namespace qav::ui
