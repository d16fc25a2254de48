// Roles, their listeners, the user component's password keeping and the password coding.
#include "framework/data/QelUSER.h"

#include "platform/os/Registry.h"

#include <QTemporaryDir>
#include <QTest>

// Exercises TCustomUSER and its role without a window. Listeners are counted and ordered as the
// role notifies them, also when either side is destroyed first. CodePassword is checked as an XOR
// against a 37-character key: where in the key it starts, that a second pass restores the text,
// and which key is used. The key can come from the registry store, so initTestCase has to redirect
// that store before any password is coded.
class TestQelUSER : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // A store of its own keeps a PASSWORD_KEY set on this machine from changing the expected
        // results, and keeps keyFromSetting from overwriting it.
        TRegistry::SetStorePath(m_dir.filePath(QStringLiteral("registry.ini")));
    }

    void newRoleAllowsAll() {
        TCustomUSER user;
        // 15 has all four right bits set.
        QCOMPARE(user.Role()->Rights(), quint8(15));
        for (TUserRight r : {urAdd, urModify, urDelete, urQuery}) QVERIFY(user.Role()->Has(r));
        QVERIFY(user.ErrorHalt());
        QVERIFY(!user.LoginPrompt());
    }

    void attachTwiceKeepsOneAndCallsBoth() {
        TCustomUSER user;
        int calls = 0;
        TUSERRoleNotify n([&](TUSERRole*) { ++calls; });
        user.Role()->Attach(&n);
        user.Role()->Attach(&n);
        // Attach() calls the listener at once, even when it is already attached: two attaches, two
        // calls. The change of rights then adds one, giving 3; a duplicate entry would give 4.
        QCOMPARE(calls, 2);
        user.setRights(urQuery);
        QCOMPARE(calls, 3);  // one entry: notified once
        user.Role()->Detach(&n);
        user.setRights(urAll);
        QCOMPARE(calls, 3);
    }

    void notifyInOrderAndOutlivesListeners() {
        // On the heap so that the user can be deleted while listener a still exists.
        auto* user = new TCustomUSER;
        QList<int> order;
        TUSERRoleNotify a([&](TUSERRole*) { order << 1; });
        {
            TUSERRoleNotify b([&](TUSERRole*) { order << 2; });
            user->Role()->Attach(&a);
            user->Role()->Attach(&b);
            // Drops the calls made by attaching, so that only RoleChanged() is measured.
            order.clear();
            user->RoleChanged();
            QCOMPARE(order, (QList<int>{1, 2}));
        }
        order.clear();
        user->RoleChanged();  // b detached itself when destroyed
        QCOMPARE(order, QList<int>{1});
        delete user;  // a learns its role is gone
        QVERIFY(a.role() == nullptr);
    }

    void passwordUpperCased() {
        TCustomUSER user;
        user.setPassword(QStringLiteral("abc臺1x"));
        QCOMPARE(user.Password(), QStringLiteral("ABC臺1X"));
        // Writing by property name must convert to upper case just as the setter does.
        QVERIFY(user.setProperty("Password", QStringLiteral("q")));
        QCOMPARE(user.property("Password").toString(), QStringLiteral("Q"));
    }

    void codePasswordKeyStart_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("firstKeyPos");
        QTest::addColumn<int>("secondKeyPos");
        QTest::newRow("1 char: 3+1") << 1 << 4 << 0;
        // Coding starts at position 3 × length + 1, counted from 1: 12 characters give 37, the
        // last key position, and the second character wraps to 1. For 13, 3 × 13 = 39 exceeds 37,
        // so it starts at 1. A second position of 0 means there is no second character to check.
        QTest::newRow("12 chars: 37, then 1") << 12 << 37 << 1;
        QTest::newRow("13 chars: 39 past 37 -> 1") << 13 << 1 << 2;
        QTest::newRow("100 chars") << 100 << 1 << 2;
    }
    void codePasswordKeyStart() {
        QFETCH(int, length);
        QFETCH(int, firstKeyPos);
        QFETCH(int, secondKeyPos);
        TCustomUSER user;
        const QString key = BuiltInPasswordKey();
        QCOMPARE(key.size(), 37);
        const QString text(length, QLatin1Char('a'));
        const QString coded = user.CodePassword(text);
        QCOMPARE(coded.size(), length);
        // The table counts positions from 1, the string from 0.
        QCOMPARE(coded.at(0).unicode(), QChar(u'a').unicode() ^ key.at(firstKeyPos - 1).unicode());
        if (secondKeyPos)
            QCOMPARE(coded.at(1).unicode(),
                     QChar(u'a').unicode() ^ key.at(secondKeyPos - 1).unicode());
    }

    void codePasswordTwiceGivesText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii") << QStringLiteral("SECRET12");
        QTest::newRow("chinese") << QStringLiteral("密碼許功蓋");
        QTest::newRow("key char itself") << BuiltInPasswordKey().left(5);
        QTest::newRow("long") << QString(200, QLatin1Char('Z'));
    }
    void codePasswordTwiceGivesText() {
        QFETCH(QString, text);
        TCustomUSER user;
        const QString once = user.CodePassword(text);
        QCOMPARE(once.size(), text.size());
        if (!text.isEmpty()) QVERIFY(once != text);
        // XOR with the same key characters undoes itself. The starting position depends on the
        // length alone, which coding keeps, so both passes line up.
        QCOMPARE(user.CodePassword(once), text);
    }

    void keyFromSetting() {
        TCustomUSER user;
        // Taken before the setting is written, for the comparison at the end.
        const QString builtIn = user.CodePassword(QStringLiteral("ABC"));
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("\\Software\\Corvane"), true));
        // With the same character in every position, the starting point does not matter: 'A' ^ 'K'
        // is 0x41 ^ 0x4B = 0x0A.
        const QString key(37, QLatin1Char('K'));
        QVERIFY(reg.WriteString(QStringLiteral("PASSWORD_KEY"), key));
        QCOMPARE(PasswordKey(), key);
        QCOMPARE(user.CodePassword(QStringLiteral("A")).at(0).unicode(), u'A' ^ u'K');
        // A key of the wrong length is not used: the built-in one stands.
        QVERIFY(reg.WriteString(QStringLiteral("PASSWORD_KEY"), QStringLiteral("short")));
        // The same user object follows both writes, so the setting has to be looked up again at
        // each coding and not kept from the first.
        QCOMPARE(user.CodePassword(QStringLiteral("ABC")), builtIn);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestQelUSER)
#include "test_QelUSER.moc"
