// The writing side of DocumentSerializer: saves replace only the parts of the file whose change flags
// are set and keep the others as they stand; every write goes to a temporary file in the same folder
// that replaces the project file only once it is complete on disk.
//
// A part is kept only from the file this document last read or wrote (its size, time and content
// hash). Any other file at the path (another project's, or this one's changed since) is written over
// with the whole document; a document that does not hold its library and timeline keeps them only
// from a file of its own identity and refuses to write over another project's.

#include "storage/documentserializer.h"

#include "document/docclip.h"
#include "document/doctrack.h"
#include "document/document.h"
#include "document/propertyfunctions.h"
#include "foundation/propertykeys.h"
#include "foundation/systemerror.h"
#include "library/mediafilerepository.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "storage/jsonbuffermemory.h"
#include "storage/jsonindentedwriter.h"
#include "storage/jsontoplevel.h"
#include "storage/projectfileaccess.h"
#include "storage/projectjsoncodec.h"
#include "storage/projectsnapshot.h"
#include "uilib/capplicaiton.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QUndoStack>

#include <cerrno>

namespace {

// About the text of one clip with the properties the editor gives it (1.7 KB), so that the buffer of
// a large timeline is allocated once rather than grown through a chain of copies.
constexpr int ExpectedClipTextBytes = 1800;

const QLatin1String MetaKey("Meta");
const QLatin1String LibraryKey("Library");
const QLatin1String TimelineKey("Timeline");

// The items the media repository gives every document (colour samples, the silent item).
const QSet<QString> &repositoryItemUuids()
{
    static const QSet<QString> uuids = [] {
        QVector<MediaLibraryItem> items;
        MediaFileRepository repository;
        repository.loadItems(items);
        QSet<QString> result;
        for (const MediaLibraryItem &item : qAsConst(items))
            result.insert(item.uuid);
        return result;
    }();
    return uuids;
}

// The library items a project keeps in its file: the user's media and colours in the user's folder,
// in the removed-items folder (still used by clips) or in the third stored folder. Built-in colour
// samples and hidden items come back from the media repository with every new document. An item that
// a clip shows is kept whatever its folders say, unless the repository brings it back: a clip whose
// item is not in the file would not load.
bool isStoredLibraryItem(const MediaLibraryItem &item, const QSet<QString> &shownByClips)
{
    static const QLatin1String thirdStoredFolder("{0066BFD7-2CED-439C-9A22-0CEA75C3B0A8}");
    switch (item.clipType) {
    case Enums::VideoClip:
    case Enums::AudioClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        break;
    default:
        return false;
    }
    if (item.folders.contains(MediaItemsUuids::UsersFolder) || item.folders.contains(MediaItemsUuids::RemovedFolder) ||
        item.folders.contains(thirdStoredFolder))
        return true;
    return shownByClips.contains(item.uuid) && !repositoryItemUuids().contains(item.uuid);
}

QJsonObject thumbnailToJson(const ThumbnailParams &params)
{
    return QJsonObject{{QStringLiteral("FilePath"), params.filePath},
                       {QStringLiteral("TotalDuration"), ProjectJsonCodec::timeToJson(params.mediaDuration)},
                       {QStringLiteral("Point"), ProjectJsonCodec::timeToJson(params.point)},
                       {QStringLiteral("LibUuid"), params.libUuid},
                       {QStringLiteral("Type"), clipTypeToString(params.clipType)},
                       {QStringLiteral("Brush"), ProjectJsonCodec::brushToJson(params.brush)},
                       {QStringLiteral("Title"), params.title}};
}

// A clip as an element of its track's "Clips" array at the given depth, as Qt's indented writer
// would lay out the object {Type, Uuid, LibUuid, Properties}: its members and the properties' in the
// order of their keys, empty arrays left out.
void appendClip(QByteArray &out, const ProjectSnapshot::Clip &clip, int depth)
{
    namespace W = JsonIndentedWriter;
    QVector<QPair<QString, QJsonValue>> members;
    members.reserve(clip.properties.size());
    for (const auto &property : clip.properties) {
        QJsonValue json = property.first == PropertyKeys::EffectProperties
                              ? QJsonValue(ProjectJsonCodec::effectPropertiesToJson(property.second.toHash()))
                              : ProjectJsonCodec::valueToJson(property.second);
        // An object member set to undefined is no member at all.
        if (json.isUndefined() || (json.isArray() && json.toArray().isEmpty()))
            continue;
        members.append({property.first, std::move(json)});
    }
    std::sort(
        members.begin(), members.end(),
        [](const QPair<QString, QJsonValue> &a, const QPair<QString, QJsonValue> &b) { return a.first < b.first; });

    out += "{\n";
    W::appendKey(out, QStringLiteral("LibUuid"), depth + 1);
    W::appendValue(out, clip.libUuid, depth + 1);
    out += ",\n";
    W::appendKey(out, QStringLiteral("Properties"), depth + 1);
    out += "{\n";
    for (int i = 0; i < members.size(); ++i) {
        W::appendKey(out, members.at(i).first, depth + 2);
        W::appendValue(out, members.at(i).second, depth + 2);
        out += i + 1 < members.size() ? ",\n" : "\n";
    }
    W::appendIndent(out, depth + 1);
    out += "},\n";
    W::appendKey(out, QStringLiteral("Type"), depth + 1);
    W::appendValue(out, clipTypeToString(clip.type), depth + 1);
    out += ",\n";
    W::appendKey(out, QStringLiteral("Uuid"), depth + 1);
    W::appendValue(out, clip.uuid, depth + 1);
    out += "\n";
    W::appendIndent(out, depth);
    out += '}';
}

// One member of the top-level object as the indented writer puts it: four spaces, the key, the value
// indented one level, no separator.
QByteArray indentedMember(const QString &key, const QJsonValue &value)
{
    const QByteArray text = QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Indented);
    // "{\n" + member + "\n}\n"
    return text.mid(2, text.size() - 5);
}

