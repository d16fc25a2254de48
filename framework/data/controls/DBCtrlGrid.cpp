#include "framework/data/controls/DBCtrlGrid.h"

#include "platform/vcl/MaskEdit.h"

#include <QApplication>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include <algorithm>

// A drawn panel: the live panel's controls as frames holding one record's texts.
class TDBCtrlGridRow : public QWidget {
public:
    TDBCtrlGridRow(TDBCtrlGrid* grid) : QWidget(grid), m_grid(grid) {
        // Qt no longer clears the background with this attribute, so paintEvent has to fill the
        // whole rectangle before drawing anything else.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // The 0-based record to draw; -1 leaves only the background and frame, as for a row past the
    // last record.
    int record = -1;
    // The row's place in the window, which rowClicked adds to m_top to find the record.
    int row = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline covers one pixel more than its rectangle in each direction: for a
        // width of 100 the rectangle is cut to 99 and the line fills columns 0 to 99.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        IDBSource* source = m_grid->m_source;
        if (!source || record < 0) return;
        for (QWidget* c : m_grid->m_panel->findChildren<QWidget*>()) {
            // Visibility is judged relative to the panel, so the controls are still drawn while
            // the live panel itself is hidden.
            if (!c->isVisibleTo(m_grid->m_panel)) continue;
            // The search also finds controls nested in containers, so positions are mapped to the
            // panel, whose size each drawn row shares.
            const QRect r(c->mapTo(m_grid->m_panel, QPoint(0, 0)), c->size());
            const QString field = c->property("DataField").toString();
            if (field.isEmpty()) {
                // A label or other plain control: its own text.
                const QVariant caption = c->property("text");
                if (caption.isValid()) {
                    p.setPen(c->palette().color(QPalette::WindowText));
                    p.setFont(c->font());
                    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, caption.toString());
                }
                continue;
            }
            // A mask edit says itself which colour it shows; other bound controls take their
            // palette's base colour.
            const auto* edit = qobject_cast<const TCustomMaskEdit*>(c);
            p.fillRect(r, edit ? QBrush(edit->ShownColor()) : c->palette().base());
            p.setPen(c->palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.setPen(c->palette().color(QPalette::Text));
            p.setFont(c->font());
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       source->TextAt(record, field));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_grid->rowClicked(row);
    }

private:
    TDBCtrlGrid* m_grid;
};

TDBCtrlGrid::TDBCtrlGrid(QWidget* parent)
    : QWidget(parent), m_panel(new QWidget(this)), m_scroll(new QScrollBar(Qt::Vertical, this)) {
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setAutoFillBackground(true);
    // The panel's own ChildAdded events pass this filter, which is how controls placed later come
    // to be watched.
    m_panel->installEventFilter(this);
    // Using the scroll bar leaves the focus in the panel's control.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The bar's value is a record number, so the difference to the current record is the distance
    // to move: from record 4 to value 10 gives MoveBy(6). Values set by layoutRows itself are
    // ignored through m_scrolling; otherwise each layout could start another move.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int v) {
        if (m_scrolling || !m_source) return;
        m_source->MoveBy(v - m_source->CurrentRecord());
    });
    resize(320, m_rowCount * m_panelHeight);
    // Needed besides the resize, since a widget not yet shown gets its resize event only later.
    layoutRows();
}

TDBCtrlGrid::~TDBCtrlGrid() = default;

// After layoutRows m_rows holds m_rowCount drawn panels, so three rows give four panels with the
// live one.
int TDBCtrlGrid::PanelCount() const {
    return int(m_rows.size()) + 1;
}

void TDBCtrlGrid::setDataSource(IDBSource* source) {
    if (source == m_source) return;
    // The old source must fall silent first, or its signals would go on laying out the grid for
    // the new one.
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &IDBSource::dataChanged, this, &TDBCtrlGrid::dataChange);
        connect(source, &IDBSource::stateChanged, this, &TDBCtrlGrid::dataChange);
    }
    m_top = 0;
    dataChange();
}

