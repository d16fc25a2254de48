// The hits of the register window's query as a list: number, received date, kind, business
// number, company, status and clerk, one application a row. The list is read a page at a time
// (as the data core reads its packets), sorted by one of the indexed columns, with the same
// conditions as the window's query, bound as the query binds them.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <vector>

class QTableView;
class QLabel;

namespace rpt::reg {

class HitListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Received, Kind, Regno, Company, Status, Clerk, ColumnCount };
    // Rows read at a time: the data core's packet.
    static constexpr int kPage = 50;

    explicit HitListModel(QObject* parent = nullptr);

    // Whether the list can be sorted by a column (the register keeps an index on it).
    static bool sortable(int column);

    // The query the list shows: the register's connection, the condition lines of the window's
    // query (bound form, each beginning with its joiner) and the values of their placeholders.
    void setQuery(const QSqlDatabase& db, const QStringList& conditions,
                  const QList<QPair<QString, QVariant>>& values);
    void setSort(int column, Qt::SortOrder order);
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // Reads the first page again; false with *error (the list is then empty).
    bool reload(QString* error = nullptr);

    qint64 numberAt(int row) const;
    // The row of an application among those read so far, -1 when not read (yet).
    int rowOf(qint64 number) const;
    // Reads further pages until the application is read or the hits end; its row or -1.
    int findRow(qint64 number, int maxPages);
    bool atEnd() const { return atEnd_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Where a failed read is told (the window's error box); unset: dropped.
    std::function<void(const QString&)> onError;

private:
    bool readPage(QString* error);

    QSqlDatabase db_;
    // The page statements prepared on this query's connection, one per sort and direction
    // (a few): sorting again, or the other way round, runs a statement prepared before.
    std::map<QString, QSqlQuery> prepared_;
    QStringList conditions_;
    QList<QPair<QString, QVariant>> values_;
    int sortColumn_ = Number;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<std::array<QVariant, ColumnCount>> rows_;
    bool atEnd_ = true;
};

// The page of the hit list: the table, sortable by a click on an indexed column's header, and
// a line saying how many hits are read. Choosing a row asks the window to show that
// application; the window tells the list which application it shows.
class HitList : public QWidget {
    Q_OBJECT
public:
    explicit HitList(QWidget* parent = nullptr);

    HitListModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    // Selects the row of the application shown, without asking back; when it is not read yet,
    // up to readAhead further pages are read to find it (the navigator's next step is most
    // often just past the rows read).
    void follow(qint64 number, int readAhead = 2);

signals:
    void chosen(qint64 number);

private:
    void headerClicked(int section);
    void rowChosen();
    void updateCount();

    HitListModel* model_;
    QTableView* view_;
    QLabel* count_;
    bool following_ = false;
};

}  // namespace rpt::reg
