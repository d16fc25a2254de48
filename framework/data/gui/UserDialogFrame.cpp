/*
 * Gives dialogs a fixed size, a common font and a centred position, and builds their named
 * buttons.
 */
#include "framework/data/gui/UserDialogFrame.h"

#include "platform/vcl/VclFont.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

void SetUpUserDialog(QDialog* dialog, int width, int height) {
    // CustomizeWindowHint drops the default title bar controls, leaving a title without a close
    // button.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setFixedSize(width, height);
    TFont font;
    font.setName(QStringLiteral("System"));
    font.setHeight(-16);
    font.setCharset(CHINESEBIG5_CHARSET);
    dialog->setFont(font.toQFont());
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // A 300 by 140 dialog starts 150 left of and 70 above the centre; without a primary screen
        // it is not moved.
        dialog->move(area.center() - QPoint(width / 2, height / 2));
    }
}

QPushButton* NewDialogButton(QDialog* dialog, const QString& text, const char* name,
                             const QRect& place) {
    // The dialog, as parent, deletes the button.
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}
