#include "app/gui/EntryPages.h"

#include "app/core/ListMessages.h"
#include "app/core/RecordTables.h"
#include "app/gui/ListGrid.h"
#include "framework/BFROM.h"
#include "framework/MessageBoxes.h"
#include "framework/QelHCtrls.h"
#include "framework/SpecEdit.h"
#include "platform/vcl/VclFont.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGroupBox>
#include <QPaintEvent>
#include <QRadioButton>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

namespace rpt {
namespace {

constexpr int kEditHeight = 27;
// The input method every edit of the pages names; switched on where it is installed.
constexpr char16_t kImeName[] = u"嘸蝦米";

// A kind button whose checked state follows the record: a click checks it (never unchecks
// it), and the record decides which others of its group go off.
class KindRadio : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void nextCheckState() override {
        if (!isChecked()) setChecked(true);
    }
};

QFont pageFont(int pixels) {
    QFont f = vcl::screenFont(QString::fromUtf16(kPageFontFamily));
    f.setPixelSize(pixels);
    return f;
}

void setEditFont(TCustomMaskEdit* e) {
    e->Font()->setName(QString::fromUtf16(kPageFontFamily));
    e->Font()->setHeight(-kPageFontPixels);
}

// Sizes a label to its text the first time it is shown. Measuring a text loads its glyphs, and
// most labels stand on pages that are not shown at start: measured at start, they would hold up
// the window's first paint. The text and font are those of the label when it was built.
class SizeToTextOnShow : public QObject {
public:
    explicit SizeToTextOnShow(QLabel* label)
        : QObject(label), label_(label), text_(label->text()), font_(label->font()) {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Show) {
            label_->removeEventFilter(this);
            const QFontMetrics fm(font_, label_);
            label_->resize(fm.horizontalAdvance(text_) + 2, fm.height());
            deleteLater();
        }
        return false;
    }

private:
    QLabel* label_;
    QString text_;
    QFont font_;
};

// A page control that paints its pane in bands of fewer than 96 rows, each band the style's own
// drawing clipped to it. Qt's raster engine hands every blend of 96 rows or more (here the
// pane's translucent inner edge lines) to a pool of threads, which it starts at that moment:
// at the window's first paint, starting them took longer than all the rest of the pane. The
// pixels are the same; only the work is cut into smaller pieces.
class PageControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    void paintEvent(QPaintEvent* event) override {
        if (documentMode()) {
            QTabWidget::paintEvent(event);
            return;
        }
        QStylePainter p(this);
        QStyleOptionTabWidgetFrame opt;
        initStyleOption(&opt);
        // Where QTabWidget places its pane.
        opt.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &opt, this);
        const QRect dirty = event->rect() & opt.rect;
        for (int y = dirty.top(); y <= dirty.bottom(); y += kBandRows) {
            p.setClipRect(QRect(dirty.left(), y, dirty.width(),
                                std::min(kBandRows, dirty.bottom() + 1 - y)));
            p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
        }
    }

private:
    static constexpr int kBandRows = 64;
};

TCustomMaskEdit* asMaskEdit(QLineEdit* e) {
    return static_cast<TCustomMaskEdit*>(e);
}

}  // namespace

EntryPages::EntryPages(ApplicationRecord& record, ListEditor& editor, QWidget* parent)
    : QWidget(parent), record_(record), editor_(editor) {
    setObjectName(QStringLiteral("EntryPages"));
    setFont(pageFont(kPageFontPixels));
    buildPages();
    // The window opens on the kind page, the product page on its code tab; the other pages are
    // built when first shown.
    ensurePage(pageName(Page::Kind));
    bindRecord();
    showPage(Page::Kind);
    showTab(ProductTab::Codes);
    building_ = false;
    connect(page1_, &QTabWidget::currentChanged, this, &EntryPages::pageShown);
    connect(page2_, &QTabWidget::currentChanged, this, &EntryPages::pageShown);
    connect(qApp, &QApplication::focusChanged, this, &EntryPages::onFocusChanged);
    // The date field's check runs also when an add or modify takes its text: the list buttons
    // never take the focus, so its exit check would not have run.
    editor_.entryControlCheck = [this](ListId l) {
        for (QLineEdit* e : entryEdits_[static_cast<int>(l)])
            if (auto* date = qobject_cast<THDateEdit*>(e); date && !date->CheckDate()) return false;
        return true;
    };
}

