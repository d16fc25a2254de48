/*
 * Reads the figures for a span of dates on a worker thread and shows them as three charts, each
 * with a table beside it. refresh() checks the span and starts the worker, which posts its result
 * back to shown() on the page's own thread; shown() stores it in summary_ and has charts and
 * tables rebuilt from there. The worker touches neither summary_ nor the widgets, so no lock is
 * needed. chartData() and makeChart() serve both the page and chartImage(). barClicked() turns a
 * clicked bar back into a date span, status and clerk for showApplications.
 */
#include "register/gui/RegisterSummaryPage.h"

#include "framework/AppExceptions.h"
#include "framework/MessageBoxes.h"
#include "framework/SpecEdit.h"
#include "platform/report/ReportPreview.h"
#include "register/RegisterTables.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QFileDialog>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

namespace rpt::reg {
namespace {

// The statuses' colours, in the register's order of statuses; the days' two figures.
const QColor kStatusColours[] = {QColor(0x4e, 0x79, 0xa7), QColor(0xf2, 0x8e, 0x2b),
                                 QColor(0x59, 0xa1, 0x4f), QColor(0xe1, 0x57, 0x59)};
const QColor kDaysColours[] = {QColor(0x4e, 0x79, 0xa7), QColor(0x9c, 0x75, 0x5f)};

// These numbers also index kChartTitles, charts, tables, categories_ and the list from
// figureTables(), so a change of order has to be made in all of them together.
enum Chart { kMonths, kClerks, kDays };
const char16_t* const kChartTitles[] = {u"每月收件數 (依狀態)", u"承辦人未結案件",
                                        u"收件至核准／退件天數"};

QString caption(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The figures of one chart: its categories and one row of values per bar set.
struct ChartData {
    QStringList categories;
    // sets, values and colours run in parallel, and each row of values holds one number per
    // category; makeChart() indexes them without checking, so a short list would be read past its
    // end.
    QStringList sets;
    QList<QList<double>> values;  // per set, per category
    QList<QColor> colours;
    // Also tells counts from days: makeChart() gives a stacked chart whole-number ticks and the
    // side-by-side one a decimal place.
    bool stacked = true;
    QString xTitle, yTitle;
};

ChartData chartData(const Summary& s, int chart) {
    ChartData d;
    d.yTitle = QStringLiteral("件數");
    switch (chart) {
        case kMonths: {
            const QStringList months = s.months();
            // barClicked() gets the month back by taking the slashes out of this caption, so a
            // change of the caption's form has to be matched there.
            for (const QString& m : months) d.categories << monthCaption(m);
            for (int k = 0; k < 4; ++k) {
                const QString st = statuses()[k];
                QList<double> row;
                for (const QString& m : months) row << double(s.count(m, st));
                d.sets << st;
                d.values << row;
                d.colours << kStatusColours[k];
            }
            d.xTitle = QStringLiteral("收件月份");
            break;
        }
        case kClerks: {
            QList<double> received, reviewing;
            for (const ClerkOpen& c : s.open) {
                d.categories << c.clerk;
                received << double(c.received);
                reviewing << double(c.reviewing);
            }
            // The names must come in the order received, reviewing, as the values below do; a
            // click hands the set's name on as the status to search for.
            d.sets = openStatuses();
            d.values = {received, reviewing};
            d.colours = {kStatusColours[0], kStatusColours[1]};
            d.xTitle = QStringLiteral("承辦人");
            break;
        }
        default: {
            QList<double> median, p90;
            for (const MonthDays& m : s.days) {
                d.categories << monthCaption(m.month);
                // Rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
                median << std::round(m.median * 10) / 10;
                p90 << std::round(m.p90 * 10) / 10;
            }
            d.sets = {QStringLiteral("中位數"), QStringLiteral("第90百分位")};
            d.values = {median, p90};
            d.colours = {kDaysColours[0], kDaysColours[1]};
            d.stacked = false;
            d.xTitle = QStringLiteral("收件月份");
            d.yTitle = QStringLiteral("天數");
            break;
        }
    }
    return d;
}

// A chart of the figures in the font and colours given; on a bar click, clicked(set, index).
QChart* makeChart(const ChartData& d, const QString& title, QFont font, const QColor& paper,
                  const QColor& ink, const std::function<void(const QString&, int)>& clicked) {
    // The window's face, at a size that leaves the bars room on a page of three charts.
    if (font.pointSizeF() > 9) font.setPointSizeF(9);
    // The chart is returned without an owner: fillCharts() gives it to a view and chartImage() to
    // a scene. Series, axes and bar sets added below belong to the chart and go with it.
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(title);
    QFont titleFont = font;
    titleFont.setBold(true);
    chart->setTitleFont(titleFont);
    chart->setTitleBrush(ink);
    chart->setBackgroundBrush(paper);
    chart->setMargins(QMargins(4, 4, 4, 4));
    QAbstractBarSeries* series = d.stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                           : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (qsizetype i = 0; i < d.sets.size(); ++i) {
        auto* set = new QBarSet(d.sets[i]);
        for (double v : d.values[i]) *set << v;
        set->setColor(d.colours[i]);
        set->setBorderColor(d.colours[i].darker(130));
        // Without a callback, as for an exported image, the bars stay unconnected. Otherwise the
        // lambda holds its own copies of the callback and the set's name, since d and clicked are
        // gone by the time of a click, and the connection ends with the bar set.
        if (clicked)
            QObject::connect(set, &QBarSet::clicked, set,
                             [clicked, name = d.sets[i]](int index) { clicked(name, index); });
        series->append(set);
    }
    // The series has to be in the chart before the axes are attached to it, and each axis is
    // likewise added to the chart before attachAxis() below.
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(d.categories);
    auto* y = new QValueAxis;
    double top = 0;
    for (qsizetype c = 0; c < d.categories.size(); ++c) {
        double sum = 0;
        // The height the axis must hold: stacked bars add up, so 3, 2, 1 and 4 need 10, while bars
        // side by side need only the tallest, so 12.3 and 30.1 need 30.1.
        for (const QList<double>& row : d.values)
            sum = d.stacked ? sum + row[c] : std::max(sum, row[c]);
        top = std::max(top, sum);
    }
    // Three ticks: 0, a round half and the top (whole numbers for counts).
    double step = top > 0 ? top / 2 : 0.5;
    // The power of ten at or below the step; the loop then takes the first of 1, 2, 5 or 10 times
    // it that reaches the step. A top of 37 gives step 18.5 and magnitude 10, so the step becomes
    // 20 and the axis runs 0, 20, 40. With nothing to show the step starts at 0.5, which also
    // keeps zero out of the logarithm.
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= step) {
            step = m * magnitude;
            break;
        }
    // Counts cannot have a tick at a half: a top of 1 gives step 0.5, raised here to 1, so the
    // axis reads 0, 1, 2.
    if (d.stacked) step = std::max(1.0, std::ceil(step));
    y->setRange(0, 2 * step);
    y->setTickCount(3);
    // Unseen digits before the number keep the labels as wide as the vertical title, which Qt
    // Charts cuts to the labels' width (the labels are HTML; their format is ASCII, and a blank
    // would be taken away or want a glyph the face may lack).
    const QString unseen = QStringLiteral("<span style=\"color:rgba(0,0,0,0)\">%1</span>");
    y->setLabelFormat(d.stacked ? unseen.arg(QStringLiteral("00")) + QStringLiteral("%d")
                                : unseen.arg(QStringLiteral("0")) + QStringLiteral("%.1f"));
    for (auto [axis, name, side] :
         {std::tuple<QAbstractAxis*, QString, Qt::Alignment>{x, d.xTitle, Qt::AlignBottom},
          {y, d.yTitle, Qt::AlignLeft}}) {
        axis->setTitleText(name);
        axis->setTitleFont(font);
        axis->setLabelsFont(font);
        axis->setTitleBrush(ink);
        axis->setLabelsBrush(ink);
        chart->addAxis(axis, side);
        series->attachAxis(axis);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(font);
    chart->legend()->setLabelColor(ink);
    return chart;
}

QTableWidget* makeTable(QWidget* parent) {
    auto* t = new QTableWidget(parent);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->setMinimumWidth(300);
    return t;
}

// The later of two dates and the earlier, an empty one standing for no bound.
QString later(const QString& a, const QString& b) {
    // The dates are compared as text, which agrees with their order in time only while they have
    // the same width, with the year padded to three digits: of 1140301 and 1140315 the second is
    // later.
    return a.isEmpty() ? b : (b.isEmpty() ? a : std::max(a, b));
}
QString earlier(const QString& a, const QString& b) {
    return a.isEmpty() ? b : (b.isEmpty() ? a : std::min(a, b));
}

}  // namespace

// Static, so a replacement applies to every page. The file dialog returns an empty string when the
// user cancels, and a replacement can say the same that way.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
    TSummaryPage::chooseFile =
        [](QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
            return QFileDialog::getSaveFileName(parent, title, proposed, filter);
        };

// Builds the widgets first, because setSpan(), fillCharts() and fillTables() at the end use them.
// Nothing is read here: the first fill draws the empty summary_, and figures come with the first
// refresh().
TSummaryPage::TSummaryPage(ConnectionSource source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)) {
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("收件日期："), this));
    edFrom = new THDateEdit(this);
    edTo = new THDateEdit(this);
    for (THDateEdit* e : {edFrom, edTo}) {
        e->setFixedWidth(110);
        e->setErrorSkip(true);  // told on leaving; the figures are read only from valid dates
    }
    top->addWidget(edFrom);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(edTo);
    // The click handler copies the slot pointer, as this helper's own variables are gone when the
    // constructor returns. A button without focus leaves the cursor in the date edit, so a click
    // does not count as leaving it; refresh() therefore checks the span itself.
    auto button = [&](const QString& text, void (TSummaryPage::*slot)()) {
        auto* b = new QPushButton(text, this);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this,
                [this, slot] { guarded(this, [&] { (this->*slot)(); }); });
        top->addWidget(b);
        return b;
    };
    btnRefresh = button(QStringLiteral("統計"), &TSummaryPage::refresh);
    top->addStretch(1);
    btnPrint = button(QStringLiteral("列印"), &TSummaryPage::printPreview);
    btnPdf = button(QStringLiteral("PDF"), &TSummaryPage::savePdf);
    btnCsv = button(QStringLiteral("CSV"), &TSummaryPage::saveCsv);
    btnPng = button(QStringLiteral("PNG"), &TSummaryPage::savePngs);

    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        charts[i] = new QChartView(this);
        charts[i]->setRenderHint(QPainter::Antialiasing);
        charts[i]->setMinimumHeight(180);
        tables[i] = makeTable(this);
        grid->addWidget(charts[i], i, 0);
        grid->addWidget(tables[i], i, 1);
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    lbState = new QLabel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid, 1);
    layout->addWidget(lbState);
    // The current year so far, until the supervisor chooses another span.
    const QDate today = QDate::currentDate();
    // The ROC year is the western year less 1911, padded to three digits: 2025 gives 114 and the
    // span 1140101 to 1141231, while 2010 gives 099.
    const QString year = QStringLiteral("%1").arg(today.year() - 1911, 3, 10, QChar(u'0'));
    setSpan({year + QStringLiteral("0101"), year + QStringLiteral("1231")});
    fillCharts();
    fillTables();
}

