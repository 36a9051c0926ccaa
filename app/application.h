#pragma once

#include "app/autosave/autosave.h"
#include "document/idocumenthost.h"
#include "engine/icomponentstates.h"
#include "foundation/enums.h"
#include "storage/istoragehost.h"
#include "uilib/capplicaiton.h"

#include <QHash>
#include <QStringList>
#include <QVariant>

#include <cstdint>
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

    // How the start-up reaches the media engine: starting it and probing what the machine offers
    // (the capability word of core). The editor uses the engine's own; a test build injects others.
    struct EngineStart
    {
        std::function<bool()> start;
        std::function<std::uint32_t()> probe;
    };
    void setEngineStart(EngineStart engineStart);

    // The editor's start-up, run once by main after the settings exist and the splash shows: starts
    // the engine (false without a message when it cannot start), refuses to run without OpenGL 3.3
    // or CPU decoding (a warning, then false), fills the preset libraries, makes the storage, arms the
    // autosave and has the shell's tools make the main window.
    bool init() override;

    // From then on the application's tools object is the shell's Ui (theme, main window, shared
    // windows); before, and in programs that never ask, it is the library's own. The start-up asks
    // before anything needs the tools.
    void useShellTools();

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
    // Long jobs that must not see the current project written under them suspend its autosave;
    // resuming starts a full period.
    void setAutosaveSuspended(bool suspended) override;
    bool isAutosaveSuspended() const;
    // Saves the current document now (unless autosave is suspended) and restarts the period; a save
    // that fails tells the user why and keeps the previous file.
    void saveCurrentDocument();
    // The main window is about to close and the editor to quit: the project is saved first. When that
    // fails the user chooses: try again, or quit without saving (true: the window may close); a
    // question closed without an answer keeps the window (false).
    bool saveBeforeWindowCloses();
    // The session ends (SIGTERM, SIGHUP): the editor quits as a clean quit does, saving the project,
    // but asks nothing (a failure goes to the log).
    void quitForSessionEnd();
    // The start-up's project: the one current last time, else the newest, else a new one.
    void openLastDocument();
    // The autosave's timer (the editor's is a single-shot QTimer); tests hand in one they fire.
    void setAutosaveTimer(std::unique_ptr<AutosaveTimer> timer);
    // What the autosave asks before it writes: no player, the player idle, playing or exporting. The
    // editor asks the main window's player and the export encoder; null puts that back.
    void setActivityProbe(std::function<Autosave::Activity()> probe);

    // The library model that serves a clip type: the current document's own library for media and
    // colour clips, the application-wide preset libraries for effects, titles and transitions.
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override;
    // The item's data of that role in the library that serves the type; invalid without that library.
    QVariant modelData(Enums::ClipType type, const QString &uuid, int role) const;

    // A motion effect of the effects library other than "No effect" and "Random", and a transition
    // other than "None" and "Random": never the one drawn last while there is a choice, the only one
    // when there is one, empty when there is none. Any thread.
    static QString randomEffectUuid();
    static QString randomTransitionUuid();

    // The product's download page (build-time settings; empty means the editor has none).
    QString downloadUrl() const;
    void setDownloadUrl(const QString &url);
    QString updateDownloadUrl() const;
    void setUpdateDownloadUrl(const QString &url);

    // Export file suffixes in menu order; the first is the default export format.
    static QStringList exportFormats();
    // Suffix of project package files.
    static QString projectFileSuffix();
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

protected:
    CSystemTools *createSystemTools() override;
    void onAboutToQuit() override;

private:
    void setCurrentDocumentPointer(Document *document);
    bool refuseWithoutGraphics(std::uint32_t capabilities);
    void fillPresetLibraries();
    static Autosave::Activity currentActivity();

    class Private;
    std::unique_ptr<Private> d;
};
