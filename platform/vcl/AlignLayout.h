// Control alignment as the GUI library does it: controls docked to the top, bottom, left or
// right edge keep their own height (top, bottom) or width (left, right) and take the full
// other extent; one control fills what remains. Edges are taken in the order top, bottom,
// left, right, then client; within an edge in the order the controls were added. A docked
// control that changes its own height or width (a bar fitting its buttons) moves the others.
#pragma once

#include <QHash>
#include <QLayout>
#include <QList>

class QWidget;

enum TAlign : quint8 { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TAlignLayout : public QLayout {
    Q_OBJECT
public:
    explicit TAlignLayout(QWidget* parent = nullptr);
    ~TAlignLayout() override;

    void addWidget(QWidget* widget, TAlign side);
    TAlign alignOf(const QWidget* widget) const;

    void addItem(QLayoutItem* item) override;  // added as alNone: left where it is
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkGiven(QWidget* w);

private:
    struct Entry {
        QLayoutItem* item;
        TAlign align;
    };
    QList<Entry> m_entries;
    QHash<const QWidget*, QSize> m_given;  // the size last given to each docked control
};
