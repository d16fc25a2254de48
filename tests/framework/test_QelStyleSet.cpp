// Style sets: which writes re-apply the styles and which do not, the error guard of ApplyAll,
// controls with only some of the properties, and the lifetimes of sets and links.
#include "framework/QelHCtrls.h"
#include "framework/QelStyleSet.h"

#include "platform/os/VclErrors.h"

#include <QTest>

// Counts how often a style reached it; can be told to fail while being styled.
class CountingControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(TFont* Font READ Font)
public:
    // The font is a child of the control and is deleted with it.
    CountingControl() : m_font(new TFont(this)) {}
    int Color() const { return m_color; }
    void setColor(int c) {
        // Throws before anything is stored, so a failed styling changes neither the colour nor the
        // counter.
        if (failing) throw EVclError(QStringLiteral("cannot style"));
        m_color = c;
        ++applied;
    }
    TFont* Font() const { return m_font; }
    // Counts colour writes only. Font is reached through its object pointer and has no setter that
    // could count.
    int applied = 0;
    bool failing = false;

private:
    int m_color = 0;
    TFont* m_font;
};

// Has a font but no Color property, for checking that a style applies the half that a control does
// offer.
class FontOnlyControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(TFont* Font READ Font)
public:
    FontOnlyControl() : m_font(new TFont(this)) {}
    TFont* Font() const { return m_font; }

private:
    TFont* m_font;
};

// One value for each row of reapplyRules_data; the switch in reapplyRules carries out the write it
// stands for.
enum class Op {
    SameType,
    OtherType,
    SameSet,
    AssignUnchanged,
    FontIdentical,
    ColorSame,
    ColorOther,
    WriteSetStyle,
    AssignStyle
};
// Lets the enum travel through the QVariant behind the test data column.
Q_DECLARE_METATYPE(Op)

class TestQelStyleSet : public QObject {
    Q_OBJECT
private slots:
    void newStyleDefaults();
    void reapplyRules_data();
    void reapplyRules();
    void applyAllStopsSilentlyAtFirstError();
    void partialControls();
    void stylesNeverShareFonts();
    void controlTypePicksStyle();
    void colourBackAndForthKeepsOtherChanges();
    void destroyedSetLeavesControlsAlone();
    void destroyedLinkLeavesSet();
    void assignFromOtherClasses();
};

// All six styles start out alike, whatever the control type. The comparisons at the end are of
// pointers: StyleOf hands out the set's own style object, so a change made through it changes the
// set.
void TestQelStyleSet::newStyleDefaults() {
    TStyleSet set;
    for (TControlType t : {ctNone, ctDisplay, ctMustKeyin, ctCode, ctIgnore, ctInQuery}) {
        QCOMPARE(set.StyleOf(t)->Color(), vcl::clWindow);
        QCOMPARE(set.StyleOf(t)->Font()->Name(), u"System"_qs);
        QCOMPARE(set.StyleOf(t)->Font()->Size(), 12);
        QCOMPARE(set.StyleOf(t)->Font()->Style(), 0);
    }
    QCOMPARE(set.StyleOf(ctInQuery), set.InQuery());
    QCOMPARE(set.StyleOf(ctMustKeyin), set.MustKeyin());
    QCOMPARE(set.StyleOf(ctNone), set.None());
}

// The number is how many colour writes the operation causes on a linked control. Two pairs are
// easily confused: setColor compares first and skips an equal value, while setFont applies even an
// identical font; and writing a style's Color reaches the controls, while copying a whole style
// into it does not.
void TestQelStyleSet::reapplyRules_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("applied");
    QTest::newRow("same control type") << Op::SameType << 0;
    QTest::newRow("other control type") << Op::OtherType << 1;
    QTest::newRow("same style set") << Op::SameSet << 0;
    QTest::newRow("link Assign, nothing changed") << Op::AssignUnchanged << 1;
    QTest::newRow("style Font, identical font") << Op::FontIdentical << 1;
    QTest::newRow("style Color, same value") << Op::ColorSame << 0;
    QTest::newRow("style Color, other value") << Op::ColorOther << 1;
    QTest::newRow("set's Display written") << Op::WriteSetStyle << 0;
    QTest::newRow("style Assign") << Op::AssignStyle << 0;
}

