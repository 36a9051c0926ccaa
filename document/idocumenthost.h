#pragma once

#include "foundation/enums.h"

#include <QMetaObject>
#include <QVariant>

#include <functional>

class Document;
class MediaLibraryModel;
class QObject;

// What the project model and the storage need of the application that holds them: the current
// document, its change notice, the preset libraries and the autosave switch. The layers below the
// shell cannot reach the application object itself, so the application registers itself here at
// start-up; tests that need another one register a fake from tests/. GUI thread only.
class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;

    // The registered host, or null (tools that run without the application object).
    static IDocumentHost *instance();
    // Null unregisters; a host unregisters itself before it goes away.
    static void setInstance(IDocumentHost *host);

    virtual Document *currentDocument() const = 0;
    virtual void setCurrentDocument(Document *document) = 0;
    // Calls `slot` in the context of `receiver` each time another document (or none) becomes current.
    virtual QMetaObject::Connection connectCurrentDocumentChanged(QObject *receiver,
                                                                  std::function<void(Document *)> slot) = 0;

    // The library model that serves a clip type: the current document's own library for media and
    // colour clips, the application-wide preset libraries for effects, titles and transitions.
    virtual MediaLibraryModel *modelByClipType(Enums::ClipType type) const = 0;
    // Long jobs that must not see the current project written under them suspend its autosave.
    virtual void setAutosaveSuspended(bool suspended) = 0;

    // The data of one library item for a role; invalid when there is no such model or item.
    QVariant modelData(Enums::ClipType type, const QString &uuid, int role) const;
};
