// The record's field table and list table: byte limits, case rules, required flags, hints and
// the labels and controls of the main window. The entry pages and the checks walk these tables
// instead of repeating them; the application file keeps its own table of key names, since the
// file's keys are not the record's names.
#pragma once

#include "app/core/RecordNames.h"

#include <QString>

#include <span>

namespace rpt {

struct FieldDef {
    Field field;
    const char* name;       // the record's name, also the key in the application file
    const char* control;    // control name on the main window
    const char16_t* label;  // label text on the page, empty when none
    int maxBytes;
    bool upper = false;
    bool required = false;
    const char16_t* hint = nullptr;  // message when empty; nullptr when none
};

struct EntryFieldDef {
    const char* name;
    const char* control;  // entry control under the list; nullptr for carried values
    const char16_t* label;
    int maxBytes;
    bool upper = false;
    bool required = false;              // required for an entry
    const char16_t* message = nullptr;  // message when a required entry field is empty
};

struct ListDef {
    ListId id;
    const char* name;
    const char16_t* caption;  // page or tab caption
    std::span<const EntryFieldDef> fields;
    std::span<const char16_t* const> columns;  // grid column titles
};

const FieldDef& fieldDef(Field f);
std::span<const FieldDef> fieldDefs();
const ListDef& listDef(ListId l);
std::span<const ListDef> listDefs();

// The kind buttons' captions by code 1..7 ("新申請" … "補換發證書").
QString kindCaption(int code);
// The certificate kinds by digit 1..5 ("ISO證書" … "型式認可證書"); empty for other digits.
QString certificateKindName(int digit);

}  // namespace rpt
