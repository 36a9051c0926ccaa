#pragma once

#include "document/idocumenthost.h"
#include "engine/icomponentstates.h"
#include "foundation/enums.h"
#include "storage/istoragehost.h"
#include "uilib/capplicaiton.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class Document;
class QDateTime;
class QThreadPool;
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

    // The current document's uuid, for workers; empty when none was made current. Any thread.
    QString currentDocumentUuid() const;

    // Whether a switch brings the "mts" copies of "vtemp" up to date. The copies serve media stacks
    // that cannot read "mts" themselves; ours reads it, so by default no switch makes them.
    void setTempVideosCheck(std::function<bool()> check);
    // Set while a switch remuxes a copy (the switch then shows its progress window at once).
    bool isRemuxing() const;

    // Starts the daily clean-up of old preview caches on the pool: the documents are listed now, on
    // this thread; the task does nothing unless the data folder was last modified before now's day.
    // The pool must be waited for before the application object goes.
    void startCleanUpCheck(QThreadPool *pool, const QDateTime &now);

public slots:
    // Brings the folder "vtemp" up to date for the document: copies of another document go, and
    // each of its "mts" files gets a stream copy in "mp4" named by its library item.
    void onUpdateTempVideos(Document *doc);

signals:
    void currentDocumentChanged(Document *doc);
    // The project file of the new current document, right after currentDocumentChanged.
    void currentDocumentPathChanged(const QString &path);

private:
    void setCurrentDocumentPointer(Document *document);

    class Private;
    std::unique_ptr<Private> d;
};
