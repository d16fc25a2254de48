// The frame both user dialogs share: fixed size, centred on the screen, no border icons, the
// Big5 "System" font 16 pixels high.
#pragma once

class QDialog;

void SetUpUserDialog(QDialog* dialog, int width, int height);