// The timeline member of the top-level object, its text written by `timelineText`.
QByteArrayList timelineMember(QByteArray timelineText)
{
    return {QByteArray("    \"Timeline\": "), std::move(timelineText)};
}

// The top-level object from its members' texts, given in the order of their keys.
template<typename Key> QByteArrayList topLevelText(const QMap<Key, QByteArrayList> &members)
{
    QByteArrayList text{QByteArray("{\n")};
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (it != members.cbegin())
            text.append(QByteArray(",\n"));
        text += it.value();
    }
    text.append(QByteArray("\n}\n"));
    return text;
}

QString creatorVersion()
{
    const auto *application = qobject_cast<const CApplicaiton *>(QCoreApplication::instance());
    return application ? application->version() : QCoreApplication::applicationVersion();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The parts of a document

QJsonObject DocumentSerializer::metaToJson(Document *document)
{
    // The thumbnail first: a pending update of it runs now.
    const ThumbnailParams thumbnail = document->thumbnailParams();
    const DocumentMeta meta = document->meta();
    return QJsonObject{
        {QStringLiteral("DocType"), meta.docType == DocType::Pro ? QStringLiteral("Pro") : QStringLiteral("Simple")},
        {QStringLiteral("Uuid"), meta.uuid},
        {QStringLiteral("Title"), meta.title},
        {QStringLiteral("CreatedTimestamp"), ProjectJsonCodec::timestampToJson(meta.createdTime)},
        {QStringLiteral("ModifiedTimestamp"), ProjectJsonCodec::timestampToJson(meta.modifiedTime)},
        {QStringLiteral("FilePath"), meta.lastExportedPath},
        {QStringLiteral("Size"), ProjectJsonCodec::sizeToJson(meta.size)},
        {QStringLiteral("AspectRatioV2"), meta.aspectRatio},
        {QStringLiteral("GraphicalDuration"), ProjectJsonCodec::timeToJson(meta.graphicalDuration)},
        {QStringLiteral("TotalDuration"), ProjectJsonCodec::timeToJson(meta.totalDuration)},
        {QStringLiteral("Thumbnail"), thumbnailToJson(thumbnail)}};
}

QVector<MediaLibraryItem> DocumentSerializer::storedLibraryItems(Document *document)
{
    QSet<QString> shownByClips;
    for (const DocClipPtr &clip : document->clips())
        shownByClips.insert(clip->libUuid());
    const MediaLibraryModel *model = document->libraryModel();
    QVector<MediaLibraryItem> items;
    const int rows = model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const MediaLibraryItem &item = model->itemAt(row);
        if (!isStoredLibraryItem(item, shownByClips))
            continue;
        items.append(item);
        // A file info of its own: the writer asks it for the absolute path, which Qt caches inside the
        // shared copy the library reads on this thread.
        items.last().file = item.file.filePath().isEmpty() ? QFileInfo() : QFileInfo(item.file.absoluteFilePath());
    }
    return items;
}

