/*
 * Keeps the state of one application and signals its changes to the window. Fields and lists sit
 * in arrays indexed by enum value, the kind buttons in one indexed by code minus one. The chosen
 * class and the buttons are separate state: the Choose methods set both together, and KindCode
 * derives the stored kind from the buttons when it is called, so kind() can lag behind them until
 * then.
 */
#include "app/core/ApplicationRecord.h"

#include "app/core/RecordTables.h"

namespace rpt {

bool isNewClassKind(int c) {
    for (ApplyKind k : kNewClassKinds)
        if (code(k) == c) return true;
    return false;
}

ApplicationRecord::ApplicationRecord(QObject* parent) : QObject(parent) {
    // A default-built list has one field per entry, so each list is given the width of its table
    // row before anything is appended or adopted.
    for (const ListDef& d : listDefs()) lists_[static_cast<int>(d.id)] = EntryList(int(d.fields.size()));
}

void ApplicationRecord::setValue(Field f, const QByteArray& v) {
    QByteArray& slot = fields_[static_cast<int>(f)];
    // A null and an empty array compare equal, so emptying a field that is already empty emits
    // nothing.
    if (slot == v) return;
    slot = v;
    emit fieldChanged(f);
}

ApplicationRecord::EntryRef ApplicationRecord::AppendEntry(ListId l) {
    EntryList& list = lists_[static_cast<int>(l)];
    list.append(Entry());
    // This signal goes out while the new entry is still empty. The caller fills it through the
    // handle and then calls notifyListChanged.
    emit listChanged(l);
    return EntryRef(&list, list.size() - 1);
}

void ApplicationRecord::adoptList(ListId l, QByteArray bytes, std::vector<EntryList::Cell> cells) {
    lists_[static_cast<int>(l)].adopt(std::move(bytes), std::move(cells));
}

void ApplicationRecord::setEntry(ListId l, int index, const Entry& e) {
    lists_[static_cast<int>(l)].set(index, e);
    emit listChanged(l);
}

void ApplicationRecord::removeEntry(ListId l, int index) {
    lists_[static_cast<int>(l)].remove(index);
    emit listChanged(l);
}

void ApplicationRecord::clearList(ListId l) {
    lists_[static_cast<int>(l)].clear();
    emit listChanged(l);
}

bool ApplicationRecord::kindChecked(int code) const {
    return code >= 1 && code <= kKindCount && kinds_[code - 1];
}

void ApplicationRecord::setKindCheckedRaw(int code, bool checked) {
    if (code < 1 || code > kKindCount || kinds_[code - 1] == checked) return;
    kinds_[code - 1] = checked;
    emit kindChanged();
}

void ApplicationRecord::setKindChecked(int code, bool checked) {
    if (code < 1 || code > kKindCount) return;
    if (checked) {
        // Checking 5 clears 1 and 6 but leaves 2, 3, 4 and 7 as they are. Unchecking clears no
        // other button, so a group may end with none checked.
        const bool group = isNewClassKind(code);
        for (int c = 1; c <= kKindCount; ++c)
            if (c != code && isNewClassKind(c) == group) kinds_[c - 1] = false;
    }
    kinds_[code - 1] = checked;
    emit kindChanged();
}

void ApplicationRecord::setKindClass(KindClass c) {
    if (class_ == c) return;
    class_ = c;
    emit kindChanged();
}

QByteArray ApplicationRecord::KindCode() {
    kind_ = QByteArrayLiteral("0");
    // The lowest checked code wins: with 3 and 5 both checked the result is "3".
    for (int c = 1; c <= kKindCount; ++c) {
        if (kinds_[c - 1]) {
            kind_ = QByteArray::number(c);
            break;
        }
    }
    return kind_;
}

void ApplicationRecord::ChooseNewClass() {
    setKindClass(KindClass::New);
    setValue(Field::CertNo, QByteArray());
    setKindChecked(code(ApplyKind::New), true);
    for (ApplyKind k : kChangeClassKinds) kinds_[code(k) - 1] = false;
    // The loop writes the buttons directly, after setKindChecked has sent its signal, so the
    // change needs a signal of its own.
    emit kindChanged();
}

void ApplicationRecord::ChooseChangeClass() {
    setKindClass(KindClass::Change);
    setValue(Field::ApplyNo, QByteArray());
    // A number already entered is kept; a blank one gets the start that CheckComplete demands for
    // kinds 2 to 4.
    if (value(Field::CertNo).trimmed().isEmpty()) setValue(Field::CertNo, QByteArrayLiteral("TA"));
    // Cleared before setKindChecked, whose signal then covers these buttons too.
    for (ApplyKind k : kNewClassKinds) kinds_[code(k) - 1] = false;
    setKindChecked(code(ApplyKind::AddSeries), true);
}

void ApplicationRecord::ClearRecord() {
    for (Field f : {Field::Regno, Field::Company, Field::Address, Field::Name, Field::Officer,
                    Field::Tel, Field::Fax, Field::Email})
        setValue(f, QByteArray());
    clearList(ListId::Factories);
    for (Field f : {Field::Code, Field::Code1, Field::Code2, Field::CName, Field::EName,
                    Field::Type, Field::ListReason})
        setValue(f, QByteArray());
    for (ListId l : {ListId::SeriesModels, ListId::TestReports, ListId::Certificates,
                     ListId::ClassificationCodes})
        clearList(l);
    setValue(Field::ApplyNo, QByteArray());
    setValue(Field::CertNo, QByteArray());
    setKindClass(KindClass::None);
    for (ApplyKind k : kChangeClassKinds) kinds_[code(k) - 1] = false;
    emit kindChanged();
}

}  // namespace rpt
