// What a data set tells those that follow it (its data sources), and a data source its data
// links: each event, a change of state, and that the one followed is gone. TDataSource and
// TDataLink answer them; the one followed knows its followers by these faces alone, so that
// a data source's unit includes the data set's and a link's the source's, never the other way.
#pragma once

#include "platform/data/TDataEvents.h"

class TField;

class IDataSetFollower {
public:
    // For deDataSetScroll, distance is how many rows the cursor moved.
    virtual void dataEvent(TDataEvent event, TField* field, int distance) = 0;
    virtual void dataSetGone() = 0;

protected:
    ~IDataSetFollower() = default;
};

class IDataSourceFollower {
public:
    // focusDone: a link that took the focus for deFocusControl says so; the rest are not asked.
    virtual void dataEvent(TDataEvent event, TField* field, int distance, bool& focusDone) = 0;
    virtual void updateState() = 0;
    virtual void sourceGone() = 0;

protected:
    ~IDataSourceFollower() = default;
};