QJsonObject DocumentSerializer::libraryToJson(const QVector<MediaLibraryItem> &items)
{
    QJsonArray array;
    for (const MediaLibraryItem &item : items)
        array.append(ProjectJsonCodec::libraryItemToJson(item));
    return QJsonObject{{QStringLiteral("Clips"), array}};
}

QVector<ProjectSnapshot::Track> DocumentSerializer::timelineTracks(Document *document, int &clipCount)
{
    // Only the GUI thread changes these; the copies keep the locks short for the engine's readers.
    const Document::TimelineSnapshot snapshot = document->timelineSnapshot();
    QVector<ProjectSnapshot::Track> tracks;
    clipCount = 0;
    for (auto it = snapshot.order.cbegin(); it != snapshot.order.cend(); ++it) {
        const DocTrack *track = snapshot.tracks.value(it.value()).data();
        const QStringList clipUuids = snapshot.clipsOfTrack.value(it.value());
        // A track without clips is not written.
        if (!track || clipUuids.isEmpty())
            continue;
        ProjectSnapshot::Track copy;
        copy.uuid = track->uuid();
        copy.type = track->type();
        copy.properties = track->properties();
        copy.clips.reserve(clipUuids.size());
        for (const QString &clipUuid : clipUuids) {
            const DocClipPtr clip = document->clip(clipUuid);
            if (!clip)
                continue;
            ProjectSnapshot::Clip clipCopy;
            clipCopy.uuid = clip->uuid();
            clipCopy.libUuid = clip->libUuid();
            clipCopy.type = clip->type();
            clipCopy.properties.reserve(32); // a clip has twenty-odd properties
            clip->forEachProperty([&clipCopy](const QString &key, const QVariant &value) {
                clipCopy.properties.append({key, value});
            });
            copy.clips.append(std::move(clipCopy));
        }
        clipCount += copy.clips.size();
        tracks.append(std::move(copy));
    }
    return tracks;
}

QByteArray DocumentSerializer::timelineText(const ProjectSnapshot &snapshot)
{
    namespace W = JsonIndentedWriter;
    // The object {"NativeOrder": true, "Tracks": [...]} at depth 1, each track {Clips, Index,
    // Properties, Type, Uuid} at depth 3.
    QByteArray out;
    out.reserve(snapshot.clipCount * ExpectedClipTextBytes + 4096);
    adviseHugePages(out.data(), out.capacity());
    out += "{\n";
    W::appendKey(out, QStringLiteral("NativeOrder"), 2);
    out += "true,\n";
    W::appendKey(out, QStringLiteral("Tracks"), 2);
    out += "[\n";
    int written = 0;
    for (const ProjectSnapshot::Track &track : snapshot.tracks) {
        if (written > 0)
            out += ",\n";
        W::appendIndent(out, 3);
        out += "{\n";
        if (!track.clips.isEmpty()) {
            W::appendKey(out, QStringLiteral("Clips"), 4);
            out += "[\n";
            for (int i = 0; i < track.clips.size(); ++i) {
                W::appendIndent(out, 5);
                appendClip(out, track.clips.at(i), 5);
                out += i + 1 < track.clips.size() ? ",\n" : "\n";
            }
            W::appendIndent(out, 4);
            out += "],\n";
        }
        W::appendKey(out, QStringLiteral("Index"), 4);
        out += QByteArray::number(written);
        out += ",\n";
        W::appendKey(out, QStringLiteral("Properties"), 4);
        W::appendValue(out, ProjectJsonCodec::propertiesToJson(track.properties, false), 4);
        out += ",\n";
        W::appendKey(out, QStringLiteral("Type"), 4);
        W::appendValue(out, trackTypeToString(track.type), 4);
        out += ",\n";
        W::appendKey(out, QStringLiteral("Uuid"), 4);
        W::appendValue(out, track.uuid, 4);
        out += "\n";
        W::appendIndent(out, 3);
        out += '}';
        ++written;
    }
    if (written > 0)
        out += '\n';
    W::appendIndent(out, 2);
    out += "]\n";
    W::appendIndent(out, 1);
    out += '}';
    return out;
}

