// The entries of one list of the record: a table of cells, a fixed number of fields per entry.
// A cell is a view (offset, length) into the bytes it came from: the application file's buffer,
// shared by every list read from it, or the list's own store for values set since. A file of a
// hundred thousand entries so takes one buffer and eight bytes per value, not one allocation
// per value. Entries handed out (at, operator[], iteration) are copies.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <iterator>
#include <vector>

namespace rpt {

// One list entry: one value per entry field, in the list's field order (see ListDef).
using Entry = QList<QByteArray>;

class EntryList {
public:
    // Where a value lies in the shared bytes. Offsets and lengths fit in 31 bits: a file is
    // at most 2 GiB.
    struct Cell {
        quint32 off = 0;
        quint32 len = 0;
    };

    explicit EntryList(int fieldCount = 1) : fields_(fieldCount < 1 ? 1 : fieldCount) {}

    int fieldCount() const { return fields_; }
    qsizetype size() const { return qsizetype(cells_.size()) / fields_; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return cells_.empty(); }

    // The value of a field of an entry; empty out of range. Valid until the list changes.
    QByteArrayView view(qsizetype entry, int field) const {
        if (entry < 0 || entry >= size() || field < 0 || field >= fields_) return {};
        const Cell c = cells_[size_t(entry * fields_ + field)];
        return QByteArrayView(storeOf(c) + (c.off & kOffMask), c.len);
    }
    QByteArray value(qsizetype entry, int field) const { return view(entry, field).toByteArray(); }

    // One entry of the list, read in place. Its values come out as copies, so that
    // "const QByteArray& v = list[i][k]" holds its value and never a dangling reference.
    // Valid until the list changes.
    class EntryView {
    public:
        qsizetype size() const { return l_->fieldCount(); }
        qsizetype count() const { return size(); }
        QByteArray operator[](qsizetype field) const { return value(field); }
        QByteArray at(qsizetype field) const { return value(field); }
        // The value of a field; empty out of range.
        QByteArray value(qsizetype field) const { return l_->value(i_, int(field)); }
        QByteArrayView view(qsizetype field) const { return l_->view(i_, int(field)); }
        operator Entry() const { return l_->at(i_); }
        bool operator==(const Entry& e) const { return Entry(*this) == e; }

    private:
        friend class EntryList;
        EntryView(const EntryList* l, qsizetype i) : l_(l), i_(i) {}
        const EntryList* l_;
        qsizetype i_;
    };

    // An entry as a list of copies; an empty entry (every field empty) out of range.
    Entry at(qsizetype entry) const;
    EntryView operator[](qsizetype entry) const { return EntryView(this, entry); }
    Entry value(qsizetype entry) const { return at(entry); }
    Entry first() const { return at(0); }
    Entry last() const { return at(size() - 1); }
    QList<Entry> toList() const;
    static EntryList fromList(int fieldCount, const QList<Entry>& entries);

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Entry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Entry;
        const_iterator() = default;
        const_iterator(const EntryList* l, qsizetype i) : l_(l), i_(i) {}
        Entry operator*() const { return l_->at(i_); }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator t = *this;
            ++i_;
            return t;
        }
        bool operator==(const const_iterator& o) const { return i_ == o.i_; }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const EntryList* l_ = nullptr;
        qsizetype i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const EntryList& o) const;
    bool operator!=(const EntryList& o) const { return !(*this == o); }

    // Changes; missing fields of an entry read empty, extra ones are dropped.
    void append(const Entry& e);
    void set(qsizetype entry, const Entry& e);
    void setValue(qsizetype entry, int field, QByteArrayView v);
    void remove(qsizetype entry);
    void clear();

    // Takes a table read from shared bytes: entries × fieldCount cells, each within bytes.
    void adopt(QByteArray bytes, std::vector<Cell> cells);

private:
    static constexpr quint32 kOwn = 0x80000000u;  // the cell lies in own_, not in shared_
    static constexpr quint32 kOffMask = 0x7FFFFFFFu;
    const char* storeOf(Cell c) const {
        return (c.off & kOwn) ? own_.constData() : shared_.constData();
    }
    Cell store(QByteArrayView v);
    void compactIfWasteful();

    int fields_;
    std::vector<Cell> cells_;
    QByteArray shared_;  // bytes read from a file, never written
    QByteArray own_;     // values set since, appended
    qsizetype ownLive_ = 0;
};

}  // namespace rpt
