// The password entry of the user dialogs: upper case, each character shown as "*".
#pragma once

class THEdit;
class QWidget;

THEdit* NewPasswordEdit(QWidget* parent, const char* name);