void EntryPages::buildPages() {
    page1_ = new PageControl(this);
    page1_->setObjectName(QLatin1String(kPageControl1));
    page1_->setGeometry(8, 8, 777, 481);
    controls_.insert(kPageControl1, page1_);
    struct Caption {
        QTabWidget* tabs;
        int index;
        const char16_t* text;
    };
    QList<Caption> captions;
    for (const PageDef& def : pageDefs()) {
        if (qstrcmp(def.pageControl, kPageControl2) == 0 && !page2_) {
            // The product page's inner page control.
            QWidget* product = controls_.value(pageName(Page::Product));
            page2_ = new PageControl(product);
            page2_->setObjectName(QLatin1String(kPageControl2));
            page2_->setGeometry(16, 152, 737, 289);
            controls_.insert(kPageControl2, page2_);
        }
        QTabWidget* pc = qstrcmp(def.pageControl, kPageControl1) == 0 ? page1_ : page2_;
        auto* page = new QWidget;
        page->setObjectName(QLatin1String(def.name));
        // Captioned once all tabs are in: every added tab lays out the tabs before it again
        // and measures their captions anew.
        captions.append({pc, pc->addTab(page, QString()), pageCaption(def)});
        controls_.insert(def.name, page);
    }
    for (const Caption& c : captions) c.tabs->setTabText(c.index, QString::fromUtf16(c.text));

    // Where each control of the tables stands: a group box stands where its parent does.
    auto place = [this](const char* name, const char* parent) {
        const QByteArray page = pageOf_.value(parent);
        if (page.isEmpty()) qFatal("EntryPages: no parent control %s", parent);
        if (name) pageOf_.insert(name, page);
        return page;
    };
    for (const PageDef& def : pageDefs()) pageOf_.insert(def.name, def.name);
    for (const GroupDef& def : groupDefs()) place(def.name, def.parent);
    for (const LabelDef& def : labelDefs()) place(def.name, def.parent);
    for (const EditDef& def : editDefs()) {
        const QByteArray page = place(def.name, def.parent);
        if (def.binding.isEntry)
            entryPage_[static_cast<int>(def.binding.list)] = page;
        else
            fieldPage_[static_cast<int>(def.binding.field)] = page;
    }
    for (const RadioDef& def : radioDefs()) place(def.name, def.parent);
    for (const GridDef& def : gridDefs()) gridPage_[static_cast<int>(def.list)] = place(def.name, def.parent);
    for (const ListButtonDef& def : listButtonDefs()) place(def.name, def.parent);
}

void EntryPages::ensurePage(const QByteArray& page) const {
    if (page.isEmpty() || builtPages_.contains(page)) return;
    auto* self = const_cast<EntryPages*>(this);
    self->builtPages_.append(page);
    self->buildControls(page);
}

void EntryPages::pageShown() {
    if (building_) return;
    QWidget* page = page1_->currentWidget();
    if (!page) return;
    ensurePage(page->objectName().toLatin1());
    if (page == controls_.value(pageName(Page::Product)) && page2_->currentWidget())
        ensurePage(page2_->currentWidget()->objectName().toLatin1());
}

QWidget* EntryPages::parentFor(const char* name) const {
    // The tables' names are checked when they compile; a parent missing here is a fault of
    // this file's building order, and a widget without its parent would show as a window of
    // its own, so it stops the program in every build.
    QWidget* w = controls_.value(name);
    if (!w) qFatal("EntryPages: no parent control %s", name);
    return w;
}

bool EntryPages::onPage(const char* parent, const QByteArray& page) const {
    return pageOf_.value(parent) == page;
}

void EntryPages::buildControls(const QByteArray& page) {
    // Built while the window is shown, the controls are shown here: a child added to a
    // widget on screen stays hidden until it is shown.
    QList<QWidget*> made;
    buildGroups(page, made);
    buildLabels(page);
    buildEdits(page);
    buildRadios(page, made);
    buildGrids(page, made);
    buildListButtons(page, made);
    orderTabs();
    if (!building_) finishLateBuild(page, made);
}

