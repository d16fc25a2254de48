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

constexpr GroupDef kGroups[] = {
    {"GroupBox5", "TabSheet4", {64, 32, 442, 153}, u"(一)新申請案", KindClass::New},
    {"GroupBox6", "TabSheet4", {64, 200, 442, 153}, u"(二)變更申請案", KindClass::Change},
    {"GroupBox1", "TabSheet2", {24, 256, 713, 185}, u""},
    {"GroupBox7", "TabSheet8", {0, 196, 729, 57}, u""},
    {"GroupBox2", "TabSheet5", {8, 192, 713, 57}, u""},
    {"GroupBox3", "TabSheet6", {8, 178, 713, 75}, u""},
    {"GroupBox4", "TabSheet7", {8, 177, 713, 75}, u""},
};

constexpr const char* kCodeMask = "9999.99.99.99.9\\-a;0;_";
constexpr const char* kLegacyCodeMask = "aaaa.aa.aa.aa.a\\-a;0;_";
constexpr const char* kDateMask = "!999/99/99;0;_";

constexpr EditDef kEdits[] = {
    // 一、申請類別
    {"Edit22", "GroupBox5", 160, 20, 57, EditKind::Plain, recordField(Field::ApplyNo), nullptr, 0,
     nullptr, false},
    {"Edit23", "GroupBox6", 160, 20, 153, EditKind::Plain, recordField(Field::CertNo), nullptr, 0,
     nullptr, false},
    // 二、申請人
    {"Edit4", "TabSheet1", 146, 35, 111, EditKind::Plain, recordField(Field::Regno), nullptr, 0,
     nullptr, false},
    {"Edit1", "TabSheet1", 224, 81, 481, EditKind::Plain, recordField(Field::Company), nullptr, 0,
     nullptr, false},
    {"Edit2", "TabSheet1", 144, 128, 561, EditKind::Plain, recordField(Field::Address), nullptr, 0,
     nullptr, false},
    {"Edit3", "TabSheet1", 144, 175, 561, EditKind::Plain, recordField(Field::Name), nullptr, 0,
     nullptr, false},
    {"Edit5", "TabSheet1", 144, 223, 209, EditKind::Plain, recordField(Field::Officer), nullptr, 0,
     nullptr, false},
    {"Edit6", "TabSheet1", 144, 270, 313, EditKind::Plain, recordField(Field::Tel), nullptr, 0,
     nullptr, false},
    {"Edit7", "TabSheet1", 144, 317, 313, EditKind::Plain, recordField(Field::Fax), nullptr, 0,
     nullptr, false},
    {"Edit8", "TabSheet1", 144, 364, 561, EditKind::Plain, recordField(Field::Email), nullptr, 0,
     nullptr, false},
    // 三、生產廠場
    {"Edit42", "GroupBox1", 120, 16, 137, EditKind::Plain,
     entryField(ListId::Factories, FactoryRegno), nullptr, 0, u"請輸入統一編號", false},
    {"Edit9", "GroupBox1", 120, 57, 569, EditKind::Plain,
     entryField(ListId::Factories, FactoryName), nullptr, 0, nullptr, false},
    {"Edit10", "GroupBox1", 120, 99, 569, EditKind::Plain,
     entryField(ListId::Factories, FactoryAddress), nullptr, 0, nullptr, false},
    // 四、產品資料
    {"Edit13", "TabSheet3", 136, 15, 585, EditKind::Plain, recordField(Field::CName), nullptr, 0,
     nullptr, false},
    {"Edit14", "TabSheet3", 136, 48, 585, EditKind::Plain, recordField(Field::EName), nullptr, 0,
     nullptr, false},
    {"Edit15", "TabSheet3", 136, 80, 585, EditKind::Plain, recordField(Field::Type), nullptr, 0,
     nullptr, false},
    {"Edit11", "TabSheet3", 136, 112, 585, EditKind::Plain, recordField(Field::ListReason), nullptr,
     0, nullptr, true},
    // The legacy code fields, never shown: filled by a file read only, then moved to the list.
    {"HMaskEdit1", "TabSheet3", 136, 144, 185, EditKind::Mask, recordField(Field::Code),
     kLegacyCodeMask, 17, u"商品分類號列必須輸入", true},
    {"HMaskEdit2", "TabSheet3", 336, 144, 185, EditKind::Mask, recordField(Field::Code1),
     kLegacyCodeMask, 17, u"商品分類號列必須輸入", true},
    {"HMaskEdit3", "TabSheet3", 536, 144, 185, EditKind::Mask, recordField(Field::Code2),
     kLegacyCodeMask, 17, u"商品分類號列必須輸入", true},
    {"HMaskEdit4", "GroupBox7", 152, 19, 185, EditKind::Mask,
     entryField(ListId::ClassificationCodes, 0), kCodeMask, 17, nullptr, false},
    {"Edit16", "GroupBox2", 104, 20, 361, EditKind::Plain, entryField(ListId::SeriesModels, 0),
     nullptr, 0, nullptr, false},
    {"Edit17", "GroupBox3", 168, 13, 169, EditKind::Plain,
     entryField(ListId::TestReports, ReportLabNo), nullptr, 0, nullptr, false},
    {"Edit18", "GroupBox3", 168, 43, 209, EditKind::Plain,
     entryField(ListId::TestReports, ReportNo), nullptr, 0, nullptr, false},
    {"Edit19", "GroupBox4", 108, 13, 17, EditKind::Plain,
     entryField(ListId::Certificates, CertKind), nullptr, 0, nullptr, false},
    {"Edit20", "GroupBox4", 108, 43, 169, EditKind::Plain,
     entryField(ListId::Certificates, CertNumber), nullptr, 0, nullptr, false},
    {"Edit21", "GroupBox4", 374, 41, 97, EditKind::Date,
     entryField(ListId::Certificates, CertRegDate), kDateMask, 9, u"請輸入登錄日期", false},
};

