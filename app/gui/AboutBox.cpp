/*
 * Builds and shows the instructions dialog, a fixed-size window with a read-only text box and one
 * button that closes it. The constructor only sets up the widgets. The text comes later, through
 * fillText, when the window is first shown or text() is first called. Its lines are the fixed
 * table below, with the web address from the settings store put in at "@" and the list-key lines
 * inserted after item 7. The static functions that produce the lines need no window, so the
 * wording can be had without a dialog.
 */
#include "app/gui/AboutBox.h"

#include "app/gui/PageTables.h"
#include "platform/os/Registry.h"
#include "platform/vcl/VclFont.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

namespace rpt {
namespace {

// "@" stands for the line with the web address.
constexpr const char16_t* kLines[] = {
    u"",
    u"",
    u"     歡迎使用Dravonel商品型式認可案件申請",
    u" 資料磁片登打系統，本程式免費提供申請者下載使用，",
    u" 如有更新版本請至本局網站",
    u"",
    u"@",
    u"",
    u"     目前版本為  1.0 版",
    u"     (因應商品型式認可辦法之修正，舊版本之資料將",
    u"      無法正常受理，請改用新版本，謝謝！)",
    u"",
    u"",
    u" 使用需知：",
    u"",
    u"     1.建議每件申請案件以單獨一片磁碟片隨檢附資",
    u"       料於申請時提出。",
    u"",
    u"     2.請利用本程式列印一份申請書於申請時提出。",
    u"",
    u"     3.所輸入的資料愈詳細時，愈能利於本局作業。",
    u"",
    u"     4.申請人代碼共五碼，為原證書號碼(即受理編號)",
    u"       中第六至十碼。",
    u"",
    u"",
    u" 使用說明：",
    u"",
    u"   功能鍵",
    u"",
    u"     1.清畫面",
    u"         清除畫面所有欄位的資料，在選擇此功能項",
    u"         時，請確認目前畫面的資料已儲存或資料已",
    u"         不需要。否則按此鍵後所有的欄位的資料都",
    u"         會被清成空白。",
    u"",
    u"     2.讀取磁片",
    u"         讀取所選擇磁碟機內的檔案資料，讀取檔案",
    u"         後原畫面上的所有資料將被取代成磁碟片中",
    u"         的檔案內容。",
    u"",
    u"     3.存入磁片",
    u"         將目前畫面上的資料存入所選擇之磁碟機內",
    u"",
    u"     4.說明:",
    u"         本程式系統的操作使用說明。",
    u"",
    u"     5.列印",
    u"         列印目前畫面輸入資料的申請書資料，每件",
    u"         申請案件請列印一份。",
    u"",
    u"     6.結束",
    u"         結束本程式。",
    u"",
    u"     7.各欄位之間移動請按TAB 鍵或以滑鼠指標點選",
    u"       欲輸入資料之欄位。",
    u"",
    u"   操作方式",
    u"",
    u"     1.畫面上之欄位顏色若為淺藍色時，表示該欄位",
    u"       必須輸入。",
    u"",
    u"     2.若申請案件無系列型號時、於系列型號欄請勿",
    u"       輸入N/A、NIL、無...等字樣，以免於申請時",
    u"       加收系列申請費用。",
    u"",
    u"     3.申請類別為變更申請案類時，證書號碼必須輸",
    u"       入。",
    u"",
    u"     4.證書號碼首兩碼需輸入TA。",
    u"",
    u"     5.商品號列輸入時，請勿輸入分隔字元'.'。",
    u"",
    u"     6.數量欄位必須為阿拉伯數字。",
    u"",
    u"     7.其他證書資料中，證書類別欄，請輸入代表證書",
    u"       種類之阿拉伯數字；證書登錄日期可不輸入，但",
    u"       輸入時請以7位阿拉伯數字格式輸入，格式如下；",
    u"       3位民國年+2位月份+2位日期",
    u"       例  90年1月1日請輸入  0900101",
    u"",
    u"   注意事項",
    u"",
    u"     1.如申請書資料與申請時所附磁碟片資料不符時",
    u"       ，以磁片所附資料為主。",
    u"",
    u"     2.品名、規格及型號列印於附表時，是靠儲存格",
    u"       上方對齊，且長度超出儲存格時，會自動換行",
    u"       ，但資料內容為英文或數字時，必須要有空白",
    u"       字元才會換行。",
    u"",
    u"     3.未使用本程式所產生的申請檔案或以其他方式",
    u"       編輯申請檔案時，若造成申請時的不便自行負",
    u"       責。",
    u"",
    u"     4.請隨時注意網站上版本的更新。",
    u" ",
    u" ",
    u" ",
};

// Where the agency's web address is kept in the program's settings store.
constexpr char16_t kSettingsKey[] = u"\\Software\\Dravonel\\RPT1106";
constexpr char16_t kWebValue[] = u"AgencyWebSite";

}  // namespace

// Falls back to the default in two ways: when the key cannot be opened nothing is written, while a
// missing or blank value is replaced in the store as well. A stored address with blanks around it
// is returned trimmed but stays as it was in the store.
QString TAboutBox1::webAddress() {
    const QString fallback = QString::fromUtf16(kDefaultWebAddress);
    TRegistry reg(TRegistry::CurrentUser);
    if (!reg.OpenKey(QString::fromUtf16(kSettingsKey), true)) return fallback;
    QString address = reg.ReadString(QString::fromUtf16(kWebValue)).value_or(QString()).trimmed();
    if (address.isEmpty()) {
        // Written once, so that the address can be found and changed in the settings.
        address = fallback;
        reg.WriteString(QString::fromUtf16(kWebValue), address);
    }
    return address;
}

// Starts with an empty line and continues the numbering of the fixed text, which stops at item 7;
// inserting an item there means renumbering 8 and 9 here.
QStringList TAboutBox1::keyLines() {
    // The list buttons' keys, from the same table the window acts on.
    QStringList lines{QString(), QStringLiteral("     8.清單的按鈕(新增、修改、刪除、首筆…)也可"),
                      QStringLiteral("       按下列按鍵：")};
    for (const ListKeyDef& k : listKeyDefs())
        lines << QStringLiteral("         ") + QString::fromUtf16(listActionCaption(k.action)) +
                     QStringLiteral("：") + QString::fromUtf16(k.text);
    lines << QString() << QStringLiteral("     9.Ctrl+Tab、Ctrl+Shift+Tab 切換頁籤，游標移到")
          << QStringLiteral("       該頁的第一個欄位。");
    return lines;
}

QStringList TAboutBox1::instructionLines(const QString& web) {
    QStringList lines;
    for (const char16_t* line : kLines) {
        QString l = QString::fromUtf16(line);
        // Only a line that is exactly "@" is replaced; an "@" within a longer line stays.
        if (l == u"@") l = QStringLiteral("     ") + web + QStringLiteral("   下載最新版本");
        lines << l;
        // The insertion point is found by the full text of item 7's last line, its seven leading
        // blanks included. Rewording or re-indenting that line in the table without changing it
        // here drops the key lines silently.
        if (l == u"       欲輸入資料之欄位。") lines << keyLines();
    }
    return lines;
}

TAboutBox1::TAboutBox1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("AboutBox1"));
    setWindowTitle(QStringLiteral("免驗申請案件資料登錄程式操作說明"));
    setModal(true);
    setFixedSize(513, 499);

    QFont f = vcl::screenFont(QString::fromUtf16(kPageFontFamily));
    f.setPixelSize(kSmallFontPixels);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("Memo1"));
    text_->setReadOnly(true);
    text_->setFont(f);
    // With no wrapping and no horizontal bar, a line wider than the box is cut off at the edge, so
    // the lines are broken by hand in the table and in keyLines.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = text_->palette();
    // Background and text colour are taken from the tooltip pair together, so they stay readable
    // against each other under any system theme.
    p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
    text_->setPalette(p);
    text_->setGeometry(8, 8, 497, 443);

    leave_ = new QPushButton(QStringLiteral("離開"), this);
    leave_->setObjectName(QStringLiteral("OKButton"));
    leave_->setFont(f);
    leave_->setDefault(true);
    // Centred by hand: 213 + 87 + 213 = 513, the dialog's width. Vertically, the text box ends at
    // 451 and the button at 491, 8 above the bottom edge. A change to the fixed size means working
    // these out again.
    leave_->setGeometry(213, 461, 87, 30);
    connect(leave_, &QPushButton::clicked, this, &QDialog::accept);
}

QPlainTextEdit* TAboutBox1::text() const {
    fillText();
    return text_;
}

// Const so that text() can call it; the flag is mutable for this reason. An address changed in the
// settings after the first fill shows only in a newly created dialog.
void TAboutBox1::fillText() const {
    // Laying out the hundred lines and reading the settings store wait until the window is
    // first needed, not the program's start.
    if (filled_) return;
    filled_ = true;
    text_->setPlainText(instructionLines(webAddress()).join(u'\n'));
}

void TAboutBox1::showEvent(QShowEvent* event) {
    fillText();
    QDialog::showEvent(event);
    // The dialog can be shown again after scrolling, so each showing starts at the top.
    text_->moveCursor(QTextCursor::Start);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        // The available area leaves out taskbars and the like, and the frame rectangle is used
        // because move() places a window by its frame, not by its client area.
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

}  // namespace rpt
