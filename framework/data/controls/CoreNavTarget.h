// The navigator's target over a data core: the core's data set for the states and moves, the
// core for the data actions (its links' checks, the transaction forms, the query conditions in
// bound form, carried values) and the core's user for the rights. The target hears the core's
// data source through a data link of its own and the user's role through a core link.
#pragma once

#include "framework/NavDataTarget.h"
#include "framework/data/QelCore.h"

#include <QPointer>

#include <memory>

class TCoreNavTarget : public INavDataTarget {
public:
    explicit TCoreNavTarget(THCustomCore* core);
    ~TCoreNavTarget() override;
    THCustomCore* DataCore() const { return m_core; }

    bool Active() const override;
    TNavDataState State() const override;
    bool IsBOF() const override;
    bool IsEOF() const override;
    bool CanModify() const override;
    int RecNo() const override;
    int RecordCount() const override;
    void FetchNextPacket() override;
    QVariantList ReadRecord() const override;
    void WriteRecord(const QVariantList& values) override;
    void DataSetFirst() override;
    void DataSetPrior() override;
    void DataSetNext() override;
    void DataSetLast() override;
    void DataSetInsert() override;
    void DataSetCancel() override;

    bool HasCore() const override { return m_core != nullptr; }
    QString CoreName() const override;
    bool HasMaster() const override;
    void First() override { m_core->First(); }
    void Prior() override { m_core->Prior(); }
    void Next() override { m_core->Next(); }
    void Last() override { m_core->Last(); }
    void Insert() override { m_core->Insert(); }
    void Edit() override { m_core->Edit(); }
    void Post() override { m_core->Post(); }
    void Save() override { m_core->Save(); }
    void TransactSave() override { m_core->TransactSave(); }
    void Delete() override { m_core->Delete(); }
    void TransactDelete() override { m_core->TransactDelete(); }
    void Cancel() override { m_core->Cancel(); }
    void TransactCancel() override { m_core->TransactCancel(); }
    void Open() override { m_core->Open(); }
    bool HasPendingChanges() const override;
    void BeginQuery() override { m_core->BeginQuery(); }
    void EndQuery() override { m_core->EndQuery(); }
    void ApplyQueryConditions(const QStringList& extraLines) override;
    void HoldControls() override;
    void ReleaseControls() override;
    QStringList SQLLines() const override;
    void SendRemain(int kind) override { m_core->SendRemain(kind); }

    bool HasUser() const override;
    TNavRights Rights() const override;

private:
    class Link;
    TDataSet* dataSet() const;

    QPointer<THCustomCore> m_core;
    QPointer<TDataSet> m_held;  // the data set whose controls are held, if any
    std::unique_ptr<Link> m_link;
    TCoreDataLink m_coreLink;
};
