/*
 * Stores the entries as one flat run of cells, so field j of entry i is cell i * fields_ + j. A
 * cell points either into the adopted file buffer or into own_, where new values are appended; the
 * top bit of its offset tells which. Replaced and removed values leave dead bytes in own_.
 * ownLive_ counts the bytes still in use and decides when the store is rebuilt, so code that drops
 * a cell must also lower that count.
 */
#include "app/core/EntryList.h"

#include <algorithm>
#include <cstring>

namespace rpt {

Entry EntryList::at(qsizetype entry) const {
    // Built at full width first, so even an out-of-range result can be indexed by each field.
    Entry e(fields_);
    if (entry < 0 || entry >= size()) return e;
    for (int j = 0; j < fields_; ++j) e[j] = value(entry, j);
    return e;
}

QList<Entry> EntryList::toList() const {
    QList<Entry> out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
    return out;
}

EntryList EntryList::fromList(int fieldCount, const QList<Entry>& entries) {
    EntryList l(fieldCount);
    for (const Entry& e : entries) l.append(e);
    return l;
}

bool EntryList::operator==(const EntryList& o) const {
    if (fields_ != o.fields_ || size() != o.size()) return false;
    for (qsizetype i = 0; i < size(); ++i)
        for (int j = 0; j < fields_; ++j)
            if (view(i, j) != o.view(i, j)) return false;
    return true;
}

EntryList::Cell EntryList::store(QByteArrayView v) {
    // An empty value takes no bytes and gets a zero cell without the own bit, so dropping it later
    // leaves ownLive_ alone.
    if (v.isEmpty()) return {};
    // The offset is the size before appending: with 10 bytes stored, a 3-byte value gets offset 10
    // and length 3.
    const qsizetype at = own_.size();
    // A value set from bytes of this very store would move with it: copy it out first.
    if (v.data() >= own_.constData() && v.data() < own_.constData() + own_.size()) {
        const QByteArray copy = v.toByteArray();
        own_.append(copy);
    } else {
        own_.append(v.data(), v.size());
    }
    ownLive_ += v.size();
    return Cell{quint32(at) | kOwn, quint32(v.size())};
}

void EntryList::compactIfWasteful() {
    // Values replaced or removed leave their bytes behind; a store more than half waste is
    // written anew, so that editing never makes it grow without bound.
    if (own_.size() < 4096 || ownLive_ * 2 >= own_.size()) return;
    // For example, a store of 10000 bytes is kept with 5000 live ones and rebuilt with 4999.
    QByteArray fresh;
    fresh.reserve(ownLive_);
    for (Cell& c : cells_) {
        // Shared cells do not point into own_ and keep their offsets.
        if (!(c.off & kOwn) || c.len == 0) continue;
        const qsizetype at = fresh.size();
        fresh.append(own_.constData() + (c.off & kOffMask), c.len);
        c.off = quint32(at) | kOwn;
    }
    own_ = fresh;
    ownLive_ = own_.size();
}

void EntryList::append(const Entry& e) {
    for (int j = 0; j < fields_; ++j) cells_.push_back(store(j < e.size() ? e[j] : QByteArray()));
}

void EntryList::set(qsizetype entry, const Entry& e) {
    if (entry < 0 || entry >= size()) return;
    for (int j = 0; j < fields_; ++j) setValue(entry, j, j < e.size() ? QByteArrayView(e[j]) : QByteArrayView());
}

void EntryList::setValue(qsizetype entry, int field, QByteArrayView v) {
    if (entry < 0 || entry >= size() || field < 0 || field >= fields_) return;
    Cell& c = cells_[size_t(entry * fields_ + field)];
    // Writing the same bytes again must not add a second copy to the store.
    if (view(entry, field) == v) return;
    const Cell old = c;
    const Cell fresh = store(v);
    cells_[size_t(entry * fields_ + field)] = fresh;
    if (old.off & kOwn) ownLive_ -= old.len;
    // This may replace own_, so views taken before the call, v included, must not be used after
    // it.
    compactIfWasteful();
}

void EntryList::remove(qsizetype entry) {
    if (entry < 0 || entry >= size()) return;
    const auto from = cells_.begin() + entry * fields_;
    // The live count is lowered before the erase, while the lengths can still be read.
    for (auto it = from; it != from + fields_; ++it)
        if (it->off & kOwn) ownLive_ -= it->len;
    cells_.erase(from, from + fields_);
    // Once the last entry is gone the list also lets go of the file buffer.
    if (cells_.empty()) clear();
    compactIfWasteful();
}

void EntryList::clear() {
    cells_ = {};
    shared_ = QByteArray();
    own_ = QByteArray();
    ownLive_ = 0;
}

void EntryList::adopt(QByteArray bytes, std::vector<Cell> cells) {
    clear();
    shared_ = std::move(bytes);
    cells_ = std::move(cells);
    // Drops an incomplete last entry: with 3 fields, 8 cells become 6. Offsets are used as given,
    // so the caller must keep each cell within bytes and its top bit clear.
    cells_.resize(cells_.size() - cells_.size() % size_t(fields_));
}

}  // namespace rpt
