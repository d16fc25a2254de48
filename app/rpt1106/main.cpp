// The window program: the main window first (it becomes the application's main window, and
// closing it ends the program), then, hidden, a plain base form; the report forms live in the
// main window's printout from its creation to the end of the program.
#include "app/gui/RPT1106FM_NEW.h"
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "platform/os/ProcessEnd.h"
#include "platform/report/FontMap.h"
#include "platform/vcl/PlatformLanguage.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    report::installFontSubstitutes();
    report::installScreenHinting();
    // The stock dialogs (open, save, print, the standard boxes' buttons) in Traditional Chinese.
    vcl::installPlatformLanguage();

    rpt::TfmBase1 main;
    TfmBase hidden;  // never shown; its creation step runs all the same
    main.show();
    const int code = app.exec();
    if (!rpt::os::kFreeAtEnd) {
        // The history and every file are committed when the window closes. What remains of
        // the end is done here, in the order the destructors would do it; the memory of the
        // window goes back to the operating system with the process.
        hidden.finishForExit();
        main.finishForExit();
        rpt::os::endProcessNow(code);
    }
    return code;
}
