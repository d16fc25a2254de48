#include "app/core/ApplicantHistory.h"
#include "platform/os/SystemDir.h"
#include "platform/text/IniFile.h"
#include "tests/common/AsUser.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace rpt;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

IniFile loadIni(const QString& path) {
    IniFile ini;
    ini.load(path);
    return ini;
}

void setApplicant(ApplicationRecord& r, const QByteArray& regno, const QByteArray& company,
                  const QByteArray& tel = "02-1") {
    r.setValue(Field::Regno, regno);
    r.setValue(Field::Company, company);
    r.setValue(Field::Address, "Addr " + company);
    r.setValue(Field::Name, "Boss");
    r.setValue(Field::Officer, "Lin");
    r.setValue(Field::Tel, tel);
    r.setValue(Field::Fax, "02-2");
    r.setValue(Field::Email, "a@b.tw");
}

// A Big5 history with CR LF, written by hand: two records of one number (only the first
// counts), one whose keys are partly missing, names in odd case.
const QByteArray kFixture =
    "[DATA_COUNT]\r\nTotal=3\r\n"
    "[APPLY_DATA1]\r\nCompany=\xA5\x5C\xB3\x5C\xAA\xD1\r\nAddress=Taipei\r\nName=Wang\r\n"
    "Regno=12345678\r\nOfficer=Lin\r\nTel=02-1\r\nFax=02-2\r\nEmail=a@b.tw\r\n"
    "[apply_data2]\r\nregno=12345678\r\nCompany=Second\r\n"
    "[APPLY_DATA3]\r\nRegno=123456789\r\nCompany=Nine\r\n";

}  // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void recallAsTyped();
    void recallFillsOnlyOnMatch_data();
    void recallFillsOnlyOnMatch();
    void recordAppendsThenOverwrites();
    void blanksAppendEveryTime();
    void emptyApplicantOnce();
    void badTotal_data();
    void badTotal();
    void unwritable();
    void busyLock();
    void systemFolder();
    void plantedInTheFolder_data();
    void plantedInTheFolder();
    void otherUsersOfTheMachine();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void TestHistoryStore::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
}

void TestHistoryStore::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath(QStringLiteral("RPT1106.ini"));
}

// Each keystroke is a change of the field: seven bytes recall nothing, the eighth and every
// further one recall again.
void TestHistoryStore::recallAsTyped() {
    writeAll(path_, kFixture);
    ApplicantHistory history(path_);
    ApplicationRecord r;
    HistoryRecall recall(r, history);
    QStringList errors;
    recall.setErrorHandler([&](const QString& m) { errors << m; });
    r.setValue(Field::Company, "Before");
    r.setValue(Field::Tel, "kept");

    QByteArray typed;
    for (char c : QByteArrayView("1234567")) r.setValue(Field::Regno, typed += c);
    QCOMPARE(r.value(Field::Company), QByteArray("Before"));

    r.setValue(Field::Regno, typed += '8');
    QCOMPARE(r.value(Field::Company), QByteArray("\xA5\x5C\xB3\x5C\xAA\xD1"));
    QCOMPARE(r.value(Field::Tel), QByteArray("02-1"));
    QCOMPARE(r.value(Field::Email), QByteArray("a@b.tw"));

    r.setValue(Field::Regno, typed += '9');
    QCOMPARE(r.value(Field::Company), QByteArray("Nine"));
    // Missing keys give empty fields.
    QCOMPARE(r.value(Field::Tel), QByteArray());
    QCOMPARE(r.value(Field::Regno), QByteArray("123456789"));
    QVERIFY(errors.isEmpty());
}

void TestHistoryStore::recallFillsOnlyOnMatch_data() {
    QTest::addColumn<QByteArray>("regno");
    QTest::addColumn<bool>("recalled");
    QTest::newRow("known") << QByteArray("12345678") << true;
    QTest::newRow("unknown") << QByteArray("87654321") << false;
    QTest::newRow("blank around") << QByteArray(" 12345678") << false;
    QTest::newRow("prefix of a known one") << QByteArray("1234567") << false;
}

void TestHistoryStore::recallFillsOnlyOnMatch() {
    QFETCH(QByteArray, regno);
    QFETCH(bool, recalled);
    writeAll(path_, kFixture);
    ApplicantHistory history(path_);
    ApplicationRecord r;
    setApplicant(r, regno, "Mine");
    const HistoryResult res = history.RecallApplicant(r);
    QVERIFY(res.ok);
    QCOMPARE(res.recalled, recalled);
    QCOMPARE(r.value(Field::Company),
             recalled ? QByteArray("\xA5\x5C\xB3\x5C\xAA\xD1") : QByteArray("Mine"));
    QCOMPARE(r.value(Field::Officer), QByteArray("Lin"));
    QCOMPARE(readAll(path_), kFixture);
}

