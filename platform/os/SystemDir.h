// The machine-wide folder of the program: the applicant history RPT1106.ini and the server list
// QVTACFG.ini live there. On Windows it is the Windows directory; elsewhere /var/lib/rpt1106,
// owned by root and the group rpt1106 with mode 2775: members of the group share the history,
// everyone may read the folder, nobody else may create anything in it. The environment
// variable RPT1106_SYSTEM_DIR names another folder (tests and users move it that way).
#pragma once

#include <QString>

namespace systemdir {

// The environment variable that overrides the folder.
inline constexpr char kEnvVar[] = "RPT1106_SYSTEM_DIR";
// The group whose members share the folder.
inline constexpr char kGroup[] = "rpt1106";

// The system folder as configured, whether or not it exists.
QString path();

// The file name inside the system folder.
QString file(const QString& name);

// The user's own data folder of the program, the refuge of machine-wide files that cannot be
// written while the system folder is missing.
QString userDataPath();

// Where a machine-wide file that the program writes goes: the system folder, made if missing.
// The user's data folder instead, with *notice telling why (the window shows it in its message
// panel), when the folder is missing and cannot be made, when the user may not write into it
// (not a member of the group), or when every user may (anyone could plant or replace files
// there). *notice is emptied when the system folder serves.
QString writableFile(const QString& name, QString* notice = nullptr);

}  // namespace systemdir
