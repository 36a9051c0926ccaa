/*
 * Keeps the pointer to the registered host and finds library items through the model that serves
 * their clip type.
 */
#include "document/idocumenthost.h"

#include "library/medialibrarymodel.h"

namespace {

IDocumentHost *registeredHost = nullptr;

} // namespace

IDocumentHost *IDocumentHost::instance()
{
    return registeredHost;
}

void IDocumentHost::setInstance(IDocumentHost *host)
{
    // Replaces any earlier host without deleting it.
    registeredHost = host;
}

QVariant IDocumentHost::modelData(Enums::ClipType type, const QString &uuid, int role) const
{
    const MediaLibraryModel *model = modelByClipType(type);
    return model ? model->dataByUuid(uuid, role) : QVariant();
}
