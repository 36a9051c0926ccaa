#pragma once

#include "document/idocumentdependent.h"

#include <QHash>
#include <QObject>
#include <QString>

// Keeps the "used" mark of the current project's library items up to date: an item is used while at
// least one clip of the timeline shows it. It counts the clips per item and writes the mark only when
// a count rises from 0 to 1 or falls from 1 to 0; the marks themselves come with the project file.
// The application makes one at start-up. GUI thread only.
class MediaUsageWatcher : public QObject, public IDocumentDependent
{
    Q_OBJECT
public:
    explicit MediaUsageWatcher(QObject *parent = nullptr);

    // Clips of the followed document that show the item (0 for an unknown uuid).
    int useCount(const QString &libUuid) const { return m_useCounts.value(libUuid); }

protected:
    void onDocumentChanged(Document *document) override;
    void onClipAdded(const QString &clipUuid, const QString &trackUuid) override;
    void onClipDeleted(const QString &clipUuid, const QString &trackUuid) override;

private:
    void setUsed(const QString &libUuid, bool used);

    // Library item uuid to the number of current clips that show it.
    QHash<QString, int> m_useCounts;
    // Clip uuid to the library item it showed when it was seen. A clip's item never changes and
    // clip uuids are unique, so entries are only added or overwritten.
    QHash<QString, QString> m_clipLibraryUuids;
};