ProjectSnapshot DocumentSerializer::captureForSave(Document *document, bool metaOnly)
{
    ProjectSnapshot snapshot;
    // The Meta part first: reading the thumbnail runs a pending update of it, which may change it.
    snapshot.meta = metaToJson(document);
    snapshot.uuid = document->uuid();
    snapshot.state = document->saveState();
    snapshot.storedFile = document->storedFile();
    snapshot.revisions = document->revisions();
    if (metaOnly)
        return snapshot;
    snapshot.partsTaken = true;
    if (snapshot.state.libraryLoaded)
        snapshot.library = storedLibraryItems(document);
    if (snapshot.state.timelineLoaded)
        snapshot.tracks = timelineTracks(document, snapshot.clipCount);
    return snapshot;
}

void DocumentSerializer::applySaveOutcome(Document *document, const ProjectSnapshot &snapshot,
                                          const ProjectSaveOutcome &outcome)
{
    if (!document)
        return;
    if (!outcome.storagePath.isEmpty())
        document->setStoragePath(outcome.storagePath);
    if (!outcome.written)
        return;
    document->markSavedAt(snapshot.revisions, outcome.meta, outcome.library, outcome.timeline, outcome.wholeFile);
    document->setStoredFile(outcome.storedFile);
}

// ---------------------------------------------------------------------------------------------
// Saving

bool DocumentSerializer::save(Document *document, const QString &path)
{
    if (!document) {
        m_errorText.clear();
        m_errorCode = 0;
        m_refusedForeignFile = false;
        return false;
    }
    const ProjectSnapshot snapshot = captureForSave(document, false);
    ProjectSaveOutcome outcome;
    const bool saved = saveSnapshot(snapshot, path, outcome);
    applySaveOutcome(document, snapshot, outcome);
    return saved;
}

bool DocumentSerializer::saveSnapshot(const ProjectSnapshot &snapshot, const QString &path, ProjectSaveOutcome &outcome)
{
    m_errorText.clear();
    m_errorCode = 0;
    m_refusedForeignFile = false;
    outcome = ProjectSaveOutcome();
    if (!snapshot.partsTaken)
        return false;

    const Document::SaveState &state = snapshot.state;
    bool fullSave = state.fullSaveRequired;
    if (storedFileUnchanged(snapshot.storedFile, path)) {
        bool handled = false;
        const bool saved = saveKeepingText(snapshot, path, false, handled, outcome);
        if (handled)
            return saved;
    }

    // Here the file at the path, if any, is not known as this document's own.
    const bool wholeInMemory = state.libraryLoaded && state.timelineLoaded;
    QJsonObject top;
    if (QFileInfo::exists(path) && wholeInMemory) {
        // Nothing of a file this document did not write may stay in it: a part kept from another
        // project would not match the parts written from this one.
        fullSave = true;
    } else if (QFileInfo::exists(path)) {
        top = readJsonFile(path);
        // A file that cannot be read, or another project's, must not be replaced by a part of this one.
        if (!m_errorText.isEmpty())
            return false;
        if (!isOwnFile(snapshot.uuid, top))
            return false;
    } else {
        m_errorText = QStringLiteral("File not found");
    }

    const bool writeMeta = !top.contains(MetaKey) || state.metaChanged || fullSave;
    // A part the document never read is kept as the file holds it, whatever the flags say.
    const bool writeLibrary = (!top.contains(LibraryKey) || state.libraryChanged || fullSave) &&
                              (state.libraryLoaded || !top.contains(LibraryKey));
    const bool writeTimeline = (!top.contains(TimelineKey) || state.timelineChanged || fullSave) &&
                               (state.timelineLoaded || !top.contains(TimelineKey));
    if (!writeMeta && !writeLibrary && !writeTimeline)
        return true;

    if (writeMeta)
        top.insert(MetaKey, snapshot.meta);
    if (writeLibrary)
        top.insert(LibraryKey, libraryToJson(snapshot.library));
    // The timeline, the bulk of a large project, is written as text straight from the snapshot; the
    // other members go through Qt's writer, in the order of their keys, the timeline among them.
    QMap<QString, QByteArrayList> parts;
    if (writeTimeline) {
        top.remove(TimelineKey);
        parts.insert(TimelineKey, timelineMember(timelineText(snapshot)));
    }
    top.insert(QStringLiteral("CreatorVersion"), creatorVersion());
    for (auto it = top.constBegin(); it != top.constEnd(); ++it)
        parts.insert(it.key(), {indentedMember(it.key(), it.value())});
    outcome.storagePath = path;
    if (!writeTextFile(path, topLevelText(parts)))
        return false;
    noteWritten(outcome, path, writeMeta, writeLibrary, writeTimeline, true);
    return true;
}

