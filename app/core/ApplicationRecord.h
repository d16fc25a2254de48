// The Application record: everything one application for commodity type approval consists of.
// Values are Big5 (code page 950) bytes, exactly as they are stored in the application file, so
// that bytes read from a file survive a later save untouched; the window decodes them for
// display and encodes what the user types. Lengths are byte lengths.
#pragma once

#include "app/core/EntryList.h"
#include "app/core/RecordNames.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <array>

namespace rpt {

// Whether a kind code (1 to 7) is of the new-application class.
bool isNewClassKind(int code);

class ApplicationRecord : public QObject {
    Q_OBJECT
public:
    explicit ApplicationRecord(QObject* parent = nullptr);

    QByteArray value(Field f) const { return fields_[static_cast<int>(f)]; }
    // Sets a field; emits fieldChanged only when the bytes differ (putting the same number back
    // into Regno is no change and starts no recall).
    void setValue(Field f, const QByteArray& v);

    const EntryList& entries(ListId l) const { return lists_[static_cast<int>(l)]; }
    int count(ListId l) const { return int(entries(l).size()); }

    // A new entry at the end of a list, filled through this handle: ref[field] = bytes, or
    // ref = entry. Valid until the list changes by other means.
    class EntryRef {
    public:
        class CellRef {
        public:
            CellRef& operator=(const QByteArray& v) {
                list_->setValue(entry_, field_, v);
                return *this;
            }
            operator QByteArray() const { return list_->value(entry_, field_); }

        private:
            friend class EntryRef;
            CellRef(EntryList* l, qsizetype e, int f) : list_(l), entry_(e), field_(f) {}
            EntryList* list_;
            qsizetype entry_;
            int field_;
        };
        CellRef operator[](int field) { return CellRef(list_, entry_, field); }
        EntryRef& operator=(const Entry& e) {
            list_->set(entry_, e);
            return *this;
        }

    private:
        friend class ApplicationRecord;
        EntryRef(EntryList* l, qsizetype e) : list_(l), entry_(e) {}
        EntryList* list_;
        qsizetype entry_;
    };
    // Adds an empty entry (every field empty) at the end of the list and returns it for filling.
    EntryRef AppendEntry(ListId l);
    // Replaces a list by entries read from shared bytes (see EntryList::adopt); no signal, the
    // reader tells the window with notifyListChanged.
    void adoptList(ListId l, QByteArray bytes, std::vector<EntryList::Cell> cells);
    void setEntry(ListId l, int index, const Entry& e);
    void removeEntry(ListId l, int index);
    void clearList(ListId l);
    // Tells the window that entries of a list were filled through AppendEntry's reference.
    void notifyListChanged(ListId l) { emit listChanged(l); }

    // Kind buttons by code 1..7. Checking a button unchecks the others of its group; the two
    // groups (1, 5, 6 and 2, 3, 4, 7) are independent of each other.
    bool kindChecked(int code) const;
    void setKindChecked(int code, bool checked);
    // Sets one button without touching the rest of its group (a hand-made state, for tests).
    void setKindCheckedRaw(int code, bool checked);
    KindClass kindClass() const { return class_; }
    void setKindClass(KindClass c);

    // Computes Kind from the kind buttons in code order, stores it and returns it ("0" to "7").
    QByteArray KindCode();
    // The value KindCode last computed.
    QByteArray kind() const { return kind_; }

    void ChooseNewClass();
    void ChooseChangeClass();
    void ClearRecord();

signals:
    void fieldChanged(rpt::Field f);
    void listChanged(rpt::ListId l);
    void kindChanged();

private:
    std::array<QByteArray, kFieldCount> fields_;
    std::array<EntryList, kListCount> lists_;
    std::array<bool, kKindCount> kinds_{};
    KindClass class_ = KindClass::None;
    QByteArray kind_ = QByteArrayLiteral("0");
};

}  // namespace rpt
