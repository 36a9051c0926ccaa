/*
 * Takes projects through load, edit, save and reload, and judges the writer by the bytes left on
 * disk and by a text form of the model. The fixture gives a test its own temporary folder, filled
 * with copied fixtures, generated projects or files damaged on purpose. A document carries state
 * from one save to the next: its storage path, its meta flag, its full-save flag and the clean
 * mark of its undo stack. Several tests save the same document repeatedly, so the order of their
 * steps matters. Failure cases check both sides: the old file stays as it was and the unsaved
 * changes stay marked.
 */
#include "tests/storage/projectfixture.h"

#include "foundation/propertykeys.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QUndoStack>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <system_error>

using namespace kvtest;

namespace PK = PropertyKeys;

namespace {

// Uuid of a colour item the tests never add to a library themselves, yet clips can be made from
// it. It must not turn up among the stored library items.
const QString RedSample = QStringLiteral("{311198a8-0ebe-4f96-8211-c5430ec65f41}");

// GoogleTest builds a new fixture object for each test, so no file or document state passes from
// one test to the next.
class DocumentSerializerWritingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillPresetLibraries();
        // A fatal failure in SetUp keeps the test body from running, so no test writes to paths
        // built on an invalid folder.
        ASSERT_TRUE(dir.isValid());
    }

    // Puts a writable copy of a fixture into the test's folder and returns its path. A repeated
    // call with the same name starts again from the fixture's content. The copy is checked with
    // EXPECT because the ASSERT macros need a function returning void.
    QString copyFixture(const QString &name)
    {
        const QString path = dir.filePath(name);
        // QFile::copy refuses to overwrite, so a copy left by an earlier round of a loop has to go
        // first.
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixturePath(name), path));
        // The copy takes over the permissions of its source; from a read-only source tree it could
        // not be opened for writing.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // Hidden files are listed too, so a temporary file with a leading dot left behind by a failed
    // save would show up.
    QStringList folderEntries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    // Deletes the folder and what is in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// Lowers the largest file this process may write, the way a full disk or a quota stops a writer
// midway: writes beyond it fail with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    // Takes the limit in bytes. Only the soft limit is lowered: the hard one stays, so an
    // unprivileged process can raise the soft limit again afterwards.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the two changes in the reverse order, so the signal is still ignored for as long as
    // the low limit holds. The limit covers the whole process, test output into a file included,
    // so the object should live just around the write under test.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Soft and hard limits as found, put back unchanged by the destructor.
    rlimit m_old{};
    // What std::signal returned for the previous handling of SIGXFSZ.
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Loads five sources of different layout and content, saves each to a fresh path and compares the
// reloaded model with the one in memory. The remaining checks look at the text of the file, which
// a comparison of models would not notice.
TEST_F(DocumentSerializerWritingTest, SavedProjectLoadsBackAsTheSameModel)
{
    const QString generated = dir.filePath("generated.json");
    writeBytes(generated, toBytes(generatedProject(40, 7)));
    const QString withPhotos = dir.filePath("photos.json");
    writeBytes(withPhotos, toBytes(SyntheticProject(40, 8).withPhotos().withTitles().toJson()));
    for (const QString &source : {fixturePath("handwritten.json"), fixturePath("current-layout.json"),
                                  fixturePath("older-layout.json"), generated, withPhotos}) {
        SCOPED_TRACE(source.toStdString());
        const auto original = loadProject(source);
        ASSERT_TRUE(original);
        const QString target = dir.filePath("saved.json");
        // Without this, the second source would be saved over the first one's project, which is a
        // case with a test of its own.
        QFile::remove(target);
        DocumentSerializer writer;
        ASSERT_TRUE(writer.save(original.get(), target));
        // A save to another path moves the document there, so later saves go by the new file.
        EXPECT_EQ(original->storagePath(), target);
        const auto reloaded = loadProject(target);
        ASSERT_TRUE(reloaded);
        EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(original.get()).toStdString());

        // The text itself: UTF-8 without byte-order mark, four-space indentation, "\n" line ends, and
        // the writing version; the timeline in the current layout.
        const QByteArray bytes = readBytes(target);
        // The brace as the very first byte also rules out a byte-order mark.
        EXPECT_TRUE(bytes.startsWith("{\n    \""));
        EXPECT_FALSE(bytes.contains('\r'));
        // Byte for byte what Qt's indented writer makes of the same content, though the timeline
        // is written straight from the document.
        EXPECT_EQ(QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Indented).toStdString(), bytes.toStdString());
        const QJsonObject top = QJsonDocument::fromJson(bytes).object();
        EXPECT_EQ(top["CreatorVersion"].toString(), QCoreApplication::applicationVersion());
        const QJsonObject timeline = top["Timeline"].toObject();
        // Holds for the older fixture as well: written to a new path, its timeline is converted
        // even though nothing was edited.
        EXPECT_TRUE(timeline["NativeOrder"].toBool());
        EXPECT_FALSE(timeline.contains("ClipTracks") || timeline.contains("TrackIndexes") ||
                     timeline.contains("Clips"));
    }
}

