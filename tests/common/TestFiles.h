// Small file helpers shared by the tests: fixtures under tests/data, whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace testfiles {

inline QString fixture(const char* name) {
    return QStringLiteral(RPT_TEST_DATA "/") + QLatin1String(name);
}

// The file's bytes, or "<missing>" when it cannot be read (so a comparison shows why).
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace testfiles
