#pragma once

#include "document/idocumenthost.h"
#include "engine/icomponentstates.h"
#include "foundation/enums.h"
#include "storage/istoragehost.h"
#include "uilib/capplicaiton.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>

class Document;
class DocumentsStorage;
class MediaLibraryModel;

// The one application object of the process. Every part of the program reaches it as the
// QCoreApplication instance (Application::instance) and asks it for the current document and the
// library models that serve each clip type. GUI thread only.
class Application : public CApplicaiton, public IDocumentHost, public IStorageHost, public IComponentStates
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The running Application, or null when the process runs another application object (tools).
    static Application *instance();

    // Null when no document is open or it was destroyed.
    Document *currentDocument() const override;
    // Loads a document on a worker (the interface keeps running, a progress window shows for slow
    // loads), makes it current, announces it and saves the previous one. Nothing for null, for the
    // current document, or while another switch runs; a document that fails to load is unloaded
    // again and the previous one stays current.
    void setCurrentDocument(Document *document) override;
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *receiver,
                                                          std::function<void(Document *)> slot) override;

    // The projects on disk; made on first use with the application as parent.
    DocumentsStorage *documentsStorage() override;
    // Long jobs that must not see the current project written under them suspend its autosave.
    void setAutosaveSuspended(bool suspended) override;
    bool isAutosaveSuspended() const;

    // The library model that serves a clip type: the current document's own library for media and
    // colour clips, the application-wide preset libraries for effects, titles and transitions.
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override;

    // Export file suffixes in menu order; the first is the default export format.
    static QStringList exportFormats();
    // Suffixes without dots of the files the editor takes in (used to filter dropped files).
    static QStringList supportedAudioFormats();
    static QStringList supportedImageFormats();
    static QStringList supportedVideoFormats();

    // Breadcrumbs of the engine's threads (key -> stage), under the application's mutex; any thread.
    void setComponentState(const QString &key, const QString &stage) override;
    void removeComponentState(const QString &key) override;
    QHash<QString, QString> componentStates() const;

signals:
    void currentDocumentChanged(Document *doc);
    // The project file of the new current document, right after currentDocumentChanged.
    void currentDocumentPathChanged(const QString &path);

private:
    class Private;
    std::unique_ptr<Private> d;
};