// One document is saved three times: unchanged, after a title change and after a clip change. Each
// step relies on the previous save having reset the change marks, as otherwise parts from an
// earlier edit would be written again.
TEST_F(DocumentSerializerWritingTest, OnlyChangedPartsAreRewritten)
{
    const QString path = copyFixture("handwritten.json");
    const QJsonObject before = readObject(path);
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    DocumentSerializer writer;

    // Nothing changed: the file is not touched at all.
    EXPECT_TRUE(writer.save(doc.get(), path));
    EXPECT_EQ(readObject(path), before);

    doc->setTitle("Новое название");
    ASSERT_TRUE(writer.save(doc.get(), path));
    QJsonObject after = readObject(path);
    EXPECT_EQ(after["Meta"].toObject()["Title"].toString(), "Новое название");
    // This key stands beside "Meta" at the top level, so a save of the meta alone still updates
    // it.
    EXPECT_EQ(after["CreatorVersion"].toString(), QCoreApplication::applicationVersion());
    // The other parts stay exactly as the file held them (keys the writer would never write included).
    EXPECT_EQ(after["Library"], before["Library"]);
    EXPECT_EQ(after["Timeline"], before["Timeline"]);
    // Reset by the save; the next step can then show a change to the timeline by itself.
    EXPECT_FALSE(doc->metaChanged());

    doc->setClipProperty("{c1000000-0000-4000-8000-0000000000c1}", PK::Volume, 55, Enums::DontMerge);
    ASSERT_TRUE(writer.save(doc.get(), path));
    after = readObject(path);
    EXPECT_NE(after["Timeline"], before["Timeline"]);
    EXPECT_EQ(after["Library"], before["Library"]);
    // The save makes the current undo position the clean one, which is how a later save can tell
    // that the timeline has not changed.
    EXPECT_TRUE(doc->undoStack()->isClean());
    const auto reloaded = loadProject(path);
    EXPECT_EQ(reloaded->clipProperty("{c1000000-0000-4000-8000-0000000000c1}", PK::Volume), QVariant(55));
}

// Saves in three states: as loaded, after an edit that was undone, and after an edit that stands.
// Only the last may convert the timeline.
TEST_F(DocumentSerializerWritingTest, OlderLayoutStaysUntilTheFirstEdit)
{
    const QString path = copyFixture("older-layout.json");
    const QJsonObject before = readObject(path);
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    // Taken before the first edit, to compare with the model after the last undo.
    const QString loaded = timelineText(doc.get());
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path));
    EXPECT_EQ(readObject(path)["Timeline"], before["Timeline"]);

    doc->setClipProperty("{c2000000-0000-4000-8000-000000000002}", PK::Volume, 30, Enums::DontMerge);
    // Brings the stack back to its clean position, so although the clip was touched, there is
    // nothing to write.
    doc->undoStack()->undo();
    ASSERT_TRUE(writer.save(doc.get(), path));
    EXPECT_EQ(readObject(path)["Timeline"], before["Timeline"]) << "back at the clean state";

    doc->setClipProperty("{c2000000-0000-4000-8000-000000000002}", PK::Volume, 30, Enums::DontMerge);
    ASSERT_TRUE(writer.save(doc.get(), path));
    const QJsonObject timeline = readObject(path)["Timeline"].toObject();
    // Changing one clip converts the whole timeline: a file does not mix the two layouts.
    EXPECT_TRUE(timeline["NativeOrder"].toBool());
    EXPECT_FALSE(timeline.contains("ClipTracks"));
    const auto reloaded = loadProject(path);
    EXPECT_EQ(reloaded->clipProperty("{c2000000-0000-4000-8000-000000000002}", PK::Volume), QVariant(30));
    // The save keeps the undo history, so the edit can still be taken back, and the model then
    // equals the loaded one although the file has changed its layout.
    doc->undoStack()->undo();
    EXPECT_EQ(timelineText(doc.get()).toStdString(), loaded.toStdString());
}

