/*
 * Takes the running program's folder from the /proc/self/exe link, not from argv[0] or the working
 * directory, and looks for helpers relative to it. Each call reads the link again; a failed read
 * gives an empty path or false.
 */
#include "platform/os/Programs.h"

#include <filesystem>
#include <string_view>

#include <unistd.h>

namespace rpt::os {

const char* programVersion() {
    return RPT1106_VERSION;
}

std::string helperProgram(const char* name) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path dir = self.parent_path();
    // A program must be executable; a module (.so) is only read, and is installed 0644.
    const bool module = std::string_view(name).ends_with(".so");
    // From /opt/x/bin/a, helper b is sought as /opt/x/bin/b, then as /opt/x/lib/rpt1106/b.
    for (const std::filesystem::path& candidate :
         {dir / name, dir.parent_path() / "lib" / "rpt1106" / name}) {
        // X_OK also holds for a folder that may be searched, hence the separate test.
        if (::access(candidate.c_str(), module ? R_OK : X_OK) == 0 &&
            !std::filesystem::is_directory(candidate, ec))
            return candidate.string();
    }
    return {};
}

bool installedProgram() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const std::filesystem::path dir = self.parent_path();
    return dir.filename() == "bin" &&
           std::filesystem::is_directory(dir.parent_path() / "lib" / "rpt1106", ec);
}

}  // namespace rpt::os
