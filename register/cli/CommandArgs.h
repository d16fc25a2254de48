// What the register's commands share: their options read from the command line, the register
// opened with its schema checked, and columns of text on a terminal.
#pragma once

#include "app/cli/Cli.h"
#include "register/RegisterConnection.h"
#include "register/RegisterFind.h"
#include "register/RegisterLocation.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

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

// The location of --db, else the default one; std::nullopt (the message told) when it cannot
// be read.
std::optional<Location> locationOf(const Parsed& p, const rpt::cli::Io& io);

// Opens the register and checks its schema; the user's own SQLite file is made and brought up
// to date on the spot, a PostgreSQL register only by the administrator's register command.
bool openRegister(Connection& c, const Location& loc, Purpose purpose, const rpt::cli::Io& io);

// A found application as find --json writes it (the history's application too).
QJsonObject foundRowJson(const FoundRow& r);

// Display width on a terminal: East Asian wide characters take two columns.
int displayWidth(const QString& s);
// The text padded with blanks to the display width.
QString pad(const QString& s, int width);

}  // namespace rpt::reg::cli
