/*
 * Dispatches a command line to one of a table of commands: the first argument picks the entry, and
 * the rest are handed to its function, whose return value becomes the exit code. The table starts
 * with the built-in entries, and addCommands has to extend it before run or usage reads it. Both
 * read the same table, so an added command also appears in the help.
 */
#include "app/cli/Cli.h"

#include "app/cli/CliCommands.h"
#include "app/cli/CliPdf.h"

#include <vector>

namespace rpt::cli {
namespace {

const Command kCommands[] = {
    {"check", "FILE", 1, u"讀取申請檔並檢查資料是否完整", runCheck},
    {"dump", "FILE", 1, u"以 JSON 輸出申請檔的內容", runDump},
    {"resave", "IN OUT", 2, u"讀取申請檔 IN，依儲存格式寫入 OUT", runResave},
    {"build", "JSON OUT", 2, u"由 JSON 記錄建立申請檔 OUT", runBuild},
    {"pdf", "FILE OUT.pdf", 2, u"讀取申請檔並將列印的申請書寫成 PDF", runPdf},
};

}  // namespace

void Io::print(const QString& text) const {
    out->write(text.toUtf8());
    out->write("\n");
}

void Io::error(const QString& text) const {
    err->write(text.toUtf8());
    err->write("\n");
}

static std::vector<Command>& table() {
    static std::vector<Command> t(std::begin(kCommands), std::end(kCommands));
    return t;
}

std::span<const Command> commands() {
    return table();
}

// Growing the vector can move its entries, so a span taken from commands() earlier must not be
// used afterwards.
void addCommands(std::span<const Command> more) {
    table().insert(table().end(), more.begin(), more.end());
}

QString usage() {
    QString text = QString::fromUtf16(u"用法:\n");
    for (const Command& c : commands()) {
        const QString call = QStringLiteral("rpt1106-cli %1 %2")
                                 .arg(QLatin1String(c.name), QLatin1String(c.arguments));
        text += QStringLiteral("  %1  %2\n").arg(call, -30).arg(QString::fromUtf16(c.summary));
    }
    text += QString::fromUtf16(
        u"結束碼: 0 完成, 1 資料不完整 (訊息在標準輸出), 2 無法讀取或寫入 (訊息在標準錯誤),"
        u" 64 用法錯誤");
    return text;
}

int run(const QStringList& arguments, const Io& io) {
    if (arguments.size() == 1 &&
        (arguments[0] == QLatin1String("--help") || arguments[0] == QLatin1String("-h"))) {
        io.print(usage());
        return kExitOk;
    }
    if (!arguments.isEmpty()) {
        for (const Command& c : commands()) {
            if (arguments[0] != QLatin1String(c.name)) continue;
            // The first entry of that name decides: a wrong count ends the search and prints the
            // usage. "resave IN" has 1 argument where 2 are needed, so it returns 64.
            if (c.argumentCount != kAnyArguments && arguments.size() - 1 != c.argumentCount) break;
            return c.run(arguments.mid(1), io);
        }
    }
    io.error(usage());
    return kExitUsage;
}

}  // namespace rpt::cli