// Links one control to a set, clears the counter, performs the write named by the row and compares
// the number of times the style arrived.
void TestQelStyleSet::reapplyRules() {
    QFETCH(Op, op);
    QFETCH(int, applied);
    TStyleSet set;
    CountingControl control;
    TStyleLink link(&control);
    // Setting the type first applies nothing, as there is no set yet. Only joining the set styles
    // the control, hence the single write expected below.
    link.setControlType(ctDisplay);
    link.setStyleSet(&set);
    QCOMPARE(control.applied, 1);
    control.applied = 0;

    TStyleSet other;
    // Red makes the style differ from the default, so that the two copying cases have something to
    // copy.
    other.Display()->setColor(vcl::clRed);
    // A second link to the same control. It joins the set only in the AssignUnchanged case and has
    // no effect in the others.
    TStyleLink twin(&control);
    twin.setControlType(ctDisplay);
    switch (op) {
        case Op::SameType:
            link.setControlType(ctDisplay);
            break;
        case Op::OtherType:
            link.setControlType(ctMustKeyin);
            break;
        case Op::SameSet:
            link.setStyleSet(&set);
            break;
        case Op::AssignUnchanged:
            // Joining the set styles the control through the twin as well, so the counter has to
            // be cleared again before the assignment that is being measured.
            twin.setStyleSet(&set);
            control.applied = 0;
            link.Assign(&twin);
            break;
        case Op::FontIdentical: {
            // A separate font object with equal attributes, which shows that setFont does not
            // compare before applying.
            TFont same;
            same.Assign(set.Display()->Font());
            set.Display()->setFont(&same);
            break;
        }
        case Op::ColorSame:
            set.Display()->setColor(set.Display()->Color());
            break;
        case Op::ColorOther:
            set.Display()->setColor(vcl::clAqua);
            break;
        case Op::WriteSetStyle:
            set.setDisplay(other.Display());
            // The style did take the new colour, so the expected zero means that the controls were
            // not told, not that the write was ignored.
            QCOMPARE(set.Display()->Color(), vcl::clRed);
            break;
        case Op::AssignStyle:
            set.Display()->Assign(other.Display());
            break;
    }
    QCOMPARE(control.applied, applied);
}

// Changing a style's colour runs over all links in the order they joined. An error ends that pass
// quietly: controls before the failing one have the new style, those after it keep the old one.
void TestQelStyleSet::applyAllStopsSilentlyAtFirstError() {
    TStyleSet set;
    CountingControl a, b, c;
    TStyleLink la(&a), lb(&b), lc(&c);
    // The joining order matters: b has to lie between a and c.
    for (TStyleLink* l : {&la, &lb, &lc}) l->setStyleSet(&set);
    // Switched on only after joining, because joining a set already applies the style, and there
    // the error would come through.
    b.failing = true;
    set.None()->setColor(vcl::clLime);  // runs ApplyAll: no error reaches here
    QCOMPARE(a.Color(), vcl::clLime);
    QCOMPARE(c.Color(), vcl::clWindow);  // after the failing control: not updated
    // A single ApplyStyle lets the error through.
    QVERIFY_THROWS_EXCEPTION(EVclError, lb.ApplyStyle());
}

