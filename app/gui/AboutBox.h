// The instructions window of Help: a fixed, always-on-top dialog with the instructions text and
// one button "離開". The agency's web address in the text is a setting of the program (value
// AgencyWebSite under \Software\Dravonel\RPT1106 of the settings store), written with its
// default when missing.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace rpt {

class TAboutBox1 : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox1(QWidget* parent = nullptr);

    // The instructions, line by line, with the web address in place.
    static QStringList instructionLines(const QString& webAddress);
    // The lines on the keys of the list buttons and the pages, within the text above.
    static QStringList keyLines();
    // The web address from the settings (the default when none is set).
    static QString webAddress();
    static constexpr char16_t kDefaultWebAddress[] = u"https://www.example.gov.tw/";

    // The text is filled in the first time it is shown or asked for.
    QPlainTextEdit* text() const;
    QPushButton* leaveButton() const { return leave_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillText() const;

    QPlainTextEdit* text_;
    mutable bool filled_ = false;
    QPushButton* leave_;
};

}  // namespace rpt
