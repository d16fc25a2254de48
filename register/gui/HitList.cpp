#include "register/gui/HitList.h"

#include "app/core/RecordTables.h"
#include "framework/data/FailureText.h"

#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace rpt::reg {
namespace {

struct ColumnDef {
    const char16_t* title;
    const char* column;  // the application table's column
    bool indexed;        // sortable: the register keeps an index on it
    int width;
};
constexpr ColumnDef kColumns[HitListModel::ColumnCount] = {
    {u"登記號碼", "regnum", true, 80},   {u"收件日期", "received_roc", true, 110},
    {u"申請類別", "kind", false, 170},   {u"統一編號", "regno", true, 90},
    {u"公司名稱", "company", true, 260}, {u"狀態", "status", true, 70},
    {u"承辦人", "clerk", false, 90},
};

QString rocDate(const QString& raw) {
    if (raw.size() != 7) return raw;
    return raw.left(3) + u'/' + raw.mid(3, 2) + u'/' + raw.mid(5, 2);
}

}  // namespace

HitListModel::HitListModel(QObject* parent) : QAbstractTableModel(parent) {}

bool HitListModel::sortable(int column) {
    return column >= 0 && column < ColumnCount && kColumns[column].indexed;
}

void HitListModel::setQuery(const QSqlDatabase& db, const QStringList& conditions,
                            const QList<QPair<QString, QVariant>>& values) {
    db_ = db;
    conditions_ = conditions;
    values_ = values;
    prepared_.clear();
}

void HitListModel::setSort(int column, Qt::SortOrder order) {
    if (!sortable(column)) return;
    sortColumn_ = column;
    sortOrder_ = order;
}

bool HitListModel::reload(QString* error) {
    beginResetModel();
    rows_.clear();
    atEnd_ = false;
    const bool ok = readPage(error);
    endResetModel();
    return ok;
}

bool HitListModel::readPage(QString* error) {
    if (atEnd_) return true;
    if (!db_.isValid() || !db_.isOpen()) {
        atEnd_ = true;
        return true;
    }
    // The conditions are the window's query's own lines with their placeholders; the sort
    // column comes from this file's table, never from typed text. The register number breaks
    // ties, so that pages follow one another without a row twice or left out.
    const char* dir = sortOrder_ == Qt::AscendingOrder ? " ASC" : " DESC";
    QString sql = QStringLiteral(
        "SELECT regnum, received_roc, kind, regno, company, status, clerk FROM application "
        "WHERE 1=1");
    for (const QString& line : conditions_) sql += line;
    sql += QStringLiteral(" ORDER BY ") + QLatin1String(kColumns[sortColumn_].column) +
           QLatin1String(dir);
    if (sortColumn_ != Number) sql += QStringLiteral(", regnum") + QLatin1String(dir);
    // The page's place is bound, so that paging and sorting again run a statement prepared
    // once; one row more than a page tells whether there are more.
    sql += QStringLiteral(" LIMIT :hit_limit OFFSET :hit_offset");
    auto found = prepared_.find(sql);
    bool ok = true;
    if (found == prepared_.end()) {
        QSqlQuery fresh(db_);
        fresh.setForwardOnly(true);
        ok = fresh.prepare(sql);
        found = prepared_.emplace(sql, std::move(fresh)).first;
    }
    QSqlQuery& q = found->second;
    if (ok) {
        for (const auto& [name, value] : values_) q.bindValue(u':' + name, value);
        q.bindValue(QStringLiteral(":hit_limit"), kPage + 1);
        q.bindValue(QStringLiteral(":hit_offset"), qlonglong(rows_.size()));
        ok = q.exec();
    }
    if (!ok) {
        atEnd_ = true;
        const QString why = FailureMessage(q.lastError(), u"無法讀取查詢結果: %1");
        // A statement that failed (a connection lost, a table gone) is prepared anew next time.
        prepared_.erase(found);
        if (error) *error = why;
        if (onError) onError(why);
        return false;
    }
    int n = 0;
    std::vector<std::array<QVariant, ColumnCount>> page;
    while (q.next()) {
        if (++n > kPage) break;
        // The values as read; the date and the kind take their shown form when shown.
        std::array<QVariant, ColumnCount> r;
        for (int c = 0; c < ColumnCount; ++c) r[size_t(c)] = q.value(c);
        page.push_back(std::move(r));
    }
    atEnd_ = n <= kPage;
    q.finish();
    if (page.empty()) return true;
    const bool inReset = rows_.empty();
    if (!inReset) beginInsertRows({}, int(rows_.size()), int(rows_.size() + page.size()) - 1);
    for (auto& r : page) rows_.push_back(std::move(r));
    if (!inReset) endInsertRows();
    return true;
}

