// ROC date edits: a mask edit for dates in the Minguo calendar (year = Gregorian - 1911, three
// digits) under one of six masks, checked on exit against the Gregorian calendar. A wrong date
// gives "日期輸入錯誤！": raised (the user stays in the field, the text as typed) or, with
// ErrorSkip, only shown. The text stays in ROC form, without the mask's separators.
#pragma once

#include "framework/QelCtrls.h"
#include "platform/text/RocDate.h"

class THDateEdit : public THCustomMaskEdit {
    Q_OBJECT
    Q_PROPERTY(TDateMaskMode MaskMode READ MaskMode WRITE setMaskMode)
    Q_PROPERTY(bool DateCheck READ DateCheck WRITE setDateCheck)
    Q_PROPERTY(bool ErrorSkip READ ErrorSkip WRITE setErrorSkip)

public:
    explicit THDateEdit(QWidget* parent = nullptr);

    // The message of a wrong date.
    static QString DateErrorMessage();
    // The exit's report of a wrong date, for this edit and the data-aware one: the message
    // waits until the focus change in progress has finished. Raised (false: the user stays in
    // the edit) or, with errorSkip, only shown (true).
    static bool ReportDateErrorOnExit(QWidget* edit, bool errorSkip);

    TDateMaskMode MaskMode() const { return m_maskMode; }
    // A different mode brings its mask into force.
    void setMaskMode(TDateMaskMode mode);
    bool DateCheck() const { return m_dateCheck; }
    void setDateCheck(bool on) { m_dateCheck = on; }
    bool ErrorSkip() const { return m_errorSkip; }
    void setErrorSkip(bool on) { m_errorSkip = on; }
    // The mask in force is always the mask of MaskMode: writing any other text restores it.
    void setEditMask(const QString& mask) override;

    // Whether the text is a date under the current mode.
    bool DateIsValid() const;
    bool DoValid() override;
    // The exit's date check run now, for a command that takes the text while the focus is still
    // in the field (a button that never takes the focus): a wrong date is reported as leaving
    // the field reports it, the focus back in the field; false when the exit would keep the
    // user in the field (ErrorSkip off).
    bool CheckDate();

private:
    TDateMaskMode m_maskMode = dmmYMD;
    bool m_dateCheck = true;
    bool m_errorSkip = false;
};
