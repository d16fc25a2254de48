// The platform's data-aware control grid: one panel of data-aware controls repeated once per
// record, RowCount panels high. The current record's panel is the live one (its controls edit
// that record); every other visible record is drawn as a picture of the same controls with that
// record's texts. Only the visible rows plus one exist as panels, whatever the number of
// records, so a scroll step costs the same over ten records or ten thousand. Clicking a drawn
// panel, the scroll bar, Page Up and Page Down move the current record; Tab and Shift+Tab step
// through the panel's controls and on into the next or previous record.
#pragma once

#include "framework/data/controls/DBBinding.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class QScrollBar;
class QStyle;
class QKeyEvent;
class TDBCtrlGridRow;

class TDBCtrlGrid : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int RowCount READ RowCount WRITE setRowCount)
    Q_PROPERTY(int PanelHeight READ PanelHeight WRITE setPanelHeight)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)

public:
    explicit TDBCtrlGrid(QWidget* parent = nullptr);
    ~TDBCtrlGrid() override;

    IDBSource* DataSource() const { return m_source; }
    void setDataSource(IDBSource* source);
    // The live panel: place the data-aware controls here, bound to the grid's data source.
    QWidget* Panel() const { return m_panel; }
    int RowCount() const { return m_rowCount; }
    void setRowCount(int rows);
    int PanelHeight() const { return m_panelHeight; }
    void setPanelHeight(int h);
    int Tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The record shown in the first row.
    int TopRecord() const { return m_top; }
    // Panels that exist (drawn rows and the live one).
    int PanelCount() const;
    // Moves the current record up or down by one (the grid's own up and down moves).
    void MoveUp();
    void MoveDown();

protected:
    // A key pressed in a control inside the panel, before that control sees it: true when it
    // was taken. The platform handling: Tab and Shift+Tab step through the panel's controls
    // (on into the next or previous record), Page Up and Page Down move by a page.
    virtual bool ChildKey(QKeyEvent* event);
    bool PlatformChildKey(QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class TDBCtrlGridRow;
    void dataChange();
    void layoutRows();
    void watchChildren(QObject* object);
    void stepFocus(bool backwards);
    void rowClicked(int row);
    void focusFirstOrLast(bool last);

    QPointer<IDBSource> m_source;
    QWidget* m_panel;
    QScrollBar* m_scroll;
    // The scroll bar's width as its style gives it, asked again only under another style.
    int m_scrollWidth = 0;
    const QStyle* m_scrollStyle = nullptr;
    std::vector<TDBCtrlGridRow*> m_rows;  // RowCount + 1 drawn panels
    int m_rowCount = 3;
    int m_panelHeight = 72;
    int m_top = 0;
    int m_tag = 0;
    bool m_scrolling = false;
};