void TestHistoryStore::recordAppendsThenOverwrites() {
    ApplicantHistory history(path_);
    ApplicationRecord r;
    setApplicant(r, "12345678", " Corvane ");
    QVERIFY(history.RecordApplicant(r).ok);
    IniFile ini = loadIni(path_);
    QCOMPARE(ini.value("DATA_COUNT", "Total"), QByteArray("1"));
    QCOMPARE(ini.value("APPLY_DATA1", "Company"), QByteArray("Corvane"));

    r.setValue(Field::Tel, "03-9");
    QVERIFY(history.RecordApplicant(r).ok);
    ini = loadIni(path_);
    QCOMPARE(ini.value("DATA_COUNT", "Total"), QByteArray("1"));
    QCOMPARE(ini.value("APPLY_DATA1", "Tel"), QByteArray("03-9"));

    ApplicationRecord other;
    setApplicant(other, "22222222", "Other");
    QVERIFY(history.RecordApplicant(other).ok);
    ini = loadIni(path_);
    QCOMPARE(ini.value("DATA_COUNT", "Total"), QByteArray("2"));
    QCOMPARE(ini.value("APPLY_DATA2", "Regno"), QByteArray("22222222"));
    QCOMPARE(ini.value("APPLY_DATA1", "Tel"), QByteArray("03-9"));

    // A fresh store reads what the first wrote: nothing is cached.
    ApplicationRecord again;
    again.setValue(Field::Regno, "12345678");
    QVERIFY(ApplicantHistory(path_).RecallApplicant(again).recalled);
    QCOMPARE(again.value(Field::Tel), QByteArray("03-9"));
}

// The number is compared untrimmed but stored trimmed, so it never finds its own record.
void TestHistoryStore::blanksAppendEveryTime() {
    ApplicantHistory history(path_);
    ApplicationRecord r;
    setApplicant(r, "12345678 ", "Spaced");
    QVERIFY(history.RecordApplicant(r).ok);
    QVERIFY(history.RecordApplicant(r).ok);
    const IniFile ini = loadIni(path_);
    QCOMPARE(ini.value("DATA_COUNT", "Total"), QByteArray("2"));
    QCOMPARE(ini.value("APPLY_DATA1", "Regno"), QByteArray("12345678"));
    QCOMPARE(ini.value("APPLY_DATA2", "Regno"), QByteArray("12345678"));
}

// Closing right after start-up, twice: one record with every key present and empty.
void TestHistoryStore::emptyApplicantOnce() {
    ApplicantHistory history(path_);
    ApplicationRecord empty;
    QVERIFY(history.RecordApplicant(empty).ok);
    QVERIFY(history.RecordApplicant(empty).ok);
    const IniFile ini = loadIni(path_);
    QCOMPARE(ini.value("DATA_COUNT", "Total"), QByteArray("1"));
    for (const char* key :
         {"Company", "Address", "Name", "Regno", "Officer", "Tel", "Fax", "Email"}) {
        QVERIFY2(ini.contains("APPLY_DATA1", key), key);
        QCOMPARE(ini.value("APPLY_DATA1", key, "x"), QByteArray());
    }
    QVERIFY(!ini.hasSection("APPLY_DATA2"));
}

void TestHistoryStore::badTotal_data() {
    QTest::addColumn<QByteArray>("total");
    QTest::addColumn<QString>("shown");  // part of the message
    QTest::newRow("letters") << QByteArray("abc") << u"'abc' is not a valid integer value"_qs;
    QTest::newRow("empty value") << QByteArray("") << u"'' is not a valid integer value"_qs;
    QTest::newRow("fraction") << QByteArray("1.5") << u"'1.5'"_qs;
    QTest::newRow("negative") << QByteArray("-1") << u"-1"_qs;
    QTest::newRow("overflow") << QByteArray("99999999999999999999") << u"'9999"_qs;
    // Larger than the file could hold: refused instead of a search through billions.
    QTest::newRow("huge") << QByteArray("2000000000") << u"2000000000"_qs;
}

// A damaged Total stops recall and record with a message; the file stays as it was.
void TestHistoryStore::badTotal() {
    QFETCH(QByteArray, total);
    QFETCH(QString, shown);
    const QByteArray bytes =
        "[DATA_COUNT]\r\nTotal=" + total + "\r\n[APPLY_DATA1]\r\nRegno=12345678\r\nCompany=Old\r\n";
    writeAll(path_, bytes);
    ApplicantHistory history(path_);
    ApplicationRecord r;
    setApplicant(r, "12345678", "New");
    const HistoryResult recall = history.RecallApplicant(r);
    QVERIFY(!recall.ok);
    QVERIFY2(recall.message.contains(shown), qPrintable(recall.message));
    QCOMPARE(r.value(Field::Company), QByteArray("New"));
    const HistoryResult record = history.RecordApplicant(r);
    QVERIFY(!record.ok);
    QCOMPARE(record.message, recall.message);
    QCOMPARE(readAll(path_), bytes);
}

