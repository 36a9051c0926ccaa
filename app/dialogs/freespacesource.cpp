/*
 * Answers free space questions from the real file system through DocumentsStorage, with one shared
 * object for the whole process.
 */
#include "app/dialogs/freespacesource.h"

#include "storage/documentsstorage.h"

namespace {

class VolumeFreeSpace : public FreeSpaceSource
{
public:
    qint64 bytesAvailable(const QString &path) const override { return DocumentsStorage::bytesAvailable(path); }
};

} // namespace

const FreeSpaceSource &FreeSpaceSource::volume()
{
    static const VolumeFreeSpace source;
    return source;
}