// Waiting is needed because destroying a QThread that still runs ends the program, and the worker
// posts to this page. A result already posted but not yet delivered is dropped with the page.
TSummaryPage::~TSummaryPage() {
    if (preview_) preview_->close();
    // The worker's result is for this page: it finishes before the page goes.
    if (worker_) worker_->wait();
}

// The text as typed, which may be no valid date; refresh() puts it through validSpan() before use.
SummarySpan TSummaryPage::span() const {
    return {edFrom->Text().trimmed(), edTo->Text().trimmed()};
}

void TSummaryPage::setSpan(const SummarySpan& span) {
    edFrom->setText(span.from);
    edTo->setText(span.to);
}

void TSummaryPage::refresh() {
    const SummarySpan s = span();
    // Checked before the test for a running worker, so a wrong span is told at once and does not
    // ask for another reading.
    if (const Result<> valid = validSpan(s); !valid) {
        ErrorMsg(valid.message());
        return;
    }
    if (worker_) {
        again_ = true;  // the span changed while reading: read once more when done
        return;
    }
    const quint64 generation = ++generation_;
    lbState->setText(QStringLiteral("統計中…"));
    btnRefresh->setEnabled(false);
    // The worker gets copies of the span and the connection source and uses the page only as the
    // address for its result. A failed connection and a failed reading both arrive as ok false
    // with the text in readError.
    worker_.reset(QThread::create([this, s, generation, source = source_] {
        QString readError;
        Summary figures;
        std::unique_ptr<Connection> c = source(&readError);
        bool ok = false;
        if (c) {
            Result<Summary> read = readSummary(*c, s);
            ok = read.ok();
            if (ok)
                figures = std::move(*read);
            else
                readError = read.message();
        }
        c.reset();  // the connection belongs to this thread
        // Queued, so that shown() runs in the page's thread, where widgets may be touched.
        QMetaObject::invokeMethod(
            this,
            [this, generation, ok, figures, readError] {
                shown(generation, ok, figures, readError);
            },
            Qt::QueuedConnection);
    }));
    worker_->start();
}

