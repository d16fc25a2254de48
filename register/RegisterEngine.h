// What the register does differently on its two engines, in one place: the rest of the
// register asks this class (or the data side's TSqlEngine, on which it builds) and never tests
// which engine it is on. Its SQL texts are fixed: no outside value reaches them.
#pragma once

#include "platform/data/SqlEngine.h"
#include "register/RegisterLocation.h"

#include <QString>

namespace rpt::reg {

class RegisterEngine {
public:
    explicit RegisterEngine(Engine e);

    // The clerks are the server's login roles: the server checks their passwords and rights,
    // names the clerk of a change (its session user fills the clerk column and the history) and
    // knows each clerk's register role by role membership. Else the register's clerk table holds
    // the password hashes and the program names the clerk of each connection.
    bool clerksAreServerRoles() const { return sql_.hasLoginRoles(); }
    // The register is a server's database, reached by host and port (its backup a dump, its
    // writes on the leader), rather than a file.
    bool runsOnServer() const { return sql_.runsOnServer(); }

    // The select of the row about to be changed, locking it against other writers until the
    // commit (a file's write transaction holds its lock from its begin on).
    QString lockedForChange(const QString& select) const;
    // The statement (one bound value) that hands a change's token to the server's triggers;
    // empty where the triggers ask the connection's register user for it.
    QString tokenStatement() const;
    // A time column as UTC text "YYYY-MM-DDTHH:MM:SS.mmmZ", and as the clerk's local time
    // "YYYY-MM-DD HH:MM:SS" (on the server: its session's time zone).
    QString utcTimeText(const QString& column) const;
    QString localTimeText(const QString& column) const;
    // A BIGINT column read as the framework's integer field, under its own name or `as`
    // (numbers stay far below 2^31).
    QString asInteger(const QString& column, const QString& as = {}) const;
    // Whether a text prefix is searched as a range: the text compares by code point and LIKE is
    // case-sensitive, so the range is the same rows and the index serves it.
    bool prefixAsRange() const { return !sql_.runsOnServer(); }
    // The statement that makes a second schema change wait for the first one's commit; empty
    // where the write transaction's begin does so.
    QString schemaLockStatement() const;
    // The statement, first in a transaction, that gives all its reads one snapshot; empty where
    // the transaction's begin does so.
    QString snapshotStatement() const;
    // The statement that finds whether the register's meta table exists (a count).
    QString metaTableCount() const;
    // The application table under `alias` for the summary's reads: on a file the summary index
    // is named, since SQLite plans without statistics unless someone analysed the file.
    QString summaryTable(const QString& alias) const;
    // The days (a real number) from one time column to another.
    QString daysBetween(const QString& from, const QString& to) const;

private:
    TSqlEngine sql_;
};

}  // namespace rpt::reg
