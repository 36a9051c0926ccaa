#pragma once

#include "document/enums.h"
#include "uilib/capplicaiton.h"

#include <QStringList>
#include <QVariant>

#include <memory>

class Document;
class MediaLibraryModel;

// The one application object of the process. Every part of the program reaches it as the
// QCoreApplication instance (Application::instance) and asks it for the current document and the
// library models that serve each clip type. GUI thread only.
class Application : public CApplicaiton
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The running Application, or null when the process runs another application object (tools).
    static Application *instance();

    // Null when no document is open or it was destroyed.
    Document *currentDocument() const;
    // Makes a document current and announces it; nothing for null or the current document.
    void setCurrentDocument(Document *document);

    // The library model that serves a clip type: the current document's own library for media and
    // colour clips, the application-wide preset libraries for effects, titles and transitions.
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const;
    // The data of one library item for a role; invalid when there is no such model or item.
    QVariant modelData(Enums::ClipType type, const QString &uuid, int role) const;

    // Export file suffixes in menu order; the first is the default export format.
    static QStringList exportFormats();
    // Suffixes without dots of the files the editor takes in (used to filter dropped files).
    static QStringList supportedAudioFormats();
    static QStringList supportedImageFormats();
    static QStringList supportedVideoFormats();

signals:
    void currentDocumentChanged(Document *doc);

private:
    class Private;
    std::unique_ptr<Private> d;
};
