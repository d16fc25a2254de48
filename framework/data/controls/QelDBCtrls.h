// The data-aware entry controls: THDBCustomEdit brings the entry behaviour of the framework's
// mask edit (Big5 byte limits, refusal of characters code page 950 cannot hold, masks, case,
// Enter and the arrows, padding on exit, OnValid) to an edit that shows and writes one field of
// a data source; a full field moves on as soon as its last position is filled. THDBDateEdit
// adds the ROC date check on exit (leading blanks removed first) and hands its mask to the
// field. Typing starts the data set's edit; a record that cannot be edited refuses the key.
// THDBCustomCtrlGrid gives the control grid the framework's keys: with Tag 4 the Up and Down
// arrows move between records, and with TabOnEnter Enter and Down go to the next control of
// the panel and Up to the previous one.
#pragma once

#include "framework/QelCtrls.h"
#include "framework/data/controls/DBBinding.h"
#include "framework/data/controls/DBCtrlGrid.h"
#include "platform/text/RocDate.h"

#include <QPointer>

class THDBCustomEdit : public THCustomMaskEdit, public IPendingInput {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE setDataField)

public:
    explicit THDBCustomEdit(QWidget* parent = nullptr);

    IDBSource* DataSource() const { return m_source; }
    // Follows the source's record and state; none detaches.
    void setDataSource(IDBSource* source);
    QString DataField() const { return m_dataField; }
    void setDataField(const QString& name);
    // The connected field, or nullptr.
    IDBField* Field() const;

    // Shows the field of the current record again (the input not yet written is dropped).
    void Reset();
    // Writes the text into the field when the data set is editing and the field may be
    // written: a non-empty text as the field's text, an empty one as null.
    void WritePendingInput() override;
    // Whether the user typed since the field was last shown or written.
    bool Modified() const { return m_modified; }

protected:
    // A value wider than the field shows its start; the whole of it where the pointer rests.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool SkipsWhenFilled() const override { return true; }
    bool DoExit() override;
    // Called when the field changes (another field connected, the data set opened).
    virtual void FieldChanged() {}

private:
    void dataChange();
    void stateChange();
    bool startEditing();
    bool tryStartEditing();
    bool modifiesText(const QKeyEvent* event) const;

    QPointer<IDBSource> m_source;
    QString m_dataField;
    bool m_modified = false;
    bool m_loading = false;
};

class THDBDateEdit : public THDBCustomEdit {
    Q_OBJECT
    Q_PROPERTY(TDateMaskMode MaskMode READ MaskMode WRITE setMaskMode)
    Q_PROPERTY(bool DateCheck READ DateCheck WRITE setDateCheck)
    Q_PROPERTY(bool ErrorSkip READ ErrorSkip WRITE setErrorSkip)

public:
    explicit THDBDateEdit(QWidget* parent = nullptr);

    TDateMaskMode MaskMode() const { return m_maskMode; }
    void setMaskMode(TDateMaskMode mode);
    bool DateCheck() const { return m_dateCheck; }
    void setDateCheck(bool on) { m_dateCheck = on; }
    bool ErrorSkip() const { return m_errorSkip; }
    void setErrorSkip(bool on) { m_errorSkip = on; }
    // The mask in force is always the mask of MaskMode; it is also the connected field's
    // edit mask.
    void setEditMask(const QString& mask) override;
    // The connected field takes the mask.
    void Loaded() override;

    // Whether the text, without its leading blanks, is a date under the current mode.
    bool DateIsValid() const;
    bool DoValid() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void FieldChanged() override;

private:
    TDateMaskMode m_maskMode = dmmYMD;
    bool m_dateCheck = true;
    bool m_errorSkip = false;
};

class THDBCustomCtrlGrid : public TDBCtrlGrid {
    Q_OBJECT
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)

public:
    explicit THDBCustomCtrlGrid(QWidget* parent = nullptr);
    bool TabOnEnter() const { return m_tabOnEnter; }
    void setTabOnEnter(bool on) { m_tabOnEnter = on; }

protected:
    bool ChildKey(QKeyEvent* event) override;

private:
    bool m_tabOnEnter = true;
};
