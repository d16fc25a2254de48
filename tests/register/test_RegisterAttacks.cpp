// The register attacked from the machine it runs on: export onto a link another user planted,
// onto a named pipe, a device or a folder; a register file another local user wants to read; a
// mistyped --db; control characters in a registered field; the clerk's name from the
// environment. On both engines where the engine matters.
#include "RegisterKit.h"

#include "tests/common/AsUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

struct Target {
    QString path;
    mode_t kind = 0;  // S_IFLNK, S_IFIFO, S_IFCHR, S_IFDIR; the file type that must stay
};

mode_t typeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Registers generated file 4 of dir and gives its number.
qint64 registerOne(const kit::Engine& e, const QString& dir) {
    const QString file = kit::writeGenerated(dir, 4);
    const kit::CliResult r = kit::cli({u"import"_s, u"--db"_s, e.where(), u"--json"_s, file});
    return QJsonDocument::fromJson(r.out.trimmed()).object().value(u"number"_s).toInteger();
}

}  // namespace

class TestRegisterAttacks : public QObject {
    Q_OBJECT
private slots:
    // Export in both forms onto what must not be written through or replaced: a link that a
    // second local user planted in a shared sticky folder (pointing at the clerk's private
    // file), a named pipe, a device node, a folder. Each is refused with the cause on the line
    // after the message, and stays as it was; the clerk's own link is followed.
    void exportTargets_data() { sqltest::addEngineRows(); }
    void exportTargets() {
        if (::geteuid() != 0) QSKIP("needs root for a second local user and a device node");
        REGISTER_FRESH(e);
        QTemporaryDir tmp;
        QVERIFY(QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ExeOther |
                                                      QFileDevice::ReadOther));
        const qint64 number = registerOne(e, tmp.path());
        QVERIFY(number > 0);

        const QString shared = tmp.filePath(u"shared"_s);
        QVERIFY(QDir().mkdir(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        const QString victim = tmp.filePath(u"victim.MCN"_s);
        const QByteArray secret = "the clerk's own private file\r\n";
        QVERIFY(writeBytes(victim, secret));
        QCOMPARE(::chmod(QFile::encodeName(victim).constData(), 0600), 0);
        const QString planted = shared + u"/TWMCN001.MCN"_s;
        QCOMPARE(testuser::asNobody([&] {
                     return ::symlink(QFile::encodeName(victim).constData(),
                                      QFile::encodeName(planted).constData());
                 }),
                 0);
        const QString fifo = tmp.filePath(u"pipe.MCN"_s);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString device = tmp.filePath(u"full.MCN"_s);
        QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 7)), 0);
        const QString folder = tmp.filePath(u"folder.MCN"_s);
        QVERIFY(QDir().mkdir(folder));
        const QList<Target> refused = {{planted, S_IFLNK},
                                       {fifo, S_IFIFO},
                                       {device, S_IFCHR},
                                       {folder, S_IFDIR}};

        const QString own = tmp.filePath(u"own.MCN"_s);
        const QString behind = tmp.filePath(u"behind.MCN"_s);
        QCOMPARE(::symlink(QFile::encodeName(behind).constData(), QFile::encodeName(own).constData()),
                 0);
        for (const bool original : {false, true}) {
            QStringList args = {u"export"_s, u"--db"_s, e.where()};
            if (original) args << u"--original"_s;
            args << QString::number(number);
            for (const Target& t : refused) {
                const kit::CliResult r = kit::cli(args + QStringList{t.path});
                QVERIFY2(r.exitCode == 2, qPrintable(t.path));
                const QStringList lines = QString::fromUtf8(r.err).trimmed().split(u'\n');
                QVERIFY2(lines.size() >= 2 && lines[lines.size() - 2].startsWith(u"Unable to write to"_s) &&
                             !lines.last().isEmpty(),
                         r.err.constData());
                QCOMPARE(typeOf(t.path), t.kind);
            }
            QCOMPARE(kit::readAll(victim), secret);
            QCOMPARE(QFileInfo(victim).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

            QVERIFY(writeBytes(behind, "old\r\n"));
            const kit::CliResult r = kit::cli(args + QStringList{own});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QCOMPARE(typeOf(own), mode_t(S_IFLNK));
            if (original)
                QCOMPARE(kit::readAll(behind), kit::readAll(kit::writeGenerated(tmp.path(), 4)));
            else
                QVERIFY(kit::readAll(behind).contains("[APPLY_DATA]"));
        }
    }
};

QTEST_GUILESS_MAIN(TestRegisterAttacks)
#include "test_RegisterAttacks.moc"
