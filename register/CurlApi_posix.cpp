#include "register/CurlApi.h"

#include <dlfcn.h>

#include <mutex>

namespace rpt::reg::cu {

#define RPT_CURL_DEFINE(name) decltype(&::name) name = nullptr;
RPT_CURL_FUNCTIONS(RPT_CURL_DEFINE)
#undef RPT_CURL_DEFINE

bool load() {
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // The soname the build links against; the library stays for the life of the process.
        void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        bool all = true;
#define RPT_CURL_RESOLVE(name)                                                   \
    name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));             \
    all = all && name != nullptr;
        RPT_CURL_FUNCTIONS(RPT_CURL_RESOLVE)
#undef RPT_CURL_RESOLVE
        loaded = all && curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return loaded;
}

}  // namespace rpt::reg::cu
