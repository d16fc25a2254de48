// The clerks' register program: rpt1106-register [--db WHERE] [parameters…]. WHERE is the
// register's SQLite file, a PostgreSQL connection URI or service=NAME; without it, the server
// list of QVTACFG.ini when it names hosts, else the user's own register file. The clerk signs
// on first; then the register window opens.
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "platform/os/ProgramStart.h"
#include "platform/report/FontMap.h"
#include "platform/vcl/PlatformLanguage.h"
#include "register/RegisterSettings.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"

namespace {

constexpr char16_t kHelp[] =
    u"用法: rpt1106-register [--db WHERE] [參數…]\n"
    u"商品型式認可申請登記：承辦人員查詢、匯入與更正已收件申請的視窗程式。\n"
    u"  --db WHERE  登記資料庫：SQLite 檔案的路徑、postgresql://使用者@主機[:埠][,主機2]/資料庫 或"
    u" service=名稱；未指定時用 QVTACFG.ini 的主機，否則用自己的登記檔\n"
    u"  參數…       框架的位置參數\n"
    u"  --help      本說明\n"
    u"  --version   版本\n"
    u"結束碼:\n"
    u"  0  視窗正常關閉\n"
    u"  1  登入時取消\n"
    u"  2  無法開啟視窗 (沒有顯示器)，或無法開啟登記資料庫";

}  // namespace

int main(int argc, char** argv) {
    if (const int code = rpt::os::startWindowProgram(argc, argv, "rpt1106-register", kHelp);
        code >= 0)
        return code;
    TApplication app(argc, argv);
    report::installFontSubstitutes();
    report::installScreenHinting();
    InstallDataMessageBoxes();
    // The clerks read Chinese only: the boxes' titles and buttons too.
    MessageService::setChineseEverywhere(true);
    MessageService::setApplicationTitle(QStringLiteral("商品型式認可申請登記"));
    // Qt's own dialogs (the file dialogs) in Traditional Chinese, with the words Qt's
    // translation lacks (the file dialog's "Folder"), as the entry program has them.
    vcl::installPlatformLanguage();

    // --db is the program's own; the other arguments are the window's positional parameters.
    const QStringList args = QApplication::arguments();
    QStringList parameters{args.value(0)};
    QString where;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--db") && i + 1 < args.size())
            where = args[++i];
        else if (args[i].startsWith(QLatin1String("--db=")))
            where = args[i].mid(5);
        else
            parameters << args[i];
    }
    // QVTACFG.ini is read only when --db does not say where the register is; the user's own
    // connection settings come on top.
    const rpt::reg::Result<rpt::reg::Location> location = rpt::reg::registerLocation(where);
    if (!location) {
        ErrorMsg(location.message());
        return 2;
    }
    QString error;
    rpt::reg::RegisterSession session(*location);
    if (!session.prepare(&error)) {
        ErrorMsg(error);
        return 2;
    }
    if (!rpt::reg::SignOn(session)) return 1;
    rpt::reg::TfmRegister window(session, parameters);
    window.open();
    window.show();
    return app.exec();
}
