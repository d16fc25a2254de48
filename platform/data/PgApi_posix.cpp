#include "platform/data/PgApi.h"

#include <dlfcn.h>

#include <mutex>

namespace pq {

#define RPT_PQ_DEFINE(name) decltype(&::name) name = nullptr;
RPT_PQ_FUNCTIONS(RPT_PQ_DEFINE)
#undef RPT_PQ_DEFINE

bool load() {
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        // The soname the driver links; the library stays for the life of the process.
        void* lib = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return;
        bool all = true;
#define RPT_PQ_RESOLVE(name)                                                     \
    name = reinterpret_cast<decltype(&::name)>(::dlsym(lib, #name));             \
    all = all && name != nullptr;
        RPT_PQ_FUNCTIONS(RPT_PQ_RESOLVE)
#undef RPT_PQ_RESOLVE
        loaded = all;
    });
    return loaded;
}

}  // namespace pq
