// The reading side of DocumentSerializer: the file is decoded into plain values on the reading thread
// (Content below) and then put into the document on the document's own thread.

#include "storage/documentserializer.h"

#include "document/docclip.h"
#include "document/doctrack.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/propertyfunctions.h"
#include "document/transitioninfo.h"
#include "foundation/iprogresswindow.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "storage/imageloading.h"
#include "storage/jsonbuffermemory.h"
#include "storage/projectfileaccess.h"
#include "storage/projectjsoncodec.h"
#include "storage/projectmetascanner.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QUndoStack>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace PK = PropertyKeys;

namespace {

// The title preset a text clip falls back to when the preset it names is not installed ("No preset").
const QLatin1String FallbackTextPreset("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}");

// Track places are small numbers; a hostile index near the int limit would make the next track
// added above it overflow.
constexpr int MaxTrackIndex = 1 << 20;

// A reading worker asks the GUI thread about cancel at most this often, and never waits for the
// answer except before it changes the document.
constexpr qint64 CancelQueryIntervalMs = 50;
// While it waits for that last answer the worker looks this often whether the application is
// going away; how long the GUI thread takes to answer does not decide the outcome.
constexpr std::chrono::milliseconds ApplicationCheckInterval{50};

const QLatin1String MetaKey("Meta");
const QLatin1String LibraryKey("Library");
const QLatin1String TimelineKey("Timeline");
const QLatin1String ClipsKey("Clips");
const QLatin1String TracksKey("Tracks");
const QLatin1String TrackIndexesKey("TrackIndexes");
const QLatin1String ClipTracksKey("ClipTracks");
const QLatin1String UuidKey("Uuid");
const QLatin1String TypeKey("Type");
const QLatin1String PropertiesKey("Properties");
const QLatin1String LibUuidKey("LibUuid");
const QLatin1String IndexKey("Index");

bool isOnGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool livesOnGuiThread(const QObject *object)
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && object->thread() == app->thread();
}

// Qt hands a queued call to the other thread through its event queue inside libQt5Core, whose
// ordering ThreadSanitizer cannot see; a TSan build is told of the hand-over here.
void handOver(const void *token)
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_release(const_cast<void *>(token));
#else
    Q_UNUSED(token);
#endif
}

void takeOver(const void *token)
{
#ifdef KV_TSAN_ANNOTATE
    __tsan_acquire(const_cast<void *>(token));
#else
    Q_UNUSED(token);
#endif
}

// Runs the call on the object's thread: at once when that is this thread, else as one blocking
// queued call, which needs that thread to be processing events.
template<typename Call> void runOnThreadOf(QObject *object, Call call)
{
    if (QThread::currentThread() == object->thread()) {
        call();
        return;
    }
    int token = 0;
    handOver(&token);
    QMetaObject::invokeMethod(
        object,
        [&] {
            takeOver(&token);
            call();
            handOver(&token);
        },
        Qt::BlockingQueuedConnection);
    takeOver(&token);
}

// Whether the shared progress dialog is shown and its cancel was pressed; on the GUI thread. Only
// an application with widgets has the dialog.
bool progressDialogCancelled()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    IProgressWindow *dialog = IProgressWindow::instance();
    return dialog->threadSafeIsVisible() && dialog->wasCanceled();
}

int defaultTrackIndex(Enums::TrackType type)
{
    switch (type) {
    case Enums::AudioTrack:
        return 0;
    case Enums::VideoTrack:
        return 1;
    case Enums::TransitionsTrack:
        return 2;
    case Enums::EffectTrack:
        return 3;
    case Enums::TextTrack:
        return 4;
    default:
        return -1;
    }
}

// "Index" as the file gives it; -1 for none, and for a value that is no sane place.
int trackIndexFromJson(const QJsonValue &value)
{
    if (!value.isDouble())
        return -1;
    const double number = value.toDouble();
    if (!(number >= 0.0 && number <= MaxTrackIndex))
        return -1;
    return ProjectJsonCodec::intFromJson(value);
}

