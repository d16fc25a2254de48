// The platform's own dialogs in the user's language, Traditional Chinese: the file, print and
// page-setup dialogs and the buttons of the standard message boxes take Qt's translations,
// and the titles of the standard message boxes and the kinds in the file dialog's type column,
// which Qt's translation lacks, come from a small table of the platform's words. Texts of the
// program itself are never translated.
#pragma once

#include <QString>

namespace vcl {

// The context under which the message dialog's own words are looked up.
inline constexpr char kMsgDlgContext[] = "TMsgDlg";

// Installs the translations into the running application once; true when Qt's translation of
// its dialogs was found (without it the stock dialogs stay in English).
bool installPlatformLanguage();

// A button caption of the platform without its keyboard mnemonic: "&Yes" → "Yes",
// "是(&Y)" → "是", "&&" → "&".
QString withoutMnemonic(const QString& caption);

}  // namespace vcl
