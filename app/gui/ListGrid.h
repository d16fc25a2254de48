// The string grid that shows one detail list: a fixed header row with the column titles, a fixed
// first column whose header cell holds the entry count, the entries in rows 1 to n and one
// trailing blank row. The grid only shows the list (a view on the record, so a list of any
// length costs nothing to show); the list editor changes it, and a click or a keyboard move in
// the grid selects a row there. No cell is edited in place, and rows are never inserted,
// deleted or moved from the grid itself, so the layout always holds.
#pragma once

#include "app/core/ListEditor.h"

#include <QTableView>

class QLabel;

namespace rpt {

struct GridDef;
class ListGridModel;

class ListGrid : public QTableView {
    Q_OBJECT
public:
    ListGrid(const GridDef& def, ListEditor& editor, QWidget* parent = nullptr);

    ListId list() const { return list_; }
    // The text of a cell as the grid shows it, counted as the grid pack counts: row 0 is the
    // header row, column 0 the fixed column.
    QString cells(int column, int row) const;
    // The grid pack's row count (header and trailing blank row included) and selected row.
    int gridRowCount() const;
    int gridRow() const;

    // Shows the list and the selection again.
    void refresh();

signals:
    // The user clicked a cell or moved the selection with the keyboard (grid row 1 to n + 1).
    void rowClicked(rpt::ListId list, int row);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void schedule(bool reload);
    // Shows what changed since the last refresh, if anything did.
    void flush() const;
    void showSelection();
    void placeCountLabel();

    ListId list_;
    ListEditor& editor_;
    ListGridModel* model_;
    QLabel* count_ = nullptr;
    bool syncing_ = false;
    bool pending_ = false;
    bool reloadPending_ = false;
    bool headerShown_ = false;
};

}  // namespace rpt