void applyThumbnail(ThumbnailParams &params, const QJsonObject &thumbnail)
{
    if (thumbnail.contains(QLatin1String("FilePath")))
        params.filePath = thumbnail.value(QLatin1String("FilePath")).toString();
    if (thumbnail.contains(QLatin1String("TotalDuration")))
        params.mediaDuration = ProjectJsonCodec::timeFromJson(thumbnail.value(QLatin1String("TotalDuration")));
    if (thumbnail.contains(QLatin1String("Point")))
        params.point = ProjectJsonCodec::timeFromJson(thumbnail.value(QLatin1String("Point")));
    if (thumbnail.contains(QLatin1String("LibUuid")))
        params.libUuid = thumbnail.value(QLatin1String("LibUuid")).toString();
    if (thumbnail.contains(QLatin1String("Type")))
        params.clipType = clipTypeFromString(thumbnail.value(QLatin1String("Type")).toString());
    if (thumbnail.contains(QLatin1String("Brush")))
        params.brush = ProjectJsonCodec::brushFromJson(thumbnail.value(QLatin1String("Brush")));
    if (thumbnail.contains(QLatin1String("Title")))
        params.title = thumbnail.value(QLatin1String("Title")).toString();
}

// The library item a clip of the file shows; an item of type UndefinedClip when there is none.
MediaLibraryItem libraryItemForClip(Document *document, Enums::ClipType type, const QString &libUuid,
                                    const ClipPropertyStore &properties)
{
    const IDocumentHost *application = IDocumentHost::instance();
    switch (type) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        return document->libraryModel()->itemByUuid(libUuid);
    case Enums::TextClip: {
        const MediaLibraryModel *presets = application ? application->modelByClipType(type) : nullptr;
        if (!presets)
            return MediaLibraryItem();
        const QVariant *preset = properties.find(PK::TextPreset);
        MediaLibraryItem item = presets->itemByUuid(preset ? preset->toString() : libUuid);
        if (item.clipType == Enums::UndefinedClip)
            item = presets->itemByUuid(FallbackTextPreset);
        return item;
    }
    case Enums::EffectClip:
    case Enums::TransitionClip: {
        const MediaLibraryModel *model = application ? application->modelByClipType(type) : nullptr;
        return model ? model->itemByUuid(libUuid) : MediaLibraryItem();
    }
    default:
        return MediaLibraryItem();
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What a read decoded, before it is put into the document.

struct DocumentSerializer::ClipContent
{
    QString uuid;
    QString libUuid;
    Enums::ClipType type = Enums::UndefinedClip;
    ClipPropertyStore properties;
};

struct DocumentSerializer::TrackContent
{
    QString uuid;
    Enums::TrackType type = Enums::UndefinedTrack;
    QHash<QString, QVariant> properties;
    // The place in the track order; -1 for none.
    int index = -1;
    QVector<ClipContent> clips;
};

struct DocumentSerializer::Content
{
    QJsonObject meta;

    bool hasLibrary = false;
    QVector<MediaLibraryItem> libraryItems;

    bool hasTimeline = false;
    bool hasTrackIndexes = false;
    bool hasClipTracks = false;
    QMap<int, QString> trackIndexes;
    QHash<QString, QString> clipTracks;
    QVector<TrackContent> tracks;
    // The timeline-level clips of the older layout, placed through clipTracks.
    QVector<ClipContent> looseClips;

    // Set by applying: the clips the read created.
    QSet<QString> createdClips;
};

// The cancel questions of a read on a worker thread. Each question is posted to the GUI thread,
// which answers it when it next processes events; the worker goes on decoding meanwhile and reads
// the latest answer at its next checkpoints. Shared with the posted calls, which may outlive the
// serializer.
struct DocumentSerializer::CancelProbe
{
    std::atomic<int> answer{NoAnswer};
    std::atomic<bool> pending{false};
    enum { NoAnswer = -1, GoOn = 0, Cancelled = 1 };
    std::mutex answered;
    std::condition_variable answerArrived;

    void ask(const std::shared_ptr<CancelProbe> &self)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        pending = true;
        handOver(self.get());
        QMetaObject::invokeMethod(
            app,
            [self] {
                takeOver(self.get());
                const int reply = progressDialogCancelled() ? Cancelled : GoOn;
                std::lock_guard<std::mutex> lock(self->answered);
                self->answer = reply;
                self->pending = false;
                self->answerArrived.notify_all();
            },
            Qt::QueuedConnection);
    }

    // Waits for the answer however long the GUI thread is busy: a slow GUI thread must not lose a
    // press of cancel. Only an application that is being torn down (its destructor waits for the
    // pool this read runs on) never answers, and it has no dialog left to press.
    void waitForAnswer()
    {
        std::unique_lock<std::mutex> lock(answered);
        while (pending && !applicationGoing())
            answerArrived.wait_for(lock, ApplicationCheckInterval);
    }

    static bool applicationGoing() { return !QCoreApplication::instance() || QCoreApplication::closingDown(); }
};