void TDBCtrlGrid::setRowCount(int rows) {
    rows = std::max(1, rows);
    if (rows == m_rowCount) return;
    m_rowCount = rows;
    resize(width(), m_rowCount * m_panelHeight);
    layoutRows();
}

void TDBCtrlGrid::setPanelHeight(int h) {
    h = std::max(1, h);
    if (h == m_panelHeight) return;
    m_panelHeight = h;
    resize(width(), m_rowCount * m_panelHeight);
    layoutRows();
}

// Shifts the window no further than needed. With 3 rows, top 0 and current record 5, the top
// becomes 3 and records 3 to 5 show. The last step keeps the window within the data: if only 4
// records remain, the top is at most 1. Without a current record or with fewer records than rows
// it is 0.
void TDBCtrlGrid::dataChange() {
    if (m_source) {
        const int cur = m_source->CurrentRecord();
        if (cur < m_top) m_top = std::max(0, cur);
        if (cur >= m_top + m_rowCount) m_top = cur - m_rowCount + 1;
        m_top = std::max(0, std::min(m_top, std::max(0, m_source->RecordCount() - m_rowCount)));
    }
    layoutRows();
}

// Places the live panel on the current record's row and the drawn panels on the others; the
// drawn panels are reused, never made per record.
void TDBCtrlGrid::layoutRows() {
    const int needed = m_rowCount + 1;
    while (int(m_rows.size()) < needed - 1) m_rows.push_back(new TDBCtrlGridRow(this));
    while (int(m_rows.size()) > needed - 1) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    // The style pointer is only compared, to tell whether the stored width still holds.
    if (m_scroll->style() != m_scrollStyle) {
        m_scrollStyle = m_scroll->style();
        m_scrollWidth = m_scroll->sizeHint().width();
    }
    const int sw = m_scrollWidth;
    const int w = std::max(0, width() - sw);
    m_scroll->setGeometry(w, 0, sw, height());
    const int count = m_source ? m_source->RecordCount() : 0;
    const int cur = m_source ? m_source->CurrentRecord() : -1;
    // Setting the range can change the value too, so the guard covers both calls.
    m_scrolling = true;
    m_scroll->setRange(0, std::max(0, count - 1));
    m_scroll->setPageStep(m_rowCount);
    m_scroll->setValue(std::max(0, cur));
    m_scrolling = false;
    size_t next = 0;
    bool livePlaced = false;
    for (int row = 0; row < m_rowCount; ++row) {
        const int record = m_top + row;
        const QRect r(0, row * m_panelHeight, w, m_panelHeight);
        // Only the other rows use up drawn panels. With top 3, three rows and current record 4,
        // rows 0 and 2 take the first two drawn panels, row 1 gets the live one, and the third
        // drawn panel is hidden below.
        if (record == cur && cur >= 0) {
            m_panel->setGeometry(r);
            m_panel->show();
            livePlaced = true;
            continue;
        }
        if (next >= m_rows.size()) continue;
        TDBCtrlGridRow* g = m_rows[next++];
        g->row = row;
        g->record = record < count ? record : -1;
        g->setGeometry(r);
        g->show();
        g->update();
    }
    for (; next < m_rows.size(); ++next) m_rows[next]->hide();
    // Without a current record the live panel stands empty in the first row.
    if (!livePlaced) {
        m_panel->setGeometry(0, 0, w, m_panelHeight);
        // If there is a current record but it lies outside the window, the live panel is hidden
        // rather than left on a row that belongs to another record.
        m_panel->setVisible(cur < 0);
    }
}

void TDBCtrlGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutRows();
}

void TDBCtrlGrid::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange) {
        // Forgetting the style forces a new measurement, even if the new style object happens to
        // have the old one's address.
        m_scrollStyle = nullptr;
        layoutRows();
    }
}

// One wheel notch is 120 units, and turning it away from the user is positive, hence the minus
// sign: +240 moves two records up. A delta below 120 moves nothing.
void TDBCtrlGrid::wheelEvent(QWheelEvent* event) {
    if (!m_source) return;
    const int steps = event->angleDelta().y() / 120;
    if (steps) m_source->MoveBy(-steps);
    event->accept();
}

