// The navigator bar: the arrangement of buttons and other controls, hot keys (hidden and
// disabled buttons passed over, the lower ID winning), captions with hot-key texts, the click
// frame with its saved enabled states, the focus after an action, the close action, and the
// glyph resources.
#include "framework/AppExceptions.h"
#include "framework/NavGlyphs.h"
#include "framework/QelNav.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace {

// Returns the left edges in list order, so one comparison against a list of expected positions
// checks a whole row of controls.
QList<int> xs(const QList<QWidget*>& ws) {
    QList<int> r;
    for (QWidget* w : ws) r.append(w->x());
    return r;
}

}  // namespace

// Each slot builds its own navigator, so a test can leave buttons enabled or hooks set without
// affecting the next. Most of them work without a data source, which leaves every button but help
// and close disabled; a test that clicks another button first has to enable it by hand.
class TestQelNav : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void arrangeOtherControls();
    void arrangeButtonsInRows();
    void arrangeNothingVisible();
    void hotKeys_data();
    void hotKeys();
    void closeByHotKey();
    void captions();
    void clickFrameRestoresOnError();
    void silentAbortPassesUntouched();
    void focusAfterAction();
    void glyphs();
};

void TestQelNav::defaults() {
    THCoreNavigator nav;
    QCOMPARE(nav.ButtonWidth(), 90);
    QCOMPARE(nav.ButtonHeight(), 25);
    QCOMPARE(nav.height(), 70);
    QCOMPARE(nav.VisibleButtons(), nbDefaultVisible);
    QVERIFY(nav.ShowCaption() && !nav.ShowHotKey() && nav.HotKeyUse() && nav.Flat());
    QVERIFY(nav.ConfirmDelete() && !nav.AutoSize() && !nav.ControlSize());
    QCOMPARE(nav.DBMode(), dmBrowse);
    QCOMPARE(nav.focusPolicy(), Qt::NoFocus);
    // Without a data source only help and close are enabled.
    for (int i = 0; i < NavButtonCount; ++i)
        QCOMPARE(nav.GetButton(TButtonID(i))->OwnEnabled(), i == tbbHelp || i == tbbClose);
    // Hidden buttons are not on the bar.
    QCOMPARE(nav.GetButton(tbbHelp)->parentWidget(), nullptr);
    // A visible button is a child of the bar, unlike help above, which has no parent at all while
    // hidden.
    QCOMPARE(nav.GetButton(tbbAdd)->parentWidget(), &nav);
    QVERIFY(nav.GetButton(tbbPrior)->autoRepeat());
    QCOMPARE(nav.GetButton(tbbNext)->autoRepeatDelay(), 400);
    QCOMPARE(nav.GetButton(tbbNext)->autoRepeatInterval(), 100);
    QVERIFY(!nav.GetButton(tbbFirst)->autoRepeat());
    // The list is indexed by TButtonID, so its order must follow the enum. Plain values are
    // virtual key codes, such as 112 for F1 and 123 for F12. The two large ones carry the Shift
    // bit as well: 8310 is 0x2000 + 0x76, which is Shift+F7, and 8311 is Shift+F8.
    const int keys[] = {112, 120, 121, 122, 114, 115, 116, 117, 118, 119, 8310, 8311, 113, 123};
    for (int i = 0; i < NavButtonCount; ++i)
        QCOMPARE(int(nav.HotKey()->Key(TButtonID(i))), keys[i]);
    QCOMPARE(nav.HotKey()->property("First").toInt(), 8310);
    // Disabling the whole bar switches off the own state of close but not that of help, although
    // both are enabled without a data source.
    nav.setEnabled(false);
    QVERIFY(!nav.GetButton(tbbClose)->OwnEnabled());
    QVERIFY(nav.GetButton(tbbHelp)->OwnEnabled());
}

