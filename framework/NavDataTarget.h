// What the navigator bar and the base form need of the data they drive: a data source's state
// and moves, and, when the bar is bound to a data core, the core's operations. The visual
// framework knows data only through this interface; the data side's widget library adapts its
// data sources and cores to it. The target tells its listener of every change the bar follows
// (active, data, editing, user or role).
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QWidget;

// The state of the data set behind the target.
enum class TNavDataState { Inactive, Browse, Edit, Insert, Other };

// What changed: the data set opened or closed, the record moved or its data changed, editing
// started or ended, the user or the user's role changed.
enum class TNavChange { Active, Data, Editing, User };

// The four rights of a role.
struct TNavRights {
    bool add = true;
    bool modify = true;
    bool del = true;
    bool query = true;
};

class INavDataTarget {
public:
    using Listener = std::function<void(TNavChange)>;
    virtual ~INavDataTarget() = default;

    void setListener(Listener listener) { m_listener = std::move(listener); }

    // --- the data set ---
    // The data link is active (a data set is connected and open).
    virtual bool Active() const = 0;
    virtual TNavDataState State() const = 0;
    bool Editing() const {
        const TNavDataState s = State();
        return s == TNavDataState::Edit || s == TNavDataState::Insert;
    }
    virtual bool IsBOF() const = 0;
    virtual bool IsEOF() const = 0;
    // Whether the current record is the first (last) one there is: the navigator's moves
    // towards that end are then off. By default only once a move has run into the end.
    virtual bool AtFirst() const { return IsBOF(); }
    virtual bool AtLast() const { return IsEOF(); }
    virtual bool CanModify() const = 0;
    // 1-based number of the current record, 0 without one; the number of records fetched.
    virtual int RecNo() const = 0;
    virtual int RecordCount() const = 0;
    // Fetches the next packet of records from the server (nothing when all are fetched).
    virtual void FetchNextPacket() = 0;
    // The values of the current record's fields in field order; writes them into the current
    // record in the same order.
    virtual QVariantList ReadRecord() const = 0;
    virtual void WriteRecord(const QVariantList& values) = 0;
    // Moves without a core (a bare data source).
    virtual void DataSetFirst() = 0;
    virtual void DataSetPrior() = 0;
    virtual void DataSetNext() = 0;
    virtual void DataSetLast() = 0;
    // The query record: started for query entry, cancelled when it ends.
    virtual void DataSetInsert() = 0;
    virtual void DataSetCancel() = 0;

    // --- the core (meaningful only when HasCore()) ---
    virtual bool HasCore() const = 0;
    virtual QString CoreName() const = 0;
    virtual bool HasMaster() const = 0;
    virtual void First() = 0;
    virtual void Prior() = 0;
    virtual void Next() = 0;
    virtual void Last() = 0;
    virtual void Insert() = 0;
    virtual void Edit() = 0;
    // The linked controls' checks, then the post.
    virtual void Post() = 0;
    virtual void Save() = 0;
    virtual void TransactSave() = 0;
    virtual void Delete() = 0;
    virtual void TransactDelete() = 0;
    virtual void Cancel() = 0;
    virtual void TransactCancel() = 0;
    virtual void Open() = 0;
    virtual bool HasPendingChanges() const = 0;
    virtual void BeginQuery() = 0;
    virtual void EndQuery() = 0;
    // Replaces the core's SQL by its query conditions (the SQL before its WHERE, " WHERE 1=1",
    // one line per linked control with a condition, every typed value bound, never text),
    // followed by the extra lines as given.
    virtual void ApplyQueryConditions(const QStringList& extraLines) = 0;
    // The core's SQL lines, for display and tests.
    virtual QStringList SQLLines() const = 0;
    // Around several steps that end in one state (a query run: its conditions, the close of
    // the query record, the open): the linked controls are told once, of the end state,
    // instead of each step in between (a field going blank between the query and its
    // result). Paired; a target without controls to hold does nothing.
    virtual void HoldControls() {}
    virtual void ReleaseControls() {}
    virtual void SendRemain(int kind) = 0;

    // --- the user ---
    virtual bool HasUser() const = 0;
    virtual TNavRights Rights() const = 0;

protected:
    void notify(TNavChange change) {
        if (m_listener) m_listener(change);
    }

private:
    Listener m_listener;
};

// A data-aware control that holds input not yet written into its field: the navigator's
// before-step writes it there (when the field's data set is editing and the field may be
// written).
class IPendingInput {
public:
    virtual ~IPendingInput() = default;
    virtual void WritePendingInput() = 0;
};
