// The libcurl functions the leader probe calls, reached through libcurl loaded when first
// needed: a program that never asks a host's REST endpoint (a search on SQLite, the file
// commands, the logon dialog) does not load libcurl and the score of libraries behind it at
// its start. Call load() before any of them.
#pragma once

// The functions are called through pointers, not curl's type-checking macros.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#define RPT_CURL_FUNCTIONS(X)                                                                 \
    X(curl_global_init) X(curl_easy_cleanup) X(curl_multi_init) X(curl_easy_init)           \
    X(curl_easy_setopt) X(curl_multi_add_handle) X(curl_multi_perform) X(curl_multi_poll)   \
    X(curl_multi_info_read) X(curl_easy_getinfo) X(curl_easy_strerror)                      \
    X(curl_multi_remove_handle) X(curl_multi_cleanup)

namespace rpt::reg::cu {

#define RPT_CURL_DECLARE(name) extern decltype(&::name) name;
RPT_CURL_FUNCTIONS(RPT_CURL_DECLARE)
#undef RPT_CURL_DECLARE

// Opens libcurl once (and initialises it); false when it is not on this system or lacks one of
// the functions.
bool load();

}  // namespace rpt::reg::cu
