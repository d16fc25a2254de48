// The entry behaviour of the framework's edits and labels: Enter and the arrow keys move the
// focus (TabOnEnter), a full field moves on at the next keystroke (AutoSkip), short input is
// padded on the left on exit (AddChar), leaving can be vetoed (OnValid / DoValid) and the
// default input method can be taken (UseDefaultIME, applied by Loaded()).
#pragma once

#include "platform/vcl/MaskEdit.h"
#include "platform/vcl/VclLabel.h"

#include <functional>

class THCustomLabel : public TCustomLabel {
    Q_OBJECT
public:
    using TCustomLabel::TCustomLabel;
};

class THCustomMaskEdit : public TCustomMaskEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSkip READ AutoSkip WRITE setAutoSkip)
    Q_PROPERTY(QString AddChar READ AddCharText WRITE setAddCharText)
    Q_PROPERTY(bool UseDefaultIME READ UseDefaultIME WRITE setUseDefaultIME)
    Q_PROPERTY(bool TabOnEnter READ TabOnEnter WRITE setTabOnEnter)

public:
    // (Sender, var CanLeave)
    using TValidEvent = std::function<void(QObject* sender, bool& canLeave)>;

    explicit THCustomMaskEdit(QWidget* parent = nullptr);
    ~THCustomMaskEdit() override;

    bool AutoSkip() const { return m_autoSkip; }
    void setAutoSkip(bool on) { m_autoSkip = on; }
    // The pad character; QChar() (#0) is off.
    QChar AddChar() const { return m_addChar; }
    void setAddChar(QChar c) { m_addChar = c; }
    QString AddCharText() const { return m_addChar.isNull() ? QString() : QString(m_addChar); }
    void setAddCharText(const QString& s) { m_addChar = s.isEmpty() ? QChar() : s.at(0); }
    bool UseDefaultIME() const { return m_useDefaultIme; }
    void setUseDefaultIME(bool on) { m_useDefaultIme = on; }
    bool TabOnEnter() const { return m_tabOnEnter; }
    void setTabOnEnter(bool on) { m_tabOnEnter = on; }

    // May veto leaving the control; called only when set.
    TValidEvent OnValid;

    // After the control's properties have been set (the end of loading a window): with
    // UseDefaultIME on, the input-method mode becomes Chinese and the name the default one.
    virtual void Loaded();
    // Whether the control may be left: true unless OnValid says otherwise.
    virtual bool DoValid();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Whether a full field moves on right after its last position is filled (the data-aware
    // edits) instead of at the next keystroke.
    virtual bool SkipsWhenFilled() const { return false; }
    // The exit handling after a leave that DoValid allowed (the data-aware edits write their
    // text into the field here). False keeps the focus in the control.
    virtual bool DoExit() { return true; }

private:
    bool fieldFull() const;
    void skipIfFullAgain(bool wasFull);

    QChar m_addChar;
    bool m_autoSkip = false;
    bool m_useDefaultIme = false;
    bool m_tabOnEnter = true;
    bool m_destroying = false;
    bool m_inExit = false;
};
