// The framework utilities: published properties by name, the default input method from the
// settings store, left padding and the semicolon field lists.
#include "framework/QelUtils.h"

#include "platform/os/Registry.h"
#include "platform/os/VclErrors.h"
#include "platform/vcl/VclFont.h"

#include <QTemporaryDir>
#include <QTest>

// A component with one property of each kind the lookups tell apart.
class Component : public QObject {
    Q_OBJECT
    Q_PROPERTY(TFont* Font READ Font WRITE setFont)
    Q_PROPERTY(QObject* Partner READ Partner WRITE setPartner)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QChar Mark READ Mark WRITE setMark)
    Q_PROPERTY(bool Flag READ Flag WRITE setFlag)
    Q_PROPERTY(double Ratio READ Ratio WRITE setRatio)

public:
    // The font belongs to the component for its whole life; the setter only copies into it.
    Component() : m_font(new TFont(this)) {}
    TFont* Font() const { return m_font; }
    void setFont(TFont* f) { m_font->Assign(f); }
    QObject* Partner() const { return m_partner; }
    // Keeps the bare pointer without taking ownership, so the partner has to outlive its use here.
    void setPartner(QObject* p) { m_partner = p; }
    int Color() const { return m_color; }
    void setColor(int c) { m_color = c; }
    QString Caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }
    QChar Mark() const { return m_mark; }
    void setMark(QChar c) { m_mark = c; }
    bool Flag() const { return m_flag; }
    void setFlag(bool f) { m_flag = f; }
    double Ratio() const { return m_ratio; }
    void setRatio(double r) { m_ratio = r; }

private:
    TFont* m_font;
    QObject* m_partner = nullptr;
    int m_color = 0;
    QString m_caption;
    QChar m_mark;
    bool m_flag = false;
    // Not zero, so that a value left alone can be told from one that was reset.
    double m_ratio = 1.5;
};

class TestQelUtils : public QObject {
    Q_OBJECT
private slots:
    void getObjectProp();
    void setObjectProp();
    void setPropValue();
    void loadDefaultIme_data();
    void loadDefaultIme();
    void padLeft_data();
    void padLeft();
    void fieldLists();
};

// The lookup gives null both for an object property that is empty and for one that does not exist
// or holds another kind of value, so a caller cannot tell these cases apart. A null component is
// accepted too.
void TestQelUtils::getObjectProp() {
    Component c;
    QObject partner;
    c.setPartner(&partner);
    // The cast gives both sides of the comparison the same pointer type.
    QCOMPARE(GetObjectPropByName(&c, "Font"), static_cast<QObject*>(c.Font()));
    QCOMPARE(GetObjectPropByName(&c, "Partner"), &partner);
    c.setPartner(nullptr);
    QCOMPARE(GetObjectPropByName(&c, "Partner"), nullptr);
    // Not an object property, or none of that name: none.
    QCOMPARE(GetObjectPropByName(&c, "Caption"), nullptr);
    QCOMPARE(GetObjectPropByName(&c, "Color"), nullptr);
    QCOMPARE(GetObjectPropByName(&c, "StyleLink"), nullptr);
    QCOMPARE(GetObjectPropByName(nullptr, "Font"), nullptr);
}

// The kind of property decides what happens: a font is copied by value, another object property
// stores the pointer, and everything else is passed over without an error.
void TestQelUtils::setObjectProp() {
    Component c;
    TFont* own = c.Font();
    TFont other;
    other.setName(QStringLiteral("細明體"));
    other.setSize(14);
    other.setStyle(fsBold);
    // A font property keeps its own object and takes over the attributes.
    SetObjectPropByName(&c, "Font", &other);
    QCOMPARE(c.Font(), own);
    QVERIFY(own->sameAs(other));
    QCOMPARE(own->Size(), 14);
    QObject notAFont;
    // The property exists but wants a font, so the wrong class is an error here and not silently
    // ignored.
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, SetObjectPropByName(&c, "Font", &notAFont));
    // Other object properties are set to the object; other kinds are left alone.
    SetObjectPropByName(&c, "Partner", &notAFont);
    QCOMPARE(c.Partner(), &notAFont);
    SetObjectPropByName(&c, "Caption", &notAFont);
    SetObjectPropByName(&c, "Missing", &notAFont);
    QCOMPARE(c.Caption(), QString());
}