void TestHistoryStore::unwritable() {
    // A regular file where the folder should be: neither lock nor history can be made.
    writeAll(dir_->filePath(QStringLiteral("blocker")), "x");
    const QString path = dir_->filePath(QStringLiteral("blocker/RPT1106.ini"));
    ApplicantHistory history(path);
    ApplicationRecord r;
    setApplicant(r, "12345678", "Corvane");
    const HistoryResult res = history.RecordApplicant(r);
    QVERIFY(!res.ok);
    QCOMPARE(res.message, u"Unable to write to "_qs + QDir::toNativeSeparators(path));
    // A recall of a missing history is no error.
    const HistoryResult recall = history.RecallApplicant(r);
    QVERIFY(recall.ok);
    QVERIFY(!recall.recalled);

    // A folder where the history should be cannot be read: both stop with a message.
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("RPT1106.ini")));
    ApplicantHistory folder(path_);
    const HistoryResult readFails = folder.RecallApplicant(r);
    QVERIFY(!readFails.ok);
    QVERIFY2(readFails.message.startsWith(u"無法讀取申請人歷史檔"_qs),
             qPrintable(readFails.message));
    QVERIFY(!folder.RecordApplicant(r).ok);
    QCOMPARE(r.value(Field::Company), QByteArray("Corvane"));
}

void TestHistoryStore::busyLock() {
    writeAll(path_, kFixture);
    QLockFile other(path_ + QStringLiteral(".lock"));
    QVERIFY(other.lock());
    ApplicantHistory history(path_);
    history.setLockTimeout(50);
    ApplicationRecord r;
    setApplicant(r, "55555555", "Waiting");
    const HistoryResult res = history.RecordApplicant(r);
    QVERIFY(!res.ok);
    QVERIFY2(res.message.contains(u"使用中"_qs), qPrintable(res.message));
    QCOMPARE(readAll(path_), kFixture);
    other.unlock();
    QVERIFY(history.RecordApplicant(r).ok);
    QCOMPARE(loadIni(path_).value("DATA_COUNT", "Total"), QByteArray("4"));
}

// The system folder comes from the environment, is made when missing, and while it cannot be
// made the history lives in the user's data folder until the folder can be made.
void TestHistoryStore::systemFolder() {
    const QByteArray saved = qgetenv(systemdir::kEnvVar);
    const QString good = dir_->filePath(QStringLiteral("machine/shared"));
    writeAll(dir_->filePath(QStringLiteral("blocker")), "x");
    const QString bad = dir_->filePath(QStringLiteral("blocker/shared"));

    qputenv(systemdir::kEnvVar, QFile::encodeName(bad));
    ApplicantHistory history;
    QVERIFY(!history.notice().isEmpty());
    QVERIFY2(history.notice().contains(QDir::toNativeSeparators(bad)),
             qPrintable(history.notice()));
    QCOMPARE(history.path(), systemdir::userDataPath() + u"/RPT1106.ini"_qs);
    ApplicationRecord r;
    setApplicant(r, "12345678", "Refuge");
    QVERIFY(history.RecordApplicant(r).ok);
    QVERIFY(QFile::exists(systemdir::userDataPath() + u"/RPT1106.ini"_qs));

    qputenv(systemdir::kEnvVar, QFile::encodeName(good));
    QCOMPARE(history.path(), good + u"/RPT1106.ini"_qs);
    QVERIFY(history.notice().isEmpty());
    QVERIFY(history.RecordApplicant(r).ok);
    // Nobody outside the folder's group may make files in the folder made here, and the
    // history is for the owner and the group alone.
    QVERIFY(!(QFile::permissions(good) & QFile::WriteOther));
    const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(QFile::permissions(history.path()) & everyone,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    QCOMPARE(systemdir::file(u"QVTACFG.ini"_qs), good + u"/QVTACFG.ini"_qs);

    QFile::remove(systemdir::userDataPath() + u"/RPT1106.ini"_qs);
    qputenv(systemdir::kEnvVar, saved);
}

// What someone who may write into the folder puts in the place of the history or its lock:
// recording and recall stop at once with a message, and the file behind a link is untouched.
void TestHistoryStore::plantedInTheFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::newRow("history: link to another's file") << u"RPT1106.ini"_qs << u"link"_qs;
    QTest::newRow("history: FIFO") << u"RPT1106.ini"_qs << u"fifo"_qs;
    QTest::newRow("history: link to /dev/zero") << u"RPT1106.ini"_qs << u"zero"_qs;
    QTest::newRow("lock: FIFO") << u"RPT1106.ini.lock"_qs << u"fifo"_qs;
    QTest::newRow("lock: link to another's file") << u"RPT1106.ini.lock"_qs << u"link"_qs;
}

