// The search of an SQLite register through SQLite's own API, for a program without Qt Sql: the
// file checked by the register file's rules, opened read-only, its schema's version checked; the
// statements are the search's own (RegisterFind.h), bound and read as Qt's SQLite driver binds
// and reads them (the same values, the same texts), so that what is shown is the same.
#pragma once

#include "register/RegisterFind.h"

#include <QStringList>

#include <map>

struct sqlite3;
struct sqlite3_stmt;

namespace rpt::reg {

class LiteFindEngine : public FindEngine {
public:
    LiteFindEngine() = default;
    ~LiteFindEngine() override;
    LiteFindEngine(const LiteFindEngine&) = delete;
    LiteFindEngine& operator=(const LiteFindEngine&) = delete;

    // Opens the register file of an SQLite location read-only, by the register file's rules. False,
    // with nothing done or told, when it is not a register of this version that opens so (a file
    // the rules refuse or one to be made, an older or newer version, not a register, a journal
    // that cannot be read): the connection through Qt Sql then makes, upgrades or says why.
    // *warnings gets what the user should know (a file others may read), to be told once the
    // search goes on here.
    bool open(const Location& location, QStringList* warnings);

    Engine engine() const override { return Engine::Sqlite; }
    Result<QList<FoundRow>> rows(const FindStatement& s) override;
    Result<QList<qint64>> numbers(const FindStatement& s) override;
    Result<QList<HistoryRow>> history(const FindStatement& s) override;

private:
    // The statement prepared once and its values bound; null with *error.
    sqlite3_stmt* bound(const FindStatement& s, QString* error);
    // Steps through every row with read(stmt), then resets the statement (no read stays open).
    template <typename Row, typename Read>
    Result<QList<Row>> readAll(const FindStatement& s, Read read);
    void close();

    sqlite3* db_ = nullptr;
    std::map<QString, sqlite3_stmt*> statements_;
};

}  // namespace rpt::reg
