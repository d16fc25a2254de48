// The GUI library's mask edit on a QLineEdit: an optional edit mask in the library's notation
// (EditMask.h; the edit shows the mask's screen form, Text() gives the text without the blanks
// the mask trims), MaxLength counted in Big5 bytes, a case setting, and the control's "Color"
// and "Font". Whatever way text arrives (keys, an input method, paste, drop) a character that
// code page 950 cannot hold is refused at once: the field stays as it was and the window is
// told why (its ShowMsg(QString) slot when it has one, otherwise a tooltip at the field), never
// a box and never a '?'. Text over MaxLength is cut to fit; a keystroke that does not fit is
// refused with a beep.
#pragma once

#include "platform/text/EditMask.h"
#include "platform/os/InputMethod.h"
#include "platform/vcl/VclFont.h"

#include <QByteArray>
#include <QLineEdit>

#include <functional>

enum TEditCharCase : quint8 { ecNormal, ecUpperCase, ecLowerCase };

class TCustomMaskEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)
    Q_PROPERTY(QString ImeName READ ImeName WRITE setImeName)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE setImeMode)

public:
    explicit TCustomMaskEdit(QWidget* parent = nullptr);

    // The text: under a mask the input positions as the mask gives them, else the line.
    QString Text() const;
    // Sets the text from a program step (not checked against the code page).
    void setText(const QString& text);
    // The screen form (with a mask: literals and blank characters in place).
    QString EditText() const { return QLineEdit::text(); }

    // The value as Big5 bytes. Bytes given by setValueBytes() come back unchanged, also bytes
    // that are not valid Big5, until the user edits the field or a program step sets its text.
    QByteArray valueBytes() const;
    void setValueBytes(const QByteArray& bytes);

    QString EditMask() const { return m_mask.source(); }
    virtual void setEditMask(const QString& mask);
    // 0: no limit.
    int MaxLength() const { return m_maxLength; }
    void setMaxLength(int bytes);
    TEditCharCase CharCase() const { return m_charCase; }
    void setCharCase(TEditCharCase c);
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool on) { QLineEdit::setReadOnly(on); }
    TColor Color() const { return m_look.color(); }
    void setColor(TColor c) { m_look.setColor(c); }
    // The background the edit paints (its Color, system colours from its palette).
    QColor ShownColor() const { return m_look.shown(palette()); }
    TFont* Font() const { return m_look.font(); }
    void setFont(TFont* f) { m_look.setFont(f); }
    QString ImeName() const { return m_imeName; }
    void setImeName(const QString& name) { m_imeName = name; }
    TImeMode ImeMode() const { return m_imeMode; }
    void setImeMode(TImeMode mode) { m_imeMode = mode; }

    // Selection start and end as the code page counts them (bytes of the screen form before
    // each end); equal when nothing is selected.
    void GetSelection(int& start, int& end) const;

    // Where refusal messages go when not to the window's ShowMsg: replaceable for tests and
    // for windows of other kinds. Called with the edit and the message.
    using RefusalSink = std::function<void(TCustomMaskEdit* edit, const QString& message)>;
    static void setRefusalSink(RefusalSink sink);

signals:
    // The text changed, typed or set by a program step (after any refused input was undone).
    void changed();
    // A character was refused; the message names it.
    void refused(const QString& message);

protected:
    // The Color goes into the frame's option as it is painted (see TControlLook::Painted).
    void initStyleOption(QStyleOptionFrame* option) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Applies a mask without any rule of the subclass.
    void applyEditMask(const QString& mask);
    // Types text at the caret as the user would (checked, masked, limited).
    void typeText(const QString& text);
    void refuse(const QString& message);

private:
    void onTextEdited(const QString& newText);
    void renderMasked(int caret);
    QString applyCase(const QString& s) const;
    void maskedErase();
    bool maskedKey(QKeyEvent* event);

    class EditMask m_mask;
    MaskedText m_content;
    TControlLook m_look;
    QString m_lastText;  // the line as last accepted
    QByteArray m_rawBytes;
    bool m_rawValid = false;
    int m_maxLength = 0;
    TEditCharCase m_charCase = ecNormal;
    QString m_imeName;
    TImeMode m_imeMode = imDontCare;
    bool m_rendering = false;
};