bool DocumentSerializer::isOwnFile(const QString &uuid, const QJsonObject &top)
{
    const QString fileUuid = top.value(MetaKey).toObject().value(QStringLiteral("Uuid")).toString();
    if (!fileUuid.isEmpty() && fileUuid == uuid)
        return true;
    m_errorText = QStringLiteral("The file belongs to another project: ") + fileUuid;
    m_refusedForeignFile = true;
    return false;
}

bool DocumentSerializer::storedFileUnchanged(const Document::StoredFile &stored, const QString &path)
{
    if (stored.path.isEmpty() || stored.path != path)
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() == stored.size && info.lastModified() == stored.modified;
}

void DocumentSerializer::noteWritten(ProjectSaveOutcome &outcome, const QString &path, bool meta, bool library,
                                     bool timeline, bool wholeFile) const
{
    outcome.written = true;
    outcome.meta = meta;
    outcome.library = library;
    outcome.timeline = timeline;
    outcome.wholeFile = wholeFile;
    const QFileInfo info(path);
    outcome.storedFile = Document::StoredFile{path, info.size(), info.lastModified(), m_writtenHash};
}

void DocumentSerializer::rememberStoredFile(Document *document, const QString &path, const QByteArray &hash)
{
    const QFileInfo info(path);
    document->setStoredFile(Document::StoredFile{path, info.size(), info.lastModified(), hash});
}

QByteArray DocumentSerializer::contentHash(const QByteArrayList &pieces)
{
    // Not a guard against anyone: it tells this document's own file from another one of the same size
    // written in the same clock tick (a copy of another project, a program that keeps the time).
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (const QByteArray &piece : pieces)
        hash.addData(piece);
    return hash.result();
}

bool DocumentSerializer::saveKeepingText(const ProjectSnapshot &snapshot, const QString &path, bool metaOnly,
                                         bool &handled, ProjectSaveOutcome &outcome)
{
    handled = false;
    QByteArray text;
    QVector<JsonTopLevelMember> members;
    // Same size and time, but other content: not the file this document knows.
    if (!readFileBytes(path, text) || contentHash({text}) != snapshot.storedFile.hash ||
        !scanJsonTopLevel(text, members))
        return false;
    handled = true;

    // The members by key, as the writer orders them; each as its text in the file. A kept value is
    // written from the file's own text, not copied: at tens of megabytes the copies cost more than
    // the write.
    QMap<QByteArray, QByteArrayList> parts;
    for (const JsonTopLevelMember &member : qAsConst(members)) {
        parts.insert(member.key, {QByteArray("    \"") + member.key + QByteArray("\": "),
                                  QByteArray::fromRawData(text.constData() + member.valueBegin,
                                                          member.valueEnd - member.valueBegin)});
    }
    const bool hasMeta = parts.contains("Meta");
    const bool hasLibrary = parts.contains("Library");
    const bool hasTimeline = parts.contains("Timeline");
    const Document::SaveState &state = snapshot.state;
    const bool fullSave = !metaOnly && state.fullSaveRequired;
    const bool writeMeta = !hasMeta || state.metaChanged || fullSave;
    const bool writeLibrary =
        !metaOnly && (!hasLibrary || state.libraryChanged || fullSave) && (state.libraryLoaded || !hasLibrary);
    const bool writeTimeline =
        !metaOnly && (!hasTimeline || state.timelineChanged || fullSave) && (state.timelineLoaded || !hasTimeline);
    if (!writeMeta && !writeLibrary && !writeTimeline)
        return true;

    if (writeMeta)
        parts.insert("Meta", {indentedMember(MetaKey, snapshot.meta)});
    if (writeLibrary)
        parts.insert("Library", {indentedMember(LibraryKey, libraryToJson(snapshot.library))});
    if (writeTimeline)
        parts.insert("Timeline", timelineMember(timelineText(snapshot)));
    parts.insert("CreatorVersion", {indentedMember(QStringLiteral("CreatorVersion"), creatorVersion())});
    if (!metaOnly)
        outcome.storagePath = path;

    if (!writeTextFile(path, topLevelText(parts)))
        return false;
    noteWritten(outcome, path, writeMeta, writeLibrary, writeTimeline, !metaOnly);
    return true;
}

