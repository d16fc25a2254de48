/*
 * Keeps pixmaps by position and emits changed() only after the list has been modified, so a
 * directly connected listener already reads the new contents.
 */
#include "platform/vcl/ImageList.h"

TImageList::TImageList(QObject* parent) : QObject(parent) {}

QPixmap TImageList::image(int index) const {
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
}

int TImageList::Add(const QPixmap& image) {
    m_images.append(image);
    emit changed();
    return int(m_images.size()) - 1;
}

// An index outside the list is ignored without a notice.
void TImageList::Replace(int index, const QPixmap& image) {
    if (index < 0 || index >= m_images.size()) return;
    m_images[index] = image;
    emit changed();
}

void TImageList::Clear() {
    if (m_images.isEmpty()) return;
    m_images.clear();
    emit changed();
}