void TestHistoryStore::plantedInTheFolder() {
    QFETCH(QString, name);
    QFETCH(QString, what);
    const QString victim = dir_->filePath(QStringLiteral("bashrc"));
    writeAll(victim, "export PATH=/usr/bin\n");
    QVERIFY(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner));
    const QString planted = dir_->filePath(name);
    if (what == QLatin1String("link")) QVERIFY(QFile::link(victim, planted));
    if (what == QLatin1String("zero")) QVERIFY(QFile::link(QStringLiteral("/dev/zero"), planted));
    if (what == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0666), 0);

    ApplicantHistory history(path_);
    ApplicationRecord r;
    setApplicant(r, "12345678", "Corvane");
    QElapsedTimer timer;
    timer.start();
    const HistoryResult recorded = history.RecordApplicant(r);
    QVERIFY(!recorded.ok);
    QVERIFY(!recorded.message.isEmpty());
    const HistoryResult recalled = history.RecallApplicant(r);
    QVERIFY(timer.elapsed() < 2000);
    if (name == QLatin1String("RPT1106.ini")) {
        QVERIFY(!recalled.ok);
        QVERIFY2(recalled.message.contains(u"不是一般檔案"_qs), qPrintable(recalled.message));
    } else {
        QVERIFY2(recorded.cause.contains(u"不是一般檔案"_qs), qPrintable(recorded.cause));
    }
    QCOMPARE(readAll(victim), QByteArray("export PATH=/usr/bin\n"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(victim).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 07777), 0600);
    QVERIFY(QFileInfo(planted).isSymLink() || !QFileInfo(planted).isFile());  // left in place
}

// The shared folder as the installer makes it (root and a group, 2775): another user plants
// nothing in it and keeps a history of his own. One left writable by everyone is not used.
void TestHistoryStore::otherUsersOfTheMachine() {
    if (::geteuid() != 0) QSKIP("needs root to run as a second user (nobody)");
    const QByteArray saved = qgetenv(systemdir::kEnvVar);
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
    const QString shared = dir_->filePath(QStringLiteral("shared"));
    const QByteArray native = QFile::encodeName(shared);
    QCOMPARE(::mkdir(native.constData(), 0755), 0);
    QCOMPARE(::chown(native.constData(), 0, 0), 0);  // a group nobody is not in
    QCOMPARE(::chmod(native.constData(), 02775), 0);
    qputenv(systemdir::kEnvVar, native);
    ApplicantHistory mine;
    QVERIFY(mine.notice().isEmpty());
    ApplicationRecord r;
    setApplicant(r, "12345678", "Corvane");
    QVERIFY(mine.RecordApplicant(r).ok);

    const QString home = dir_->filePath(QStringLiteral("nobody"));
    QVERIFY(QDir().mkpath(home));
    QCOMPARE(::chown(QFile::encodeName(home).constData(), 65534, 65534), 0);
    const int code = testuser::asNobody(
        [&] {
            const QByteArray link = native + "/RPT1106.ini.lock";
            if (::symlink("/etc/passwd", link.constData()) == 0 || errno != EACCES) return 1;
            if (::mkfifo(QByteArray(native + "/x").constData(), 0666) == 0) return 2;
            // Nor can he read the history of the group.
            if (::open(QByteArray(native + "/RPT1106.ini").constData(), O_RDONLY) >= 0) return 3;
            ApplicantHistory his;
            if (!his.notice().contains(QString::fromLatin1(systemdir::kGroup))) return 4;
            if (!his.path().startsWith(home)) return 5;
            ApplicationRecord own;
            setApplicant(own, "87654321", "Nobody's");
            return his.RecordApplicant(own).ok ? 0 : 6;
        },
        home);
    QCOMPARE(code, 0);
    QVERIFY(!readAll(mine.path()).contains("87654321"));

    // A folder open to everyone, as older installs left it: what was planted there is left
    // alone and the history goes to the user's own folder, which the window says.
    QCOMPARE(::chmod(native.constData(), 0777), 0);
    const QString victim = dir_->filePath(QStringLiteral("victim"));
    writeAll(victim, "mine");
    QVERIFY(QFile::remove(shared + u"/RPT1106.ini"_qs));
    QVERIFY(QFile::link(victim, shared + u"/RPT1106.ini"_qs));
    ApplicantHistory open;
    QVERIFY2(open.notice().contains(u"任何使用者都可寫入"_qs), qPrintable(open.notice()));
    QVERIFY(open.RecordApplicant(r).ok);
    QCOMPARE(readAll(victim), QByteArray("mine"));
    QFile::remove(open.path());
    qputenv(systemdir::kEnvVar, saved);
}

QTEST_GUILESS_MAIN(TestHistoryStore)
#include "test_HistoryStore.moc"
