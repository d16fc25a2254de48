/*
 * Holds the layout of the form as constant tables: pages, group boxes, edits, labels, radio
 * buttons, grids, list buttons, tab order and shortcut keys. Rows refer to one another by control
 * name, and enum values and bindings tie them to record fields and lists. Compile-time checks walk
 * the tables and stop the build when a parent, a page or a tab order entry names nothing, or when
 * two controls share a name. At run time the accessors at the end hand out read-only views of the
 * tables, and small lookups turn an enum value or a row into a caption, label or control name.
 * Nothing here changes after compilation, so no call has to come before another.
 */
#include "app/gui/PageTables.h"

#include "app/core/RecordTables.h"

namespace rpt {
namespace {

// A list's page or tab takes its list's caption.
constexpr PageDef kPages[] = {
    {.name = "TabSheet4", .pageControl = kPageControl1, .caption = u"一、申請類別"},
    {.name = "TabSheet1", .pageControl = kPageControl1, .caption = u"二、申請人"},
    {.name = "TabSheet2", .pageControl = kPageControl1, .list = ListId::Factories},
    {.name = "TabSheet3", .pageControl = kPageControl1, .caption = u"四、產品資料"},
    {.name = "TabSheet8", .pageControl = kPageControl2, .list = ListId::ClassificationCodes},
    {.name = "TabSheet5", .pageControl = kPageControl2, .list = ListId::SeriesModels},
    {.name = "TabSheet6", .pageControl = kPageControl2, .list = ListId::TestReports},
    {.name = "TabSheet7", .pageControl = kPageControl2, .list = ListId::Certificates},
};

// Positions count from the corner of the parent. GroupBox1 starts at y = 256 on its page and is
// 185 high, and its buttons at y = 151 with height 26 end at 177, inside the box. Only the two
// boxes of the kind page set kindClass; classGroupsOnce below relies on the other rows keeping a
// default that is neither New nor Change.
constexpr GroupDef kGroups[] = {
    {.name = "GroupBox5",
     .parent = "TabSheet4",
     .geometry = {64, 32, 442, 153},
     .caption = u"(一)新申請案",
     .kindClass = KindClass::New},
    {.name = "GroupBox6",
     .parent = "TabSheet4",
     .geometry = {64, 200, 442, 153},
     .caption = u"(二)變更申請案",
     .kindClass = KindClass::Change},
    {.name = "GroupBox1", .parent = "TabSheet2", .geometry = {24, 256, 713, 185}, .caption = u""},
    {.name = "GroupBox7", .parent = "TabSheet8", .geometry = {0, 196, 729, 57}, .caption = u""},
    {.name = "GroupBox2", .parent = "TabSheet5", .geometry = {8, 192, 713, 57}, .caption = u""},
    {.name = "GroupBox3", .parent = "TabSheet6", .geometry = {8, 178, 713, 75}, .caption = u""},
    {.name = "GroupBox4", .parent = "TabSheet7", .geometry = {8, 177, 713, 75}, .caption = u""},
};

// The part before the first semicolon is the shape of the text. It shows 4+2+2+2+1+1 = 12 places
// to fill plus four dots and one hyphen, 17 characters in all, which is the maxLength of the edits
// that use it. The backslash only escapes the hyphen and takes no place.
constexpr const char* kCodeMask = "9999.99.99.99.9\\-a;0;_";
// The same 17-character shape as kCodeMask, with "a" in the places where that one has "9". A
// change of shape in one mask needs a new maxLength in its edits.
constexpr const char* kLegacyCodeMask = "aaaa.aa.aa.aa.a\\-a;0;_";
// The shape 999/99/99 has seven places and two slashes, so the date edit has maxLength 9; the
// leading "!" is not a place in the text.
constexpr const char* kDateMask = "!999/99/99;0;_";

// The binding decides what an edit shows: recordField names one field of the record, entryField
// one field of an entry in a list. The entryField edits stand in the group box on the page of
// their list, next to the buttons that work on that list. For a list of a single field the index
// is 0. Members left out take the defaults of EditDef, and those given must follow its declaration
// order, as designated initializers require. Hidden rows go through the same name and parent
// checks as visible ones.
constexpr EditDef kEdits[] = {
    // 一、申請類別
    {.name = "Edit22",
     .parent = "GroupBox5",
     .x = 160,
     .y = 20,
     .width = 57,
     .binding = recordField(Field::ApplyNo)},
    {.name = "Edit23",
     .parent = "GroupBox6",
     .x = 160,
     .y = 20,
     .width = 153,
     .binding = recordField(Field::CertNo)},
    // 二、申請人
    {.name = "Edit4",
     .parent = "TabSheet1",
     .x = 146,
     .y = 35,
     .width = 111,
     .binding = recordField(Field::Regno)},
    {.name = "Edit1",
     .parent = "TabSheet1",
     .x = 224,
     .y = 81,
     .width = 481,
     .binding = recordField(Field::Company)},
    {.name = "Edit2",
     .parent = "TabSheet1",
     .x = 144,
     .y = 128,
     .width = 561,
     .binding = recordField(Field::Address)},
    {.name = "Edit3",
     .parent = "TabSheet1",
     .x = 144,
     .y = 175,
     .width = 561,
     .binding = recordField(Field::Name)},
    {.name = "Edit5",
     .parent = "TabSheet1",
     .x = 144,
     .y = 223,
     .width = 209,
     .binding = recordField(Field::Officer)},
    {.name = "Edit6",
     .parent = "TabSheet1",
     .x = 144,
     .y = 270,
     .width = 313,
     .binding = recordField(Field::Tel)},
    {.name = "Edit7",
     .parent = "TabSheet1",
     .x = 144,
     .y = 317,
     .width = 313,
     .binding = recordField(Field::Fax)},
    {.name = "Edit8",
     .parent = "TabSheet1",
     .x = 144,
     .y = 364,
     .width = 561,
     .binding = recordField(Field::Email)},
    // 三、生產廠場
    {.name = "Edit42",
     .parent = "GroupBox1",
     .x = 120,
     .y = 16,
     .width = 137,
     .binding = entryField(ListId::Factories, FactoryRegno),
     .hint = u"請輸入統一編號"},
    {.name = "Edit9",
     .parent = "GroupBox1",
     .x = 120,
     .y = 57,
     .width = 569,
     .binding = entryField(ListId::Factories, FactoryName)},
    {.name = "Edit10",
     .parent = "GroupBox1",
     .x = 120,
     .y = 99,
     .width = 569,
     .binding = entryField(ListId::Factories, FactoryAddress)},
    // 四、產品資料
    {.name = "Edit13",
     .parent = "TabSheet3",
     .x = 136,
     .y = 15,
     .width = 585,
     .binding = recordField(Field::CName)},
    {.name = "Edit14",
     .parent = "TabSheet3",
     .x = 136,
     .y = 48,
     .width = 585,
     .binding = recordField(Field::EName)},
    {.name = "Edit15",
     .parent = "TabSheet3",
     .x = 136,
     .y = 80,
     .width = 585,
     .binding = recordField(Field::Type)},
    {.name = "Edit11",
     .parent = "TabSheet3",
     .x = 136,
     .y = 112,
     .width = 585,
     .binding = recordField(Field::ListReason),
     .hidden = true},
    // The legacy code fields, never shown: filled by a file read only, then moved to the list.
    {.name = "HMaskEdit1",
     .parent = "TabSheet3",
     .x = 136,
     .y = 144,
     .width = 185,
     .kind = EditKind::Mask,
     .binding = recordField(Field::Code),
     .mask = kLegacyCodeMask,
     .maxLength = 17,
     .hint = u"商品分類號列必須輸入",
     .hidden = true},
    {.name = "HMaskEdit2",
     .parent = "TabSheet3",
     .x = 336,
     .y = 144,
     .width = 185,
     .kind = EditKind::Mask,
     .binding = recordField(Field::Code1),
     .mask = kLegacyCodeMask,
     .maxLength = 17,
     .hint = u"商品分類號列必須輸入",
     .hidden = true},
    {.name = "HMaskEdit3",
     .parent = "TabSheet3",
     .x = 536,
     .y = 144,
     .width = 185,
     .kind = EditKind::Mask,
     .binding = recordField(Field::Code2),
     .mask = kLegacyCodeMask,
     .maxLength = 17,
     .hint = u"商品分類號列必須輸入",
     .hidden = true},
    {.name = "HMaskEdit4",
     .parent = "GroupBox7",
     .x = 152,
     .y = 19,
     .width = 185,
     .kind = EditKind::Mask,
     .binding = entryField(ListId::ClassificationCodes, 0),
     .mask = kCodeMask,
     .maxLength = 17},
    {.name = "Edit16",
     .parent = "GroupBox2",
     .x = 104,
     .y = 20,
     .width = 361,
     .binding = entryField(ListId::SeriesModels, 0)},
    {.name = "Edit17",
     .parent = "GroupBox3",
     .x = 168,
     .y = 13,
     .width = 169,
     .binding = entryField(ListId::TestReports, ReportLabNo)},
    {.name = "Edit18",
     .parent = "GroupBox3",
     .x = 168,
     .y = 43,
     .width = 209,
     .binding = entryField(ListId::TestReports, ReportNo)},
    {.name = "Edit19",
     .parent = "GroupBox4",
     .x = 108,
     .y = 13,
     .width = 17,
     .binding = entryField(ListId::Certificates, CertKind)},
    {.name = "Edit20",
     .parent = "GroupBox4",
     .x = 108,
     .y = 43,
     .width = 169,
     .binding = entryField(ListId::Certificates, CertNumber)},
    {.name = "Edit21",
     .parent = "GroupBox4",
     .x = 374,
     .y = 41,
     .width = 97,
     .kind = EditKind::Date,
     .binding = entryField(ListId::Certificates, CertRegDate),
     .mask = kDateMask,
     .maxLength = 9,
     .hint = u"請輸入登錄日期"},
};

// labelOf binds a label to a field, and its text is then looked up in the field definitions by
// labelText; says carries fixed text. Renaming a bound field's label is therefore done in those
// definitions, not here. Most rows need no name, and the name checks pass over them; Label11 has
// one, so it can be found by name and must be unique among all controls.
constexpr LabelDef kLabels[] = {
    {.parent = "GroupBox5", .x = 44, .y = 24, .text = labelOf(recordField(Field::ApplyNo))},
    {.parent = "GroupBox5",
     .x = 222,
     .y = 26,
     .text = says(u"(共五碼, 無代號者不用輸入)"),
     .style = LabelStyle::Hint},
    {.parent = "GroupBox6", .x = 44, .y = 24, .text = labelOf(recordField(Field::CertNo))},
    {.parent = "GroupBox6",
     .x = 320,
     .y = 26,
     .text = says(u"(共十四碼)"),
     .style = LabelStyle::Hint},
    {.parent = "TabSheet1", .x = 42, .y = 39, .text = labelOf(recordField(Field::Regno))},
    {.parent = "TabSheet1",
     .x = 266,
     .y = 41,
     .text = says(u"(直接輸入統編可快速帶出歷史資料)"),
     .style = LabelStyle::HistoryHint},
    {.parent = "TabSheet1", .x = 40, .y = 85, .text = labelOf(recordField(Field::Company))},
    {.parent = "TabSheet1", .x = 40, .y = 132, .text = labelOf(recordField(Field::Address))},
    {.parent = "TabSheet1", .x = 40, .y = 179, .text = labelOf(recordField(Field::Name))},
    {.parent = "TabSheet1", .x = 40, .y = 227, .text = labelOf(recordField(Field::Officer))},
    {.parent = "TabSheet1", .x = 40, .y = 274, .text = labelOf(recordField(Field::Tel))},
    {.parent = "TabSheet1", .x = 40, .y = 321, .text = labelOf(recordField(Field::Fax))},
    {.parent = "TabSheet1", .x = 40, .y = 368, .text = labelOf(recordField(Field::Email))},
    {.parent = "GroupBox1",
     .x = 24,
     .y = 20,
     .text = labelOf(entryField(ListId::Factories, FactoryRegno))},
    {.parent = "GroupBox1",
     .x = 24,
     .y = 61,
     .text = labelOf(entryField(ListId::Factories, FactoryName))},
    {.parent = "GroupBox1",
     .x = 24,
     .y = 103,
     .text = labelOf(entryField(ListId::Factories, FactoryAddress))},
    {.parent = "TabSheet3", .x = 32, .y = 19, .text = labelOf(recordField(Field::CName))},
    {.parent = "TabSheet3", .x = 32, .y = 52, .text = labelOf(recordField(Field::EName))},
    {.parent = "TabSheet3", .x = 32, .y = 84, .text = labelOf(recordField(Field::Type))},
    {.name = "Label11",
     .parent = "TabSheet3",
     .x = 32,
     .y = 116,
     .text = labelOf(recordField(Field::ListReason)),
     .hidden = true},
    {.parent = "TabSheet3", .x = 32, .y = 148, .text = says(u"商品分類號列："), .hidden = true},
    {.parent = "GroupBox7", .x = 16, .y = 23, .text = says(u"商品分類號列：")},
    {.parent = "GroupBox2", .x = 8, .y = 24, .text = labelOf(entryField(ListId::SeriesModels, 0))},
    {.parent = "GroupBox3",
     .x = 16,
     .y = 17,
     .text = labelOf(entryField(ListId::TestReports, ReportLabNo))},
    {.parent = "GroupBox3",
     .x = 16,
     .y = 47,
     .text = labelOf(entryField(ListId::TestReports, ReportNo))},
    {.parent = "GroupBox4",
     .x = 12,
     .y = 17,
     .text = labelOf(entryField(ListId::Certificates, CertKind))},
    {.parent = "GroupBox4",
     .x = 132,
     .y = 19,
     .text = says(u"(1-ISO證書;2-EMC證書;3-安全標誌證書;4-正字標記證書;5-型式認可證書)"),
     .style = LabelStyle::Legend},
    {.parent = "GroupBox4",
     .x = 12,
     .y = 47,
     .text = labelOf(entryField(ListId::Certificates, CertNumber))},
    {.parent = "GroupBox4",
     .x = 280,
     .y = 45,
     .text = labelOf(entryField(ListId::Certificates, CertRegDate))},
};

// The two class buttons have the page as parent and stand left of the group boxes: RadioButton1 is
// at x = 40 while GroupBox5 begins at x = 64. The kinds of application are inside the box of their
// class. The code member tells the buttons apart, so the numbers in the names, which follow no
// order here, carry no meaning. A kind moved to the other class has to move to the other box as
// well.
constexpr RadioDef kRadios[] = {
    {.name = "RadioButton1", .parent = "TabSheet4", .x = 40, .y = 40, .code = kNewClassButton},
    {.name = "RadioButton8", .parent = "GroupBox5", .x = 24, .y = 59, .code = code(ApplyKind::New)},
    {.name = "RadioButton6",
     .parent = "GroupBox5",
     .x = 24,
     .y = 91,
     .code = code(ApplyKind::Conversion)},
    {.name = "RadioButton7",
     .parent = "GroupBox5",
     .x = 24,
     .y = 122,
     .code = code(ApplyKind::SeriesWithEmc)},
    {.name = "RadioButton2", .parent = "TabSheet4", .x = 40, .y = 208, .code = kChangeClassButton},
    {.name = "RadioButton3",
     .parent = "GroupBox6",
     .x = 24,
     .y = 61,
     .code = code(ApplyKind::AddSeries)},
    {.name = "RadioButton9",
     .parent = "GroupBox6",
     .x = 248,
     .y = 61,
     .code = code(ApplyKind::Reissue)},
    {.name = "RadioButton4",
     .parent = "GroupBox6",
     .x = 24,
     .y = 92,
     .code = code(ApplyKind::Renewal)},
    {.name = "RadioButton5",
     .parent = "GroupBox6",
     .x = 24,
     .y = 124,
     .code = code(ApplyKind::Approval)},
};

// One grid per list. The widths belong to the entry columns and fixedWidth to the fixed first
// column; a 0 fills the place of a column the list does not have. For the factories 20 + 113 + 201
// + 331 = 665 of the 699 pixels are used, which leaves 34 for the frame and a scroll bar. Widening
// a column beyond such a rest makes the columns wider than the grid.
constexpr GridDef kGrids[] = {
    {.name = "AdvSG2",
     .parent = "TabSheet2",
     .geometry = {30, 38, 699, 209},
     .list = ListId::Factories,
     .fixedWidth = 20,
     .widths = {113, 201, 331},
     .bigFont = false,
     .rowSelect = true,
     .aqua = true},
    {.name = "AdvSG8",
     .parent = "TabSheet8",
     .geometry = {8, 40, 593, 161},
     .list = ListId::ClassificationCodes,
     .fixedWidth = 30,
     .widths = {207, 0, 0},
     .bigFont = true,
     .rowSelect = false,
     .aqua = false},
    {.name = "AdvSG5",
     .parent = "TabSheet5",
     .geometry = {16, 40, 697, 153},
     .list = ListId::SeriesModels,
     .fixedWidth = 30,
     .widths = {635, 0, 0},
     .bigFont = false,
     .rowSelect = true,
     .aqua = false},
    {.name = "AdvSG6",
     .parent = "TabSheet6",
     .geometry = {16, 40, 697, 137},
     .list = ListId::TestReports,
     .fixedWidth = 20,
     .widths = {180, 231, 0},
     .bigFont = false,
     .rowSelect = true,
     .aqua = false},
    {.name = "AdvSG7",
     .parent = "TabSheet7",
     .geometry = {16, 40, 697, 137},
     .list = ListId::Certificates,
     .fixedWidth = 20,
     .widths = {51, 231, 129},
     .bigFont = false,
     .rowSelect = true,
     .aqua = false},
};

// Sizes shared by the list buttons: kTopW for the four moves above a grid, kAllW for the
// delete-all button in the same row, kRowW and kRowH for the buttons in the group box. The moves
// stand 79 pixels apart (30, 109, 188, 267) but are 80 wide, so neighbours overlap by one pixel. A
// new kTopW needs new x values in the table too, as those are written out.
constexpr int kTopW = 80, kTopH = 26, kAllW = 105, kRowW = 72, kRowH = 26;

// Each list has the same eight buttons: four moves and delete-all on the page above the grid, then
// add, modify and delete in the group box with the edits. Test reports have a ninth, Copy. The
// action and the list together say what a button does; its caption comes from the action through
// listActionCaption and is not stored here. In the group boxes Modify ends where Delete begins, as
// in 537 + 72 = 609.
constexpr ListButtonDef kButtons[] = {
    // 三、生產廠場
    {.name = "SpeedButton7",
     .parent = "TabSheet2",
     .geometry = {30, 6, kTopW, kTopH},
     .action = ListAction::First,
     .list = ListId::Factories},
    {.name = "SpeedButton8",
     .parent = "TabSheet2",
     .geometry = {109, 6, kTopW, kTopH},
     .action = ListAction::Prior,
     .list = ListId::Factories},
    {.name = "SpeedButton9",
     .parent = "TabSheet2",
     .geometry = {188, 6, kTopW, kTopH},
     .action = ListAction::Next,
     .list = ListId::Factories},
    {.name = "SpeedButton10",
     .parent = "TabSheet2",
     .geometry = {267, 6, kTopW, kTopH},
     .action = ListAction::Last,
     .list = ListId::Factories},
    {.name = "SpeedButton14",
     .parent = "TabSheet2",
     .geometry = {600, 6, kAllW, kTopH},
     .action = ListAction::DeleteAll,
     .list = ListId::Factories},
    {.name = "SpeedButton11",
     .parent = "GroupBox1",
     .geometry = {458, 151, kRowW, kRowH},
     .action = ListAction::Add,
     .list = ListId::Factories},
    {.name = "SpeedButton12",
     .parent = "GroupBox1",
     .geometry = {537, 151, kRowW, kRowH},
     .action = ListAction::Modify,
     .list = ListId::Factories},
    {.name = "SpeedButton13",
     .parent = "GroupBox1",
     .geometry = {609, 151, kRowW, kRowH},
     .action = ListAction::Delete,
     .list = ListId::Factories},
    // 商品分類號列
    {.name = "SpeedButton43",
     .parent = "TabSheet8",
     .geometry = {16, 8, kTopW, kTopH},
     .action = ListAction::First,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton44",
     .parent = "TabSheet8",
     .geometry = {95, 8, kTopW, kTopH},
     .action = ListAction::Prior,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton46",
     .parent = "TabSheet8",
     .geometry = {174, 8, kTopW, kTopH},
     .action = ListAction::Next,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton45",
     .parent = "TabSheet8",
     .geometry = {253, 8, kTopW, kTopH},
     .action = ListAction::Last,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton42",
     .parent = "TabSheet8",
     .geometry = {610, 8, kAllW, kTopH},
     .action = ListAction::DeleteAll,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton39",
     .parent = "GroupBox7",
     .geometry = {476, 21, kRowW, kRowH},
     .action = ListAction::Add,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton40",
     .parent = "GroupBox7",
     .geometry = {555, 21, kRowW, kRowH},
     .action = ListAction::Modify,
     .list = ListId::ClassificationCodes},
    {.name = "SpeedButton41",
     .parent = "GroupBox7",
     .geometry = {627, 21, kRowW, kRowH},
     .action = ListAction::Delete,
     .list = ListId::ClassificationCodes},
    // 系列型式
    {.name = "SpeedButton15",
     .parent = "TabSheet5",
     .geometry = {16, 8, kTopW, kTopH},
     .action = ListAction::First,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton16",
     .parent = "TabSheet5",
     .geometry = {95, 8, kTopW, kTopH},
     .action = ListAction::Prior,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton17",
     .parent = "TabSheet5",
     .geometry = {174, 8, kTopW, kTopH},
     .action = ListAction::Next,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton18",
     .parent = "TabSheet5",
     .geometry = {253, 8, kTopW, kTopH},
     .action = ListAction::Last,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton19",
     .parent = "TabSheet5",
     .geometry = {610, 8, kAllW, kTopH},
     .action = ListAction::DeleteAll,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton30",
     .parent = "GroupBox2",
     .geometry = {476, 19, kRowW, kRowH},
     .action = ListAction::Add,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton31",
     .parent = "GroupBox2",
     .geometry = {555, 19, kRowW, kRowH},
     .action = ListAction::Modify,
     .list = ListId::SeriesModels},
    {.name = "SpeedButton32",
     .parent = "GroupBox2",
     .geometry = {627, 19, kRowW, kRowH},
     .action = ListAction::Delete,
     .list = ListId::SeriesModels},
    // 試驗報告
    {.name = "SpeedButton20",
     .parent = "TabSheet6",
     .geometry = {16, 8, kTopW, kTopH},
     .action = ListAction::First,
     .list = ListId::TestReports},
    {.name = "SpeedButton21",
     .parent = "TabSheet6",
     .geometry = {95, 8, kTopW, kTopH},
     .action = ListAction::Prior,
     .list = ListId::TestReports},
    {.name = "SpeedButton22",
     .parent = "TabSheet6",
     .geometry = {174, 8, kTopW, kTopH},
     .action = ListAction::Next,
     .list = ListId::TestReports},
    {.name = "SpeedButton23",
     .parent = "TabSheet6",
     .geometry = {253, 8, kTopW, kTopH},
     .action = ListAction::Last,
     .list = ListId::TestReports},
    {.name = "SpeedButton24",
     .parent = "TabSheet6",
     .geometry = {610, 8, kAllW, kTopH},
     .action = ListAction::DeleteAll,
     .list = ListId::TestReports},
    {.name = "SpeedButton33",
     .parent = "GroupBox3",
     .geometry = {402, 41, kRowW, kRowH},
     .action = ListAction::Add,
     .list = ListId::TestReports},
    {.name = "SpeedButton34",
     .parent = "GroupBox3",
     .geometry = {481, 41, kRowW, kRowH},
     .action = ListAction::Modify,
     .list = ListId::TestReports},
    {.name = "SpeedButton35",
     .parent = "GroupBox3",
     .geometry = {553, 41, kRowW, kRowH},
     .action = ListAction::Delete,
     .list = ListId::TestReports},
    {.name = "SpeedButton47",
     .parent = "GroupBox3",
     .geometry = {633, 41, kRowW, kRowH},
     .action = ListAction::Copy,
     .list = ListId::TestReports},
    // 相關證書
    {.name = "SpeedButton25",
     .parent = "TabSheet7",
     .geometry = {16, 8, kTopW, kTopH},
     .action = ListAction::First,
     .list = ListId::Certificates},
    {.name = "SpeedButton26",
     .parent = "TabSheet7",
     .geometry = {95, 8, kTopW, kTopH},
     .action = ListAction::Prior,
     .list = ListId::Certificates},
    {.name = "SpeedButton27",
     .parent = "TabSheet7",
     .geometry = {174, 8, kTopW, kTopH},
     .action = ListAction::Next,
     .list = ListId::Certificates},
    {.name = "SpeedButton28",
     .parent = "TabSheet7",
     .geometry = {253, 8, kTopW, kTopH},
     .action = ListAction::Last,
     .list = ListId::Certificates},
    {.name = "SpeedButton29",
     .parent = "TabSheet7",
     .geometry = {610, 8, kAllW, kTopH},
     .action = ListAction::DeleteAll,
     .list = ListId::Certificates},
    {.name = "SpeedButton36",
     .parent = "GroupBox4",
     .geometry = {477, 42, kRowW, kRowH},
     .action = ListAction::Add,
     .list = ListId::Certificates},
    {.name = "SpeedButton37",
     .parent = "GroupBox4",
     .geometry = {556, 42, kRowW, kRowH},
     .action = ListAction::Modify,
     .list = ListId::Certificates},
    {.name = "SpeedButton38",
     .parent = "GroupBox4",
     .geometry = {628, 42, kRowW, kRowH},
     .action = ListAction::Delete,
     .list = ListId::Certificates},
};

// The order of the rows is the order of the focus, page by page. kPageControl2 is an entry itself,
// placed after the product edits and before the controls of its inner pages. The check below
// proves that each entry exists, but it does not look for controls left out or listed twice, so a
// new edit has to be added here by hand.
constexpr const char* kTabOrder[] = {
    // 一、申請類別
    "RadioButton1",
    "RadioButton2",
    "Edit22",
    "RadioButton6",
    "RadioButton7",
    "RadioButton8",
    "Edit23",
    "RadioButton3",
    "RadioButton4",
    "RadioButton5",
    "RadioButton9",
    // 二、申請人
    "Edit4",
    "Edit1",
    "Edit2",
    "Edit3",
    "Edit5",
    "Edit6",
    "Edit7",
    "Edit8",
    // 三、生產廠場
    "AdvSG2",
    "Edit42",
    "Edit9",
    "Edit10",
    // 四、產品資料, its inner pages in their order
    "Edit13",
    "Edit14",
    "Edit15",
    kPageControl2,
    "AdvSG8",
    "HMaskEdit4",
    "AdvSG5",
    "Edit16",
    "AdvSG6",
    "Edit17",
    "Edit18",
    "AdvSG7",
    "Edit19",
    "Edit20",
    "Edit21",
    "Edit11",
};

// --- the names of the tables, checked when this file compiles ---
// Every parent is a page or a group box, every page sits in one of the two page controls,
// every tab order entry is a control of the tables, and no two controls share a name: a
// mistyped name cannot reach a build.

constexpr bool sameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of a, so comparing the characters there
    // settles it. For "Edit1" and "Edit16" it stops at the end of the first against "6" and gives
    // false. The text is compared because equal literals need not have equal addresses.
    return *a == *b;
}

// Counts the rows of one table that carry this name. The array is taken by reference so that its
// length is deduced and no table size has to be kept up to date. Rows without a name are skipped,
// but the name asked for must not be null, since sameName reads through it.
template <class Def, size_t N>
constexpr int countNamed(const Def (&defs)[N], const char* name) {
    int n = 0;
    for (const Def& d : defs)
        if (d.name && sameName(d.name, name)) ++n;
    return n;
}

// Adds up the matches in all the tables, plus the two page controls, which have no row of their
// own. The result 1 means a proper control, 0 an unknown name and 2 or more a clash, so callers
// compare with 1 rather than test for non-zero. A new table of named controls must be added to
// this sum, or its names escape the checks.
constexpr int countControls(const char* name) {
    return countNamed(kPages, name) + countNamed(kGroups, name) + countNamed(kEdits, name) +
           countNamed(kLabels, name) + countNamed(kRadios, name) + countNamed(kGrids, name) +
           countNamed(kButtons, name) + (sameName(name, kPageControl1) ? 1 : 0) +
           (sameName(name, kPageControl2) ? 1 : 0);
}

// Edits, grids and the like may stand on a page or in a group box. Asking for exactly 1 also
// refuses a parent name that occurs twice in its table, where the place would be ambiguous.
constexpr bool isParent(const char* name) {
    return countNamed(kPages, name) == 1 || countNamed(kGroups, name) == 1;
}

// Unlike the name, the parent is not optional: a null parent would be read through in sameName,
// which is no constant expression, so the build stops there too.
template <class Def, size_t N>
constexpr bool parentsExist(const Def (&defs)[N]) {
    for (const Def& d : defs)
        if (!isParent(d.parent)) return false;
    return true;
}

// The count includes the row itself, so a unique name gives 1. An edit named "Label11" would give
// 2, even though the other row is in a different table. Names are one space across all tables
// because the tab order and isControlName look them up without saying which kind of control is
// meant.
template <class Def, size_t N>
constexpr bool namesUnique(const Def (&defs)[N]) {
    for (const Def& d : defs)
        if (d.name && countControls(d.name) != 1) return false;
    return true;
}

// Covers the rows parentsExist cannot: a page has a page control instead of a parent, and a group
// box must stand on a page, while isParent alone would also accept a box within a box.
constexpr bool pagesInPageControls() {
    for (const PageDef& d : kPages)
        if (!sameName(d.pageControl, kPageControl1) && !sameName(d.pageControl, kPageControl2))
            return false;
    for (const GroupDef& d : kGroups)
        if (countNamed(kPages, d.parent) != 1) return false;  // group boxes stand on pages
    return true;
}

// Uses countControls, not the page or edit tables alone, because the list mixes radio buttons,
// edits, grids and a page control.
constexpr bool tabOrderExists() {
    for (const char* name : kTabOrder)
        if (countControls(name) != 1) return false;
    return true;
}

static_assert(pagesInPageControls(), "a page outside the page controls, or a group box off a page");
// kPages is left out because its rows have no parent; their page control is checked above.
static_assert(parentsExist(kGroups) && parentsExist(kEdits) && parentsExist(kLabels) &&
                  parentsExist(kRadios) && parentsExist(kGrids) && parentsExist(kButtons),
              "a parent that is no page or group box");
// A row that took the name of one of the page controls fails here as well, since countControls
// adds those to the sum.
static_assert(namesUnique(kPages) && namesUnique(kGroups) && namesUnique(kEdits) &&
                  namesUnique(kLabels) && namesUnique(kRadios) && namesUnique(kGrids) &&
                  namesUnique(kButtons),
              "two controls of one name");
static_assert(tabOrderExists(), "a tab order entry that is no control");

// The pages a check's gap can show, by the names above.
constexpr const char* kMainPages[] = {"TabSheet4", "TabSheet1", "TabSheet2", "TabSheet3"};
// The place in these two arrays is what pageName and productTabName return for an enum value.
// Reordering one without its switch would open the wrong page, and the check below would still
// pass, since it looks only at whether the names exist.
constexpr const char* kProductTabs[] = {"TabSheet8", "TabSheet5", "TabSheet6", "TabSheet7"};
// Counts in kPages alone, so the name of a group box or an edit is refused here although it is a
// valid control name.
constexpr bool pagesNamed() {
    for (const char* n : kMainPages)
        if (countNamed(kPages, n) != 1) return false;
    for (const char* n : kProductTabs)
        if (countNamed(kPages, n) != 1) return false;
    return true;
}
static_assert(pagesNamed(), "a main page or product tab that is no page");

// The pages reach the class groups and the labels of record fields through these tables: one
// group per class, on the kind page, and one label per field.
constexpr bool classGroupsOnce() {
    // Each class is counted on its own. A box missing for one class fails with n = 0 and a second
    // box with n = 2; two boxes for New do not make up for a missing one for Change.
    for (KindClass c : {KindClass::New, KindClass::Change}) {
        int n = 0;
        for (const GroupDef& d : kGroups) {
            // Passes over the boxes that hold list edits, which leave kindClass at its default.
            if (d.kindClass != c) continue;
            // kMainPages[0] is the page that pageName gives for Page::Kind, so the box must be
            // where the class buttons are.
            if (!sameName(d.parent, kMainPages[0])) return false;
            ++n;
        }
        if (n != 1) return false;
    }
    return true;
}
// Compares each label with each other one. The address test keeps a label from clashing with
// itself. Fixed texts are left out because they have no field, and labels of list entries because
// their binding is told by list and entry index instead of field. A second label bound to
// Field::Tel, for instance, stops the build even if it is hidden or on another page.
constexpr bool fieldLabelsOnce() {
    for (const LabelDef& a : kLabels)
        for (const LabelDef& b : kLabels)
            if (&a != &b && a.text.bound && b.text.bound && !a.text.binding.isEntry &&
                !b.text.binding.isEntry && a.text.binding.field == b.text.binding.field)
                return false;
    return true;
}
static_assert(classGroupsOnce(), "a class of application without its one group box");
static_assert(fieldLabelsOnce(), "a record field with two labels");

// The place of a caption is the numeric value of its ListAction, see listActionCaption. A new
// action needs its caption at the same place as in the enum, and a reordered enum needs this array
// reordered with it.
constexpr const char16_t* kActionCaptions[] = {u"首筆", u"上筆", u"下筆", u"末筆", u"刪除全部",
                                               u"新增", u"修改", u"刪除", u"複製"};

// The text in the third member is written by hand and not derived from the key, so both must be
// changed together. Rows are found by action, so their order is free. Qt::Key_Return is the main
// Enter key; Qt reports the one on the keypad as Qt::Key_Enter, which is a different code. The
// keys belong to actions and not to lists, so a row says nothing about which list has the action.
constexpr ListKeyDef kListKeys[] = {
    {ListAction::Add, Qt::Key_Insert, u"Insert"},
    {ListAction::Modify, Qt::CTRL | Qt::Key_Return, u"Ctrl+Enter"},
    {ListAction::Delete, Qt::ALT | Qt::Key_Delete, u"Alt+Delete"},
    {ListAction::DeleteAll, Qt::ALT | Qt::SHIFT | Qt::Key_Delete, u"Alt+Shift+Delete"},
    {ListAction::First, Qt::ALT | Qt::Key_Home, u"Alt+Home"},
    {ListAction::Prior, Qt::ALT | Qt::Key_Up, u"Alt+↑"},
    {ListAction::Next, Qt::ALT | Qt::Key_Down, u"Alt+↓"},
    {ListAction::Last, Qt::ALT | Qt::Key_End, u"Alt+End"},
    {ListAction::Copy, Qt::ALT | Qt::Key_Insert, u"Alt+Insert"},
};

}  // namespace

