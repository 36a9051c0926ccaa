#include "library/imediaimporter.h"

namespace {

// Set at start-up on the GUI thread, before any worker asks; only read afterwards.
std::function<IMediaImporter *()> &provider()
{
    static std::function<IMediaImporter *()> registered;
    return registered;
}

} // namespace

IMediaImporter *IMediaImporter::instance()
{
    return provider() ? provider()() : nullptr;
}

void IMediaImporter::setProvider(std::function<IMediaImporter *()> newProvider)
{
    provider() = std::move(newProvider);
}
