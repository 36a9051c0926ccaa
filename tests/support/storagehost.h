#pragma once
// The project store for what asks IStorageHost, as the application keeps it: one DocumentsStorage
// over the data folder, registered for the life of the object (the previous host is put back
// afterwards). Header only.
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"

#include <memory>

namespace kvtest {

class StorageHost : public IStorageHost
{
public:
    StorageHost()
        : m_previous(IStorageHost::instance())
        , m_storage(std::make_unique<DocumentsStorage>())
    {
        IStorageHost::setInstance(this);
    }
    ~StorageHost() override
    {
        IStorageHost::setInstance(m_previous);
        m_storage.reset();
    }
    StorageHost(const StorageHost &) = delete;
    StorageHost &operator=(const StorageHost &) = delete;

    DocumentsStorage *documentsStorage() override { return m_storage.get(); }

private:
    IStorageHost *m_previous = nullptr;
    std::unique_ptr<DocumentsStorage> m_storage;
};

} // namespace kvtest
