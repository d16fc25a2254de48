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
    {"register", "init|upgrade|adduser NAME ROLE|backup OUT|restore IN [--db WHERE]",
     u"建立或更新登記資料庫 (含角色與權限)、新增承辦人員，或備份與還原 (還原須指定 --db)"},
    {"import", "[--db WHERE] [--json] FILE...", u"將申請檔登記進登記資料庫"},
    {"export", "[--db WHERE] [--original] NUMBER OUT.MCN", u"將已登記的申請案寫成申請檔"},
    {"find",
     "[--db WHERE] [--regno N] [--company PREFIX] [--from YYYMMDD] [--to YYYMMDD] [--status S] "
     "[--json]",
     u"查詢登記資料庫"},
};

inline bool isRegisterCommand(const char* name) {
    for (const CommandText& t : kCommandTexts)
        if (std::strcmp(t.name, name) == 0) return true;
    return false;
}

}  // namespace rpt::reg::cli
