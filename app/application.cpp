#include "app/application.h"

#include "document/document.h"
#include "document/mediausagewatcher.h"
#include "document/metatypes.h"
#include "storage/medialibrarymodel.h"
#include "widgets/progressdialog.h"

#include <QImageReader>
#include <QPointer>

// The application's own state. The three preset libraries are children of the application; the
// start-up fills them from their repositories.
class Application::Private
{
public:
    MediaLibraryModel *textPresetsModel = nullptr;
    MediaLibraryModel *transitionsModel = nullptr;
    MediaLibraryModel *effectsModel = nullptr;
    QPointer<Document> currentDocument;
};

Application::Application(int &argc, char **argv)
    : CApplicaiton(argc, argv)
    , d(std::make_unique<Private>())
{
    // Before any document exists: clip properties, queued signals and the settings carry these types.
    registerMetaTypes();
    d->textPresetsModel = new MediaLibraryModel(this);
    d->transitionsModel = new MediaLibraryModel(this);
    d->effectsModel = new MediaLibraryModel(this);
    // Keeps the used marks of the current project's library for the whole run.
    new MediaUsageWatcher(this);
}

Application::~Application()
{
    // The progress window is a widget: it must go while the application object still exists.
    ProgressDialog::releaseInstance();
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

Document *Application::currentDocument() const
{
    return d->currentDocument;
}

void Application::setCurrentDocument(Document *document)
{
    if (!document || document == d->currentDocument)
        return;
    d->currentDocument = document;
    Q_EMIT currentDocumentChanged(document);
}

MediaLibraryModel *Application::modelByClipType(Enums::ClipType type) const
{
    switch (type) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        // The current document's own library; there is none without a current document.
        return d->currentDocument ? d->currentDocument->libraryModel() : nullptr;
    case Enums::EffectClip:
        return d->effectsModel;
    case Enums::TextClip:
        return d->textPresetsModel;
    case Enums::TransitionClip:
        return d->transitionsModel;
    default:
        return nullptr;
    }
}

QVariant Application::modelData(Enums::ClipType type, const QString &uuid, int role) const
{
    const MediaLibraryModel *model = modelByClipType(type);
    return model ? model->dataByUuid(uuid, role) : QVariant();
}

QStringList Application::exportFormats()
{
    return {QStringLiteral("mp4"), QStringLiteral("webm"), QStringLiteral("mp3")};
}

QStringList Application::supportedAudioFormats()
{
    return {QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("ac3"), QStringLiteral("dts"),
            QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("m4a")};
}

QStringList Application::supportedImageFormats()
{
    QStringList formats;
    const QList<QByteArray> supported = QImageReader::supportedImageFormats();
    for (const QByteArray &format : supported)
        formats.append(QString::fromLatin1(format));
    return formats;
}

QStringList Application::supportedVideoFormats()
{
    return {QStringLiteral("mov"), QStringLiteral("mp4"),  QStringLiteral("avi"), QStringLiteral("webm"),
            QStringLiteral("vob"), QStringLiteral("mts"),  QStringLiteral("mkv"), QStringLiteral("m4v"),
            QStringLiteral("mpg"), QStringLiteral("mpeg"), QStringLiteral("wmv"), QStringLiteral("m2ts")};
}
