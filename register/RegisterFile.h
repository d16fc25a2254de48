// The register's SQLite file on disk: whose it is and when it may be made.
// - A file is made only where the caller allows it (the user's own default register on first
//   use, `register init`); any other missing path is an error, so that a mistyped --db never
//   becomes an empty register. A path that is not a regular file (a device, a pipe, a folder)
//   is refused before SQLite opens it (SQLite would make a journal beside it).
// - A new register is the user's alone: its folder, when made here, 0700, the file 0600.
//   Shared by the clerks of one machine (`register init --group NAME`): the file 0660 and the
//   folder 2770, both of group NAME. SQLite gives its -wal and -shm files the file's mode.
// - An existing file that every local user may read or write is named in a warning, and
//   still opened.
#pragma once

#include "register/RegisterResult.h"

#include <QString>
#include <QStringList>

namespace rpt::reg {

struct RegisterFileRules {
    bool create = false;     // a missing file is made
    QString group;           // not empty: made (or made over) for the clerks of this group
    bool ownFolder = false;  // the folder is the program's own: a new register makes it 0700
};

// Makes the file ready to open by the rules; the failure is one sentence naming the path.
// *warnings gets what the user should know (a file others may read).
Result<> prepareRegisterFile(const QString& path, const RegisterFileRules& rules,
                             QStringList* warnings);

// The name under which SQLite is to open the file at path: the path, with "./" before it when
// it begins with "file:", which the library (built to take URIs) would read as a URI whose
// parameters choose another file or open it without locks.
QString sqliteFileName(const QString& path);

}  // namespace rpt::reg
