// Registers application files: each read as the window's Read does (version check, lists, odd
// bytes kept), checked for completeness (an incomplete file is registered with its first gap
// noted: the clerk decides), and stored in one transaction of its own through the framework's
// client queries and data cores (ApplicationStore). A file already registered (same SHA-256) is
// skipped with its number; an unreadable one is refused.
#pragma once

#include "register/RecordRows.h"
#include "register/RegisterConnection.h"
#include "register/RegisterStore.h"

#include <QString>

#include <functional>

namespace rpt::reg {

enum class ImportResult { Registered, Skipped, Refused };

struct ImportOutcome {
    QString file;
    qint64 number = 0;  // also for a skipped file; 0 when refused
    ImportResult result = ImportResult::Refused;
    QString message;
    bool databaseLost = false;  // refused because the database went away
    QByteArray sha256Hex;       // of the file read (empty when it could not be read)
};

QString resultName(ImportResult r);  // registered, skipped, refused

// The count of an import's files by outcome and the closing line it gives: the tool's and the
// window's import count the same way and word their lines each in its own style.
class ImportTally {
public:
    void add(const ImportOutcome& o);
    int registered() const { return registered_; }
    int skipped() const { return skipped_; }
    int refused() const { return refused_; }
    qint64 lastRegistered() const { return last_; }  // 0 before the first registered file
    // The tool's closing line; notTried files were left when the connection was lost for good.
    QString summary(qsizetype notTried = 0) const;
    // The window's closing message.
    QString windowSummary() const;

private:
    int registered_ = 0, skipped_ = 0, refused_ = 0;
    qint64 last_ = 0;
};

class Importer {
public:
    // The connection must be open for writing with the schema current. The clerk is written on
    // SQLite (the command-line tool's is accountName() of RegisterClerk.h, the window's the
    // signed-on clerk); PostgreSQL takes the session's user.
    Importer(Connection& c, QString clerk);

    ImportOutcome importFile(const QString& path);
    // The same for bytes already read; name is what the outcome calls the file.
    ImportOutcome importBytes(const QString& name, const QByteArray& bytes);
    // After an import that lost its connection (a failover may have cut its commit), on the
    // connection opened again: whether that import committed is looked up by the file's
    // SHA-256 (registered by this clerk: it did, and it is not registered twice); else the
    // file is imported now. The message says which.
    ImportOutcome confirmAfterLoss(const QString& path, const ImportOutcome& lost);

private:
    Connection& c_;
    QString clerk_;
    ApplicationStore store_;
};

}  // namespace rpt::reg