void EntryPages::buildGroups(const QByteArray& page, QList<QWidget*>& made) {
    for (const GroupDef& def : groupDefs()) {
        if (!onPage(def.parent, page)) continue;
        auto* box = new QGroupBox(QString::fromUtf16(def.caption), parentFor(def.parent));
        box->setObjectName(QLatin1String(def.name));
        box->setGeometry(def.geometry.x, def.geometry.y, def.geometry.w, def.geometry.h);
        box->setFont(pageFont(kPageFontPixels));
        // The caption sits on the frame line, so the controls placed from y 13 on stand
        // inside the frame.
        box->setStyleSheet(QStringLiteral(
            "QGroupBox { border: 1px solid palette(mid); margin-top: 9px; }"
            "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; }"));
        // The change group is disabled until the change application is chosen.
        if (def.kindClass == KindClass::Change) box->setEnabled(false);
        if (def.kindClass != KindClass::None) classGroups_[static_cast<int>(def.kindClass)] = box;
        controls_.insert(def.name, box);
        made.append(box);
    }
}

void EntryPages::buildLabels(const QByteArray& page) {
    for (const LabelDef& def : labelDefs()) {
        if (!onPage(def.parent, page)) continue;
        // Plain labels: no style link, so the form's style set leaves their fonts and colours.
        auto* label = new THCustomLabel(parentFor(def.parent));
        if (def.name) {
            label->setObjectName(QLatin1String(def.name));
            controls_.insert(def.name, label);
        }
        if (def.text.bound && !def.text.binding.isEntry)
            fieldLabels_[static_cast<int>(def.text.binding.field)] = label;
        label->Font()->setName(QString::fromUtf16(kPageFontFamily));
        label->Font()->setHeight(def.style == LabelStyle::Page ? -kPageFontPixels
                                                               : -kSmallFontPixels);
        if (def.style == LabelStyle::HistoryHint) label->Font()->setColor(vcl::clGreen);
        if (def.style == LabelStyle::Legend) label->Font()->setColor(vcl::clRed);
        label->setCaption(QString::fromUtf16(labelText(def)));
        // Labels show the colour of what they stand on.
        label->setAutoFillBackground(false);
        label->move(def.x, def.y);
        // Sized when first shown; a size given now keeps showing it from measuring it.
        label->resize(0, 0);
        new SizeToTextOnShow(label);
        label->setVisible(!def.hidden);
    }
}

void EntryPages::buildEdits(const QByteArray& page) {
    for (const EditDef& def : editDefs()) {
        if (!onPage(def.parent, page)) continue;
        THCustomMaskEdit* e = makeEdit(def);
        e->setObjectName(QLatin1String(def.name));
        setEditFont(e);
        e->setImeName(QString::fromUtf16(kImeName));
        bindEdit(def, e);
        e->setGeometry(def.x, def.y, def.width, kEditHeight);
        e->setVisible(!def.hidden);
        controls_.insert(def.name, e);
    }
}

THCustomMaskEdit* EntryPages::makeEdit(const EditDef& def) const {
    QWidget* parent = parentFor(def.parent);
    if (def.kind == EditKind::Date) {
        auto* d = new THDateEdit(parent);
        d->setErrorSkip(false);
        d->setAutoSkip(false);
        return d;
    }
    if (def.kind == EditKind::Mask) {
        // The framework's styled mask edit: Enter and the arrows move on.
        auto* m = new THMaskEdit(parent);
        m->setEditMask(QLatin1String(def.mask));
        return m;
    }
    // A plain edit: its own colour (no style link, so neither the form's style set nor
    // read-only mode recolours it), byte limit and case; Enter and the arrows keep their
    // ordinary meaning.
    auto* e = new THCustomMaskEdit(parent);
    e->setTabOnEnter(false);
    return e;
}

void EntryPages::bindEdit(const EditDef& def, THCustomMaskEdit* e) {
    int maxBytes = 0;
    bool upper = false;
    bool required = false;
    const char16_t* hint = def.hint;
    if (def.binding.isEntry) {
        const EntryFieldDef& desc = listDef(def.binding.list).fields[def.binding.entryField];
        maxBytes = desc.maxBytes;
        upper = desc.upper;
        if (!hint) hint = desc.message;
        // Only the code field is marked required among the entry fields.
        required = def.binding.list == ListId::ClassificationCodes;
        entryEdits_[static_cast<int>(def.binding.list)].append(e);
        const ListId l = def.binding.list;
        const int field = def.binding.entryField;
        connect(e, &TCustomMaskEdit::changed, this, [this, e, l, field] {
            if (!syncing_) editor_.setEntryValue(l, field, e->valueBytes());
        });
    } else {
        const FieldDef& desc = fieldDef(def.binding.field);
        maxBytes = desc.maxBytes;
        upper = desc.upper;
        required = desc.required;
        if (!hint) hint = desc.hint;
        fieldEdits_[static_cast<int>(def.binding.field)] = e;
        const Field f = def.binding.field;
        connect(e, &TCustomMaskEdit::changed, this, [this, e, f] {
            if (!syncing_) record_.setValue(f, e->valueBytes());
        });
    }
    e->setMaxLength(def.maxLength ? def.maxLength : maxBytes);
    if (upper) e->setCharCase(ecUpperCase);
    e->setColor(required ? vcl::clAqua : vcl::clWindow);
    if (def.kind == EditKind::Mask && required)
        static_cast<THMaskEdit*>(e)->StyleLink()->setControlType(ctMustKeyin);
    if (hint) e->setToolTip(QString::fromUtf16(hint));
}