void TSummaryPage::shown(quint64 generation, bool ok, const Summary& s, const QString& error) {
    // The result can arrive while the thread is still returning from its function, so its end is
    // awaited before the object is destroyed. Resetting worker_ also lets refresh() start a new
    // one.
    worker_->wait();
    worker_.reset();
    btnRefresh->setEnabled(true);
    // The figures just read are dropped and the date edits read afresh. However many requests came
    // in meanwhile, they lead to one further reading, and ready() is not emitted for the dropped
    // one.
    if (again_) {
        again_ = false;
        refresh();
        return;
    }
    if (generation != generation_) return;
    if (!ok) {
        // summary_ is left alone, so the charts, tables and bar clicks keep to the last figures
        // read. ready() goes out before ErrorMsg(), so a listener has heard of the end whatever
        // the message does.
        lbState->setText(error);
        emit ready();
        ErrorMsg(error);
        return;
    }
    summary_ = s;
    fillCharts();
    fillTables();
    lbState->setText(QStringLiteral("收件日期 ") + spanCaption(summary_.span) +
                     QStringLiteral("　") + beforeHistoryText(summary_));
    emit ready();
}

void TSummaryPage::fillCharts() {
    const QColor paper = palette().color(QPalette::Window);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < 3; ++i) {
        const ChartData d = chartData(summary_, i);
        // Kept as drawn, so that barClicked() can turn a bar's index into its month or clerk.
        categories_[i] = d.categories;
        QChart* old = charts[i]->chart();
        charts[i]->setChart(makeChart(d, caption(kChartTitles[i]), font(), paper, ink,
                                      [this, i](const QString& set, int index) {
                                          guarded(this, [&] { barClicked(i, set, index); });
                                      }));
        // setChart() hands the earlier chart back to the caller, so it is deleted here, and only
        // after the view has let go of it. The first time round this is the empty chart the view
        // was made with.
        delete old;
    }
}