qint64 HitListModel::numberAt(int row) const {
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)][Number].toLongLong() : 0;
}

int HitListModel::rowOf(qint64 number) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i][Number].toLongLong() == number) return int(i);
    return -1;
}

int HitListModel::findRow(qint64 number, int maxPages) {
    int row = rowOf(number);
    for (int i = 0; row < 0 && !atEnd_ && i < maxPages; ++i) {
        const int before = rowCount();
        if (!readPage(nullptr)) break;
        for (int r = before; r < rowCount() && row < 0; ++r)
            if (numberAt(r) == number) row = r;
    }
    return row;
}

int HitListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int HitListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HitListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const QVariant& v = rows_[size_t(index.row())][size_t(index.column())];
    // The cell shows the start of a long name; the whole of it shows where the pointer rests.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
            case Number:
                return v.toLongLong();
            case Received:
                return rocDate(v.toString());
            case Kind: {
                const QString kind = v.toString();
                return QString(kind + u' ' + kindCaption(kind.toInt()));
            }
            default:
                return v.toString();
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant HitListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf16(kColumns[section].title);
    if (role == Qt::ToolTipRole && kColumns[section].indexed)
        return QStringLiteral("按一下依%1排序").arg(QString::fromUtf16(kColumns[section].title));
    return {};
}

bool HitListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !atEnd_;
}

void HitListModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) readPage(nullptr);
}

HitList::HitList(QWidget* parent) : QWidget(parent), model_(new HitListModel(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("HitListView"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTextElideMode(Qt::ElideRight);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(24);
    QHeaderView* header = view_->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(HitListModel::Number, Qt::AscendingOrder);
    header->setSectionsClickable(true);
    header->setStretchLastSection(true);
    for (int c = 0; c < HitListModel::ColumnCount; ++c) view_->setColumnWidth(c, kColumns[c].width);
    layout->addWidget(view_);
    count_ = new QLabel(this);
    layout->addWidget(count_);
    connect(header, &QHeaderView::sectionClicked, this, &HitList::headerClicked);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &HitList::rowChosen);
    connect(model_, &QAbstractItemModel::modelReset, this, &HitList::updateCount);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &HitList::updateCount);
}

void HitList::headerClicked(int section) {
    QHeaderView* header = view_->horizontalHeader();
    if (!HitListModel::sortable(section)) {
        // Only the indexed columns sort: the indicator stays where the sort is.
        header->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        return;
    }
    const Qt::SortOrder order = section == model_->sortColumn() &&
                                        model_->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    header->setSortIndicator(section, order);
    // The application shown stays chosen when it is among the first pages of the new sort.
    const qint64 shown = model_->numberAt(view_->currentIndex().row());
    model_->setSort(section, order);
    following_ = true;
    model_->reload();
    following_ = false;
    // A new sort shows its first page: the application stays chosen when it is on it.
    if (shown > 0) follow(shown, 0);
}

void HitList::rowChosen() {
    if (following_) return;
    const qint64 number = model_->numberAt(view_->currentIndex().row());
    if (number > 0) emit chosen(number);
}

void HitList::follow(qint64 number, int readAhead) {
    following_ = true;
    // The list reads on towards the application for a few pages at most: a long list is not
    // read through to find one row.
    const int row = model_->findRow(number, readAhead);
    if (row >= 0) {
        view_->setCurrentIndex(model_->index(row, 0));
        view_->scrollTo(model_->index(row, 0));
    } else {
        view_->clearSelection();
        view_->setCurrentIndex({});
    }
    following_ = false;
}

void HitList::updateCount() {
    count_->setText(model_->atEnd() ? QStringLiteral("共 %1 件").arg(model_->rowCount())
                                    : QStringLiteral("已讀 %1 件，往下捲動讀取更多")
                                          .arg(model_->rowCount()));
}

}  // namespace rpt::reg
