// The record and its rows: what an application row and its detail rows hold of a record read
// from a file, and the record rebuilt from them. Raw bytes are the truth; the text beside each
// is its decoding for searching (bytes that are not Big5 show as U+FFFD there).
#pragma once

#include "app/core/ApplicationRecord.h"
#include "register/RegisterConnection.h"
#include "register/RegisterResult.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>

#include <optional>

namespace rpt::reg {

// The values of one application row besides those the database fills in.
struct ApplicationRow {
    QByteArray sha256Hex;
    QByteArray fileBytes;
    QByteArray kindRaw;    // the file's Kind value as read: the rebuilt record replays the
                           // read's class choice from it
    QByteArray kindCode;   // the record's kind code, "0" to "7"
    QString checkMessage;  // the first gap, empty when complete
};

// The number registered for a SHA-256, 0 when none (through the connection's kept statement).
Result<qint64> registeredNumber(Connection& c, const QByteArray& sha256Hex);

// Rebuilds the record of a registered application as the read of its file left it; a failure
// when the number is not registered or the rows cannot be read. *fileBytes gets the kept bytes.
Result<> loadRecord(Connection& c, qint64 number, ApplicationRecord& record,
                    QByteArray* fileBytes);

// Writes the record as an application file of its own: a file already at path is replaced, not
// written into (a save keeps an existing file's other sections). Both go through the durable
// save: written beside, checked, synced, renamed; a target that is not a regular file, or a link
// another user put in a folder others can write into, is refused; on any failure the old file
// stays byte for byte and the failure holds the message with the cause on the line after it.
Result<> exportRecord(ApplicationRecord& record, const QString& path);
// The kept bytes of the registered file, the same way.
Result<> exportOriginal(const QByteArray& bytes, const QString& path);

}  // namespace rpt::reg