// A missing property is skipped, not treated as an error. The plain object joins first and the
// full control last, so the last colour shows that the pass got through all three.
void TestQelStyleSet::partialControls() {
    TStyleSet set;
    // Written before any link has joined, so the controls receive this name when they join.
    set.None()->Font()->setName(QStringLiteral("細明體"));
    QObject plain;  // neither "Color" nor "Font"
    FontOnlyControl fontOnly;
    CountingControl last;
    TStyleLink lp(&plain), lf(&fontOnly), ll(&last);
    for (TStyleLink* l : {&lp, &lf, &ll}) l->setStyleSet(&set);
    set.None()->setColor(vcl::clYellow);
    QCOMPARE(fontOnly.Font()->Name(), u"細明體"_qs);
    QCOMPARE(last.Color(), vcl::clYellow);  // the plain object did not stop the pass
    // A set without links takes changes without effect.
    TStyleSet empty;
    empty.Code()->setColor(vcl::clRed);
    empty.Code()->setFont(set.None()->Font());
    QCOMPARE(empty.Code()->Color(), vcl::clRed);
}

// Assigning a style copies the font's attributes into the target's own font object. If the object
// itself were shared, the later change to size 20 would show in Ignore as well.
void TestQelStyleSet::stylesNeverShareFonts() {
    TStyleSet set;
    set.Code()->Font()->setName(QStringLiteral("標楷體"));
    set.Ignore()->Assign(set.Code());
    QCOMPARE(set.Ignore()->Font()->Name(), u"標楷體"_qs);
    QVERIFY(set.Ignore()->Font() != set.Code()->Font());
    set.Code()->Font()->setSize(20);
    QCOMPARE(set.Ignore()->Font()->Size(), 12);
}

// Runs the styles through real controls: the type picks the style, the set supplies it, and both
// the properties and the Qt side of the control have to follow.
void TestQelStyleSet::controlTypePicksStyle() {
    TStyleSet set;
    set.InQuery()->setColor(vcl::clYellow);
    set.InQuery()->Font()->setName(QStringLiteral("細明體"));
    THMaskEdit edit;
    // Differs from the yellow of the style, so an early application would be noticed.
    edit.setColor(vcl::clWhite);
    edit.StyleLink()->setControlType(ctInQuery);  // no set yet: nothing applied
    QCOMPARE(edit.Color(), vcl::clWhite);
    edit.StyleLink()->setStyleSet(&set);
    QCOMPARE(edit.Color(), vcl::clYellow);
    QCOMPARE(edit.Font()->Name(), u"細明體"_qs);
    QCOMPARE(edit.ShownColor(), QColor(255, 255, 0));
    QCOMPARE(edit.font().family(), u"細明體"_qs);
    // Writing the control's StyleLink copies into its own link.
    THLabel label;
    // The link's address is kept to show that writing StyleLink copies into it and does not
    // replace it.
    TStyleLink* own = label.StyleLink();
    label.setStyleLink(edit.StyleLink());
    QCOMPARE(label.StyleLink(), own);
    QCOMPARE(own->StyleSet(), &set);
    // The copy carries the type as well as the set, and the label is styled at once.
    QCOMPARE(label.Color(), vcl::clYellow);
    // One link each for the edit and the label.
    QCOMPARE(set.Links().size(), 2);
}

// A control switched between two colours again and again (a query's start and end) shows each
// one, painted, and keeps what else changed its palette meanwhile (its font's colour, a
// palette set).
void TestQelStyleSet::colourBackAndForthKeepsOtherChanges() {
    // The edit is never shown; grab renders it into an image all the same.
    THMaskEdit edit;
    edit.resize(120, 26);
    const auto base = [&] { return edit.ShownColor(); };
    // Inside the frame, right of any text.
    const auto painted = [&] {
        // For this size the sample is the pixel at (114, 13).
        return edit.grab().toImage().pixelColor(edit.width() - 6, edit.height() / 2);
    };
    // Taken before any colour is set, as the reference for the return to the system colour.
    const QColor before = painted();
    // Several rounds, because a colour left over from an earlier switch would only show from the
    // second one on.
    for (int i = 0; i < 3; ++i) {
        edit.setColor(vcl::clYellow);
        QCOMPARE(base(), QColor(255, 255, 0));
        QCOMPARE(painted(), QColor(255, 255, 0));
        edit.setColor(vcl::clWhite);
        QCOMPARE(base(), QColor(255, 255, 255));
        QCOMPARE(painted(), QColor(255, 255, 255));
    }
    // The system window colour follows the palette, as before any colour was set.
    edit.setColor(vcl::clWindow);
    QCOMPARE(painted(), before);
    QCOMPARE(base(), edit.palette().color(QPalette::Base));
    // The font's colour reaches the palette as its Text colour, and the colour changes that follow
    // must not overwrite it.
    edit.Font()->setColor(vcl::clRed);
    edit.setColor(vcl::clYellow);
    QCOMPARE(base(), QColor(255, 255, 0));
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
    // Starts from a copy of the current palette, so that Highlight is the only entry that differs.
    QPalette other = edit.palette();
    other.setColor(QPalette::Highlight, QColor(0, 0, 255));
    edit.setPalette(other);
    edit.setColor(vcl::clWhite);
    QCOMPARE(base(), QColor(255, 255, 255));
    QCOMPARE(edit.palette().color(QPalette::Highlight), QColor(0, 0, 255));
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(255, 0, 0));
}

