// Reading and replacing files that another user may have put something else in the place of:
// a FIFO, a device, a link. Every case ends at once with a message, never hangs and never
// reads without bound; a target that is not a regular file is never replaced.
#include "platform/os/SafeFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using safefile::Links;
using safefile::ReadStatus;

namespace {

// The file is closed, and so flushed, when f goes out of scope, before the caller looks at it.
// QVERIFY returns from this helper only: a failed open marks the test as failed, but the caller
// goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected text fails instead of
// passing by accident.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts what a row asks for at path; false (and a skip reason) when it cannot be made here.
bool plant(const QString& what, const QString& path, const QString& dir, QString* skip) {
    const QByteArray p = QFile::encodeName(path);
    const QString victim = dir + QStringLiteral("/victim");
    if (what == QLatin1String("fifo")) return ::mkfifo(p.constData(), 0666) == 0;
    if (what == QLatin1String("device node")) {
        // mknod for a device needs root. Filling skip tells the caller to skip the row; returning
        // false with skip left empty makes it fail.
        if (::geteuid() != 0) {
            *skip = QStringLiteral("needs root to make a device node");
            return false;
        }
        return ::mknod(p.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // as /dev/null
    }
    if (what == QLatin1String("link to /dev/zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (what == QLatin1String("link to a file")) {
        // The target has known bytes, so a test can tell whether it was read through the link or
        // changed through it.
        writeAll(victim, "victim");
        return QFile::link(victim, path);
    }
    if (what == QLatin1String("dangling link"))
        return QFile::link(dir + QStringLiteral("/nothing"), path);
    if (what == QLatin1String("folder")) return ::mkdir(p.constData(), 0755) == 0;
    if (what == QLatin1String("large file")) {
        // 4096 bytes are four times the 1024 that readRefuses() allows.
        writeAll(path, QByteArray(4096, 'x'));
        return true;
    }
    // "nothing" succeeds with no file made. A name that matches no branch gives false without a
    // skip reason, so a mistyped row fails instead of passing unseen.
    return what == QLatin1String("nothing");
}

}  // namespace

class TestSafeFile : public QObject {
    Q_OBJECT
private slots:
    void readRefuses_data();
    void readRefuses();
    void devZeroByName();
    void writeRefusesTarget_data();
    void writeRefusesTarget();
    void writeSetsModeAndFollowsNamedLink();
    void foreignLinkInSharedFolder();
    void writeKeepsGroupAndPermissions();
};

// The enums travel as int, which needs no metatype declaration; readRefuses() casts them back.
void TestSafeFile::readRefuses_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    const int follow = int(Links::Follow), refuse = int(Links::Refuse);
    QTest::newRow("FIFO") << u"fifo"_qs << follow << int(ReadStatus::NotRegular) << u"具名管道"_qs;
    QTest::newRow("device node") << u"device node"_qs << follow << int(ReadStatus::NotRegular)
                                 << u"裝置"_qs;
    QTest::newRow("link to /dev/zero")
        << u"link to /dev/zero"_qs << follow << int(ReadStatus::NotRegular) << u"裝置"_qs;
    // The same link to a file is planted again in the last row, where it is followed and read.
    // Only the links option differs, so it alone decides the outcome.
    QTest::newRow("link where links are refused")
        << u"link to a file"_qs << refuse << int(ReadStatus::NotRegular) << u"連結"_qs;
    // The link itself exists, so this is NotRegular with a message about the link, not Missing as
    // for a path with nothing there.
    QTest::newRow("dangling link")
        << u"dangling link"_qs << follow << int(ReadStatus::NotRegular) << u"連結"_qs;
    QTest::newRow("folder") << u"folder"_qs << follow << int(ReadStatus::NotRegular)
                            << u"資料夾"_qs;
    QTest::newRow("over the bound")
        << u"large file"_qs << follow << int(ReadStatus::TooLarge) << u"上限"_qs;
    // An empty "said" means that the message is not checked.
    QTest::newRow("missing") << u"nothing"_qs << follow << int(ReadStatus::Missing) << QString();
    QTest::newRow("link followed where asked")
        << u"link to a file"_qs << follow << int(ReadStatus::Ok) << QString();
}

void TestSafeFile::readRefuses() {
    QFETCH(QString, what);
    QFETCH(int, links);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.MCN"));
    QString skip;
    if (!plant(what, path, dir.path(), &skip)) {
        // The order matters: a row that cannot be made on this machine is skipped, and only one
        // without a reason is a failure.
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QFAIL("cannot make the file of the row");
    }
    safefile::ReadOptions options;
    options.links = Links(links);
    options.maxBytes = 1024;
    // Filled beforehand so that the isEmpty() check below shows that a refusal clears the buffer,
    // and does not merely leave it alone.
    QByteArray bytes = "left over";
    QString error;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(int(safefile::readRegular(path, &bytes, &error, options)), status);
    // Opening a FIFO without a writer normally blocks, and /dev/zero never ends, so the time shows
    // that the refusal came before any such wait or read.
    QVERIFY(timer.elapsed() < 2000);
    if (status == int(ReadStatus::Ok)) {
        QCOMPARE(bytes, QByteArray("victim"));
        return;
    }
    QVERIFY(bytes.isEmpty());
    if (!said.isEmpty()) {
        // The message must name both the kind of thing found and the path.
        QVERIFY2(error.contains(said) && error.contains(path), qPrintable(error));
    }
}

// The device itself, named on the command line: refused at once, not read until memory runs
// out.
void TestSafeFile::devZeroByName() {
    QByteArray bytes;
    QString error;
    // No options are passed, so the refusal holds with the defaults and does not rest on the small
    // bound set in readRefuses().
    QCOMPARE(safefile::readRegular(QStringLiteral("/dev/zero"), &bytes, &error),
             ReadStatus::NotRegular);
    QCOMPARE(error, u"/dev/zero 是裝置，不是一般檔案，不讀取"_qs);
}

void TestSafeFile::writeRefusesTarget_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("links");
    QTest::newRow("FIFO") << u"fifo"_qs << int(Links::Follow);
    QTest::newRow("device node") << u"device node"_qs << int(Links::Follow);
    QTest::newRow("folder") << u"folder"_qs << int(Links::Follow);
    QTest::newRow("link where links are refused") << u"link to a file"_qs << int(Links::Refuse);
    QTest::newRow("link to /dev/zero") << u"link to /dev/zero"_qs << int(Links::Follow);
}

