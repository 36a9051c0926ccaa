#include "document/mediausagewatcher.h"

#include "document/document.h"
#include "library/medialibrarymodel.h"

MediaUsageWatcher::MediaUsageWatcher(QObject *parent)
    : QObject(parent)
    , IDocumentDependent(this, ClipSignals)
{
}

void MediaUsageWatcher::onDocumentChanged(Document *document)
{
    // The marks were loaded with the project; only the counts are rebuilt.
    m_useCounts.clear();
    if (!document)
        return;
    const QList<DocClipPtr> clips = document->clips();
    for (const DocClipPtr &clip : clips) {
        const QString libUuid = clip->libUuid();
        if (libUuid.isEmpty())
            continue;
        ++m_useCounts[libUuid];
        m_clipLibraryUuids.insert(clip->uuid(), libUuid);
    }
}

void MediaUsageWatcher::onClipAdded(const QString &clipUuid, const QString &)
{
    Document *followed = document();
    if (!followed || !followed->libraryModel())
        return;
    const DocClipPtr clip = followed->clip(clipUuid);
    if (!clip || clip->libUuid().isEmpty())
        return;
    const QString libUuid = clip->libUuid();
    m_clipLibraryUuids.insert(clipUuid, libUuid);
    if (m_useCounts[libUuid]++ == 0)
        setUsed(libUuid, true);
}

void MediaUsageWatcher::onClipDeleted(const QString &clipUuid, const QString &)
{
    Document *followed = document();
    if (!followed || !followed->libraryModel())
        return;
    const auto recorded = m_clipLibraryUuids.constFind(clipUuid);
    if (recorded == m_clipLibraryUuids.cend())
        return;
    const auto count = m_useCounts.find(recorded.value());
    // A clip seen in an earlier document has no count here; the count never goes below zero.
    if (count == m_useCounts.end() || count.value() <= 0)
        return;
    if (--count.value() == 0)
        setUsed(recorded.value(), false);
}

void MediaUsageWatcher::setUsed(const QString &libUuid, bool used)
{
    // Effects, titles and transitions count too, but the project library has no item for them.
    MediaLibraryModel *library = document()->libraryModel();
    const QModelIndex index = library->indexByUuid(libUuid);
    if (index.isValid())
        library->setData(index, used, MediaLibraryModel::IsUsedRole);
}