// The value is converted to the type of the property, which works for integers, strings and single
// characters. Other types keep their old value.
void TestQelUtils::setPropValue() {
    Component c;
    SetPropValueByName(&c, "Color", QVariant(QStringLiteral("65535")));
    QCOMPARE(c.Color(), 65535);
    // As a 32-bit pattern this is 0xFF000005, so the high bits and the sign have to survive the
    // conversion.
    SetPropValueByName(&c, "Color", QVariant(-16777211));
    QCOMPARE(c.Color(), -16777211);
    SetPropValueByName(&c, "Caption", QVariant(42));
    QCOMPARE(c.Caption(), u"42"_qs);
    SetPropValueByName(&c, "Mark", QVariant(QStringLiteral("Z")));
    QCOMPARE(c.Mark(), QChar(u'Z'));
    // Neither integer nor text: left alone; no such property: nothing happens.
    SetPropValueByName(&c, "Ratio", QVariant(7));
    QCOMPARE(c.Ratio(), 1.5);
    // A bool does not count as an integer here, even though 1 would convert.
    SetPropValueByName(&c, "Flag", QVariant(1));
    QCOMPARE(c.Flag(), false);
    SetPropValueByName(&c, "Nothing", QVariant(1));
}

// Covers the four states of the stored name. A missing or empty one is replaced by the default and
// written back, while an unreadable store gives the default without touching what is stored.
void TestQelUtils::loadDefaultIme_data() {
    QTest::addColumn<QString>("stored");  // "-" for no value at all
    QTest::addColumn<bool>("brokenStore");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("missing: created") << u"-"_qs << false << u"注音"_qs << u"注音"_qs;
    QTest::newRow("empty: written") << QString() << false << u"注音"_qs << u"注音"_qs;
    QTest::newRow("own value kept") << u"新注音"_qs << false << u"新注音"_qs << u"新注音"_qs;
    QTest::newRow("store unreadable") << u"新注音"_qs << true << u"注音"_qs << u"新注音"_qs;
}

// Prepares a store for the row, loads the input method from it and then reads the store again to
// see what the loading wrote.
void TestQelUtils::loadDefaultIme() {
    QFETCH(QString, stored);
    QFETCH(bool, brokenStore);
    QFETCH(QString, name);
    QFETCH(QString, storedAfter);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("registry.ini"));
    // The path is shared by all TRegistry objects, so it points to a temporary file during the
    // test and is reset at the end.
    TRegistry::SetStorePath(path);
    const QString key = QStringLiteral("\\Software\\Corvane");
    // The dash stands for no entry at all, which must stay distinct from an entry holding an empty
    // string.
    if (stored != u"-"_qs) {
        TRegistry reg;
        QVERIFY(reg.OpenKey(key, true));
        QVERIFY(reg.WriteString(QStringLiteral("IME_NAME"), stored));
    }
    // A folder in the store's place cannot be read as a store.
    if (brokenStore) TRegistry::SetStorePath(dir.path());
    LoadDefaultIme();
    QCOMPARE(DefaultImeName(), name);
    QCOMPARE(DefaultImeMode(), imChinese);
    // Back to the real file, so that the broken-store row can check that its entry is unchanged.
    TRegistry::SetStorePath(path);
    TRegistry check;
    // Opened without creating the key: in the row with no entry, the key is there only because the
    // loading made it.
    QVERIFY(check.OpenKey(key, false));
    QCOMPARE(check.ReadString(QStringLiteral("IME_NAME")).value_or(QString()), storedAfter);
    ClearDefaultIme();
    QCOMPARE(DefaultImeName(), QString());
    TRegistry::SetStorePath({});
}

// The length is the total width wanted, not the number of characters to add. Text that is already
// longer is returned whole, and empty text becomes nothing but padding.
void TestQelUtils::padLeft_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("padded");
    QTest::newRow("short") << u"123"_qs << 5 << u"00123"_qs;
    QTest::newRow("exact") << u"12345"_qs << 5 << u"12345"_qs;
    QTest::newRow("longer") << u"123456"_qs << 5 << u"123456"_qs;
    QTest::newRow("empty") << QString() << 2 << u"00"_qs;
}

void TestQelUtils::padLeft() {
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, padded);
    QCOMPARE(PadLeft(text, u'0', length), padded);
}

// NextListItem counts positions from 1 and moves past the separator: in a list of three characters
// the first call goes from 1 to 3, and the second ends at 4, one beyond the text.
void TestQelUtils::fieldLists() {
    int pos = 1;
    QCOMPARE(NextListItem(u"A;B"_qs, pos), u"A"_qs);
    QCOMPARE(pos, 3);
    QCOMPARE(NextListItem(u"A;B"_qs, pos), u"B"_qs);
    QCOMPARE(pos, 4);
    // Empty items are dropped wherever they stand: at the start, in the middle and at the end.
    QCOMPARE(NormalizeFieldList(u";A;;B;"_qs), u"A;B"_qs);
    // Blanks belong to the item and are not trimmed.
    QCOMPARE(NormalizeFieldList(u"A ; B"_qs), u"A ; B"_qs);
    QCOMPARE(NormalizeFieldList(QString()), QString());
    // The old entry shows that splitting replaces the contents of the list and does not append to
    // them.
    QStringList list{u"old"_qs};
    SplitFieldList(u";A; B ;;C"_qs, list);
    QCOMPARE(list, QStringList({u"A"_qs, u" B "_qs, u"C"_qs}));
}

QTEST_MAIN(TestQelUtils)
#include "test_QelUtils.moc"