// A blank row past the last record is ignored. With top 3 and current record 4, a click on row 2
// means record 5 and gives MoveBy(1).
void TDBCtrlGrid::rowClicked(int row) {
    if (!m_source) return;
    const int record = m_top + row;
    if (record >= m_source->RecordCount()) return;
    m_source->MoveBy(record - m_source->CurrentRecord());
}

void TDBCtrlGrid::MoveUp() {
    if (m_source) m_source->MoveBy(-1);
}

void TDBCtrlGrid::MoveDown() {
    if (m_source) m_source->MoveBy(1);
}

// Containers are watched as well as their controls, so that something added to them later is
// noticed too. Installing the filter again on a watched object does no harm, as Qt still calls it
// once per event.
void TDBCtrlGrid::watchChildren(QObject* object) {
    object->installEventFilter(this);
    for (QObject* c : object->children())
        if (c->isWidgetType()) watchChildren(c);
}

bool TDBCtrlGrid::eventFilter(QObject* watched, QEvent* event) {
    // The child may still be under construction when this arrives, so only what already holds for
    // its QWidget part is used. Children it adds afterwards raise their own ChildAdded, which the
    // filter now sees.
    if (event->type() == QEvent::ChildAdded) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) watchChildren(child);
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride && watched != m_panel) {
        // Tab is a focus key for Qt; the grid wants it as a key of its own.
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting only claims the key from the shortcuts; the key press that follows is what
        // reaches ChildKey.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress || watched == m_panel) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // True keeps the key from the control; false lets the control handle it as usual.
    return ChildKey(key);
}

// The hook for derived grids: an override can take keys of its own and leave the rest to
// PlatformChildKey.
bool TDBCtrlGrid::ChildKey(QKeyEvent* event) {
    return PlatformChildKey(event);
}

// Tab and the page keys count as taken even when there is nothing to move to, so they never reach
// the control. Qt usually reports Shift+Tab as Backtab; Tab with the Shift modifier is treated the
// same.
bool TDBCtrlGrid::PlatformChildKey(QKeyEvent* event) {
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        stepFocus(key == Qt::Key_Backtab || shift);
        return true;
    }
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        if (m_source) m_source->MoveBy(key == Qt::Key_PageUp ? -m_rowCount : m_rowCount);
        return true;
    }
    return false;
}

// Lists the controls in tab order. The focus chain is a ring through the whole window, so the walk
// ends on coming back to the panel, and widgets outside the panel are passed over.
static QList<QWidget*> tabStops(QWidget* panel) {
    QList<QWidget*> stops;
    QWidget* w = panel->nextInFocusChain();
    while (w && w != panel) {
        if (panel->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(panel) &&
            (w->focusPolicy() & Qt::TabFocus))
            stops.append(w);
        w = w->nextInFocusChain();
    }
    return stops;
}

void TDBCtrlGrid::focusFirstOrLast(bool last) {
    const QList<QWidget*> stops = tabStops(m_panel);
    if (!stops.isEmpty()) (last ? stops.last() : stops.first())->setFocus(Qt::TabFocusReason);
}

// With three stops and the focus on index 2, Tab gives 3, which is out of range, so the step goes
// on to the next record.
void TDBCtrlGrid::stepFocus(bool backwards) {
    const QList<QWidget*> stops = tabStops(m_panel);
    if (stops.isEmpty()) return;
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    const int to = at + (backwards ? -1 : 1);
    if (at >= 0 && to >= 0 && to < stops.size()) {
        stops[to]->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
    // Past the panel's last (or first) control: on into the next (or previous) record.
    if (m_source) {
        // MoveBy returns nothing, so comparing the record before and after shows whether it moved;
        // at either end of the data it stays the same.
        const int before = m_source->CurrentRecord();
        m_source->MoveBy(backwards ? -1 : 1);
        if (m_source->CurrentRecord() != before) {
            focusFirstOrLast(backwards);
            return;
        }
    }
    // No further record, or no source: the focus wraps round inside the same panel.
    stops[backwards ? stops.size() - 1 : 0]->setFocus();
}
