/*
 * Loads libavfilter at run time and fills a table of function pointers from it. The first call of
 * instance() runs open() under a once_flag, and later calls return the same outcome, so a failed
 * load is not tried again. Failing steps leave their reason in g_error for errorText().
 */
#include "engine/audio/filterlibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

std::string g_error;

// The name the linker would have recorded: the major version the headers describe.
std::string libraryName()
{
    return "libavfilter.so." + std::to_string(LIBAVFILTER_VERSION_MAJOR);
}

template<typename Function> bool resolve(void *library, const char *name, Function &function)
{
    // dlsym returns an untyped address, so the signature rests on the pointer passed in matching
    // the named function.
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function)
        g_error = std::string("libavfilter has no ") + name;
    return function != nullptr;
}

} // namespace

const FilterLibrary *FilterLibrary::instance()
{
    static FilterLibrary library;
    static bool opened = false;
    static std::once_flag once;
    // Callers arriving during the load wait here, so opened and g_error are settled once this
    // returns.
    std::call_once(once, [] { opened = library.open(); });
    return opened ? &library : nullptr;
}

const char *FilterLibrary::errorText()
{
    // Makes the attempt first if none was made; the text stays empty after a successful load.
    instance();
    return g_error.c_str();
}

bool FilterLibrary::open()
{
    // Never closed: graphs and the filters' own threads may live until the process ends.
    void *library = dlopen(libraryName().c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and kept.
        const char *reason = dlerror();
        g_error = reason ? reason : libraryName() + " could not be opened";
        return false;
    }
    unsigned (*version)() = nullptr;
    if (!resolve(library, "avfilter_version", version))
        return false;
    if (AV_VERSION_MAJOR(version()) != LIBAVFILTER_VERSION_MAJOR) {
        g_error = libraryName() + " reports another major version";
        return false;
    }
    // Stops at the first missing name, which is the one g_error reports.
    return resolve(library, "avfilter_graph_alloc", graphAlloc) &&
           resolve(library, "avfilter_get_by_name", getByName) &&
           resolve(library, "avfilter_graph_create_filter", graphCreateFilter) &&
           resolve(library, "avfilter_inout_alloc", inOutAlloc) && resolve(library, "avfilter_inout_free", inOutFree) &&
           resolve(library, "avfilter_graph_parse_ptr", graphParse) &&
           resolve(library, "avfilter_graph_config", graphConfig) &&
           resolve(library, "avfilter_graph_free", graphFree) &&
           resolve(library, "av_buffersrc_write_frame", sourceWriteFrame) &&
           resolve(library, "av_buffersink_get_frame", sinkGetFrame);
}