// Like the accessors below, it returns a view of a constant table and copies nothing. The table
// lives as long as the program, so pointers to its rows may be kept.
std::span<const ListKeyDef> listKeyDefs() {
    return kListKeys;
}

// Searches the table from the top and returns the first row of the action, so a second key for the
// same action would not be found here.
const ListKeyDef* listKeyOf(ListAction a) {
    for (const ListKeyDef& k : kListKeys)
        if (k.action == a) return &k;
    // An action without a key gives null, which the caller has to test before reading the row.
    return nullptr;
}

std::span<const PageDef> pageDefs() {
    return kPages;
}
std::span<const GroupDef> groupDefs() {
    return kGroups;
}
std::span<const EditDef> editDefs() {
    return kEdits;
}
// The list of a page matters here only when its caption is null: TabSheet2 has none and shows the
// caption of the factories list, while TabSheet4 shows its own. The test is for null, so an empty
// text would count as a caption and be shown as empty.
const char16_t* pageCaption(const PageDef& def) {
    return def.caption ? def.caption : listDef(def.list).caption;
}

// A bound label takes its text from the definition of its list entry field or record field; any
// other returns the text in its row. The test of bound must come first, since the binding has
// meaning only then.
const char16_t* labelText(const LabelDef& def) {
    if (!def.text.bound) return def.text.text;
    const Binding& b = def.text.binding;
    // isEntry decides which half of the binding is read. The label beside Edit18 is bound to
    // ReportNo of the test reports and gets that entry field's label. The index is not checked
    // against the list's fields, so the row must name a field the list has.
    return b.isEntry ? listDef(b.list).fields[b.entryField].label : fieldDef(b.field).label;
}