void TestQelNav::arrangeOtherControls() {
    THCoreNavigator nav;
    // With no buttons on the bar, the positions below come from the foreign controls alone.
    nav.setVisibleButtons(0);
    nav.resize(800, 70);
    QList<QWidget*> controls;
    for (int w : {112, 129, 130, 98, 95, 94}) {
        auto* c = new QWidget(&nav);
        c->resize(w, 25);
        controls.append(c);
    }
    // The bar starts 70 high and the children are still unplaced; turning AutoSize on lays them
    // out and fits the height.
    nav.setAutoSize(true);
    // Each x is the sum of the widths before it, without gaps: 112, then 112 + 129 = 241, then 241
    // + 130 = 371, and so on. The last control ends at 564 + 94 = 658, inside the 800 of the bar,
    // so nothing wraps.
    QCOMPARE(xs(controls), QList<int>({0, 112, 241, 371, 469, 564}));
    for (QWidget* c : controls) QCOMPARE(c->y(), 0);
    // One row of 25 plus one extra pixel.
    QCOMPARE(nav.height(), 26);
}

void TestQelNav::arrangeButtonsInRows() {
    THCoreNavigator nav;
    nav.resize(800, 70);
    // The width decides the wrapping: seven buttons take 7 * 112 = 784 of the 800 pixels, and an
    // eighth would need 896.
    nav.setButtonWidth(112);
    nav.setVisibleButtons(nbAllButtons);
    nav.setAutoSize(true);
    // Seven buttons a row; close comes last, after the others.
    for (int i = 0; i < 13; ++i) {
        // Column is i % 7 and row is i / 7, so button 6 sits at (672, 0), button 7 at (0, 25) and
        // button 12 at (560, 25).
        QCOMPARE(nav.GetButton(TButtonID(i))->pos(), QPoint((i % 7) * 112, (i / 7) * 25));
        QCOMPARE(nav.GetButton(TButtonID(i))->size(), QSize(112, 25));
    }
    // Close is the fourteenth button, so it takes the last place of the second row: 6 * 112 = 672.
    QCOMPARE(nav.GetButton(tbbClose)->pos(), QPoint(672, 25));
    // Two rows of 25 plus the extra pixel.
    QCOMPARE(nav.height(), 51);
    // A control on the bar goes between the buttons and close; ControlSize gives it the
    // button size, and close moves on to the next row.
    auto* extra = new QWidget(&nav);
    // A size unlike the button size, so the geometry below can only come from ControlSize.
    extra->resize(40, 10);
    // Changing the property also lays the bar out again, which is what brings in the control just
    // added.
    nav.setControlSize(true);
    QCOMPARE(extra->geometry(), QRect(672, 25, 112, 25));
    QCOMPARE(nav.GetButton(tbbClose)->pos(), QPoint(0, 50));
    // Close alone opens a third row, and the height follows: 3 * 25 + 1.
    QCOMPARE(nav.height(), 76);
}

// An empty bar still keeps the height of one button row, plus the extra pixel. With AutoSize on, a
// new button height takes effect at once: 25 gives 26 and 30 gives 31.
void TestQelNav::arrangeNothingVisible() {
    THCoreNavigator nav;
    nav.resize(800, 70);
    nav.setVisibleButtons(0);
    nav.setAutoSize(true);
    QCOMPARE(nav.height(), nav.ButtonHeight() + 1);
    nav.setButtonHeight(30);
    QCOMPARE(nav.height(), 31);
}

// Each row describes a bar and one key press. The three button columns are bit masks made with
// nbButton, so several buttons can be combined with |. Keys are virtual key codes: 0x70 is F1,
// 0x76 is F7, 0x78 is F9 and 0x7B is F12.
void TestQelNav::hotKeys_data() {
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("enabled");    // buttons switched on by hand
    QTest::addColumn<int>("sameAsAdd");  // buttons given Add's hot key F9
    QTest::addColumn<bool>("hotKeyUse");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("clicked");  // -1: no key taken
    const int add = nbButton(tbbAdd), modify = nbButton(tbbModify), first = nbButton(tbbFirst);
    QTest::newRow("no visible buttons: F1..F12 stay")
        << 0 << int(nbAllButtons) << 0 << true << 0x70 << 0 << -1;
    QTest::newRow("no visible buttons: F12")
        << 0 << int(nbAllButtons) << 0 << true << 0x7B << 0 << -1;
    QTest::newRow("visible, enabled") << add << add << 0 << true << 0x78 << 0 << int(tbbAdd);
    // Both buttons answer to F9 here, because the third mask gives Modify the same key as Add. The
    // two rows that follow take Add out of the running, first by hiding it and then by disabling
    // it, and the key falls through to Modify.
    QTest::newRow("lower ID wins")
        << (add | modify) << (add | modify) << modify << true << 0x78 << 0 << int(tbbAdd);
    QTest::newRow("hidden lower ID passed over")
        << modify << (add | modify) << modify << true << 0x78 << 0 << int(tbbModify);
    QTest::newRow("disabled lower ID passed over")
        << (add | modify) << modify << modify << true << 0x78 << 0 << int(tbbModify);
    QTest::newRow("hidden but enabled") << modify << add << 0 << true << 0x78 << 0 << -1;
    QTest::newRow("visible but disabled") << add << 0 << 0 << true << 0x78 << 0 << -1;
    QTest::newRow("HotKeyUse off") << add << add << 0 << false << 0x78 << 0 << -1;
    // First is stored with its Shift bit, so the modifiers have to match exactly: the next two
    // rows show that neither a missing Shift nor an additional Ctrl is accepted.
    QTest::newRow("Shift+F7") << first << first << 0 << true << 0x76 << int(ssShift)
                              << int(tbbFirst);
    QTest::newRow("F7 is not Shift+F7") << first << first << 0 << true << 0x76 << 0 << -1;
    QTest::newRow("Ctrl+Shift+F7 is not Shift+F7")
        << first << first << 0 << true << 0x76 << int(ssShift | ssCtrl) << -1;
}

