// The four entry pages of the main window as data: pages, group boxes, labels, edits, radio
// buttons, grids and list buttons with their places and sizes (pixels at 96 dpi, relative to
// the page or group box that holds them), fonts, colours and tab orders. EntryPages walks these
// tables and reaches the controls it acts on through them (a field's edit and label, a class's
// group box), never by a name in its code; every name in them is checked when they compile.
// Byte limits, case, required marking and hints come from the record's tables (RecordTables),
// so that the colour and the checks share one source.
#pragma once

#include "app/core/ApplicationRecord.h"
#include "app/core/CompletenessCheck.h"

#include <QKeyCombination>

#include <span>

namespace rpt {

// The window's two page controls.
inline constexpr char kPageControl1[] = "PageControl1";
inline constexpr char kPageControl2[] = "PageControl2";

struct Geometry {
    int x, y, w, h;
};

struct PageDef {
    const char* name;
    const char* pageControl;
    const char16_t* caption =
        nullptr;  // nullptr: the caption of its list, from the record's tables
    ListId list = ListId::Factories;
};
// The caption of a page's tab.
const char16_t* pageCaption(const PageDef& def);

struct GroupDef {
    const char* name;
    const char* parent;
    Geometry geometry;
    const char16_t* caption;
    // The class of application whose kind buttons the group holds: enabled while that class is
    // chosen. None: always enabled.
    KindClass kindClass = KindClass::None;
};

enum class EditKind { Plain, Mask, Date };

// What an edit shows: a field of the record, or an entry field under one of the lists.
struct Binding {
    bool isEntry;
    Field field;     // when !isEntry
    ListId list;     // when isEntry
    int entryField;  // when isEntry
};
constexpr Binding recordField(Field f) {
    return {false, f, ListId::Factories, 0};
}
constexpr Binding entryField(ListId l, int field) {
    return {true, Field::ApplyNo, l, field};
}

struct EditDef {
    const char* name;
    const char* parent;
    int x, y, width;
    EditKind kind = EditKind::Plain;
    Binding binding;
    const char* mask = nullptr;      // the platform's edit-mask notation; nullptr for plain edits
    int maxLength = 0;               // 0: the field's byte limit from the record's tables
    const char16_t* hint = nullptr;  // tool tip when the record's tables give none
    bool hidden = false;
};

enum class LabelStyle { Page, Hint, HistoryHint, Legend };

// What a label says: a text of its own, or the label of a record field or entry field as the
// record's tables give it (one source for the text of a field's label).
struct LabelText {
    const char16_t* text;
    bool bound;
    Binding binding;
};
constexpr LabelText says(const char16_t* text) {
    return {text, false, {}};
}
constexpr LabelText labelOf(Binding b) {
    return {nullptr, true, b};
}

struct LabelDef {
    const char* name = nullptr;  // the object's name; nullptr for labels given none
    const char* parent;
    int x, y;
    LabelText text;
    LabelStyle style = LabelStyle::Page;
    bool hidden = false;
};
// The text a label shows.
const char16_t* labelText(const LabelDef& def);

// A kind button's meaning: a kind code 1 to 7, or one of the two class buttons.
inline constexpr int kNewClassButton = -1;
inline constexpr int kChangeClassButton = -2;

// A kind button is captioned with its kind's caption from the record's tables; the two class
// buttons have none.
struct RadioDef {
    const char* name;
    const char* parent;
    int x, y;
    int code;
};

struct GridDef {
    const char* name;
    const char* parent;
    Geometry geometry;
    ListId list;
    int fixedWidth;
    int widths[3];  // the columns after the fixed one; 0 ends the list
    bool bigFont;   // the page font (19 px) instead of 16 px
    bool rowSelect;
    bool aqua;  // the required list's background
};

enum class ListAction { First, Prior, Next, Last, DeleteAll, Add, Modify, Delete, Copy };

struct ListButtonDef {
    const char* name;
    const char* parent;
    Geometry geometry;
    ListAction action;
    ListId list;
};

std::span<const PageDef> pageDefs();
std::span<const GroupDef> groupDefs();
std::span<const EditDef> editDefs();
std::span<const LabelDef> labelDefs();
std::span<const RadioDef> radioDefs();
std::span<const GridDef> gridDefs();
std::span<const ListButtonDef> listButtonDefs();
// The controls of every page and group box in their tab order, page by page.
std::span<const char* const> tabOrder();

// Whether name is the name of exactly one control of these tables (the names the record's
// tables and the checks give for focus are held against it).
bool isControlName(const char* name);

// Captions of the list buttons.
const char16_t* listActionCaption(ListAction a);

// The key of each list action, for the keyboard: none of them is a function key of the
// commands, a platform editing key of an edit (QKeySequence's standard keys) or a key the
// edits and grids use themselves (Enter, arrows, Home/End, Delete alone).
struct ListKeyDef {
    ListAction action;
    QKeyCombination key;
    const char16_t* text;  // as the tooltip and the instructions write it
};
std::span<const ListKeyDef> listKeyDefs();
const ListKeyDef* listKeyOf(ListAction a);

// The page control page of a main page, and of a product tab.
const char* pageName(Page p);
const char* productTabName(ProductTab t);

// The page fonts: "細明體" 19 pixels for pages, 16 pixels for hints, legend and four grids.
inline constexpr char16_t kPageFontFamily[] = u"細明體";
inline constexpr int kPageFontPixels = 19;
inline constexpr int kSmallFontPixels = 16;

}  // namespace rpt
