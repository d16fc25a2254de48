// The base form's server-list step for the first window: LoadAPServers with the window's
// parameters 1, 3 and 7, over every window that exists, with the built-in test server of the
// data settings. The base form runs it right after it has set the application title.
#pragma once

class TfmBase;
class TSimpleObjectBroker;

TSimpleObjectBroker* RunServerListStep(TfmBase& window);
