// The GUI library's image list: numbered images of one size, and a change notice that the
// controls using the list listen to.
#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>

class TImageList : public QObject {
    Q_OBJECT
public:
    explicit TImageList(QObject* parent = nullptr);

    int Count() const { return int(m_images.size()); }
    // Image n, or a null pixmap when there is none.
    QPixmap image(int index) const;
    int Add(const QPixmap& image);
    void Replace(int index, const QPixmap& image);
    void Clear();

signals:
    // The list's contents changed.
    void changed();

private:
    QList<QPixmap> m_images;
};