void EntryPages::buildRadios(const QByteArray& page, QList<QWidget*>& made) {
    for (const RadioDef& def : radioDefs()) {
        if (!onPage(def.parent, page)) continue;
        auto* radio = new KindRadio(def.code > 0 ? kindCaption(def.code) : QString(),
                                    parentFor(def.parent));
        radio->setObjectName(QLatin1String(def.name));
        radio->setAutoExclusive(false);
        radio->setFont(pageFont(kPageFontPixels));
        radio->move(def.x, def.y);
        radio->adjustSize();
        radios_.append({&def, radio});
        controls_.insert(def.name, radio);
        made.append(radio);
        connect(radio, &QRadioButton::clicked, this, [this, &def] { onRadioClicked(def); });
    }
}

void EntryPages::buildGrids(const QByteArray& page, QList<QWidget*>& made) {
    for (const GridDef& def : gridDefs()) {
        if (!onPage(def.parent, page)) continue;
        auto* grid = new ListGrid(def, editor_, parentFor(def.parent));
        grids_[static_cast<int>(def.list)] = grid;
        controls_.insert(def.name, grid);
        made.append(grid);
        connect(grid, &ListGrid::rowClicked, this, &EntryPages::cellClicked);
    }
}

void EntryPages::buildListButtons(const QByteArray& page, QList<QWidget*>& made) {
    for (const ListButtonDef& def : listButtonDefs()) {
        if (!onPage(def.parent, page)) continue;
        auto* b = new QToolButton(parentFor(def.parent));
        b->setObjectName(QLatin1String(def.name));
        b->setText(QString::fromUtf16(listActionCaption(def.action)));
        b->setFont(pageFont(kSmallFontPixels));
        // Like speed buttons they never take the focus: a click leaves the focus (and the
        // date field's exit check) where it is.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(def.geometry.x, def.geometry.y, def.geometry.w, def.geometry.h);
        // Their keys instead: shown where the pointer rests on them.
        if (const ListKeyDef* k = listKeyOf(def.action))
            b->setToolTip(QString::fromUtf16(listActionCaption(def.action)) + QStringLiteral(" (") +
                          QString::fromUtf16(k->text) + u')');
        const ListAction action = def.action;
        connect(b, &QToolButton::clicked, this, [this, action] { runListAction(action); });
        controls_.insert(def.name, b);
        made.append(b);
    }
}

