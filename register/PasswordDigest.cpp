/*
 * Derives password digests and checks passwords against them. Both text forms start from a fresh
 * 16-byte salt and run the password's UTF-8 bytes through pbkdf2Sha256(); one stores that result,
 * the other only keys derived from it. Salt and iteration count are written into the text, so
 * verifyPassword() can repeat the derivation after the default count changes.
 */
#include "register/PasswordDigest.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace rpt::reg {
namespace {

QByteArray randomSalt(int bytes) {
    QByteArray salt(bytes, Qt::Uninitialized);
    // Fills whole 32-bit words, so the byte count must be a multiple of 4: 16 bytes are 4 words. A
    // remainder would stay uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), bytes / 4);
    return salt;
}

QByteArray hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

}  // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of 32 bytes is all either digest needs.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    // PBKDF2 appends the block number to the salt as four big-endian bytes; this is block 1.
    mac.addData(salt + QByteArray("\0\0\0\1", 4));
    QByteArray u = mac.result();
    QByteArray t = u;
    // The first round is done above, so the loop starts at 1, and a count of 1 returns that round
    // unchanged.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype b = 0; b < t.size(); ++b) t[b] = char(t[b] ^ u[b]);
    }
    return t;
}

QString passwordDigest(const QString& password, int iterations) {
    const QByteArray salt = randomSalt(16);
    const QByteArray d = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(d.toBase64()));
}

bool verifyPassword(const QString& password, const QString& digest) {
    const QStringList parts = digest.split(u'$');
    // Base64 has no dollar sign, so a well-formed digest splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != QLatin1String("pbkdf2-sha256")) return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1) return false;
    const QByteArray want = QByteArray::fromBase64(parts[3].toLatin1());
    const QByteArray got =
        pbkdf2Sha256(password.toUtf8(), QByteArray::fromBase64(parts[2].toLatin1()), iterations);
    // Compared in full whatever differs first.
    if (want.size() != got.size()) return false;
    // Differing bits gather here and are never cleared, so one unequal byte is enough to make the
    // result false.
    char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i) diff = char(diff | (got[i] ^ want[i]));
    return diff == 0;
}

QString scramVerifier(const QString& password, int iterations) {
    const QByteArray salt = randomSalt(16);
    const QByteArray salted = pbkdf2Sha256(password.toUtf8(), salt, iterations);
    const QByteArray clientKey = hmac(salted, "Client Key");
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac(salted, "Server Key");
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

}  // namespace rpt::reg
