/*
 * Holds the table of commands from which dispatch, help and the usage text are made. The built-in
 * rows are copied into a growable table on first use; addCommands appends to it and commands()
 * hands out a view of it. Appending can move the rows, so it has to be done before a view or a
 * pointer to a row is kept.
 */
#include "app/cli/Cli.h"

#include "app/cli/CliCommands.h"

#include <vector>

namespace rpt::cli {
namespace {

constexpr char16_t kFileExits[] =
    u"0  資料完整\n"
    u"1  資料不完整 (第一個缺漏的訊息在標準輸出)\n"
    u"2  無法讀取檔案 (訊息在標準錯誤)\n"
    u"64 用法錯誤";

// The dispatcher checks the number of arguments against the third column before it calls the
// function, which then indexes its arguments unchecked; change the two together.
const Command kCommands[] = {
    {"check", "FILE", 1, u"讀取申請檔並檢查資料是否完整", runCheck,
     u"  FILE  申請檔 (.MCN，一般檔案)", kFileExits},
    {"dump", "FILE", 1, u"以 JSON 輸出申請檔的內容", runDump,
     u"  FILE  申請檔 (.MCN，一般檔案)；JSON (UTF-8) 寫到標準輸出",
     u"0  已輸出\n"
     u"2  無法讀取檔案，或無法寫出 JSON (訊息在標準錯誤)\n"
     u"64 用法錯誤"},
    {"resave", "IN OUT", 2, u"讀取申請檔 IN，依儲存格式寫入 OUT", runResave,
     u"  IN   讀取的申請檔\n"
     u"  OUT  寫入的申請檔 (先寫在旁邊，完整寫入後才取代)",
     u"0  已寫入 OUT\n"
     u"2  無法讀取 IN 或無法寫入 OUT (訊息在標準錯誤，OUT 保持原狀)\n"
     u"64 用法錯誤"},
    {"build", "JSON OUT", 2, u"由 JSON 記錄建立申請檔 OUT", runBuild,
     u"  JSON  dump 格式的 JSON 記錄檔；- 表示由標準輸入讀取 (可接管線)\n"
     u"  OUT   寫入的申請檔",
     u"0  已寫入 OUT\n"
     u"1  記錄不完整 (訊息在標準輸出，不寫檔)\n"
     u"2  無法讀取 JSON、JSON 格式錯誤 (含行與欄) 或無法寫入 OUT\n"
     u"64 用法錯誤"},
    {"pdf", "FILE OUT.pdf", 2, u"讀取申請檔並將列印的申請書寫成 PDF", runPdfProgram,
     u"  FILE     申請檔\n"
     u"  OUT.pdf  寫入的 PDF 檔",
     u"0  已寫入 PDF\n"
     u"1  資料不完整 (訊息在標準輸出)\n"
     u"2  無法讀取檔案或無法寫入 PDF\n"
     u"64 用法錯誤"},
};

}  // namespace

static std::vector<Command>& table() {
    static std::vector<Command> t(std::begin(kCommands), std::end(kCommands));
    return t;
}

std::span<const Command> commands() {
    return table();
}

void addCommands(std::span<const Command> more) {
    // Rows are copied but their texts are not, so the strings must outlive the table. The range
    // must not come from the table itself.
    table().insert(table().end(), more.begin(), more.end());
}

QString toolExitCodes() {
    return QString::fromUtf16(
        u"0  完成\n"
        u"1  資料不完整或部分失敗 (訊息在標準輸出)\n"
        u"2  無法讀取、寫入或連線 (訊息在標準錯誤)\n"
        u"64 用法錯誤 (命令、選項或選項的值不正確)");
}

QString usage() {
    QString text = QString::fromUtf16(u"用法:\n");
    for (const Command& c : commands()) {
        const QString call = QStringLiteral("rpt1106-cli %1 %2")
                                 .arg(QLatin1String(c.name), QLatin1String(c.arguments));
        // The negative width pads the call on the right to 30 columns, which lines up the
        // summaries; a longer call is not cut.
        text += QStringLiteral("  %1  %2\n").arg(call, -30).arg(QString::fromUtf16(c.summary));
    }
    text += QString::fromUtf16(
        u"  rpt1106-cli COMMAND --help        該命令的用法、選項與結束碼\n"
        u"  rpt1106-cli --version             版本\n");
    text += QString::fromUtf16(
        u"結束碼: 0 完成, 1 資料不完整 (訊息在標準輸出), 2 無法讀取或寫入 (訊息在標準錯誤),"
        u" 64 用法錯誤");
    return text;
}

}  // namespace rpt::cli