void TestSafeFile::writeRefusesTarget() {
    QFETCH(QString, what);
    QFETCH(int, links);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("target"));
    QString skip;
    if (!plant(what, path, dir.path(), &skip)) {
        if (!skip.isEmpty()) QSKIP(qPrintable(skip));
        QFAIL("cannot make the file of the row");
    }
    struct stat before {};
    // lstat describes a link itself and not what it points at, so the comparison below notices a
    // link that was swapped for a file.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &before), 0);
    safefile::WriteOptions options;
    options.links = Links(links);
    safefile::DurableFile file(path, options);
    // The refusal may come at open() or only at commit(). Either is accepted, but cause() must
    // give the same text in both cases.
    if (file.open(QIODevice::WriteOnly)) {
        file.write("new");
        QVERIFY2(!file.commit(), "a target that is not a regular file was replaced");
    }
    QCOMPARE(file.cause(), safefile::notRegularText());
    struct stat after {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &after), 0);
    // A file put in place by renaming would have another inode, and st_mode also holds the file
    // type, so together they show that the target is the same object as before.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    // Writing through the link would leave the link's own inode and mode as they were, so the file
    // behind it is checked separately.
    if (what == QLatin1String("link to a file"))
        QCOMPARE(contents(dir.filePath(QStringLiteral("victim"))), QByteArray("victim"));
    // Nothing is left beside it.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .filter(QStringLiteral(".target.")),
             QStringList());
}

void TestSafeFile::writeSetsModeAndFollowsNamedLink() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history"));
    // With this umask a plainly created file asked for as 0660 would end as 0600. The 0660 found
    // below shows that the mode is set regardless of the umask, which belongs to the whole process
    // and is put back after the block.
    const mode_t saved = ::umask(077);
    safefile::WriteOptions options;
    options.mode = 0660;
    // Refusing links does not stop a new file from being made where nothing exists yet.
    options.links = Links::Refuse;
    {
        safefile::DurableFile file(path, options);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("one"), qint64(3));
        QVERIFY(file.commit());
    }
    ::umask(saved);
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0660);
    QCOMPARE(contents(path), QByteArray("one"));

    // A file the user named through a link: the file behind it is replaced, the link stays.
    const QString link = dir.filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(path, link));
    // No options are given here: by default the user's own link is followed.
    safefile::DurableFile file(link);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("two");
    QVERIFY(file.commit());
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contents(path), QByteArray("two"));
}

// A link someone else put in a folder everyone writes into (/tmp), pointing at the user's own
// file: neither read through nor saved through, as the kernel's protected_symlinks would have
// it; the user's own link there is followed.
void TestSafeFile::foreignLinkInSharedFolder() {
    if (::geteuid() != 0) QSKIP("needs root to make a link owned by another user");
    QTemporaryDir dir;
    // Sticky and writable by everyone, as /tmp is; QTemporaryDir makes the folder for its owner
    // alone.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const QString victim = dir.filePath(QStringLiteral("bashrc"));
    writeAll(victim, "mine");
    const QString planted = dir.filePath(QStringLiteral("a.MCN"));
    QVERIFY(QFile::link(victim, planted));
    // lchown changes the owner of the link itself; chown would follow it and give away the victim
    // instead.
    QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 65534, 65534), 0);

    QByteArray bytes;
    QString error;
    QCOMPARE(safefile::readRegular(planted, &bytes, &error), ReadStatus::NotRegular);
    QVERIFY2(error.contains(u"連結"_qs), qPrintable(error));
    safefile::DurableFile file(planted);
    // Here the refusal must come at open(), before anything is written.
    QVERIFY(!file.open(QIODevice::WriteOnly));
    QCOMPARE(file.cause(), safefile::notRegularText());
    QCOMPARE(contents(victim), QByteArray("mine"));

    // The same link is given back to root and now read through, so the refusal above depended on
    // the link's owner and not on the folder alone.
    QCOMPARE(::lchown(QFile::encodeName(planted).constData(), 0, 0), 0);
    QCOMPARE(safefile::readRegular(planted, &bytes, &error), ReadStatus::Ok);
    QCOMPARE(bytes, QByteArray("mine"));
}

// A replaced file keeps its permissions and group (others of the group still read it), never
// a set-id bit.
void TestSafeFile::writeKeepsGroupAndPermissions() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared"));
    const QByteArray native = QFile::encodeName(path);
    writeAll(path, "old");
    // The mode is set-user-id plus 0640. After the replacement 0640 must remain: the permission
    // bits are kept and the 04000 bit is dropped.
    QCOMPARE(::chmod(native.constData(), 04640), 0);
    const bool root = ::geteuid() == 0;
    // Giving the file to a foreign group needs root. Without root the group checks are left out
    // and the permissions are still tested.
    if (root) QCOMPARE(::chown(native.constData(), 0, 65534), 0);
    safefile::DurableFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("new");
    QVERIFY(file.commit());
    struct stat st {};
    QCOMPARE(::stat(native.constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
    if (root) QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(contents(path), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "test_SafeFile.moc"
