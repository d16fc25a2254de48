#include "platform/vcl/AlignLayout.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

TAlignLayout::~TAlignLayout() {
    for (const Entry& e : m_entries) delete e.item;
}

void TAlignLayout::addWidget(QWidget* widget, TAlign side) {
    addChildWidget(widget);
    m_entries.append({new QWidgetItem(widget), side});
    widget->installEventFilter(this);
    invalidate();
}

TAlign TAlignLayout::alignOf(const QWidget* widget) const {
    for (const Entry& e : m_entries)
        if (e.item->widget() == widget) return e.align;
    return alNone;
}

void TAlignLayout::addItem(QLayoutItem* item) {
    m_entries.append({item, alNone});
}

QLayoutItem* TAlignLayout::itemAt(int index) const {
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
    if (index < 0 || index >= m_entries.size()) return nullptr;
    QLayoutItem* item = m_entries.takeAt(index).item;
    if (QWidget* w = item->widget()) {
        w->removeEventFilter(this);
        m_given.remove(w);
    }
    return item;
}

int TAlignLayout::count() const {
    return int(m_entries.size());
}

QSize TAlignLayout::sizeHint() const {
    return minimumSize();
}

QSize TAlignLayout::minimumSize() const {
    int w = 0, h = 0;
    for (const Entry& e : m_entries) {
        const QWidget* widget = e.item->widget();
        if (!widget || widget->isHidden()) continue;
        if (e.align == alTop || e.align == alBottom) h += widget->height();
        if (e.align == alLeft || e.align == alRight) w += widget->width();
    }
    return QSize(w, h);
}

void TAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QRect free = rect.marginsRemoved(contentsMargins());
    auto place = [&](QWidget* w, const QRect& r) {
        m_given.insert(w, r.size());
        w->setGeometry(r);
    };
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (const Entry& e : std::as_const(m_entries)) {
            QWidget* w = e.item->widget();
            if (e.align != pass || !w || w->isHidden()) continue;
            switch (pass) {
                case alTop: {
                    place(w, QRect(free.left(), free.top(), free.width(), w->height()));
                    // A control that sizes itself to its new width (an auto-sized bar whose
                    // buttons now fit in fewer rows) keeps the height it chose.
                    free.setTop(free.top() + w->height());
                    break;
                }
                case alBottom: {
                    const int h = w->height();
                    place(w, QRect(free.left(), free.bottom() - h + 1, free.width(), h));
                    free.setBottom(free.bottom() - h);
                    break;
                }
                case alLeft: {
                    const int wd = w->width();
                    place(w, QRect(free.left(), free.top(), wd, qMax(0, free.height())));
                    free.setLeft(free.left() + wd);
                    break;
                }
                case alRight: {
                    const int wd = w->width();
                    place(w, QRect(free.right() - wd + 1, free.top(), wd, qMax(0, free.height())));
                    free.setRight(free.right() - wd);
                    break;
                }
                default:
                    place(w, QRect(free.topLeft(),
                                   QSize(qMax(0, free.width()), qMax(0, free.height()))));
                    break;
            }
        }
    }
}

bool TAlignLayout::eventFilter(QObject* watched, QEvent* event) {
    // A docked control that changed its own size (also while being placed: a bar arranging its
    // buttons for the new width) moves the others in another pass. The control may change its
    // size while it handles this very event, and one not shown yet does so without an event of
    // its own: it is looked at again once the event is done.
    if (event->type() == QEvent::Resize) {
        auto* w = static_cast<QWidget*>(watched);
        checkGiven(w);
        QMetaObject::invokeMethod(
            this, [this, p = QPointer<QWidget>(w)] { checkGiven(p); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void TAlignLayout::checkGiven(QWidget* w) {
    if (!w) return;
    const auto given = m_given.constFind(w);
    if (given != m_given.cend() && *given != w->size()) invalidate();
}
