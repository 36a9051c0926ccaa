#pragma once

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
}

// FFmpeg's filter library, opened the first time a clip's sound is filtered rather than when the
// program starts: with the libraries it brings (speech synthesis voices, Vulkan, linear algebra) it
// is a sixth of the shared objects the loader would otherwise map and relocate at every start, for
// an editor or a test run that may never mix a sound.
//
// The entry points are those audioeffect calls, resolved together; a library of another major
// version than the headers' is refused, as its structures may differ.
class FilterLibrary
{
public:
    // The loaded library, or nullptr when it cannot be opened (errorText() says why). Opens it on the
    // first call; safe from any thread.
    static const FilterLibrary *instance();
    static const char *errorText();

    AVFilterGraph *(*graphAlloc)() = nullptr;
    const AVFilter *(*getByName)(const char *) = nullptr;
    int (*graphCreateFilter)(AVFilterContext **, const AVFilter *, const char *, const char *, void *,
                             AVFilterGraph *) = nullptr;
    AVFilterInOut *(*inOutAlloc)() = nullptr;
    void (*inOutFree)(AVFilterInOut **) = nullptr;
    int (*graphParse)(AVFilterGraph *, const char *, AVFilterInOut **, AVFilterInOut **, void *) = nullptr;
    int (*graphConfig)(AVFilterGraph *, void *) = nullptr;
    void (*graphFree)(AVFilterGraph **) = nullptr;
    int (*sourceWriteFrame)(AVFilterContext *, const AVFrame *) = nullptr;
    int (*sinkGetFrame)(AVFilterContext *, AVFrame *) = nullptr;

private:
    FilterLibrary() = default;
    bool open();
};
