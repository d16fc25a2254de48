// The clerks' register program: rpt1106-register [--db WHERE] [parameters…]. WHERE is the
// register's SQLite file, a PostgreSQL connection URI or service=NAME; without it, the server
// list of QVTACFG.ini when it names hosts, else the user's own register file. The clerk signs
// on first; then the register window opens.
#include "framework/AppExceptions.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/data/gui/DataMessageBoxes.h"
#include "platform/report/FontMap.h"
#include "register/RegisterLocation.h"
#include "register/gui/RegisterLogon.h"
#include "register/gui/RegisterSession.h"
#include "register/gui/RegisterWindow.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    report::installFontSubstitutes();
    report::installScreenHinting();
    InstallDataMessageBoxes();
    // The clerks read Chinese only: the boxes' titles and buttons too.
    MessageService::setChineseEverywhere(true);
    MessageService::setApplicationTitle(QStringLiteral("商品型式認可申請登記"));
    // Qt's own dialogs (the file dialogs) in Traditional Chinese, when the translation is there.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::Taiwan), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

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
    // QVTACFG.ini is read only when --db does not say where the register is.
    rpt::reg::Location location;
    if (where.isEmpty()) {
        location = rpt::reg::defaultLocation();
    } else {
        QString error;
        const std::optional<rpt::reg::Location> parsed = rpt::reg::parseWhere(where, &error);
        if (!parsed) {
            ErrorMsg(error);
            return 2;
        }
        location = *parsed;
    }
    rpt::reg::RegisterSession session(location);
    QString error;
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