// Builds the bar from the row, presses the key through HandleHotKey and checks both answers: the
// return value says whether the key was taken, and OnDone records which button was clicked.
void TestQelNav::hotKeys() {
    QFETCH(int, visible);
    QFETCH(int, enabled);
    QFETCH(int, sameAsAdd);
    QFETCH(bool, hotKeyUse);
    QFETCH(int, key);
    QFETCH(int, shift);
    QFETCH(int, clicked);
    QWidget window;
    // The window owns the navigator and deletes it at the end of the test.
    auto* nav = new THCoreNavigator(&window);
    nav->setVisibleButtons(TVisibleButtons(visible));
    nav->setHotKeyUse(hotKeyUse);
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        // Help and close start out enabled, so they are set either way from the mask. The other
        // buttons start disabled and only need switching on.
        if (id == tbbClose || id == tbbHelp)
            nav->GetButton(id)->setEnabled(enabled & nbButton(id));
        else if (enabled & nbButton(id))
            nav->GetButton(id)->setEnabled(true);
        if (sameAsAdd & nbButton(id)) nav->HotKey()->SetKey(id, vk::F9);
    }
    QList<int> done;
    // OnDone must name the navigator as sender. A failed comparison in here returns from the
    // lambda only, so the button may then be missing from the list checked below.
    nav->OnDone = [&](QObject* sender, TButtonID id) {
        QCOMPARE(sender, nav);
        done.append(id);
    };
    const bool taken = nav->HandleHotKey(quint16(key), TShiftState(shift));
    QCOMPARE(taken, clicked >= 0);
    // Comparing the whole list also catches a second click from the same key press; -1 expects an
    // empty list.
    QCOMPARE(done, clicked >= 0 ? QList<int>{clicked} : QList<int>{});
}

// Pressing F12 clicks close, which closes the window holding the navigator. The window lives on
// the stack and is merely hidden, so the navigator remains valid both for its AfterActive hook and
// for the second key press.
void TestQelNav::closeByHotKey() {
    QWidget window;
    auto* nav = new THCoreNavigator(&window);
    nav->setVisibleButtons(nbButton(tbbClose));
    // The window has to be on screen first, or the check that it is no longer visible would pass
    // without any closing.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QList<int> after;
    nav->AfterActive = [&](QObject*, TButtonID id) { after.append(id); };
    // The window routes a key event through the navigator as its key handler does.
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QVERIFY(nav->HandleHotKey(f12));
    QVERIFY(!window.isVisible());
    QCOMPARE(after, QList<int>{tbbClose});
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Close is the only visible button and its key is F12, so F1 is not taken.
    QVERIFY(!nav->HandleHotKey(f1));
}

