// The settings store standing in for the registry: values survive a reopen, names match
// without regard to case, odd values come back unchanged, and a store that cannot be read or
// written reports it instead of raising.
#include "platform/os/Registry.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { TRegistry::SetStorePath({}); }
    void defaultPathIsUnderConfigFolder();
    void writeAndReadBack();
    void missingKeyWithoutCreate();
    void unreadableOrUnwritableStore();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRegistry::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    TRegistry::SetStorePath(m_dir->filePath(QStringLiteral("store/registry.ini")));
}

void TestRegistry::defaultPathIsUnderConfigFolder() {
    TRegistry::SetStorePath({});
    QVERIFY(TRegistry::StorePath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
}

void TestRegistry::writeAndReadBack() {
    const QString odd = QStringLiteral("注音 \\ a=b\nsecond line ");
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvane"), true));
        QVERIFY(!reg.ValueExists(QStringLiteral("IME_NAME")));
        QVERIFY(reg.WriteString(QStringLiteral("IME_NAME"), QStringLiteral("新注音")));
        QVERIFY(reg.WriteString(QStringLiteral("Other"), odd));
        QVERIFY(reg.WriteString(QStringLiteral("ime_name"), QStringLiteral("注音")));
    }
    TRegistry again;
    QVERIFY(again.OpenKey(QStringLiteral("\\SOFTWARE\\corvane"), false));
    QCOMPARE(again.ReadString(QStringLiteral("IME_NAME")), std::optional<QString>(u"注音"_qs));
    QCOMPARE(again.ReadString(QStringLiteral("other")), std::optional<QString>(odd));
    // Another root is another key.
    TRegistry user(TRegistry::CurrentUser);
    QVERIFY(!user.OpenKey(QStringLiteral("\\Software\\Corvane"), false));
}

void TestRegistry::missingKeyWithoutCreate() {
    TRegistry reg;
    QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\Nobody"), false));
    QVERIFY(!reg.ReadString(QStringLiteral("IME_NAME")));
    QVERIFY(!reg.WriteString(QStringLiteral("IME_NAME"), QStringLiteral("x")));
}

void TestRegistry::unreadableOrUnwritableStore() {
    // A folder where the store should be: nothing can be read.
    TRegistry::SetStorePath(m_dir->path());
    TRegistry reg;
    QVERIFY(!reg.OpenKey(QStringLiteral("\\Software\\Corvane"), true));
    // A file where the store's folder should be: opening works (nothing there), writing fails.
    QFile blocker(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TRegistry::SetStorePath(m_dir->filePath(QStringLiteral("file/registry.ini")));
    TRegistry reg2;
    QVERIFY(reg2.OpenKey(QStringLiteral("\\Software\\Corvane"), true));
    QVERIFY(!reg2.WriteString(QStringLiteral("IME_NAME"), QStringLiteral("注音")));
}

QTEST_APPLESS_MAIN(TestRegistry)
#include "test_Registry.moc"
