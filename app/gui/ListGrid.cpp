#include "app/gui/ListGrid.h"

#include "app/gui/PageTables.h"
#include "platform/text/Cp950.h"
#include "platform/vcl/VclFont.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QTimer>

namespace rpt {

// The list's entries and its trailing blank row, read from the record as they are drawn.
class ListGridModel : public QAbstractTableModel {
public:
    ListGridModel(ListId list, ListEditor& editor, QObject* parent)
        : QAbstractTableModel(parent), list_(list), editor_(editor) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : editor_.rowCount(list_) - 1;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ListEditor::columnCount(list_);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        return cp950::decode(editor_.cell(list_, index.column() + 1, index.row() + 1));
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (o == Qt::Vertical) return QString();
        return QString::fromUtf8(editor_.cell(list_, section + 1, 0));
    }
    Qt::ItemFlags flags(const QModelIndex&) const override {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    ListId list_;
    ListEditor& editor_;
};

namespace {

constexpr int kRowHeight = 24;

}  // namespace

ListGrid::ListGrid(const GridDef& def, ListEditor& editor, QWidget* parent)
    : QTableView(parent),
      list_(def.list),
      editor_(editor),
      model_(new ListGridModel(def.list, editor, this)) {
    setObjectName(QLatin1String(def.name));
    setGeometry(def.geometry.x, def.geometry.y, def.geometry.w, def.geometry.h);
    // Fonts and header settings come before the model, so that nothing is measured twice.
    QFont f = vcl::screenFont(QString::fromUtf16(kPageFontFamily));
    f.setPixelSize(def.bigFont ? kPageFontPixels : kSmallFontPixels);
    setFont(f);
    // The fixed row and column are the headers, so that they stay in view while scrolling.
    horizontalHeader()->setFont(f);
    horizontalHeader()->setFixedHeight(kRowHeight);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setFixedWidth(def.fixedWidth);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionsClickable(false);
    // Measuring the headers loads their fonts and glyphs, and most grids stand on pages that
    // are not shown at start: the headers come up when the grid is first shown.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setModel(model_);
    for (int c = 0; c < ListEditor::columnCount(list_); ++c) setColumnWidth(c, def.widths[c]);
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

    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!syncing_) emit rowClicked(list_, index.row() + 1);
    });
    // A file read appends entries one by one: the grid shows the list once per pass of the
    // event loop (or when it is asked what it shows), not once per entry.
    connect(&editor_, &ListEditor::selectionChanged, this, [this](ListId l) {
        if (l == list_) schedule(false);
    });
    connect(&editor_.record(), &ApplicationRecord::listChanged, this, [this](ListId l) {
        if (l == list_) schedule(true);
    });
    refresh();
    // Connected after the first model reset: the selection model lives as long as the model.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (syncing_ || !now.isValid() || now.row() == before.row()) return;
                emit rowClicked(list_, now.row() + 1);
            });
}

void ListGrid::schedule(bool reload) {
    reloadPending_ = reloadPending_ || reload;
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void ListGrid::flush() const {
    if (!pending_) return;
    auto* self = const_cast<ListGrid*>(this);
    if (reloadPending_)
        self->refresh();
    else
        self->showSelection();
}

int ListGrid::gridRowCount() const {
    flush();
    return model_->rowCount() + 1;
}

int ListGrid::gridRow() const {
    flush();
    return currentIndex().row() + 1;
}

QString ListGrid::cells(int column, int row) const {
    flush();
    if (row == 0) {
        if (column == 0) return count_->text();
        return model_->headerData(column - 1, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    if (column == 0) return {};
    return model_->index(row - 1, column - 1).data().toString();
}

void ListGrid::refresh() {
    reloadPending_ = false;
    syncing_ = true;
    model_->reload();
    count_->setText(QString::fromLatin1(editor_.cell(list_, 0, 0)));
    syncing_ = false;
    showSelection();
}

void ListGrid::showSelection() {
    pending_ = false;
    syncing_ = true;
    const int row = editor_.selectedRow(list_) - 1;
    if (row >= 0 && row < model_->rowCount()) {
        const int column = qMax(0, currentIndex().column());
        const QModelIndex index = model_->index(row, column);
        setCurrentIndex(index);
        scrollTo(index);
    }
    syncing_ = false;
}

void ListGrid::placeCountLabel() {
    const int w = verticalHeader()->width();
    const int h = horizontalHeader()->height();
    count_->setGeometry(frameWidth(), frameWidth(), w, h);
    count_->raise();
}

void ListGrid::paintEvent(QPaintEvent* event) {
    flush();
    QTableView::paintEvent(event);
}

void ListGrid::mousePressEvent(QMouseEvent* event) {
    flush();  // the click lands on the rows that are there
    QTableView::mousePressEvent(event);
}

void ListGrid::keyPressEvent(QKeyEvent* event) {
    flush();
    QTableView::keyPressEvent(event);
}

void ListGrid::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    if (headerShown_) return;
    headerShown_ = true;
    horizontalHeader()->show();
    verticalHeader()->show();
    updateGeometries();
    placeCountLabel();
    // The rows moved under the headers: the selected row stays in view.
    flush();
    if (currentIndex().isValid()) scrollTo(currentIndex());
}

void ListGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeCountLabel();
}

}  // namespace rpt