QList<SummaryTable> TSummaryPage::figureTables() const {
    return {monthTable(summary_), clerkTable(summary_), daysTable(summary_)};
}

void TSummaryPage::fillTables() {
    const QList<SummaryTable> all = figureTables();
    for (int i = 0; i < 3; ++i) {
        QTableWidget* t = tables[i];
        // Clears the headings as well as the cells, so the headings are set again, after the
        // column count they need. The table owns the items put into it.
        t->clear();
        t->setColumnCount(int(all[i].heads.size()));
        t->setHorizontalHeaderLabels(all[i].heads);
        t->setRowCount(int(all[i].rows.size()));
        for (int r = 0; r < all[i].rows.size(); ++r)
            for (int c = 0; c < all[i].rows[r].size(); ++c) {
                auto* item = new QTableWidgetItem(all[i].rows[r][c]);
                if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(r, c, item);
            }
    }
}

void TSummaryPage::barClicked(int chart, const QString& set, int index) {
    // Without a receiver in showApplications a click does nothing.
    if (!showApplications || index < 0 || index >= categories_[chart].size()) return;
    // The span the figures were read for, not the one now in the date edits, which may have been
    // changed since.
    const SummarySpan& s = summary_.span;
    Hit hit{s.from, s.to, QString(), QString()};
    if (chart == kClerks) {
        hit.clerk = categories_[chart][index];
        hit.status = set;
    } else {
        // The month's days within the span; on the months chart only the bar's status.
        const QString month = QString(categories_[chart][index]).remove(u'/');
        // For a span of 1140310 to 1140520 the March bar gives 1140310 to 1140331 and the May bar
        // 1140501 to 1140520.
        hit.from = later(s.from, monthFirstDay(month));
        hit.to = earlier(s.to, monthLastDay(month));
        // On the days chart the set names a median or percentile, not a status, so the status
        // stays empty and the hit covers all of the month's applications in the span.
        if (chart == kMonths) hit.status = set;
    }
    showApplications(hit);
}

QImage TSummaryPage::chartImage(int index, QSize pixels) const {
    // Laid out at a screen size and drawn scaled, so that the text keeps its proportions.
    const double scale = std::max(1.0, pixels.width() / 600.0);
    const QSizeF logical(pixels.width() / scale, pixels.height() / scale);
    QGraphicsScene scene;
    QChart* chart = makeChart(chartData(summary_, index), caption(kChartTitles[index]), font(),
                              Qt::white, Qt::black, {});
    // The scene takes ownership, so this chart, separate from the one on the page, goes when the
    // method returns.
    scene.addItem(chart);
    // No view sizes the chart here, so it has to be given the logical size that render() then
    // stretches over the image.
    chart->setGeometry(QRectF(QPointF(0, 0), logical));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)), QRectF(QPointF(0, 0), logical));
    return image;
}

}  // namespace rpt::reg
