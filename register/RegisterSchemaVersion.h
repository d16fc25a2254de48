// The version of the register's schema this program reads and writes (RegisterSchema.h has
// its steps), apart so that a reader without Qt Sql checks it too.
#pragma once

namespace rpt::reg {

inline constexpr int kSchemaVersion = 7;

}  // namespace rpt::reg
