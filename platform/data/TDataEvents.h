// The states of a data set and the events it sends to its data sources and their links.
#pragma once

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };

enum TDataEvent {
    deFieldChange,      // a field's value changed (info: the field)
    deRecordChange,     // the current record's values changed as a whole
    deDataSetChange,    // the rows changed (opened, posted, deleted, refreshed)
    deDataSetScroll,    // the current record moved
    deLayoutChange,     // the fields changed
    deUpdateRecord,     // controls are asked to write their pending input into the fields
    deUpdateState,      // the state changed
    deCheckBrowseMode,  // the data set is about to leave the record
    deFocusControl      // a field asks for its control to take the focus (info: the field)
};

// What an error handler of a post, edit or delete decides.
enum TDataAction { daFail, daAbort, daRetry };