// Plants a transition path that fits no clips, so that loading has to correct it. The correction
// is not an edit by the user, so a flag of its own makes the next save write every part.
TEST_F(DocumentSerializerWritingTest, RepairedProjectIsWrittenWhole)
{
    QJsonObject top = readObject(fixturePath("handwritten.json"));
    QJsonObject timeline = top["Timeline"].toObject();
    QJsonArray tracks = timeline["Tracks"].toArray();
    // The fourth track of the fixture holds the transitions. Qt's JSON values are copies, so after
    // the change each level is put back into its parent, from the properties out to the top
    // object; a missed step would leave the file unchanged.
    QJsonObject transitions = tracks[3].toObject();
    QJsonArray clips = transitions["Clips"].toArray();
    QJsonObject transition = clips[0].toObject();
    QJsonObject properties = transition["Properties"].toObject();
    properties["TransitionPath"] = "{stale}_{path}";
    transition["Properties"] = properties;
    clips[0] = transition;
    transitions["Clips"] = clips;
    tracks[3] = transitions;
    timeline["Tracks"] = tracks;
    top["Timeline"] = timeline;
    const QString path = dir.filePath("repaired.json");
    writeBytes(path, toBytes(top));

    const auto doc = loadProject(path);
    // Shows that the load noticed the planted path; without the flag the checks below would prove
    // nothing.
    ASSERT_TRUE(doc && doc->fullSaveRequired());
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path));
    EXPECT_FALSE(doc->fullSaveRequired());
    const QJsonObject after = readObject(path);
    // The library was written from memory too: the older "IsUsed" key is gone.
    EXPECT_FALSE(after["Library"].toObject()["Clips"].toArray().last().toObject().contains("IsUsed"));
    const auto reloaded = loadProject(path);
    // The repaired path reached the file, so a second load finds nothing to correct.
    EXPECT_FALSE(reloaded->fullSaveRequired());
    // The path is the uuids of the two clips joined by an underscore, here the clips ending in c1
    // and c2.
    EXPECT_EQ(reloaded->clipProperty("{c7000000-0000-4000-8000-0000000000c7}", PK::TransitionPath).toString(),
              "{c1000000-0000-4000-8000-0000000000c1}_{c2000000-0000-4000-8000-0000000000c2}");
}

