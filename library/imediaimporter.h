#pragma once

#include <QString>

#include <functional>

struct MediaLibraryItem;

// Prepares a file for the library: probes it and fills the item's kind, duration, size and codecs.
// The media engine does the probing; the application registers it at start-up. Called on worker
// threads, several files at once.
class IMediaImporter
{
public:
    virtual ~IMediaImporter() = default;

    // The registered importer (made by the provider on first use); null when none is registered.
    static IMediaImporter *instance();
    // An empty provider unregisters.
    static void setProvider(std::function<IMediaImporter *()> provider);

    // True when the file can be used; `error` and `warning` receive the texts the user is shown.
    virtual bool importMedia(const QString &path, MediaLibraryItem &item, QString &error, QString &warning) = 0;
};
