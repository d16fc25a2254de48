// The window program: the main window first (it becomes the application's main window, and
// closing it ends the program), then, hidden, a plain base form; the report forms live in the
// main window's printout from its creation to the end of the program.
#include "app/gui/RPT1106FM_NEW.h"
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "platform/os/ProcessEnd.h"
#include "platform/os/ProgramStart.h"
#include "platform/report/FontMap.h"
#include "platform/vcl/PlatformLanguage.h"

namespace {

constexpr char16_t kHelp[] =
    u"用法: rpt1106 [參數…]\n"
    u"商品型式認可申請：填寫、儲存、讀取與列印申請書的視窗程式。\n"
    u"  參數…     框架的八個位置參數 (第六個含 RP 或 MC 時十分鐘未操作即斷線)\n"
    u"  --help    本說明\n"
    u"  --version 版本\n"
    u"結束碼:\n"
    u"  0  視窗正常關閉\n"
    u"  2  無法開啟視窗 (沒有顯示器)";

}  // namespace

int main(int argc, char** argv) {
    if (const int code = rpt::os::startWindowProgram(argc, argv, "rpt1106", kHelp); code >= 0)
        return code;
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