// A dying set clears the pointer in each link that still refers to it. The controls are not
// restyled and keep the look last applied.
void TestQelStyleSet::destroyedSetLeavesControlsAlone() {
    THMaskEdit edit;
    THLabel label;
    {
        TStyleSet set;
        set.MustKeyin()->setColor(vcl::clAqua);
        edit.StyleLink()->setControlType(ctMustKeyin);
        edit.StyleLink()->setStyleSet(&set);
        // The label keeps the default type, so it takes the untouched None style and not the aqua
        // one.
        label.StyleLink()->setStyleSet(&set);
    }
    QCOMPARE(edit.StyleLink()->StyleSet(), nullptr);
    QCOMPARE(label.StyleLink()->StyleSet(), nullptr);
    QCOMPARE(edit.Color(), vcl::clAqua);
    QCOMPARE(label.Color(), vcl::clWindow);
    edit.StyleLink()->setControlType(ctDisplay);  // no set: nothing to apply, no crash
    QCOMPARE(edit.Color(), vcl::clAqua);
}

// A link is listed once in its set, however often the set is written, and takes itself off the
// list when its control is deleted.
void TestQelStyleSet::destroyedLinkLeavesSet() {
    TStyleSet set;
    auto* edit = new THMaskEdit;
    edit->StyleLink()->setStyleSet(&set);
    edit->StyleLink()->setStyleSet(&set);
    QCOMPARE(set.Links().size(), 1);
    delete edit;
    QVERIFY(set.Links().isEmpty());
    set.None()->setColor(vcl::clRed);  // would touch the freed control if still listed
}

// Assign accepts only objects of a fitting class; a stranger raises EConvertError, and for a style
// so does null.
void TestQelStyleSet::assignFromOtherClasses() {
    TStyleSet set;
    QObject stranger;
    QVERIFY_THROWS_EXCEPTION(EConvertError, set.Code()->Assign(&stranger));
    QVERIFY_THROWS_EXCEPTION(EConvertError, set.Code()->Assign(nullptr));
    CountingControl control;
    TStyleLink link(&control);
    QVERIFY_THROWS_EXCEPTION(EConvertError, link.Assign(&stranger));
    // A data-aware link takes type and set from a plain link; its carried value stays.
    TStyleIO io(&control);
    // Set before the assignment: a plain link has no such values, so copying from it must leave
    // these two as they are.
    io.setRemain(true);
    io.setRemainValue(QStringLiteral("kept"));
    link.setControlType(ctCode);
    link.setStyleSet(&set);
    io.Assign(&link);
    QCOMPARE(io.ControlType(), ctCode);
    QCOMPARE(io.StyleSet(), &set);
    QVERIFY(io.Remain());
    QCOMPARE(io.RemainValue().toString(), u"kept"_qs);
}

QTEST_MAIN(TestQelStyleSet)
#include "test_QelStyleSet.moc"
