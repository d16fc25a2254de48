// The machine-wide folder of the program, shared by every user of the machine: the applicant
// history RPT1106.ini and the server list QVTACFG.ini live there. On Windows it is the Windows
// directory; elsewhere /var/lib/rpt1106. The environment variable RPT1106_SYSTEM_DIR names
// another folder (tests and users move it that way).
#pragma once

#include <QString>

namespace systemdir {

// The environment variable that overrides the folder.
inline constexpr char kEnvVar[] = "RPT1106_SYSTEM_DIR";

// The system folder as configured, whether or not it exists.
QString path();

// The file name inside the system folder.
QString file(const QString& name);

// The user's own data folder of the program, the refuge of machine-wide files that cannot be
// written while the system folder is missing.
QString userDataPath();

// Where a machine-wide file that the program writes goes: the system folder, made if missing;
// when it is missing and cannot be made, the user's data folder, with *notice telling so (the
// window shows it in its message panel). *notice is emptied when the system folder serves.
QString writableFile(const QString& name, QString* notice = nullptr);

}  // namespace systemdir