std::span<const LabelDef> labelDefs() {
    return kLabels;
}
std::span<const RadioDef> radioDefs() {
    return kRadios;
}
std::span<const GridDef> gridDefs() {
    return kGrids;
}
std::span<const ListButtonDef> listButtonDefs() {
    return kButtons;
}
// Gives names, not controls, in focus order; the caller has to find the control for each name.
std::span<const char* const> tabOrder() {
    return kTabOrder;
}

// The value is used as an index without a range check, so it must be one of the nine actions that
// have a caption, 0 to 8.
const char16_t* listActionCaption(ListAction a) {
    return kActionCaptions[static_cast<int>(a)];
}

// Maps through kMainPages, so a renamed page is changed there and in kPages but not here. The
// switch has no default, which lets a compiler warn when a new Page value has no case.
const char* pageName(Page p) {
    switch (p) {
        case Page::Kind:
            return kMainPages[0];
        case Page::Applicant:
            return kMainPages[1];
        case Page::Factories:
            return kMainPages[2];
        case Page::Product:
            return kMainPages[3];
    }
    // Reached only for a value outside the cases above; the first page then stands in, so the
    // result is never null.
    return kMainPages[0];
}

// Unlike pageName this can return null: ProductTab::None means that no inner tab is to be named,
// so callers must test the result before using it as a name.
const char* productTabName(ProductTab t) {
    switch (t) {
        case ProductTab::Codes:
            return kProductTabs[0];
        case ProductTab::SeriesModels:
            return kProductTabs[1];
        case ProductTab::TestReports:
            return kProductTabs[2];
        case ProductTab::Certificates:
            return kProductTabs[3];
        case ProductTab::None:
            break;
    }
    return nullptr;
}

// Whether a name is a control of the tables: for the names other tables and code hold.
bool isControlName(const char* name) {
    // The null test comes first because sameName reads through the pointer. This runs the
    // compile-time count at run time, over all the tables, and accepts the two page controls too.
    // The comparison is exact, so "edit1" is no match for "Edit1".
    return name && countControls(name) == 1;
}

}  // namespace rpt