namespace {

// What is wrong with a project file's text that does not parse, as the user is told it.
QString jsonProblem(const QByteArray &text, const QJsonParseError &error)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("файл пуст");
    if (error.error == QJsonParseError::DeepNesting)
        return QStringLiteral("слишком глубокая вложенность данных");
    // The parser ran out of text inside a value: the end of the file is missing.
    if (error.offset >= text.size())
        return QStringLiteral("файл обрезан");
    return QStringLiteral("файл повреждён: ошибка в данных на позиции %1").arg(error.offset);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files and bytes

QJsonObject DocumentSerializer::readJsonFile(const QString &path)
{
    QByteArray bytes;
    if (!readFileBytes(path, bytes))
        return QJsonObject();
    QJsonObject top;
    if (!parseTopObject(bytes, top)) {
        m_errorText = QStringLiteral("Invalid json: can't init json doc");
        return QJsonObject();
    }
    return top;
}

bool DocumentSerializer::readFileBytes(const QString &path, QByteArray &bytes)
{
    m_readPath = path;
    m_readFailure = StorageFailure();
    if (!QFileInfo::exists(path)) {
        m_errorText = QStringLiteral("File not found");
        failRead(ENOENT);
        return false;
    }
    // A pipe, a device or a link in the project folder is not a project file: opening a pipe the
    // ordinary way would wait for a writer for ever.
    QString reason;
    QFile file;
    int openError = 0;
    if (!ProjectFileAccess::openRegularFile(path, DocumentSerializer::MaxProjectFileBytes, file, reason, &openError)) {
        m_errorText = QStringLiteral("Can't open file for reading: ") + reason;
        failRead(openError);
        return false;
    }
    // One buffer filled by plain reads, not QFile's growing reads. The file is not mapped: a program
    // that truncated it during the read would then kill the editor with a bus error instead of
    // giving a short read. The buffer has one byte more than the file: the end of the file is then a
    // read of nothing while there is still room, instead of growing (reallocating) a buffer of the
    // whole file only to learn that nothing follows.
    const qint64 size = file.size();
    bytes = QByteArray(int(size + 1), Qt::Uninitialized);
    adviseHugePages(bytes.data(), bytes.size());
    qint64 filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since it was measured: read on in blocks, within the same limit.
            if (bytes.size() >= DocumentSerializer::MaxProjectFileBytes) {
                m_errorText = QStringLiteral("Can't open file for reading: File too large");
                failRead(EFBIG);
                bytes.clear();
                return false;
            }
            bytes.resize(int(qMin<qint64>(bytes.size() + (qint64(1) << 16), DocumentSerializer::MaxProjectFileBytes)));
        }
        const ssize_t got = ::read(file.handle(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            m_errorText = QStringLiteral("Can't open file for reading: ") + ProjectFileAccess::systemErrorText(error);
            failRead(error);
            bytes.clear();
            return false;
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(int(filled));
    return true;
}

// The top object of a project file's text: UTF-8, with or without a byte-order mark; bytes that are
// not UTF-8 inside strings read as replacement characters, as a text stream would read them. The
// parser refuses nesting deeper than ProjectMetaScanner::MaxNestingDepth, and so does the listing's
// scan of the same file (the storage tests hold the two to it).
bool DocumentSerializer::parseTopObject(const QByteArray &bytes, QJsonObject &top, QString *problem) const
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::IllegalUTF8String)
        document = QJsonDocument::fromJson(QString::fromUtf8(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) {
        if (problem)
            *problem = jsonProblem(text, error);
        return false;
    }
    top = document.object();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Meta

bool DocumentSerializer::checkMeta(const QJsonObject &meta)
{
    for (const QLatin1String key : {QLatin1String("DocType"), QLatin1String("Uuid")}) {
        if (!meta.contains(key)) {
            m_errorText += QStringLiteral("JSON error:") + key + QStringLiteral("not found");
            failRead(QStringLiteral("в описании проекта нет «%1»").arg(key));
            return false;
        }
    }
    return true;
}

bool DocumentSerializer::readMetaPart(const QString &path, QJsonObject &meta)
{
    m_readPath = path;
    m_readFailure = StorageFailure();
    if (!QFileInfo::exists(path)) {
        m_errorText = QStringLiteral("File not found");
        failRead(ENOENT);
        return false;
    }
    QFile file;
    QString reason;
    int openError = 0;
    if (!ProjectFileAccess::openRegularFile(path, DocumentSerializer::MaxProjectFileBytes, file, reason, &openError)) {
        m_errorText = QStringLiteral("Can't open file for reading: ") + reason;
        failRead(openError);
        return false;
    }
    ProjectMetaScanner scanner(QByteArray(MetaKey.data(), MetaKey.size()));
    if (!scanner.scan(file)) {
        m_errorText = QStringLiteral("Invalid json: can't init json doc");
        switch (scanner.problem()) {
        case ProjectMetaScanner::Problem::ReadError:
            failRead(EIO);
            break;
        case ProjectMetaScanner::Problem::Empty:
            failRead(QStringLiteral("файл пуст"));
            break;
        case ProjectMetaScanner::Problem::CutShort:
            failRead(QStringLiteral("файл обрезан"));
            break;
        case ProjectMetaScanner::Problem::TooDeep:
            failRead(QStringLiteral("слишком глубокая вложенность данных"));
            break;
        default:
            failRead(QStringLiteral("файл повреждён: в нём не текст проекта"));
            break;
        }
        return false;
    }
    // An array, or an object without members, reads as an empty top object: no project, as when the
    // whole file is read.
    if (!scanner.topIsObject() || scanner.topIsEmpty()) {
        failRead(QStringLiteral("в файле нет данных проекта"));
        return false;
    }
    if (!scanner.hasMember()) {
        m_errorText = QStringLiteral("Invalid json: no doc meta");
        failRead(QStringLiteral("в файле нет описания проекта"));
        return false;
    }
    QJsonObject top;
    QString problem;
    if (!parseTopObject("{\"Meta\":" + scanner.memberText() + "}", top, &problem)) {
        m_errorText = QStringLiteral("Invalid json: can't init json doc");
        failRead(problem);
        return false;
    }
    meta = top.value(MetaKey).toObject();
    return true;
}

Document *DocumentSerializer::loadMeta(const QString &path, QObject *parent)
{
    m_errorText.clear();
    // Listing needs the Meta part alone; the scan skips the library and the timeline unparsed.
    QJsonObject meta;
    if (!readMetaPart(path, meta) || !checkMeta(meta))
        return nullptr;

    auto *document = new Document(nullptr);
    Content content;
    content.meta = meta;
    applyContent(document, content, false);
    document->setStoragePath(path);
    if (parent) {
        // The thumbnail worker lists projects too; the document must live where its parent lives.
        if (parent->thread() != document->thread())
            document->moveToThread(parent->thread());
        document->setParent(parent);
    }
    return document;
}

// ---------------------------------------------------------------------------------------------
// Whole reads

bool DocumentSerializer::load(Document *document, const QString &path)
{
    m_uuidMap.clear();
    if (!document)
        return false;
    QByteArray bytes;
    if (!readFileBytes(path, bytes))
        return false;
    startCancelQuestions();
    if (cancelled())
        return false;
    return readIntoDocument(document, bytes, &path);
}

Document *DocumentSerializer::createFromBytes(const QByteArray &bytes)
{
    auto *document = new Document(nullptr);
    if (loadFromBytes(document, bytes))
        return document;
    delete document;
    return nullptr;
}

bool DocumentSerializer::loadFromBytes(Document *document, const QByteArray &bytes)
{
    if (!document)
        return false;
    startCancelQuestions();
    return readIntoDocument(document, bytes, nullptr);
}

bool DocumentSerializer::readIntoDocument(Document *document, const QByteArray &bytes, const QString *storagePath)
{
    m_uuidMap.clear();
    m_errorText.clear();
    m_skippedClips.clear();

    Content content;
    // The parsed tree goes as soon as it is decoded, before the document is filled: the clips then
    // reuse its memory instead of touching fresh pages, and a large read peaks lower.
    m_readPath = storagePath ? *storagePath : QString();
    m_readFailure = StorageFailure();
    const bool decoded = [&] {
        QJsonObject top;
        QString problem;
        if (!parseTopObject(bytes, top, &problem)) {
            failRead(problem);
            return false;
        }
        if (top.isEmpty()) {
            failRead(QStringLiteral("в файле нет данных проекта"));
            return false;
        }
        if (!top.contains(MetaKey)) {
            m_errorText = QStringLiteral("Invalid json: no doc meta");
            failRead(QStringLiteral("в файле нет описания проекта"));
            return false;
        }
        content.meta = top.value(MetaKey).toObject();
        if (!checkMeta(content.meta))
            return false;
        // Only this serializer sets the loaded flags, on the document's thread, and nothing reads
        // into or unloads the same document meanwhile.
        const Document::SaveState state = document->saveState();
        if (!state.libraryLoaded && top.contains(LibraryKey) &&
            !decodeLibrary(top.value(LibraryKey).toObject(), content))
            return false;
        return state.timelineLoaded || !top.contains(TimelineKey) ||
               decodeTimeline(top.value(TimelineKey).toObject(), content);
    }();
    if (!decoded)
        return false;
    // A cancel pressed while the last part was decoded still counts; nothing has been changed yet.
    // The answer is awaited only for a document of the GUI thread, which has to take part in
    // putting it in anyway; a worker's own document never waits on a GUI thread that may be busy
    // (waiting for that worker's pool at exit).
    if (cancelled(livesOnGuiThread(document)))
        return false;

    const QByteArray hash = storagePath ? contentHash({bytes}) : QByteArray();
    runOnThreadOf(document, [&] {
        applyContent(document, content, true);
        document->setStoragePath(storagePath ? *storagePath : QString());
        // The text just parsed whole: a later save may keep its parts as text.
        if (storagePath)
            rememberStoredFile(document, *storagePath, hash);
        else
            document->setStoredFile(Document::StoredFile());
    });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Decoding (the reading thread)

bool DocumentSerializer::decodeLibrary(const QJsonObject &library, Content &content)
{
    content.hasLibrary = true;
    if (!library.contains(ClipsKey))
        return true;
    const QJsonArray items = library.value(ClipsKey).toArray();
    content.libraryItems.reserve(items.size());
    for (const QJsonValue &element : items) {
        MediaLibraryItem item = ProjectJsonCodec::libraryItemFromJson(element);
        // An older file may not store a photo's rotation: the picture tells it, once decoded.
        if (item.clipType == Enums::PhotoClip && !item.properties.contains(PK::Rotation) &&
            !item.file.filePath().isEmpty() && item.file.isFile())
            item.properties.insert(PK::Rotation, photoRotation(item.file.filePath()));
        content.libraryItems.append(item);
        if (cancelled())
            return false;
    }
    return true;
}

bool DocumentSerializer::decodeTimeline(const QJsonObject &timeline, Content &content)
{
    content.hasTimeline = true;
    if (timeline.contains(TrackIndexesKey)) {
        content.hasTrackIndexes = true;
        const QMap<int, QString> indexes = ProjectJsonCodec::trackIndexesFromJson(timeline.value(TrackIndexesKey));
        QSet<QString> placed;
        for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
            // One place per track, and only a sane one.
            if (it.key() >= 0 && it.key() <= MaxTrackIndex && !placed.contains(it.value())) {
                content.trackIndexes.insert(it.key(), it.value());
                placed.insert(it.value());
            }
        }
    }
    if (cancelled())
        return false;

    if (timeline.contains(ClipTracksKey)) {
        content.hasClipTracks = true;
        const QHash<QString, QString> placement = ProjectJsonCodec::clipTracksFromJson(timeline.value(ClipTracksKey));
        // The placements name the clips by the file's uuids: renewed clips must find theirs.
        for (auto it = placement.cbegin(); it != placement.cend(); ++it)
            content.clipTracks.insert(m_renewUuids ? renewedUuid(it.key()) : it.key(), it.value());
    }
    if (cancelled())
        return false;

    const QJsonArray tracks = timeline.value(TracksKey).toArray();
    for (const QJsonValue &element : tracks) {
        const QJsonObject object = element.toObject();
        if (!object.contains(UuidKey) || !object.contains(TypeKey) || !object.contains(PropertiesKey))
            continue;
        TrackContent track;
        track.uuid = object.value(UuidKey).toString();
        track.type = trackTypeFromString(object.value(TypeKey).toString());
        track.properties = ProjectJsonCodec::trackPropertiesFromJson(object.value(PropertiesKey));
        if (!content.hasTrackIndexes) {
            track.index = trackIndexFromJson(object.value(IndexKey));
            if (track.index < 0)
                track.index = defaultTrackIndex(track.type);
        }
        if (!content.hasClipTracks && object.contains(ClipsKey) && !decodeClips(object.value(ClipsKey), track.clips))
            return false;
        content.tracks.append(std::move(track));
    }
    if (cancelled())
        return false;

    if (content.hasClipTracks && timeline.contains(ClipsKey) &&
        !decodeClips(timeline.value(ClipsKey), content.looseClips))
        return false;
    return !cancelled();
}

bool DocumentSerializer::decodeClips(const QJsonValue &array, QVector<ClipContent> &clips)
{
    const QJsonArray elements = array.toArray();
    clips.reserve(clips.size() + elements.size());
    for (const QJsonValue &element : elements) {
        const QJsonObject object = element.toObject();
        ClipContent clip;
        clip.libUuid = object.value(LibUuidKey).toString();
        clip.type = clipTypeFromString(object.value(TypeKey).toString());
        clip.uuid = object.value(UuidKey).toString();
        if (m_renewUuids)
            clip.uuid = renewedUuid(clip.uuid);
        if (object.contains(PropertiesKey)) {
            clip.properties = ProjectJsonCodec::clipPropertyStoreFromJson(object.value(PropertiesKey));
            if (m_renewUuids) {
                clip.properties.forEachMutable([this](const QString &key, QVariant &value) {
                    if (key == PK::LinkedClips || key == PK::TextEffects || key == PK::VideoEffects ||
                        key == PK::MotionEffects) {
                        QStringList list = value.toStringList();
                        for (QString &uuid : list)
                            uuid = renewedUuid(uuid);
                        value = list;
                    } else if (key == PK::TransitionPath) {
                        const QStringList parts = value.toString().split(QLatin1Char('_'));
                        if (parts.size() == 2)
                            value = QString(renewedUuid(parts.at(0)) + QLatin1Char('_') + renewedUuid(parts.at(1)));
                    } else if (key == PK::LeftTransition || key == PK::RightTransition) {
                        TransitionInfo info = value.value<TransitionInfo>();
                        info.libUuid = renewedUuid(info.libUuid);
                        info.overlappedClip = renewedUuid(info.overlappedClip);
                        value = QVariant::fromValue(info);
                    }
                });
            }
        }
        clips.append(std::move(clip));
        if (cancelled())
            return false;
    }
    return true;
}

QString DocumentSerializer::renewedUuid(const QString &uuid)
{
    if (uuid.isEmpty())
        return uuid;
    const auto found = m_uuidMap.constFind(uuid);
    if (found != m_uuidMap.cend())
        return found.value();
    const QString fresh = QUuid::createUuid().toString();
    m_uuidMap.insert(uuid, fresh);
    return fresh;
}

void DocumentSerializer::startCancelQuestions()
{
    m_cancelProbe = std::make_shared<CancelProbe>();
    m_lastCancelQuery.invalidate();
}

bool DocumentSerializer::cancelled(bool beforeChanges)
{
    bool cancel = false;
    if (isOnGuiThread()) {
        cancel = progressDialogCancelled();
    } else {
        if (!m_cancelProbe)
            startCancelQuestions();
        CancelProbe &probe = *m_cancelProbe;
        if (beforeChanges) {
            // The last word before the document changes: a press of cancel up to now counts.
            if (!probe.pending)
                probe.ask(m_cancelProbe);
            probe.waitForAnswer();
        } else if (!probe.pending &&
                   (!m_lastCancelQuery.isValid() || m_lastCancelQuery.elapsed() >= CancelQueryIntervalMs)) {
            probe.ask(m_cancelProbe);
            m_lastCancelQuery.start();
        }
        cancel = probe.answer == CancelProbe::Cancelled;
    }
    if (cancel) {
        m_errorText = QStringLiteral("Cancelled by user");
        m_readFailure = StorageFailure::cancelled();
    }
    return cancel;
}

void DocumentSerializer::failRead(int error)
{
    // A link in the project folder is refused by the open itself.
    if (error == ELOOP)
        failRead(QStringLiteral("это символическая ссылка, а не файл"));
    else if (error == 0)
        failRead(QStringLiteral("это не обычный файл"));
    else
        m_readFailure = StorageFailure::system(StorageFailure::ReadProject, m_readPath, error);
}

void DocumentSerializer::failRead(const QString &reason)
{
    m_readFailure = StorageFailure::reason(StorageFailure::ReadProject, m_readPath, reason);
}

// ---------------------------------------------------------------------------------------------
// Applying (the document's thread)

void DocumentSerializer::applyContent(Document *document, Content &content, bool wholeRead)
{
    const QJsonObject &meta = content.meta;
    // What the file leaves out keeps the document's own value.
    DocumentMeta read = document->meta();
    read.docType =
        meta.value(QLatin1String("DocType")).toString() == QLatin1String("Pro") ? DocType::Pro : DocType::Simple;
    read.uuid = meta.value(QLatin1String("Uuid")).toString();
    if (meta.contains(QLatin1String("Title")))
        read.title = meta.value(QLatin1String("Title")).toString();
    read.createdTime = meta.contains(QLatin1String("CreatedTimestamp"))
                           ? ProjectJsonCodec::timestampFromJson(meta.value(QLatin1String("CreatedTimestamp")))
                           : QDateTime::currentDateTimeUtc();
    read.modifiedTime = meta.contains(QLatin1String("ModifiedTimestamp"))
                            ? ProjectJsonCodec::timestampFromJson(meta.value(QLatin1String("ModifiedTimestamp")))
                            : read.createdTime;
    if (meta.contains(QLatin1String("FilePath")))
        read.lastExportedPath = meta.value(QLatin1String("FilePath")).toString();
    if (meta.contains(QLatin1String("Size")))
        read.size = ProjectJsonCodec::sizeFromJson(meta.value(QLatin1String("Size")));
    read.aspectRatio = ProjectJsonCodec::aspectRatioFromMeta(meta, read.aspectRatio);
    if (meta.contains(QLatin1String("GraphicalDuration")))
        read.graphicalDuration = ProjectJsonCodec::timeFromJson(meta.value(QLatin1String("GraphicalDuration")));
    if (meta.contains(QLatin1String("TotalDuration")))
        read.totalDuration = ProjectJsonCodec::timeFromJson(meta.value(QLatin1String("TotalDuration")));
    if (meta.contains(QLatin1String("Thumbnail")))
        applyThumbnail(read.thumbnailParams, meta.value(QLatin1String("Thumbnail")).toObject());
    document->adoptMeta(read);

    if (content.hasLibrary)
        document->adoptLibrary(content.libraryItems);
    if (content.hasTimeline) {
        applyTimeline(document, content);
        document->updateDurations();
    }
    if (!wholeRead)
        return;

    if (document->fixupEffectClipTimes() && document->undoStack()) {
        document->undoStack()->clear();
        document->requireFullSave();
    }
    recomputeUsedMarks(document);
}

void DocumentSerializer::applyTimeline(Document *document, Content &content)
{
    document->adoptPlacements(content.trackIndexes, content.clipTracks);
    for (TrackContent &track : content.tracks) {
        auto *created = new DocTrack(track.type, track.uuid);
        created->setProperties(track.properties);
        const QString uuid = created->uuid();
        document->adoptTrack(created, track.index);
        if (!content.hasClipTracks)
            applyClips(document, track.clips, uuid);
    }
    if (content.hasClipTracks)
        applyClips(document, content.looseClips, QString());

    // A placement whose clip was not created (not in the file, or its library item is gone), or a
    // place whose track the file does not hold, would name something that does not exist.
    document->finishTimelineLoad();
    repairTransitionPaths(document);
}

void DocumentSerializer::applyClips(Document *document, QVector<ClipContent> &clips, const QString &trackUuid)
{
    QStringList announced;
    for (ClipContent &clip : clips) {
        const MediaLibraryItem item = libraryItemForClip(document, clip.type, clip.libUuid, clip.properties);
        if (item.clipType == Enums::UndefinedClip) {
            m_skippedClips.append(clip.uuid);
            continue;
        }
        // A clip without identity would be filed under the empty text while carrying a fresh one.
        const QString uuid = clip.uuid.isEmpty() ? QUuid::createUuid().toString() : clip.uuid;
        bool trackExists = false;
        const QString placedOn = document->placeLoadedClip(uuid, trackUuid, trackExists);
        if (placedOn.isEmpty())
            continue;
        // An older file may place a clip on a track it does not hold (or holds damaged): no view
        // would show the clip and the next save would drop it without a word.
        if (!trackExists) {
            m_skippedClips.append(clip.uuid);
            continue;
        }
        // The decoded properties are handed over, not shared: the clip adds its defaults in place.
        const DocClipPtr created =
            DocClipPtr::create(clip.type, QString(), item, Time(), Time(), uuid, std::move(clip.properties));
        document->adoptClip(created);
        if (m_renewUuids)
            announced.append(uuid);
        else
            Q_EMIT document->clipAdded(uuid, placedOn);
        if (created->property(PK::Voiceover).toBool())
            document->loadWaveformPeaks(uuid);
    }
    // Renewed clips are announced once their whole array is in, so that every clip they name by
    // its new uuid already exists.
    for (const QString &uuid : qAsConst(announced))
        Q_EMIT document->clipAdded(uuid, document->trackOfClip(uuid));
}

void DocumentSerializer::repairTransitionPaths(Document *document)
{
    QHash<QString, QString> paths;
    const QList<DocClipPtr> clips = document->clips();
    for (const DocClipPtr &clip : clips) {
        if (clip->type() != Enums::PhotoClip && clip->type() != Enums::VideoClip)
            continue;
        const QVariant right = clip->property(PK::RightTransition);
        if (!right.isNull()) {
            const TransitionInfo info = right.value<TransitionInfo>();
            if (!paths.contains(info.libUuid))
                paths.insert(info.libUuid, clip->uuid() + QLatin1Char('_') + info.overlappedClip);
        }
        const QVariant left = clip->property(PK::LeftTransition);
        if (!left.isNull()) {
            const TransitionInfo info = left.value<TransitionInfo>();
            if (!paths.contains(info.libUuid))
                paths.insert(info.libUuid, info.overlappedClip + QLatin1Char('_') + clip->uuid());
        }
    }
    for (auto it = paths.cbegin(); it != paths.cend(); ++it) {
        const DocClipPtr transition = document->clip(it.key());
        if (!transition)
            continue;
        const QVariant stored = transition->property(PK::TransitionPath);
        if (stored.isValid() && stored.toString().compare(it.value(), Qt::CaseInsensitive) == 0)
            continue;
        transition->setProperty(PK::TransitionPath, it.value());
        document->requireFullSave();
    }
}

void DocumentSerializer::recomputeUsedMarks(Document *document)
{
    QSet<QString> used;
    const QList<DocClipPtr> clips = document->clips();
    for (const DocClipPtr &clip : clips)
        used.insert(clip->libUuid());
    document->libraryModel()->setUsedMarks(used);
}

// ---------------------------------------------------------------------------------------------
// Unloading

void DocumentSerializer::unload(Document *document)
{
    m_errorText.clear();
    if (!document)
        return;
    runOnThreadOf(document, [document] { document->unloadParts(); });
}