void EntryPages::orderTabs() {
    QWidget* prev = nullptr;
    for (const char* name : tabOrder()) {
        QWidget* w = controls_.value(name);
        if (!w) continue;
        if (prev) QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

void EntryPages::finishLateBuild(const QByteArray& page, const QList<QWidget*>& made) {
    // A page built after the window's creation: what the creation gave the other controls
    // (style set, read-only display), the record's values and the kind's effects.
    QWidget* pageWidget = controls_.value(page);
    if (auto* form = dynamic_cast<TfmBase*>(window())) form->AdoptControlsUnder(pageWidget);
    for (QWidget* w : made) w->show();
    for (int f = 0; f < kFieldCount; ++f) showFieldEdit(static_cast<Field>(f));
    for (int l = 0; l < kListCount; ++l)
        if (entryPage_[size_t(l)] == page) showEntryEdits(static_cast<ListId>(l));
    applyKindState();
}

void EntryPages::bindRecord() {
    connect(&record_, &ApplicationRecord::fieldChanged, this, &EntryPages::showFieldEdit);
    connect(&record_, &ApplicationRecord::kindChanged, this, &EntryPages::onKindChanged);
    connect(&editor_, &ListEditor::entryValuesChanged, this, &EntryPages::showEntryEdits);
    for (int f = 0; f < kFieldCount; ++f) showFieldEdit(static_cast<Field>(f));
    onKindChanged();
}

QWidget* EntryPages::control(const char* name) const {
    if (QWidget* w = controls_.value(name)) return w;
    ensurePage(pageOf_.value(name));
    return controls_.value(name);
}

ListGrid* EntryPages::grid(ListId l) const {
    ensurePage(gridPage_[static_cast<int>(l)]);
    return grids_[static_cast<int>(l)];
}

QLineEdit* EntryPages::fieldEdit(Field f) const {
    ensurePage(fieldPage_[static_cast<int>(f)]);
    QLineEdit* e = fieldEdits_[static_cast<int>(f)];
    if (!e) qFatal("EntryPages: no edit for field %s", fieldDef(f).name);
    return e;
}

QLineEdit* EntryPages::edit(const char* name) const {
    return qobject_cast<QLineEdit*>(control(name));
}

void EntryPages::showFieldEdit(Field f) {
    QLineEdit* e = fieldEdits_[static_cast<int>(f)];
    if (!e) return;
    const QByteArray v = record_.value(f);
    if (asMaskEdit(e)->valueBytes() == v) return;
    syncing_ = true;
    asMaskEdit(e)->setValueBytes(v);
    // Set by the program (a recall, a read, a list row): the start of the text shows.
    e->setCursorPosition(0);
    syncing_ = false;
}

void EntryPages::showEntryEdits(ListId l) {
    const QList<QLineEdit*>& edits = entryEdits_[static_cast<int>(l)];
    syncing_ = true;
    for (int i = 0; i < edits.size(); ++i) {
        const QByteArray v = editor_.entryValue(l, i);
        if (asMaskEdit(edits[i])->valueBytes() == v) continue;
        asMaskEdit(edits[i])->setValueBytes(v);
        edits[i]->setCursorPosition(0);
    }
    syncing_ = false;
}

Page EntryPages::currentPage() const {
    const QWidget* w = page1_->currentWidget();
    for (Page p : {Page::Kind, Page::Applicant, Page::Factories, Page::Product})
        if (w == controls_.value(pageName(p))) return p;
    return Page::Kind;
}

ProductTab EntryPages::currentTab() const {
    const QWidget* w = page2_->currentWidget();
    for (ProductTab t : {ProductTab::Codes, ProductTab::SeriesModels, ProductTab::TestReports,
                         ProductTab::Certificates})
        if (w == controls_.value(productTabName(t))) return t;
    return ProductTab::None;
}

void EntryPages::showPage(Page p) {
    page1_->setCurrentWidget(controls_.value(pageName(p)));
}

void EntryPages::showTab(ProductTab t) {
    if (const char* name = productTabName(t)) page2_->setCurrentWidget(controls_.value(name));
}

void EntryPages::focusControl(const char* name) {
    focusControl(name ? control(name) : nullptr);
}

void EntryPages::focusControl(QWidget* w) {
    if (w && w->isEnabled() && w->isVisibleTo(window())) w->setFocus(Qt::OtherFocusReason);
}

QWidget* EntryPages::classGroup(KindClass c) const {
    QWidget* g = classGroups_[static_cast<int>(c)];
    if (!g) qFatal("EntryPages: no group box for a class of application");
    return g;
}

void EntryPages::presentGap(const Gap& gap) {
    auto show = [&] {
        showPage(gap.page);
        if (gap.tab != ProductTab::None) showTab(gap.tab);
    };
    if (gap.pageBeforeMessage) show();
    if (gap.kind == MessageKind::Error)
        ErrorMsg(gap.message);
    else
        InfoMsg(gap.message);
    if (!gap.pageBeforeMessage) show();
    focusControl(gap.focusControl);
}

// ---- the kind page ----

void EntryPages::onRadioClicked(const RadioDef& def) {
    if (def.code == kNewClassButton) {
        if (record_.kindClass() != KindClass::New) record_.ChooseNewClass();
    } else if (def.code == kChangeClassButton) {
        if (record_.kindClass() != KindClass::Change) record_.ChooseChangeClass();
    } else {
        record_.setKindChecked(def.code, true);
    }
    onKindChanged();  // a click on a checked button changes nothing: show the record again
}

void EntryPages::chooseNewApplication() {
    if (record_.kindClass() == KindClass::New)
        newClassChosen();
    else
        record_.ChooseNewClass();
}

void EntryPages::onKindChanged() {
    for (const auto& [def, radio] : radios_) {
        bool on = false;
        if (def->code == kNewClassButton)
            on = record_.kindClass() == KindClass::New;
        else if (def->code == kChangeClassButton)
            on = record_.kindClass() == KindClass::Change;
        else
            on = record_.kindChecked(def->code);
        if (radio->isChecked() != on) radio->setChecked(on);
    }
    // A button that becomes checked, by a click or by a file read, runs its reaction once.
    const KindClass c = record_.kindClass();
    if (c != shownClass_) {
        shownClass_ = c;
        if (c == KindClass::New) newClassChosen();
        if (c == KindClass::Change) changeClassChosen();
    }
    int changeKind = 0;
    for (ApplyKind k : kChangeClassKinds)
        if (record_.kindChecked(code(k))) changeKind = code(k);
    if (changeKind != shownChangeKind_) {
        shownChangeKind_ = changeKind;
        if (changeKind) changeKindChosen(changeKind);
    }
}

void EntryPages::newClassChosen() {
    classGroup(KindClass::New)->setEnabled(true);
    focusControl(fieldEdit(Field::ApplyNo));
    classGroup(KindClass::Change)->setEnabled(false);
    certNoRequired_ = false;
    listReasonShown_ = false;
    applyKindState();
}

void EntryPages::changeClassChosen() {
    classGroup(KindClass::New)->setEnabled(false);
    classGroup(KindClass::Change)->setEnabled(true);
    certNoRequired_ = true;
    applyKindState();
}

void EntryPages::changeKindChosen(int kind) {
    listReasonShown_ = kind == code(ApplyKind::Approval);
    applyKindState();
}

void EntryPages::applyKindState() {
    // Before a class is chosen the controls stay as built.
    if (certNoRequired_)
        if (QLineEdit* e = fieldEdits_[static_cast<int>(Field::CertNo)])
            asMaskEdit(e)->setColor(*certNoRequired_ ? vcl::clAqua : vcl::clWindow);
    if (listReasonShown_) {
        if (QLineEdit* e = fieldEdits_[static_cast<int>(Field::ListReason)])
            e->setVisible(*listReasonShown_);
        if (QWidget* label = fieldLabels_[static_cast<int>(Field::ListReason)])
            label->setVisible(*listReasonShown_);
    }
}

// ---- leaving the applicant page ----

void EntryPages::onFocusChanged(QWidget* old, QWidget* now) {
    // A message box or another window taking the focus does not leave the page: the focus
    // comes back from it to a control of this window, and that move is the one that counts.
    if (!now || now->window() != window()) return;
    // Coming back from outside is part of the window's activation: the question waits until
    // the activation has finished.
    focusArrived(now, !old || old->window() != window());
}

void EntryPages::focusArrived(QWidget* now, bool fromOutside) {
    QWidget* before = lastFocus_;
    lastFocus_ = now;
    QWidget* applicant = controls_.value(pageName(Page::Applicant));
    if (!before || before == now || !applicant->isAncestorOf(before) ||
        applicant->isAncestorOf(now))
        return;
    if (commandDepth_ > 0) {
        offerPending_ = true;
    } else if (fromOutside) {
        QTimer::singleShot(0, this, [this] { offerApplicantAsFactory(); });
    } else {
        offerApplicantAsFactory();
    }
}

void EntryPages::endCommand() {
    // A command that showed a box moves the focus while its window is not active (the box has
    // just closed): no focus change is reported until the window is active again, so look where
    // the window's focus stands now, while still inside the command.
    if (commandDepth_ == 1)
        if (QWidget* f = window()->focusWidget(); f && f != lastFocus_) focusArrived(f, false);
    if (--commandDepth_ > 0 || !offerPending_) return;
    offerPending_ = false;
    offerApplicantAsFactory();
}

void EntryPages::offerApplicantAsFactory() {
    if (!editor_.applicantOfferNeeded()) return;
    if (ChineseMessageDlg(QString::fromUtf16(msg::kOfferApplicantAsFactory), mtWarning, mbYesNo) ==
        mrYes)
        editor_.appendApplicantAsFactory();
}

// ---- the lists ----

void EntryPages::runListAction(ListAction action) {
    const std::optional<ListId> l = activeList(currentPage(), currentTab());
    if (!l) {
        ErrorMsg(noActiveListMessage());
        return;
    }
    ListOutcome o;
    switch (action) {
        case ListAction::First:
            o = editor_.first(*l);
            break;
        case ListAction::Prior:
            o = editor_.prior(*l);
            break;
        case ListAction::Next:
            o = editor_.next(*l);
            break;
        case ListAction::Last:
            o = editor_.last(*l);
            break;
        case ListAction::DeleteAll:
            o = editor_.removeAll(*l);
            break;
        case ListAction::Add:
            o = editor_.add(*l);
            break;
        case ListAction::Modify:
            o = editor_.modify(*l);
            break;
        case ListAction::Delete:
            o = editor_.remove(*l);
            break;
        case ListAction::Copy:
            o = editor_.copy(*l);
            break;
    }
    presentListOutcome(*l, o);
}

bool EntryPages::listKey(const QKeyEvent* event) {
    // Enter of the number block is Enter; the number block itself is no modifier here.
    int key = event->key() == Qt::Key_Enter ? Qt::Key_Return : event->key();
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const QKeyCombination pressed(mods, Qt::Key(key));
    const ListKeyDef* def = nullptr;
    for (const ListKeyDef& k : listKeyDefs())
        if (k.key == pressed) def = &k;
    if (!def) return false;
    const std::optional<ListId> l = activeList(currentPage(), currentTab());
    if (!l) return false;
    // The key does what the page's button does, and only while that button could be clicked.
    for (const ListButtonDef& b : listButtonDefs()) {
        if (b.action != def->action || b.list != *l) continue;
        QWidget* button = control(b.name);
        if (!button || !button->isEnabled() || !button->isVisibleTo(window())) return false;
        runListAction(def->action);
        return true;
    }
    return false;
}

bool EntryPages::pageKey(const QKeyEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier) || (event->modifiers() & Qt::AltModifier))
        return false;
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Tab:
            step = (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
            break;
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
            step = -1;
            break;
        case Qt::Key_PageDown:
            step = 1;
            break;
        default:
            return false;
    }
    // The innermost page control around the focus, as the platform's own key does.
    QTabWidget* tabs = page1_;
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (w == page2_) {
            tabs = page2_;
            break;
        }
    const int n = tabs->count();
    if (n == 0) return false;
    tabs->setCurrentIndex((tabs->currentIndex() + step + n) % n);
    QWidget* page = tabs->currentWidget();
    // The product page's first field is its own, not one of its inner pages'.
    if (QWidget* f = firstField(page)) focusControl(f);
    return true;
}