// Follows the caption of a button through the two switches. ShowHotKey appends the key text
// straight after the caption, and ShowCaption decides whether there is any text at all, key text
// included.
void TestQelNav::captions() {
    THCoreNavigator nav;
    QCOMPARE(nav.GetButton(tbbAdd)->text(), u"新增"_qs);
    nav.setShowHotKey(true);
    QCOMPARE(nav.GetButton(tbbAdd)->text(), u"新增F9"_qs);
    QCOMPARE(nav.GetButton(tbbFirst)->text(), u"首筆Shift+F7"_qs);
    QCOMPARE(nav.GetButton(tbbExecQuery)->text(), u"執行查詢F6"_qs);
    QCOMPARE(nav.GetButton(tbbClose)->text(), u"結束F12"_qs);
    // A hot key changed later keeps the old caption until the captions are rebuilt.
    nav.HotKey()->setAdd(ShortCut('N', ssCtrl));
    QCOMPARE(nav.GetButton(tbbAdd)->text(), u"新增F9"_qs);
    // Switching the property off and on again is what rebuilds the captions with the changed key.
    nav.setShowHotKey(false);
    nav.setShowHotKey(true);
    QCOMPARE(nav.GetButton(tbbAdd)->text(), u"新增Ctrl+N"_qs);
    nav.setShowCaption(false);
    QCOMPARE(nav.GetButton(tbbAdd)->text(), QString());
    nav.setShowHotKey(false);  // captions off: nothing rebuilt
    QCOMPARE(nav.GetButton(tbbAdd)->text(), QString());
    nav.setShowCaption(true);
    // The rebuilt caption has no key text, because ShowHotKey was switched off while the captions
    // were hidden.
    QCOMPARE(nav.GetButton(tbbAdd)->text(), u"新增"_qs);
}

// A click saves the enabled states, runs the action with its hooks, and then either puts the saved
// states back after an error or works the states out afresh. Calling ClickButton directly passes
// the error to the caller, while a mouse click gives it to the application's handler.
void TestQelNav::clickFrameRestoresOnError() {
    THCoreNavigator nav;
    nav.GetButton(tbbAdd)->setEnabled(true);
    // A second button shows that the restore covers the other buttons too, not just the one
    // clicked.
    nav.GetButton(tbbOK)->setEnabled(true);
    QList<int> done;
    nav.OnDone = [&](QObject*, TButtonID id) { done.append(id); };
    // Throws for Add only, so that the later click on OK can run to its normal end.
    nav.AfterActive = [](QObject*, TButtonID id) {
        if (id == tbbAdd) throw EQelError(QStringLiteral("動作失敗"));
    };
    QVERIFY_THROWS_EXCEPTION(EQelError, nav.ClickButton(tbbAdd));
    // OnDone is called for Add even though AfterActive fails.
    QCOMPARE(done, QList<int>{tbbAdd});
    // The states saved before the action are back.
    QVERIFY(nav.GetButton(tbbAdd)->OwnEnabled());
    QVERIFY(nav.GetButton(tbbOK)->OwnEnabled());
    // Without an error the states are worked out again afterwards.
    nav.ClickButton(tbbOK);
    QCOMPARE(done, QList<int>({tbbAdd, tbbOK}));
    // Working the states out without a data source turns Add off again, which undoes the enabling
    // by hand.
    QVERIFY(!nav.GetButton(tbbAdd)->OwnEnabled());
    // A disabled button does nothing at all.
    nav.ClickButton(tbbAdd);
    QCOMPARE(done.size(), 2);
    // A mouse click hands the error to the application's handling and goes on.
    QStringList raised;
    // The handler holds a reference to the local list, so it has to be removed before the test
    // returns.
    SetOnException([&](const QObject*, const std::exception& e) {
        raised.append(QString::fromUtf8(e.what()));
    });
    // Add was turned off by the successful click on OK; disabled, it would ignore the click.
    nav.GetButton(tbbAdd)->setEnabled(true);
    nav.GetButton(tbbAdd)->click();
    SetOnException({});
    QCOMPARE(raised, QStringList{u"動作失敗"_qs});
}

// EAbort gets different treatment from other errors: it reaches the caller, but the saved enabled
// states are not put back. The hook therefore changes a state before aborting, so that a restore
// would show up as OK being enabled again.
void TestQelNav::silentAbortPassesUntouched() {
    THCoreNavigator nav;
    nav.GetButton(tbbAdd)->setEnabled(true);
    nav.GetButton(tbbOK)->setEnabled(true);
    int done = 0;
    nav.OnDone = [&](QObject*, TButtonID) { ++done; };
    nav.BeforeActive = [&](QObject*, TButtonID, bool&) {
        nav.GetButton(tbbOK)->setEnabled(false);
        Abort();
    };
    QVERIFY_THROWS_EXCEPTION(EAbort, nav.ClickButton(tbbAdd));
    QCOMPARE(done, 0);
    QVERIFY(!nav.GetButton(tbbOK)->OwnEnabled());  // not restored
}