// Builds a document in memory with tracks and library items that should be stored and others that
// should not, then checks the file for exactly the first kind.
TEST_F(DocumentSerializerWritingTest, TimelineAndLibraryKeepWhatAProjectOwns)
{
    Document doc(DocType::Pro, 16.0 / 9.0);
    MediaLibraryItem removed = newLibraryItem();
    removed.clipType = Enums::VideoClip;
    removed.folders = QStringList{QString(MediaItemsUuids::RemovedFolder)};
    removed.file = QFileInfo("/nonexistent/removed.mp4");
    removed.properties.insert(PK::Duration, QVariant::fromValue(Time(50000000)));
    MediaLibraryItem user = newLibraryItem();
    user.clipType = Enums::AudioClip;
    user.folders = QStringList{QString(MediaItemsUuids::UsersFolder)};
    user.file = QFileInfo("/nonexistent/user.mp3");
    // Items outside the stored folders: one shown by a clip, one not.
    MediaLibraryItem shownElsewhere = newLibraryItem();
    shownElsewhere.clipType = Enums::ColorClip;
    shownElsewhere.folders = QStringList{"{f0000000-0000-4000-8000-0000000000f0}"};
    shownElsewhere.brush = QBrush(Qt::blue);
    // Differs from the item above in its uuid and in having no clip, so the clip alone decides
    // which of the two is stored.
    MediaLibraryItem unusedElsewhere = shownElsewhere;
    unusedElsewhere.uuid = QUuid::createUuid().toString();
    doc.libraryModel()->mergeItems({removed, user, shownElsewhere, unusedElsewhere});

    const QString bottom = doc.mainVideoTrack(false);
    // The track indexes 3, 5 and 7 leave gaps on purpose; the file must number its tracks without
    // them.
    const QString middle = doc.addTrackWithProperties(Enums::VideoTrack, 3, {{"Custom", QStringList()}});
    // Gets no clip below, and so must be missing from the file.
    const QString empty = doc.addTrack(Enums::VideoTrack, QString(), 5);
    const QString top = doc.addTrack(Enums::VideoTrack, QString(), 7);
    doc.createClip(Enums::ColorClip, bottom, RedSample, Time(), Time(10000000));
    doc.createClip(Enums::VideoClip, middle, removed.uuid, Time(), Time());
    doc.createClip(Enums::ColorClip, top, RedSample, Time(), Time(10000000));
    doc.createClip(Enums::ColorClip, top, shownElsewhere.uuid, Time(10000000), Time(10000000));

    const QString path = dir.filePath("owned.json");
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(&doc, path));
    // The target did not exist yet, and that text remains although the save succeeded. The return
    // value tells success from failure, not the error text.
    EXPECT_EQ(writer.errorText(), "File not found");
    const QJsonObject file = readObject(path);

    const QJsonArray tracks = file["Timeline"].toObject()["Tracks"].toArray();
    // Four tracks were made and the empty one is dropped.
    ASSERT_EQ(tracks.size(), 3);
    QStringList written;
    for (int i = 0; i < tracks.size(); ++i) {
        // Indexes are renumbered by position: the track added at 3 becomes 1 and the one added at
        // 7 becomes 2.
        EXPECT_EQ(tracks[i].toObject()["Index"].toInt(), i);
        written << tracks[i].toObject()["Uuid"].toString();
    }
    EXPECT_EQ(written, QStringList({bottom, middle, top}));
    EXPECT_FALSE(written.contains(empty));
    // An empty list is left out of a clip's properties but kept as a track property.
    EXPECT_EQ(tracks[1].toObject()["Properties"].toObject()["Custom"], QJsonValue(QJsonArray()));
    const QJsonObject colour = tracks[0].toObject()["Clips"].toArray()[0].toObject()["Properties"].toObject();
    EXPECT_FALSE(colour.contains(PK::VideoEffects));
    EXPECT_TRUE(colour.contains(PK::Brush));

    // The user's items are stored, the removed one still used too, and any other item a clip shows;
    // built-in colours come back with every document and are not.
    QStringList stored;
    for (const QJsonValue &item : file["Library"].toObject()["Clips"].toArray())
        stored << item.toObject()["Uuid"].toString();
    // Stored in the order they were merged. The unused item and the red sample are absent.
    EXPECT_EQ(stored, QStringList({removed.uuid, user.uuid, shownElsewhere.uuid}));

    const auto reloaded = loadProject(path);
    EXPECT_EQ(reloaded->trackUuids(), QStringList({bottom, middle, top}));
    // One clip on the bottom track, one on the middle and two on the top one. The clip whose media
    // file does not exist comes back too.
    EXPECT_EQ(reloaded->clips().size(), 4);
}

