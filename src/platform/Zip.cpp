/*
 * Loads the zip library when its functions are first asked for and offers them as one table, or
 * nothing at all when the load is incomplete.
 */
#include "platform/Zip.h"

#include <dlfcn.h>

namespace pelidor {

namespace {

constexpr const char* ZipLibrary = "libzip.so.4";

struct TLoadedZip {
    TZipCalls Calls;
    bool Found = false;
};

TLoadedZip LoadZip()
{
    TLoadedZip loaded;
    void* library = ::dlopen(ZipLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return loaded;
    bool all = true;
// The slot and the symbol share one token: open binds to "zip_open". A single missing symbol
// leaves Found false.
#define PELIDOR_ZIP_BIND(name)                                                                          \
    loaded.Calls.name = reinterpret_cast<decltype(loaded.Calls.name)>(::dlsym(library, "zip_" #name)); \
    all = all && loaded.Calls.name;
    PELIDOR_ZIP_FUNCTIONS(PELIDOR_ZIP_BIND)
#undef PELIDOR_ZIP_BIND
    loaded.Found = all;
    return loaded;
}

}  // namespace

const TZipCalls* ZipCalls()
{
    static const TLoadedZip loaded = LoadZip();
    return loaded.Found ? &loaded.Calls : nullptr;
}

}  // namespace pelidor
