// The data-aware controls on a data set: a data source and its fields as the controls see
// them. The binding follows the data source through a data link of its own and reports every
// change of record, data and state; its fields are the data set's own (looked up by name each
// time, since a data set makes new field objects when it opens). The control grid reads other
// records' texts straight from the data set's rows, without moving the current record.
#pragma once

#include "framework/data/controls/DBBinding.h"
#include "platform/data/TDataEvents.h"

#include <QHash>
#include <QPointer>

#include <memory>

class TDataSource;
class TDataSet;
class TField;

// A data set's state as the navigator and the controls name it.
TNavDataState navStateOf(TDataSetState state);

class TDataSourceBinding : public IDBSource {
    Q_OBJECT
public:
    explicit TDataSourceBinding(TDataSource* source, QObject* parent = nullptr);
    ~TDataSourceBinding() override;

    TDataSource* Source() const;
    TDataSet* DataSet() const;

    IDBField* FieldByName(const QString& name) override;
    TNavDataState State() const override;
    bool Edit() override;
    int RecordCount() const override;
    int CurrentRecord() const override;
    void MoveBy(int distance) override;
    QString TextAt(int record, const QString& field) const override;

private:
    class Link;
    class Field;
    std::unique_ptr<Link> m_link;
    QHash<QString, std::shared_ptr<Field>> m_fields;  // by the name in capitals
    QHash<QString, Field*> m_spelled;                 // the same, by each spelling asked
};
