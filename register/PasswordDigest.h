// Password digests that keep no password in the clear: PBKDF2-HMAC-SHA-256 with a random salt
// for the clerks of a register file, and PostgreSQL's SCRAM-SHA-256 verifier, made here so that
// the password itself never travels to the server or into its logs.
#pragma once

#include <QByteArray>
#include <QString>

namespace rpt::reg {

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

// "pbkdf2-sha256$<iterations>$<salt base64>$<digest base64>"
QString passwordDigest(const QString& password, int iterations = 200000);
bool verifyPassword(const QString& password, const QString& digest);

// "SCRAM-SHA-256$4096:<salt>$<StoredKey>:<ServerKey>", as PostgreSQL stores it.
QString scramVerifier(const QString& password, int iterations = 4096);

}  // namespace rpt::reg