// After an action the navigator moves the focus to its ActiveControl and remembers in
// LastActiveControl who had it before. Help and a refused action leave the focus alone.
void TestQelNav::focusAfterAction() {
    QWidget window;
    auto* nav = new THCoreNavigator(&window);
    nav->setVisibleButtons(nbAllButtons);
    auto* first = new QLineEdit(&window);
    auto* target = new QLineEdit(&window);
    first->move(0, 80);
    target->move(0, 110);
    window.show();
    // Widgets report focus only in the active window, so the window is activated before any focus
    // is set or checked.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    nav->setActiveControl(target);
    nav->ClickButton(tbbHelp);
    QVERIFY(first->hasFocus());  // help leaves the focus where it is
    QList<int> before;
    // Set after the click on help, so help does not appear in the recorded list.
    nav->BeforeActive = [&](QObject*, TButtonID id, bool& canActive) {
        before.append(id);
        // Refuses Modify alone; the list still records it, because the hook runs before the
        // refusal takes effect.
        canActive = id != tbbModify;
    };
    nav->GetButton(tbbModify)->setEnabled(true);
    nav->ClickButton(tbbModify);  // the before-step says no: nothing moves
    QVERIFY(first->hasFocus());
    nav->GetButton(tbbAdd)->setEnabled(true);
    nav->ClickButton(tbbAdd);
    QTRY_VERIFY(target->hasFocus());
    QCOMPARE(nav->LastActiveControl(), first);
    QCOMPARE(before, QList<int>({tbbModify, tbbAdd}));
    // A removed active control is dropped.
    delete target;
    // Deleting the edit also takes it out of the window's children, so the window will not delete
    // it a second time.
    QCOMPARE(nav->ActiveControl(), nullptr);
}

// Icons stay empty until Images is written. Writing null loads the built-in bitmaps, and writing a
// list takes the images from it by button number.
void TestQelNav::glyphs() {
    THCoreNavigator nav;
    for (int i = 0; i < NavButtonCount; ++i) QVERIFY(nav.GetButton(TButtonID(i))->icon().isNull());
    nav.setImages(nullptr);  // written with none: the bitmap resources
    for (int i = 0; i < NavButtonCount; ++i) {
        const auto id = TButtonID(i);
        QVERIFY(!nav.GetButton(id)->icon().isNull());
        const QImage bmp = LoadNavGlyphResource(THCoreNavigator::GlyphResourceName(id));
        QCOMPARE(bmp.size(), QSize(32, id == tbbHelp ? 18 : 16));
    }
    QCOMPARE(LoadNavGlyphResource(u"bn_CLOSE"_qs).size(), QSize(32, 16));
    // An unknown name gives a null image and no error.
    QVERIFY(LoadNavGlyphResource(u"BN_Nothing"_qs).isNull());
    // An image list gives image n to button n and reloads on a change.
    TImageList list;
    // The red value tells the images apart: image n is filled with n * 10, so the 110 expected for
    // tbbLast means image 11.
    for (int i = 0; i < NavButtonCount; ++i) {
        QPixmap p(12, 12);
        p.fill(QColor(i * 10, 0, 0));
        list.Add(p);
    }
    nav.setImages(&list);
    QCOMPARE(nav.GetButton(tbbLast)->icon().pixmap(12, 12).toImage().pixelColor(0, 0),
             QColor(110, 0, 0));
    QPixmap blue(12, 12);
    blue.fill(Qt::blue);
    // No second setImages is needed: the navigator notices the change in the list and reloads the
    // icon.
    list.Replace(tbbLast, blue);
    QCOMPARE(nav.GetButton(tbbLast)->icon().pixmap(12, 12).toImage().pixelColor(0, 0),
             QColor(Qt::blue));
    {
        TImageList gone;
        nav.setImages(&gone);
    }
    // The list went out of scope while it was assigned, and the navigator dropped its pointer to
    // it.
    QCOMPARE(nav.Images(), nullptr);
}

QTEST_MAIN(TestQelNav)
#include "test_QelNav.moc"
