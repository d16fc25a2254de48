// A data target for the navigator and base form tests: records in memory, a cursor with the
// platform's BOF/EOF rules, states, and a log of every core operation called.
#pragma once

#include "framework/NavDataTarget.h"

#include <QStringList>
#include <QVariantList>

#include <functional>
#include <stdexcept>

// Plays the data side from plain public fields, so a test sets up a case by assigning them and
// checks the outcome by reading the log. Operations other than FetchNextPacket and WriteRecord
// pass through op(), which lets failOn throw before the name is logged and before that step
// changes anything. Cursor moves, state changes and deletes update the fields first and notify
// last, so an observer that reads back during the notification sees the new values.
class FakeNavTarget : public INavDataTarget {
public:
    QList<QVariantList> rows;
    int cur = 0;  // 0-based; meaningless when rows is empty
    // Both are stored flags, not worked out from cur: standing on the last row leaves eof false
    // until a move tries to go past it.
    bool bof = true, eof = false;
    bool active = true;
    bool canModify = true;
    bool core = true;
    bool master = false;
    bool user = false;
    TNavRights rights;
    bool pending = false;
    TNavDataState state = TNavDataState::Browse;
    QStringList log;
    QStringList sql{QStringLiteral("SELECT * FROM t")};
    QList<QVariantList> morePackets;             // fetched one by one by FetchNextPacket
    std::function<void(const QString&)> failOn;  // throws for the named operation

    // With n = 3 the rows are {1, "r1"} to {3, "r3"}; with n = 0 both bof and eof are true.
    explicit FakeNavTarget(int n = 3) {
        for (int i = 0; i < n; ++i) rows.append({i + 1, QStringLiteral("r%1").arg(i + 1)});
        eof = rows.isEmpty();
    }

    void fire(TNavChange c) { notify(c); }
    // User and rights are set before the notification, as observers may read them from inside it.
    void changeUser(TNavRights r) {
        user = true;
        rights = r;
        notify(TNavChange::User);
    }

    bool Active() const override { return active; }
    TNavDataState State() const override { return active ? state : TNavDataState::Inactive; }
    bool IsBOF() const override { return bof; }
    bool IsEOF() const override { return eof; }
    bool CanModify() const override { return canModify; }
    int RecNo() const override { return rows.isEmpty() ? 0 : cur + 1; }
    int RecordCount() const override { return int(rows.size()); }
    // Adds one row at the end without moving the cursor, and clears eof because there is now a row
    // ahead. With no packet left the call is logged but nobody is notified.
    void FetchNextPacket() override {
        log << QStringLiteral("FetchNextPacket");
        if (morePackets.isEmpty()) return;
        rows.append(morePackets.takeFirst());
        eof = false;
        notify(TNavChange::Data);
    }
    QVariantList ReadRecord() const override { return rows.value(cur); }
    // The cursor must stand on an existing row. No notification is sent.
    void WriteRecord(const QVariantList& v) override {
        log << QStringLiteral("WriteRecord");
        rows[cur] = v;
    }
    // The four DataSet moves share the core moves and so appear in the log under the core names,
    // "First" and not "DataSetFirst".
    void DataSetFirst() override { First(); }
    void DataSetPrior() override { Prior(); }
    void DataSetNext() override { Next(); }
    void DataSetLast() override { Last(); }
    // Changes the state only; unlike Insert() it adds no row.
    void DataSetInsert() override {
        op(QStringLiteral("DataSetInsert"));
        setState(TNavDataState::Insert);
    }
    void DataSetCancel() override {
        op(QStringLiteral("DataSetCancel"));
        setState(TNavDataState::Browse);
    }

    bool HasCore() const override { return core; }
    QString CoreName() const override { return QStringLiteral("Core1"); }
    bool HasMaster() const override { return master; }
    void First() override { move(QStringLiteral("First"), -1000000); }
    void Prior() override { move(QStringLiteral("Prior"), -1); }
    void Next() override { move(QStringLiteral("Next"), 1); }
    void Last() override { move(QStringLiteral("Last"), 1000000); }
    // The blank row goes in at cur, so the cursor already stands on it and the former current row
    // follows.
    void Insert() override {
        op(QStringLiteral("Insert"));
        rows.insert(cur, QVariantList{QVariant(), QVariant()});
        setState(TNavDataState::Insert);
    }
    void Edit() override {
        op(QStringLiteral("Edit"));
        setState(TNavDataState::Edit);
    }
    // The pending flag is set before the state changes, so an observer told of the change already
    // finds HasPendingChanges() true.
    void Post() override {
        op(QStringLiteral("Post"));
        pending = true;
        setState(TNavDataState::Browse);
    }
    void Save() override { save(QStringLiteral("Save")); }
    void TransactSave() override { save(QStringLiteral("TransactSave")); }
    void Delete() override { del(QStringLiteral("Delete")); }
    void TransactDelete() override { del(QStringLiteral("TransactDelete")); }
    void Cancel() override {
        op(QStringLiteral("Cancel"));
        pending = false;
        setState(TNavDataState::Browse);
    }
    void TransactCancel() override { op(QStringLiteral("TransactCancel")); }
    void Open() override { op(QStringLiteral("Open")); }
    bool HasPendingChanges() const override {
        return pending || state == TNavDataState::Edit || state == TNavDataState::Insert;
    }
    void BeginQuery() override { op(QStringLiteral("BeginQuery")); }
    void EndQuery() override { op(QStringLiteral("EndQuery")); }
    void ApplyQueryConditions(const QStringList& extra) override {
        op(QStringLiteral("ApplyQueryConditions"));
        sql = QStringList{QStringLiteral("SELECT * FROM t WHERE 1=1")} + extra;
    }
    QStringList SQLLines() const override { return sql; }
    void SendRemain(int kind) override { op(QStringLiteral("SendRemain%1").arg(kind)); }
    bool HasUser() const override { return user; }
    TNavRights Rights() const override { return rights; }

private:
    // A name in the log means that failOn let the operation pass.
    void op(const QString& name) {
        if (failOn) failOn(name);
        log << name;
    }
    // Setting the state it already has notifies nobody, so tests can count notifications.
    void setState(TNavDataState s) {
        if (s == state) return;
        state = s;
        notify(TNavChange::Editing);
        notify(TNavChange::Data);
    }
    // With 3 rows and cur = 2, a step of 1 gives to = 3: eof becomes true and cur is held at 2.
    // The million steps of First and Last rely on the same clamping. On an empty set the move is
    // logged and nothing else happens.
    void move(const QString& name, int by) {
        op(name);
        if (rows.isEmpty()) return;
        const int to = cur + by;
        bof = to < 0;
        eof = to >= rows.size();
        cur = qBound(0, to, int(rows.size()) - 1);
        if (name == QLatin1String("First")) bof = true, eof = false;
        if (name == QLatin1String("Last")) eof = true, bof = false;
        notify(TNavChange::Data);
    }
    // An open edit is posted first, so the log reads "Post", then "Save". If failOn throws for the
    // save, pending stays set.
    void save(const QString& name) {
        if (state != TNavDataState::Browse) Post();
        op(name);
        pending = false;
        notify(TNavChange::Editing);
    }
    void del(const QString& name) {
        op(name);
        if (!rows.isEmpty()) rows.removeAt(cur);
        // The row after the deleted one slides under the cursor; deleting the last row steps back
        // to the new last one.
        cur = qMin(cur, int(rows.size()) - 1);
        if (cur < 0) cur = 0;
        bof = eof = rows.isEmpty();
        notify(TNavChange::Data);
        notify(TNavChange::Editing);
    }
};
