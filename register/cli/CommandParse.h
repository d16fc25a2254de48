// What the register's commands read from the command line and how they show what they found:
// their options, a found application as JSON, columns of text on a terminal. Qt Core only, for
// the search that runs without Qt Sql too.
#pragma once

#include "register/RegisterFind.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace rpt::reg::cli {

// The options of a command: flags, options with a value, the rest positional.
struct Parsed {
    QHash<QString, QString> values;
    QSet<QString> flags;
    QStringList positional;
    bool ok = true;
    QString why;  // when not ok
};

Parsed parse(const QStringList& args, const QStringList& valueOptions,
             const QStringList& flagOptions);

// A found application as find --json writes it (the history's application too).
QJsonObject foundRowJson(const FoundRow& r);

// Display width on a terminal: East Asian wide characters take two columns.
int displayWidth(const QString& s);
// The text padded with blanks to the display width.
QString pad(const QString& s, int width);

}  // namespace rpt::reg::cli