bool DocumentSerializer::saveMeta(Document *document, const QString &path)
{
    m_errorText.clear();
    m_errorCode = 0;
    m_refusedForeignFile = false;
    if (!document || !QFileInfo::exists(path) || !document->saveState().metaChanged)
        return true;
    const ProjectSnapshot snapshot = captureForSave(document, true);
    if (storedFileUnchanged(snapshot.storedFile, path)) {
        bool handled = false;
        ProjectSaveOutcome outcome;
        const bool saved = saveKeepingText(snapshot, path, true, handled, outcome);
        if (handled) {
            applySaveOutcome(document, snapshot, outcome);
            return saved;
        }
    }
    QJsonObject top = readJsonFile(path);
    // Writing the Meta part alone over a file that cannot be read would drop its library and timeline;
    // over another project's file it would give that project this one's identity.
    if (!m_errorText.isEmpty() || !isOwnFile(snapshot.uuid, top))
        return false;
    top.insert(MetaKey, snapshot.meta);
    if (!writeJsonFile(path, top))
        return false;
    document->markSavedAt(snapshot.revisions, true, false, false, false);
    rememberStoredFile(document, path, m_writtenHash);
    return true;
}

void DocumentSerializer::followMovedFile(Document *document, const QString &path)
{
    if (!document)
        return;
    Document::StoredFile stored = document->storedFile();
    if (!stored.path.isEmpty())
        stored.path = path;
    document->setStoredFile(stored);
    document->setStoragePath(path);
}

bool DocumentSerializer::rewriteCopyMeta(const QString &path, const QString &newUuid, const QString &newTitle)
{
    m_errorText.clear();
    m_errorCode = 0;
    QJsonObject top = readJsonFile(path);
    if (top.isEmpty())
        return false;
    if (!top.contains(MetaKey)) {
        m_errorText = QStringLiteral("Invalid json: no doc meta");
        return false;
    }
    QJsonObject meta = top.value(MetaKey).toObject();
    meta.insert(QStringLiteral("Uuid"), newUuid);
    meta.insert(QStringLiteral("Title"), newTitle);
    meta.insert(QStringLiteral("FilePath"), QString());
    meta.insert(QStringLiteral("ModifiedTimestamp"),
                ProjectJsonCodec::timestampToJson(QDateTime::currentDateTimeUtc()));
    top.insert(MetaKey, meta);
    return writeJsonFile(path, top);
}

bool DocumentSerializer::writeJsonFile(const QString &path, QJsonObject object)
{
    object.insert(QStringLiteral("CreatorVersion"), creatorVersion());
    // Indented with four spaces, "\n" line ends, UTF-8 without a byte-order mark.
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    if (text.isEmpty()) {
        m_errorText = QStringLiteral("Trying to write empty json");
        return false;
    }
    return writeTextFile(path, text);
}

bool DocumentSerializer::writeTextFile(const QString &path, const QByteArray &text)
{
    return writeTextFile(path, QByteArrayList{text});
}

bool DocumentSerializer::writeTextFile(const QString &path, const QByteArrayList &pieces)
{
    // The old file stays whole until the new one is completely on disk, so a full disk, a size limit
    // or a crash midway can never leave a truncated project behind.
    // A link would carry the write to wherever it points (QSaveFile follows it), and a pipe or a
    // device is no project file: only a regular file or nothing is replaced.
    if (!ProjectFileAccess::isAbsentOrRegularFile(path)) {
        m_errorText = QStringLiteral("Cant open target file for writing: not a regular file");
        m_errorCode = EISDIR;
        return false;
    }
    qint64 total = 0;
    for (const QByteArray &piece : pieces)
        total += piece.size();
    if (total > MaxProjectFileBytes) {
        m_errorCode = EFBIG;
        m_errorText = QStringLiteral("Can't write target file: the project would be too large to read back");
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        // The open's own errno; Qt's text of it is taken without touching it.
        m_errorCode = errno != 0 ? errno : EIO;
        m_errorText = QStringLiteral("Cant open target file for writing");
        return false;
    }
    // Written past QSaveFile's buffer: when the disk fills midway its short write loses the system's
    // reason and reports "Unknown error".
    for (const QByteArray &piece : pieces) {
        const int error = SystemError::writeAll(file.handle(), piece);
        if (error != 0) {
            m_errorCode = error;
            m_errorText = QStringLiteral("Can't write target file: ") + ProjectFileAccess::systemErrorText(error);
            file.cancelWriting();
            return false;
        }
    }
    errno = 0;
    if (!file.commit()) {
        m_errorCode = errno != 0 ? errno : EIO;
        m_errorText = QStringLiteral("Can't replace target file: ") + file.errorString();
        return false;
    }
    m_writtenHash = contentHash(pieces);
    return true;
}
