#include "app/gui/ListGrid.h"

#include "app/gui/PageTables.h"
#include "platform/Cp950.h"

#include <QHeaderView>
#include <QLabel>

namespace rpt {
namespace {

constexpr int kRowHeight = 24;

}  // namespace

ListGrid::ListGrid(const GridDef& def, ListEditor& editor, QWidget* parent)
    : QTableWidget(parent), list_(def.list), editor_(editor) {
    setObjectName(QLatin1String(def.name));
    setGeometry(def.geometry.x, def.geometry.y, def.geometry.w, def.geometry.h);
    QFont f(QString::fromUtf16(kPageFontFamily));
    f.setPixelSize(def.bigFont ? kPageFontPixels : kSmallFontPixels);
    setFont(f);

    const int columns = ListEditor::columnCount(list_);
    setColumnCount(columns);
    QStringList titles;
    for (int c = 1; c <= columns; ++c) titles << QString::fromUtf8(editor_.cell(list_, c, 0));
    setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columns; ++c) setColumnWidth(c, def.widths[c]);

    // The fixed row and column are the headers, so that they stay in view while scrolling.
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setFixedWidth(def.fixedWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(def.rowSelect ? QAbstractItemView::SelectRows
                                       : QAbstractItemView::SelectItems);
    setTabKeyNavigation(false);
    if (def.aqua) {
        QPalette p = palette();
        p.setColor(QPalette::Base, QColor(0, 255, 255));
        setPalette(p);
    }

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("countCell"));
    count_->setAlignment(Qt::AlignCenter);
    count_->setFont(f);
    count_->setAutoFillBackground(true);
    count_->setFrameStyle(QFrame::Panel | QFrame::Raised);

    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        if (syncing_ || row < 0 || row == oldRow) return;
        emit rowClicked(list_, row + 1);
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int row, int) {
        if (!syncing_) emit rowClicked(list_, row + 1);
    });
    connect(&editor_, &ListEditor::selectionChanged, this, [this](ListId l) {
        if (l == list_) showSelection();
    });
    connect(&editor_.record(), &ApplicationRecord::listChanged, this, [this](ListId l) {
        if (l == list_) refresh();
    });
    refresh();
}

QString ListGrid::cells(int column, int row) const {
    if (row == 0) {
        if (column == 0) return count_->text();
        const QTableWidgetItem* h = horizontalHeaderItem(column - 1);
        return h ? h->text() : QString();
    }
    if (column == 0) return {};
    const QTableWidgetItem* it = item(row - 1, column - 1);
    return it ? it->text() : QString();
}

void ListGrid::refresh() {
    syncing_ = true;
    const int rows = editor_.rowCount(list_) - 1;  // entries and the trailing blank row
    const int columns = columnCount();
    setRowCount(rows);
    QStringList blankLabels;
    for (int r = 0; r < rows; ++r) blankLabels << QString();
    setVerticalHeaderLabels(blankLabels);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString text = cp950::decode(editor_.cell(list_, c + 1, r + 1));
            QTableWidgetItem* it = item(r, c);
            if (!it) {
                it = new QTableWidgetItem;
                it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                setItem(r, c, it);
            }
            if (it->text() != text) it->setText(text);
        }
    }
    count_->setText(QString::fromLatin1(editor_.cell(list_, 0, 0)));
    syncing_ = false;
    showSelection();
}

void ListGrid::showSelection() {
    syncing_ = true;
    const int row = editor_.selectedRow(list_) - 1;
    if (row >= 0 && row < rowCount()) {
        const int column = currentColumn() < 0 ? 0 : currentColumn();
        setCurrentCell(row, column);
        scrollToItem(item(row, column));
    }
    syncing_ = false;
}

void ListGrid::placeCountLabel() {
    const int w = verticalHeader()->width();
    const int h = horizontalHeader()->height();
    count_->setGeometry(frameWidth(), frameWidth(), w, h);
    count_->raise();
}

void ListGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    placeCountLabel();
}

}  // namespace rpt