QWidget* EntryPages::firstField(QWidget* page) const {
    QWidget* first = nullptr;
    for (const char* name : tabOrder()) {
        QWidget* w = controls_.value(name);
        if (!w || !page->isAncestorOf(w) || !w->isEnabled() || !w->isVisibleTo(page)) continue;
        if (!(w->focusPolicy() & Qt::TabFocus)) continue;
        if (qobject_cast<QLineEdit*>(w)) return w;
        if (!first) first = w;
    }
    return first;
}

void EntryPages::presentListOutcome(ListId l, const ListOutcome& o) {
    if (!o.hasMessage()) return;
    if (o.kind == MessageKind::Error)
        ErrorMsg(o.message);
    else
        InfoMsg(o.message);
    if (o.showCodesTab) {
        showPage(Page::Product);
        showTab(ProductTab::Codes);
    }
    ensurePage(entryPage_[static_cast<int>(l)]);
    const QList<QLineEdit*>& edits = entryEdits_[static_cast<int>(l)];
    if (o.focusField >= 0 && o.focusField < edits.size())
        edits[o.focusField]->setFocus(Qt::OtherFocusReason);
}

void EntryPages::cellClicked(ListId l, int row) {
    const std::optional<ListId> active = activeList(currentPage(), currentTab());
    editor_.cellClicked(active.value_or(l), row);
}

EntryPages::~EntryPages() {
    // Child edits give up the focus while QWidget's destructor deletes them; by then this object
    // is no longer an EntryPages, so stop listening first.
    disconnect(qApp, &QApplication::focusChanged, this, &EntryPages::onFocusChanged);
    editor_.entryControlCheck = nullptr;
}

}  // namespace rpt