constexpr LabelDef kLabels[] = {
    {nullptr, "GroupBox5", 44, 24, labelOf(recordField(Field::ApplyNo)), LabelStyle::Page, false},
    {nullptr, "GroupBox5", 222, 26, says(u"(共五碼, 無代號者不用輸入)"), LabelStyle::Hint, false},
    {nullptr, "GroupBox6", 44, 24, labelOf(recordField(Field::CertNo)), LabelStyle::Page, false},
    {nullptr, "GroupBox6", 320, 26, says(u"(共十四碼)"), LabelStyle::Hint, false},
    {nullptr, "TabSheet1", 42, 39, labelOf(recordField(Field::Regno)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 266, 41, says(u"(直接輸入統編可快速帶出歷史資料)"), LabelStyle::HistoryHint,
     false},
    {nullptr, "TabSheet1", 40, 85, labelOf(recordField(Field::Company)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 132, labelOf(recordField(Field::Address)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 179, labelOf(recordField(Field::Name)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 227, labelOf(recordField(Field::Officer)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 274, labelOf(recordField(Field::Tel)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 321, labelOf(recordField(Field::Fax)), LabelStyle::Page, false},
    {nullptr, "TabSheet1", 40, 368, labelOf(recordField(Field::Email)), LabelStyle::Page, false},
    {nullptr, "GroupBox1", 24, 20, labelOf(entryField(ListId::Factories, FactoryRegno)), LabelStyle::Page, false},
    {nullptr, "GroupBox1", 24, 61, labelOf(entryField(ListId::Factories, FactoryName)), LabelStyle::Page, false},
    {nullptr, "GroupBox1", 24, 103, labelOf(entryField(ListId::Factories, FactoryAddress)), LabelStyle::Page, false},
    {nullptr, "TabSheet3", 32, 19, labelOf(recordField(Field::CName)), LabelStyle::Page, false},
    {nullptr, "TabSheet3", 32, 52, labelOf(recordField(Field::EName)), LabelStyle::Page, false},
    {nullptr, "TabSheet3", 32, 84, labelOf(recordField(Field::Type)), LabelStyle::Page, false},
    {"Label11", "TabSheet3", 32, 116, labelOf(recordField(Field::ListReason)), LabelStyle::Page, true},
    {nullptr, "TabSheet3", 32, 148, says(u"商品分類號列："), LabelStyle::Page, true},
    {nullptr, "GroupBox7", 16, 23, says(u"商品分類號列："), LabelStyle::Page, false},
    {nullptr, "GroupBox2", 8, 24, labelOf(entryField(ListId::SeriesModels, 0)), LabelStyle::Page, false},
    {nullptr, "GroupBox3", 16, 17, labelOf(entryField(ListId::TestReports, ReportLabNo)), LabelStyle::Page, false},
    {nullptr, "GroupBox3", 16, 47, labelOf(entryField(ListId::TestReports, ReportNo)), LabelStyle::Page, false},
    {nullptr, "GroupBox4", 12, 17, labelOf(entryField(ListId::Certificates, CertKind)), LabelStyle::Page, false},
    {nullptr, "GroupBox4", 132, 19,
     says(u"(1-ISO證書;2-EMC證書;3-安全標誌證書;4-正字標記證書;5-型式認可證書)"), LabelStyle::Legend,
     false},
    {nullptr, "GroupBox4", 12, 47, labelOf(entryField(ListId::Certificates, CertNumber)), LabelStyle::Page, false},
    {nullptr, "GroupBox4", 280, 45, labelOf(entryField(ListId::Certificates, CertRegDate)), LabelStyle::Page, false},
};

constexpr RadioDef kRadios[] = {
    {"RadioButton1", "TabSheet4", 40, 40, kNewClassButton},
    {"RadioButton8", "GroupBox5", 24, 59, code(ApplyKind::New)},
    {"RadioButton6", "GroupBox5", 24, 91, code(ApplyKind::Conversion)},
    {"RadioButton7", "GroupBox5", 24, 122, code(ApplyKind::SeriesWithEmc)},
    {"RadioButton2", "TabSheet4", 40, 208, kChangeClassButton},
    {"RadioButton3", "GroupBox6", 24, 61, code(ApplyKind::AddSeries)},
    {"RadioButton9", "GroupBox6", 248, 61, code(ApplyKind::Reissue)},
    {"RadioButton4", "GroupBox6", 24, 92, code(ApplyKind::Renewal)},
    {"RadioButton5", "GroupBox6", 24, 124, code(ApplyKind::Approval)},
};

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

constexpr int kTopW = 80, kTopH = 26, kAllW = 105, kRowW = 72, kRowH = 26;

constexpr ListButtonDef kButtons[] = {
    // 三、生產廠場
    {"SpeedButton7", "TabSheet2", {30, 6, kTopW, kTopH}, ListAction::First, ListId::Factories},
    {"SpeedButton8", "TabSheet2", {109, 6, kTopW, kTopH}, ListAction::Prior, ListId::Factories},
    {"SpeedButton9", "TabSheet2", {188, 6, kTopW, kTopH}, ListAction::Next, ListId::Factories},
    {"SpeedButton10", "TabSheet2", {267, 6, kTopW, kTopH}, ListAction::Last, ListId::Factories},
    {"SpeedButton14",
     "TabSheet2",
     {600, 6, kAllW, kTopH},
     ListAction::DeleteAll,
     ListId::Factories},
    {"SpeedButton11", "GroupBox1", {458, 151, kRowW, kRowH}, ListAction::Add, ListId::Factories},
    {"SpeedButton12", "GroupBox1", {537, 151, kRowW, kRowH}, ListAction::Modify, ListId::Factories},
    {"SpeedButton13", "GroupBox1", {609, 151, kRowW, kRowH}, ListAction::Delete, ListId::Factories},
    // 商品分類號列
    {"SpeedButton43",
     "TabSheet8",
     {16, 8, kTopW, kTopH},
     ListAction::First,
     ListId::ClassificationCodes},
    {"SpeedButton44",
     "TabSheet8",
     {95, 8, kTopW, kTopH},
     ListAction::Prior,
     ListId::ClassificationCodes},
    {"SpeedButton46",
     "TabSheet8",
     {174, 8, kTopW, kTopH},
     ListAction::Next,
     ListId::ClassificationCodes},
    {"SpeedButton45",
     "TabSheet8",
     {253, 8, kTopW, kTopH},
     ListAction::Last,
     ListId::ClassificationCodes},
    {"SpeedButton42",
     "TabSheet8",
     {610, 8, kAllW, kTopH},
     ListAction::DeleteAll,
     ListId::ClassificationCodes},
    {"SpeedButton39",
     "GroupBox7",
     {476, 21, kRowW, kRowH},
     ListAction::Add,
     ListId::ClassificationCodes},
    {"SpeedButton40",
     "GroupBox7",
     {555, 21, kRowW, kRowH},
     ListAction::Modify,
     ListId::ClassificationCodes},
    {"SpeedButton41",
     "GroupBox7",
     {627, 21, kRowW, kRowH},
     ListAction::Delete,
     ListId::ClassificationCodes},
    // 系列型式
    {"SpeedButton15", "TabSheet5", {16, 8, kTopW, kTopH}, ListAction::First, ListId::SeriesModels},
    {"SpeedButton16", "TabSheet5", {95, 8, kTopW, kTopH}, ListAction::Prior, ListId::SeriesModels},
    {"SpeedButton17", "TabSheet5", {174, 8, kTopW, kTopH}, ListAction::Next, ListId::SeriesModels},
    {"SpeedButton18", "TabSheet5", {253, 8, kTopW, kTopH}, ListAction::Last, ListId::SeriesModels},
    {"SpeedButton19",
     "TabSheet5",
     {610, 8, kAllW, kTopH},
     ListAction::DeleteAll,
     ListId::SeriesModels},
    {"SpeedButton30", "GroupBox2", {476, 19, kRowW, kRowH}, ListAction::Add, ListId::SeriesModels},
    {"SpeedButton31",
     "GroupBox2",
     {555, 19, kRowW, kRowH},
     ListAction::Modify,
     ListId::SeriesModels},
    {"SpeedButton32",
     "GroupBox2",
     {627, 19, kRowW, kRowH},
     ListAction::Delete,
     ListId::SeriesModels},
    // 試驗報告
    {"SpeedButton20", "TabSheet6", {16, 8, kTopW, kTopH}, ListAction::First, ListId::TestReports},
    {"SpeedButton21", "TabSheet6", {95, 8, kTopW, kTopH}, ListAction::Prior, ListId::TestReports},
    {"SpeedButton22", "TabSheet6", {174, 8, kTopW, kTopH}, ListAction::Next, ListId::TestReports},
    {"SpeedButton23", "TabSheet6", {253, 8, kTopW, kTopH}, ListAction::Last, ListId::TestReports},
    {"SpeedButton24",
     "TabSheet6",
     {610, 8, kAllW, kTopH},
     ListAction::DeleteAll,
     ListId::TestReports},
    {"SpeedButton33", "GroupBox3", {402, 41, kRowW, kRowH}, ListAction::Add, ListId::TestReports},
    {"SpeedButton34",
     "GroupBox3",
     {481, 41, kRowW, kRowH},
     ListAction::Modify,
     ListId::TestReports},
    {"SpeedButton35",
     "GroupBox3",
     {553, 41, kRowW, kRowH},
     ListAction::Delete,
     ListId::TestReports},
    {"SpeedButton47", "GroupBox3", {633, 41, kRowW, kRowH}, ListAction::Copy, ListId::TestReports},
    // 相關證書
    {"SpeedButton25", "TabSheet7", {16, 8, kTopW, kTopH}, ListAction::First, ListId::Certificates},
    {"SpeedButton26", "TabSheet7", {95, 8, kTopW, kTopH}, ListAction::Prior, ListId::Certificates},
    {"SpeedButton27", "TabSheet7", {174, 8, kTopW, kTopH}, ListAction::Next, ListId::Certificates},
    {"SpeedButton28", "TabSheet7", {253, 8, kTopW, kTopH}, ListAction::Last, ListId::Certificates},
    {"SpeedButton29",
     "TabSheet7",
     {610, 8, kAllW, kTopH},
     ListAction::DeleteAll,
     ListId::Certificates},
    {"SpeedButton36", "GroupBox4", {477, 42, kRowW, kRowH}, ListAction::Add, ListId::Certificates},
    {"SpeedButton37",
     "GroupBox4",
     {556, 42, kRowW, kRowH},
     ListAction::Modify,
     ListId::Certificates},
    {"SpeedButton38",
     "GroupBox4",
     {628, 42, kRowW, kRowH},
     ListAction::Delete,
     ListId::Certificates},
};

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
    return *a == *b;
}

template <class Def, size_t N>
constexpr int countNamed(const Def (&defs)[N], const char* name) {
    int n = 0;
    for (const Def& d : defs)
        if (d.name && sameName(d.name, name)) ++n;
    return n;
}

constexpr int countControls(const char* name) {
    return countNamed(kPages, name) + countNamed(kGroups, name) + countNamed(kEdits, name) +
           countNamed(kLabels, name) + countNamed(kRadios, name) + countNamed(kGrids, name) +
           countNamed(kButtons, name) + (sameName(name, kPageControl1) ? 1 : 0) +
           (sameName(name, kPageControl2) ? 1 : 0);
}

constexpr bool isParent(const char* name) {
    return countNamed(kPages, name) == 1 || countNamed(kGroups, name) == 1;
}

template <class Def, size_t N>
constexpr bool parentsExist(const Def (&defs)[N]) {
    for (const Def& d : defs)
        if (!isParent(d.parent)) return false;
    return true;
}

template <class Def, size_t N>
constexpr bool namesUnique(const Def (&defs)[N]) {
    for (const Def& d : defs)
        if (d.name && countControls(d.name) != 1) return false;
    return true;
}

constexpr bool pagesInPageControls() {
    for (const PageDef& d : kPages)
        if (!sameName(d.pageControl, kPageControl1) && !sameName(d.pageControl, kPageControl2))
            return false;
    for (const GroupDef& d : kGroups)
        if (countNamed(kPages, d.parent) != 1) return false;  // group boxes stand on pages
    return true;
}

constexpr bool tabOrderExists() {
    for (const char* name : kTabOrder)
        if (countControls(name) != 1) return false;
    return true;
}

static_assert(pagesInPageControls(), "a page outside the page controls, or a group box off a page");
static_assert(parentsExist(kGroups) && parentsExist(kEdits) && parentsExist(kLabels) &&
                  parentsExist(kRadios) && parentsExist(kGrids) && parentsExist(kButtons),
              "a parent that is no page or group box");
static_assert(namesUnique(kPages) && namesUnique(kGroups) && namesUnique(kEdits) &&
                  namesUnique(kLabels) && namesUnique(kRadios) && namesUnique(kGrids) &&
                  namesUnique(kButtons),
              "two controls of one name");
static_assert(tabOrderExists(), "a tab order entry that is no control");

// The pages a check's gap can show, by the names above.
constexpr const char* kMainPages[] = {"TabSheet4", "TabSheet1", "TabSheet2", "TabSheet3"};
constexpr const char* kProductTabs[] = {"TabSheet8", "TabSheet5", "TabSheet6", "TabSheet7"};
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
    for (KindClass c : {KindClass::New, KindClass::Change}) {
        int n = 0;
        for (const GroupDef& d : kGroups) {
            if (d.kindClass != c) continue;
            if (!sameName(d.parent, kMainPages[0])) return false;
            ++n;
        }
        if (n != 1) return false;
    }
    return true;
}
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

constexpr const char16_t* kActionCaptions[] = {u"首筆", u"上筆", u"下筆", u"末筆", u"刪除全部",
                                               u"新增", u"修改", u"刪除", u"複製"};

}  // namespace

std::span<const PageDef> pageDefs() {
    return kPages;
}
std::span<const GroupDef> groupDefs() {
    return kGroups;
}
std::span<const EditDef> editDefs() {
    return kEdits;
}
const char16_t* pageCaption(const PageDef& def) {
    return def.caption ? def.caption : listDef(def.list).caption;
}

const char16_t* labelText(const LabelDef& def) {
    if (!def.text.bound) return def.text.text;
    const Binding& b = def.text.binding;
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
std::span<const char* const> tabOrder() {
    return kTabOrder;
}

const char16_t* listActionCaption(ListAction a) {
    return kActionCaptions[static_cast<int>(a)];
}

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
    return kMainPages[0];
}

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
    return name && countControls(name) == 1;
}

}  // namespace rpt
