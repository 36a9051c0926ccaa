/*
 * Forwards state calls through one atomic pointer to the registered object, loading it once per
 * call so that the null test and the call see the same value.
 */
#include "engine/icomponentstates.h"

#include <atomic>

namespace {
std::atomic<IComponentStates *> registered{nullptr};
}

void IComponentStates::setInstance(IComponentStates *states)
{
    registered.store(states);
}

IComponentStates *IComponentStates::instance()
{
    return registered.load();
}

void IComponentStates::set(const QString &key, const QString &stage)
{
    if (IComponentStates *states = registered.load())
        states->setComponentState(key, stage);
}

void IComponentStates::remove(const QString &key)
{
    if (IComponentStates *states = registered.load())
        states->removeComponentState(key);
}