// Runs three ways of writing into a file size limit, then saves normally. A failed write must
// leave the old bytes, no stray file, and a document that still knows what is unsaved.
TEST_F(DocumentSerializerWritingTest, FailedWriteKeepsTheOldFileAndTheChanges)
{
    const QString path = dir.filePath("document.json");
    // The project has to be larger than the limit set below, or the write would simply succeed.
    writeBytes(path, toBytes(generatedProject(200, 20)));
    const QByteArray original = readBytes(path);
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    doc->setTitle("Изменённый");
    // Together with the title this leaves both the meta and the timeline unsaved, so losing either
    // mark would be noticed.
    doc->setClipProperty("{c0000000-0000-4000-8000-000000000003}", PK::Volume, 12, Enums::DontMerge);

    struct Case
    {
        const char *what;
        std::function<bool(DocumentSerializer &)> write;
    } cases[] = {
        {"save", [&](DocumentSerializer &s) { return s.save(doc.get(), path); }},
        {"saveMeta", [&](DocumentSerializer &s) { return s.saveMeta(doc.get(), path); }},
        {"rewriteCopyMeta", [&](DocumentSerializer &s) { return s.rewriteCopyMeta(path, "{new}", "Копия"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DocumentSerializer writer;
        // Starts as true so that a write that never assigned its result could not pass for a
        // failure.
        bool written = true;
        {
            // Room for a few kilobytes: the writer runs out of space midway through the project.
            FileSizeLimit limit(4096);
            // The inner block ends right after this call, so the limit is lifted before the checks
            // read files or print anything.
            written = c.write(writer);
        }
        EXPECT_FALSE(written);
        // The system's reason, not the "Unknown error" of a buffered short write.
        EXPECT_EQ(writer.errorText().toStdString(),
                  "Can't write target file: " + std::generic_category().message(EFBIG));
        EXPECT_EQ(readBytes(path), original);
        // The project is the one entry left, so partly written data was not left beside it.
        EXPECT_EQ(folderEntries(), QStringList{"document.json"});
        EXPECT_TRUE(doc->metaChanged());
        EXPECT_FALSE(doc->undoStack()->isClean());
    }

    // The same document saves once there is room again, which shows that the failures cost it none
    // of its changes.
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();
    EXPECT_FALSE(doc->metaChanged());
    const auto reloaded = loadProject(path);
    EXPECT_EQ(reloaded->title(), "Изменённый");
    EXPECT_EQ(reloaded->clipProperty("{c0000000-0000-4000-8000-000000000003}", PK::Volume), QVariant(12));
}

// A document loaded for its meta alone has to take the other parts from the file. When that file
// cannot be parsed, both kinds of save must refuse, as writing would lose the rest for good.
TEST_F(DocumentSerializerWritingTest, UnreadableFileIsNeverReplacedByAPart)
{
    const QString path = dir.filePath("damaged.json");
    // Cut off in the middle of a key, as an interrupted write would leave it.
    const QByteArray damaged = "{\"Meta\": {\"DocType\": \"Pro\", \"Uu";
    writeBytes(path, damaged);

    DocumentSerializer lister;
    std::unique_ptr<Document> listed(lister.loadMeta(fixturePath("current-layout.json"), nullptr));
    ASSERT_TRUE(listed);
    listed->setTitle("Только метаданные");
    DocumentSerializer writer;
    EXPECT_FALSE(writer.saveMeta(listed.get(), path));
    EXPECT_EQ(writer.errorText(), "Invalid json: can't init json doc");
    EXPECT_FALSE(writer.save(listed.get(), path));
    EXPECT_EQ(readBytes(path), damaged);
    // The title is still unsaved, so the change mark must survive both refusals.
    EXPECT_TRUE(listed->metaChanged());

    // A project held whole in memory can write its whole file again.
    const auto loaded = loadProject(fixturePath("current-layout.json"));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(writer.save(loaded.get(), path));
    const auto reloaded = loadProject(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(loaded.get()).toStdString());
}

// Gives a copied file a new uuid and title, an empty file path and a new time, while the
// thumbnail, library and timeline stay as they were.
TEST_F(DocumentSerializerWritingTest, CopiedProjectGetsItsOwnIdentity)
{
    const QString path = copyFixture("handwritten.json");
    const QJsonObject before = readObject(path);
    const QString uuid = QUuid::createUuid().toString();
    DocumentSerializer writer;
    // Read before the call, so the stored time cannot be earlier than this value.
    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(writer.rewriteCopyMeta(path, uuid, "Отпуск (копия)"));
    const QJsonObject after = readObject(path);
    const QJsonObject meta = after["Meta"].toObject();
    EXPECT_EQ(meta["Uuid"].toString(), uuid);
    EXPECT_EQ(meta["Title"].toString(), "Отпуск (копия)");
    EXPECT_EQ(meta["FilePath"].toString(), "");
    // The time is stored as text. A JSON number would give an empty string here, then 0, and fail
    // the check.
    EXPECT_GE(meta["ModifiedTimestamp"].toString().toLongLong(), start);
    EXPECT_EQ(meta["Thumbnail"], before["Meta"].toObject()["Thumbnail"]);
    EXPECT_EQ(after["Library"], before["Library"]);
    EXPECT_EQ(after["Timeline"], before["Timeline"]);

    // Valid JSON without a "Meta" member, to tell this refusal from that of a missing or
    // unreadable file.
    const QString noMeta = dir.filePath("nometa.json");
    writeBytes(noMeta, "{\"Library\": {}}");
    struct Case
    {
        QString path;
        const char *error;
    } cases[] = {{dir.filePath("missing.json"), "File not found"}, {noMeta, "Invalid json: no doc meta"}};
    for (const Case &c : cases) {
        EXPECT_FALSE(writer.rewriteCopyMeta(c.path, uuid, "x"));
        EXPECT_EQ(writer.errorText().toStdString(), c.error);
    }
    EXPECT_EQ(readBytes(noMeta), "{\"Library\": {}}");
    // A refused rewrite must not create the file it was asked to change.
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.json")));
}

namespace {

// Sorted, so two documents compare equal by the clips they hold, whatever order they list them in.
QStringList clipUuidsOf(Document *doc)
{
    QStringList uuids;
    for (const DocClipPtr &clip : doc->clips())
        uuids << clip->uuid();
    uuids.sort();
    return uuids;
}

} // namespace

// A document saved to a path that holds another project's file: nothing of that file may stay, or its
// library would come back with this project's timeline and every clip would be dropped on reload.
// Whether the document was read from bytes (its change flags all clean) or built new in memory.
TEST_F(DocumentSerializerWritingTest, SavingOverAnotherProjectsFileWritesTheWholeDocument)
{
    // The reader hands over a raw pointer that the caller owns, so it is wrapped at once.
    const auto fromBytes = [] {
        DocumentSerializer reader;
        return std::unique_ptr<Document>(reader.createFromBytes(SyntheticProject(6, 3).toBytes()));
    };
    const auto builtNew = [this] {
        auto doc = std::make_unique<Document>(DocType::Pro, 16.0 / 9.0);
        const QString video = dir.filePath("clip.mp4");
        // The file only has to exist; its content is no video.
        writeBytes(video, "not decoded here");
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.folders = QStringList{MediaItemsUuids::UsersFolder};
        item.file = QFileInfo(video);
        item.properties.insert(PK::Duration, QVariant::fromValue(Time(50000000)));
        doc->libraryModel()->mergeItems({item});
        // Three clips end to end: they start at 0, 50000000 and 100000000, and each is 50000000
        // long, the full duration of the item.
        for (int i = 0; i < 3; ++i)
            doc->createClip(Enums::VideoClip, doc->mainVideoTrack(false), item.uuid, Time(i * 50000000), Time(50000000),
                            {});
        return doc;
    };
    const struct
    {
        const char *name;
        std::function<std::unique_ptr<Document>()> make;
    } cases[] = {{"read from bytes", fromBytes}, {"built new", builtNew}};
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Both rows use the same name, and the copy is renewed each time, so the second row also
        // saves over the foreign project and not over the first row's result.
        const QString path = copyFixture("current-layout.json");
        const std::unique_ptr<Document> doc = row.make();
        ASSERT_TRUE(doc);
        // With no clips the comparison of uuids below would pass on two empty lists.
        ASSERT_FALSE(doc->clips().isEmpty());
        DocumentSerializer writer;
        ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();

        DocumentSerializer reader;
        const auto reloaded = loadProject(path, false, &reader);
        ASSERT_TRUE(reloaded);
        // A clip whose library item is not in the file would be counted here.
        EXPECT_EQ(reader.skippedClipCount(), 0);
        EXPECT_EQ(reloaded->uuid(), doc->uuid());
        EXPECT_EQ(clipUuidsOf(reloaded.get()), clipUuidsOf(doc.get()));
        // The items as stored; whether each is used or its file missing is worked out on loading.
        const QRegularExpression marks(" (un)?used( missing)?$", QRegularExpression::MultilineOption);
        EXPECT_EQ(libraryText(reloaded.get()).remove(marks).toStdString(),
                  libraryText(doc.get()).remove(marks).toStdString());
    }
}

// The file at the document's own path, rewritten behind it with the same size and time: the content
// hash tells it apart, and the save writes every part again instead of keeping the changed one.
TEST_F(DocumentSerializerWritingTest, SameSizeAndTimeButOtherContentIsNotKept)
{
    const QString path = dir.filePath("document.json");
    writeBytes(path, toBytes(generatedProject(12, 4)));
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    const QByteArray original = readBytes(path);
    const QDateTime modified = QFileInfo(path).lastModified();
    // Another program renames a library item in place, the same number of bytes, and keeps the time.
    QByteArray changed = original;
    // The search for the title starts at the "Library" key, so the change lands in a part this
    // document will not edit itself, not in the project's own title.
    const int title = changed.indexOf("\"Title\"", changed.indexOf("\"Library\""));
    ASSERT_GT(title, 0);
    // Goes from the key to its colon, then to the opening quote, and one further to the first
    // character of the value: in "Title": "Abc" that is the A.
    const int value = changed.indexOf('"', changed.indexOf(':', title)) + 1;
    // Writes Z, or Y where a Z already stands, so the byte is sure to differ while the length
    // stays the same.
    changed[value] = changed[value] == 'Z' ? 'Y' : 'Z';
    ASSERT_TRUE(writeBytes(path, changed));
    {
        // Qt sets times on an open file. This comes after the write, which itself moves the
        // modification time.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // These two checks make sure that size and time really give no hint of the change.
    ASSERT_EQ(QFileInfo(path).size(), original.size());
    ASSERT_EQ(QFileInfo(path).lastModified(), modified);

    // Edits the timeline alone. A save that relied on size and time would keep the library text
    // from disk, with the altered letter in it.
    doc->setClipProperty(SyntheticProject::clipUuid(2), PK::Volume, 40, Enums::DontMerge);
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();
    const auto reloaded = loadProject(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(doc.get()).toStdString());
}

// A project the writer laid out, opened and saved whole again, is the same file byte for byte:
// nothing is lost, reordered or reformatted on the way through a document.
TEST_F(DocumentSerializerWritingTest, SaveAfterLoadWritesTheSameFile)
{
    const QString generated = dir.filePath("generated.json");
    writeBytes(generated, toBytes(generatedProject(40, 7)));
    const QString withPhotos = dir.filePath("photos.json");
    writeBytes(withPhotos, toBytes(SyntheticProject(40, 8).withPhotos().withTitles().toJson()));
    for (const QString &source : {fixturePath("handwritten.json"), fixturePath("current-layout.json"),
                                  fixturePath("older-layout.json"), generated, withPhotos}) {
        SCOPED_TRACE(source.toStdString());
        // The writer's own layout of the project first: the older layouts are rewritten on a save.
        const QString written = dir.filePath("document.json");
        QFile::remove(written);
        {
            // The block destroys the first document, so the one loaded below gets its content from
            // the file.
            const auto original = loadProject(source);
            ASSERT_TRUE(original);
            ASSERT_TRUE(DocumentSerializer().save(original.get(), written));
        }
        const QByteArray expected = readBytes(written);
        // Two failed reads would otherwise agree as empty.
        ASSERT_FALSE(expected.isEmpty());

        const auto document = loadProject(written);
        ASSERT_TRUE(document);
        // A second path forces a real write; saved to its own path, an unchanged document leaves
        // the file alone and the comparison would prove nothing.
        const QString again = dir.filePath("again.json");
        QFile::remove(again);
        DocumentSerializer serializer;
        ASSERT_TRUE(serializer.save(document.get(), again));
        EXPECT_EQ(readBytes(again).toStdString(), expected.toStdString());
    }
}
