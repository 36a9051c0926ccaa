/*
 * Holds the one registered host as a plain pointer it never deletes, null until set.
 */
#include "storage/istoragehost.h"

namespace {

IStorageHost *registeredStorageHost = nullptr;

} // namespace

IStorageHost *IStorageHost::instance()
{
    return registeredStorageHost;
}

void IStorageHost::setInstance(IStorageHost *host)
{
    registeredStorageHost = host;
}
