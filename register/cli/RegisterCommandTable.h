// The names, arguments and summaries of the register's commands, apart from the commands
// themselves: rpt1106-cli lists them in its usage and hands them to rpt1106-cli-register, so
// that the database libraries are loaded only by the commands that use them.
#pragma once

#include <cstring>

namespace rpt::reg::cli {

struct CommandText {
    const char* name;
    const char* arguments;
    const char16_t* summary;
};

inline constexpr CommandText kCommandTexts[] = {
    {"register", "init|upgrade|adduser NAME ROLE [--db WHERE]",
     u"建立或更新登記資料庫 (含角色與權限)，或新增承辦人員"},
    {"import", "[--db WHERE] [--json] FILE...", u"將申請檔登記進登記資料庫"},
    {"export", "[--db WHERE] [--original] NUMBER OUT.MCN", u"將已登記的申請案寫成申請檔"},
    {"find",
     "[--db WHERE] [--regno N] [--company PREFIX] [--from YYYMMDD] [--to YYYMMDD] [--status S] "
     "[--number N [--history]] [--json]",
     u"查詢登記資料庫"},
    {"status", "[--db WHERE] NUMBER STATUS [--remark TEXT]", u"變更申請案的狀態與備註 (記入狀態紀錄)"},
};

inline bool isRegisterCommand(const char* name) {
    for (const CommandText& t : kCommandTexts)
        if (std::strcmp(t.name, name) == 0) return true;
    return false;
}

}  // namespace rpt::reg::cli
