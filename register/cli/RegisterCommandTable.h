// The names, arguments and summaries of the register's commands, apart from the commands
// themselves: rpt1106-cli lists them in its usage and hands them to rpt1106-cli-register, so
// that the database libraries are loaded only by the commands that use them. Their help
// (operands, options, exit codes) is here too, so that rpt1106-cli answers --help itself.
#pragma once

#include <cstring>

namespace rpt::reg::cli {

struct CommandText {
    const char* name;
    const char* arguments;
    const char16_t* summary;
    // As rpt::cli::Command's: the lines under the usage line, and the exit codes.
    const char16_t* details = nullptr;
    const char16_t* exitCodes = nullptr;
};

// The --db option every register command takes.
#define RPT_REGISTER_DB_OPTION                                                                 \
    u"  --db WHERE   登記資料庫：SQLite 檔案的路徑、postgresql://使用者@主機[:埠][,主機2[:埠]]/資料庫" \
    u" 或 service=名稱；未指定時用 QVTACFG.ini 的主機，否則用自己的登記檔"

inline constexpr CommandText kCommandTexts[] = {
    {"register", "init [--group NAME]|upgrade|adduser NAME ROLE|backup OUT|restore IN [--db WHERE]",
     u"建立或更新登記資料庫 (含角色與權限)、新增承辦人員，或備份與還原",
     u"  init         建立登記資料庫 (PostgreSQL 上含三個角色與權限)；伺服器要密碼時在終端機詢問\n"
     u"  --group NAME 與同一群組的承辦人員共用 SQLite 登記檔 (檔案 0660、資料夾 2770)\n"
     u"  upgrade      將登記資料庫更新為本程式的版本\n"
     u"  adduser NAME ROLE  新增承辦人員；ROLE 為 檢視|承辦|主管；密碼在終端機詢問，"
     u"或由標準輸入讀一行\n"
     u"  backup OUT   將登記資料庫備份到 OUT (SQLite：線上備份；PostgreSQL：pg_dump 自訂格式)\n"
     u"  restore IN   將備份 IN 還原到 --db 指定、尚無登記的地方，再更新版本與角色權限\n"
     RPT_REGISTER_DB_OPTION,
     u"0  完成\n"
     u"2  無法連線、被伺服器拒絕或資料庫錯誤 (訊息在標準錯誤)\n"
     u"64 用法錯誤"},
    {"import", "[--db WHERE] [--json] FILE...", u"將申請檔登記進登記資料庫",
     u"  FILE...      申請檔 (一般檔案)；已登記過的檔案略過\n"
     u"  --json       每個檔案的結果以一行 JSON 輸出\n" RPT_REGISTER_DB_OPTION,
     u"0  每個檔案都已登記或略過\n"
     u"1  有檔案被拒絕 (原因在標準錯誤)，其餘已登記\n"
     u"2  無法開啟登記資料庫，或全部被拒絕且連線中斷\n"
     u"64 用法錯誤"},
    {"export", "[--db WHERE] [--original] NUMBER OUT.MCN", u"將已登記的申請案寫成申請檔",
     u"  NUMBER       登記號碼\n"
     u"  OUT.MCN      寫入的申請檔\n"
     u"  --original   寫出登記時收到的原檔\n" RPT_REGISTER_DB_OPTION,
     u"0  已寫入\n"
     u"2  沒有這個登記號碼、無法開啟登記資料庫或無法寫入\n"
     u"64 用法錯誤，或登記號碼不是正整數"},
    {"find",
     "[--db WHERE] [--regno N] [--company PREFIX] [--from YYYMMDD] [--to YYYMMDD] [--status S] "
     "[--number N [--history]] [--json]",
     u"查詢登記資料庫",
     u"  --number N         登記號碼\n"
     u"  --history          列出該申請案的狀態紀錄 (須與 --number 同用)\n"
     u"  --regno N          統一編號 (最多八位數字)\n"
     u"  --company PREFIX   公司或營業所名稱的開頭\n"
     u"  --from YYYMMDD     收件日期起 (民國年月日，七位數字)\n"
     u"  --to YYYMMDD       收件日期迄\n"
     u"  --status S         收件|審查中|核准|退件\n"
     u"  --json             以 JSON 陣列輸出\n" RPT_REGISTER_DB_OPTION,
     u"0  查詢完成 (沒有符合的也是 0)\n"
     u"2  無法開啟登記資料庫或查詢失敗\n"
     u"64 用法錯誤，或條件的值不正確"},
    {"report",
     "[--db WHERE] [--from YYYMMDD] [--to YYYMMDD] [--by month|clerk|status] [--json|--csv]",
     u"登記資料庫的統計：每月收件數、承辦人未結案件、收件至決定的天數",
     u"  --from YYYMMDD     收件日期起 (民國年月日，七位數字)；未指定時不限\n"
     u"  --to YYYMMDD       收件日期迄；未指定時不限\n"
     u"  --by month|clerk|status  只輸出一項：每月各狀態收件數與收件至核准、退件的天數 (中位數、"
     u"第90百分位)，各承辦人未結 (收件、審查中) 件數，或各狀態件數；未指定時全部\n"
     u"  --json             以 JSON 物件輸出\n"
     u"  --csv              以 CSV 輸出 (UTF-8，含 BOM)\n" RPT_REGISTER_DB_OPTION,
     u"0  完成 (期間內沒有申請案也是 0)\n"
     u"2  無法開啟登記資料庫或查詢失敗\n"
     u"64 用法錯誤，或日期不正確"},
    {"status", "[--db WHERE] NUMBER STATUS [--remark TEXT]",
     u"變更申請案的狀態與備註 (記入狀態紀錄)",
     u"  NUMBER         登記號碼\n"
     u"  STATUS         收件|審查中|核准|退件 (承辦：收件與審查中之間；核准、退件與重新審查由主管)\n"
     u"  --remark TEXT  備註\n" RPT_REGISTER_DB_OPTION,
     u"0  已儲存\n"
     u"2  被拒絕 (角色不可做此變更) 或無法儲存 (訊息在標準錯誤)\n"
     u"64 用法錯誤"},
};

#undef RPT_REGISTER_DB_OPTION

inline bool isRegisterCommand(const char* name) {
    for (const CommandText& t : kCommandTexts)
        if (std::strcmp(t.name, name) == 0) return true;
    return false;
}

}  // namespace rpt::reg::cli
