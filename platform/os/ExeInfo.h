// Facts about the running program file: its full path, folder and name, and the date of its
// last write as ROC date text (the program date shown in every window's caption).
#pragma once

#include <QDateTime>
#include <QString>

namespace exeinfo {

// The program file's full path (parameter 0 as the program records it).
QString programPath();
// The folder holding the program file.
QString programDir();
// The program file's name with its extension, without folder.
QString programFileName();

// "YYY/MM/DD" (year - 1911, three digits; month and day two digits, zero-padded) of a local
// date and time.
QString rocDateText(const QDateTime& local);

// The last-write date of a file in local time as ROC date text; empty text when the file
// cannot be opened for reading.
QString fileRocDate(const QString& path);

// fileRocDate() of the program file.
QString GetExeDate();

}  // namespace exeinfo
