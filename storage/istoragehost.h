#pragma once

class DocumentsStorage;

// What the widgets and pages above the storage need of the application: its one DocumentsStorage,
// the store of the projects it lists (a rename is written through it). The layers below the shell
// cannot reach the application object, so the application registers itself here at start-up. GUI
// thread only.
class IStorageHost
{
public:
    virtual ~IStorageHost() = default;

    // The registered host, or null (tools that run without the application object).
    static IStorageHost *instance();
    // Null unregisters; a host unregisters itself before it goes away.
    static void setInstance(IStorageHost *host);

    virtual DocumentsStorage *documentsStorage() = 0;
};
