/*
 * Runs TempVideos on real transport streams and checks which MP4 copies appear in the "vtemp" data
 * folder, when they are made again and when they are dropped. The media is made with ffmpeg once
 * per suite. A case fills a document's library through addItem, then calls update with the
 * document's uuid, its library model and a callback that counts remuxes. Results are read back
 * from disk: the copies' names, what ffprobe finds in them and the uuid in ".current". The last
 * fixture reaches the same work through Application's document switch, behind a check that allows
 * or refuses it.
 */
#include "app/tempvideos.h"

#include "app/application.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "storage/documentsstorage.h"
#include "tests/storage/projectfixture.h"
#include "tests/support/mediafiles.h"
#include "tests/support/testenvironment.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

using namespace kvtest;

namespace {

QString vtemp()
{
    return CApplicaiton::dataFolderPath(QStringLiteral("vtemp"));
}

QString copyPath(const QString &itemUuid)
{
    return vtemp() + QLatin1Char('/') + itemUuid + ".mp4";
}

// Pads the number with zeros to twelve digits, so 7 gives
// "{10000000-0000-4000-8000-000000000007}". The braces and lower case match the form in which
// copies are named, so a case can compare file names with this text directly.
QString itemUuid(int n)
{
    return QStringLiteral("{10000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0'));
}

// The path is not checked here, which lets a case add an item whose file does not exist.
void addItem(Document &document, const QString &uuid, const QString &path)
{
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = uuid;
    item.title = QFileInfo(path).fileName();
    item.file = QFileInfo(path);
    document.libraryModel()->mergeItems({item});
}

// What ffprobe finds in a file: the container's names and the codec of its first stream.
struct Probe
{
    QString formats;
    QString codec;
};

// Keys that are absent and an empty stream list read as empty strings, so JSON without the
// expected parts fails the caller's comparison instead of stopping here.
Probe probe(const QString &path)
{
    const QJsonObject top = QJsonDocument::fromJson(ffprobeJson(path, {"-show_format", "-show_streams"})).object();
    return {top["format"].toObject()["format_name"].toString(),
            top["streams"].toArray().at(0).toObject()["codec_name"].toString()};
}

// Transport streams made by ffmpeg in a folder of the test's own, and an empty "vtemp".
class TempVideosTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Returning early leaves media null, and SetUp turns that into a skip of each case.
        if (QStandardPaths::findExecutable("ffmpeg").isEmpty() || QStandardPaths::findExecutable("ffprobe").isEmpty())
            return;
        media = std::make_unique<QTemporaryDir>();
        // The upper-case name checks that the suffix is matched without regard to case; the MP4 is
        // the control that needs no copy.
        for (const char *name : {"first.mts", "SECOND.MTS", "clip.mp4"}) {
            const QString path = media->filePath(QString::fromLatin1(name));
            const QString format = path.endsWith(".mp4") ? "mp4" : "mpegts";
            ASSERT_TRUE(runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "mpeg2video",
                                   "-f", format, path}));
        }
    }
    // TempVideosOnSwitch inherits both static methods, so googletest runs them for that suite too
    // and its streams are made afresh.
    static void TearDownTestSuite() { media.reset(); }

    void SetUp() override
    {
        if (!media)
            KV_SKIP_WITHOUT_DEPENDENCY("ffmpeg and ffprobe are needed to make and read the media");
        // The folder itself goes, not just its contents, so update has to create it.
        ASSERT_TRUE(removeDirectory(vtemp()));
    }

    static QString mediaPath(const QString &name) { return media->filePath(name); }

    static std::unique_ptr<QTemporaryDir> media;
};

std::unique_ptr<QTemporaryDir> TempVideosTest::media;

TEST_F(TempVideosTest, EachExistingMtsFileGetsACopyNamedByItsItem)
{
    Document document(DocType::Pro, 1.0);
    addItem(document, itemUuid(1), mediaPath("first.mts"));
    addItem(document, itemUuid(2), mediaPath("SECOND.MTS"));
    // The same file again: the copy is named by the later row.
    addItem(document, itemUuid(3), mediaPath("SECOND.MTS"));
    addItem(document, itemUuid(4), mediaPath("missing.mts"));
    addItem(document, itemUuid(5), mediaPath("clip.mp4"));
    int remuxes = 0;

    TempVideos(vtemp()).update(document.uuid(), document.libraryModel(), [&remuxes] { ++remuxes; });

    // Five items give two remuxes: one for first.mts and one for SECOND.MTS, which two items
    // share. The missing file and the MP4 give none.
    EXPECT_EQ(remuxes, 2);
    const QStringList copies = QDir(vtemp()).entryList({"*.mp4"}, QDir::Files | QDir::Hidden);
    // QDir sorts by name unless told otherwise, so the order is fixed. Hidden files are listed as
    // well, so a leftover MP4 under a hidden name would fail the comparison.
    EXPECT_EQ(copies, QStringList({itemUuid(1) + ".mp4", itemUuid(3) + ".mp4"}));
    for (const QString &uuid : {itemUuid(1), itemUuid(3)}) {
        const Probe copy = probe(copyPath(uuid));
        EXPECT_TRUE(copy.formats.contains("mp4")) << copy.formats.toStdString();
        // The codec of the source survives, so the stream was put in a new container and not
        // turned into another format.
        EXPECT_EQ(copy.codec, "mpeg2video");
    }
    // One line, no line end: the project the copies belong to.
    EXPECT_EQ(readBytes(vtemp() + "/.current"), document.uuid().toUtf8());
}

TEST_F(TempVideosTest, AnotherDocumentEmptiesTheFolderOfCopiesAndTheSameOneKeepsThem)
{
    Document first(DocType::Pro, 1.0);
    Document second(DocType::Pro, 1.0);
    addItem(first, itemUuid(1), mediaPath("first.mts"));
    addItem(second, itemUuid(2), mediaPath("SECOND.MTS"));
    TempVideos temp(vtemp());
    temp.update(first.uuid(), first.libraryModel(), {});
    const QByteArray firstCopy = readBytes(copyPath(itemUuid(1)));
    // A copy at or below this size would be made again by the next update and spoil the count of 0
    // there.
    ASSERT_GT(firstCopy.size(), TempVideos::IncompleteCopyBytes);
    // This file belongs to no library item. It has to outlive an update for the same document and
    // vanish on a change of document, while notes.txt, which is no MP4, outlives both.
    ASSERT_TRUE(writeBytes(vtemp() + "/stray.mp4", "x"));
    ASSERT_TRUE(writeBytes(vtemp() + "/notes.txt", "kept"));

    // Staying on the document: nothing is dropped or made again.
    int remuxes = 0;
    temp.update(first.uuid(), first.libraryModel(), [&remuxes] { ++remuxes; });
    EXPECT_EQ(remuxes, 0);
    EXPECT_TRUE(QFileInfo::exists(vtemp() + "/stray.mp4"));

    temp.update(second.uuid(), second.libraryModel(), [&remuxes] { ++remuxes; });
    EXPECT_EQ(remuxes, 1);
    EXPECT_EQ(QDir(vtemp()).entryList({"*.mp4"}, QDir::Files), QStringList{itemUuid(2) + ".mp4"});
    EXPECT_TRUE(QFileInfo::exists(vtemp() + "/notes.txt"));
    EXPECT_EQ(readBytes(vtemp() + "/.current"), second.uuid().toUtf8());

    // And back: the first document's copy is made again.
    temp.update(first.uuid(), first.libraryModel(), [&remuxes] { ++remuxes; });
    // The counter is never reset: one remux for the second document plus one for the return to the
    // first.
    EXPECT_EQ(remuxes, 2);
    EXPECT_EQ(QDir(vtemp()).entryList({"*.mp4"}, QDir::Files), QStringList{itemUuid(1) + ".mp4"});
}

TEST_F(TempVideosTest, CopiesOfAtMost4096BytesAreMadeAgain)
{
    Document document(DocType::Pro, 1.0);
    addItem(document, itemUuid(1), mediaPath("first.mts"));
    TempVideos temp(vtemp());
    temp.update(document.uuid(), document.libraryModel(), {});
    // The limit is inclusive: 4096 bytes count as incomplete, 4097 as a finished copy.
    const struct
    {
        int size;
        bool remuxed;
    } cases[] = {{4096, true}, {4097, false}};
    for (const auto &sizeCase : cases) {
        const QByteArray stub(sizeCase.size, 'z');
        // The good copy is overwritten with filler. At 4097 bytes the filler stays although it is
        // no video, so it is the size that decides and not the content.
        ASSERT_TRUE(writeBytes(copyPath(itemUuid(1)), stub));
        temp.update(document.uuid(), document.libraryModel(), {});
        const QByteArray after = readBytes(copyPath(itemUuid(1)));
        EXPECT_EQ(after != stub, sizeCase.remuxed) << sizeCase.size;
        if (sizeCase.remuxed) {
            EXPECT_EQ(probe(copyPath(itemUuid(1))).codec, "mpeg2video") << sizeCase.size;
        }
    }
}

// Library uuids come from project files, which may come from an imported package.
TEST_F(TempVideosTest, OnlyUuidsThatParseNameACopy)
{
    const QString uuid = itemUuid(7);
    // The braces may be absent, upper case is lowered and text after a complete uuid is dropped.
    // Text that does not start with a uuid gives an empty name, which means no copy.
    const struct
    {
        QString itemUuid;
        QString name;
    } cases[] = {{uuid, uuid + ".mp4"},           {uuid.mid(1, 36), uuid + ".mp4"},
                 {uuid.toUpper(), uuid + ".mp4"}, {uuid + "/../../outside", uuid + ".mp4"},
                 {"../../outside", ""},           {"", ""}};
    for (const auto &nameCase : cases)
        EXPECT_EQ(TempVideos::copyName(nameCase.itemUuid), nameCase.name) << nameCase.itemUuid.toStdString();

    Document document(DocType::Pro, 1.0);
    addItem(document, "../../outside", mediaPath("first.mts"));
    addItem(document, uuid + "/../../elsewhere", mediaPath("SECOND.MTS"));
    TempVideos(vtemp()).update(document.uuid(), document.libraryModel(), {});
    // Two items leave one copy: the first has no usable name, and the second is cut back to its
    // uuid and so stays inside the folder.
    EXPECT_EQ(QDir(vtemp()).entryList({"*.mp4"}, QDir::Files), QStringList{uuid + ".mp4"});
    const QString data = CApplicaiton::dataFolderPath(QString());
    EXPECT_FALSE(QFileInfo::exists(data + "/outside.mp4"));
    EXPECT_FALSE(QFileInfo::exists(data + "/elsewhere.mp4"));
}

TEST_F(TempVideosTest, AFolderThatCannotBeMadeIsSkipped)
{
    // A plain file under the folder's name keeps the folder from being created. The update must
    // then remux nothing and leave that file as it was.
    ASSERT_TRUE(writeBytes(vtemp(), "a file where the folder belongs"));
    Document document(DocType::Pro, 1.0);
    addItem(document, itemUuid(1), mediaPath("first.mts"));
    int remuxes = 0;
    TempVideos(vtemp()).update(document.uuid(), document.libraryModel(), [&remuxes] { ++remuxes; });
    EXPECT_EQ(remuxes, 0);
    EXPECT_EQ(readBytes(vtemp()), "a file where the folder belongs");
    ASSERT_TRUE(QFile::remove(vtemp()));
}

// A document switch makes the copies only when the platform check asks for them.
class TempVideosOnSwitch : public TempVideosTest
{
protected:
    void SetUp() override
    {
        TempVideosTest::SetUp();
        // A skip in the base SetUp only returns from that method, so it has to be asked for again
        // here.
        if (IsSkipped())
            return;
        fillPresetLibraries();
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        // Application gets a plain pointer while the fixture keeps ownership, which is why
        // TearDown takes it back before the members are destroyed.
        Application::instance()->setSettings(settings.get());
        // The first storage of the process names the root; a case after another remakes it.
        Application::instance()->documentsStorage();
        ASSERT_TRUE(ensureDir(DocumentsStorage::storageRoot()));
    }

    void TearDown() override
    {
        Application::instance()->setTempVideosCheck({});
        Application::instance()->setSettings(nullptr);
    }

    // Declared before the settings so that it is destroyed after them: the folder still exists
    // when the settings object goes.
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
};

TEST_F(TempVideosOnSwitch, TheCheckDecidesWhetherASwitchRemuxes)
{
    Application *app = Application::instance();
    DocumentsStorage *storage = app->documentsStorage();
    Document *withMedia = storage->createDocument();
    addItem(*withMedia, itemUuid(1), mediaPath("first.mts"));
    ASSERT_TRUE(storage->saveDocument(withMedia));
    Document *other = storage->createDocument();
    // Creating a document also makes it the current one, so the switch to withMedia below is a
    // real change.
    ASSERT_EQ(app->currentDocument(), other);

    app->setTempVideosCheck([] { return false; });
    app->setCurrentDocument(withMedia);
    ASSERT_EQ(app->currentDocument(), withMedia);
    EXPECT_FALSE(app->isRemuxing());
    EXPECT_FALSE(QFileInfo::exists(vtemp()));

    // Moves away first, so that the next call is a switch again; the check still refuses at this
    // point.
    app->setCurrentDocument(other);
    app->setTempVideosCheck([] { return true; });
    app->setCurrentDocument(withMedia);
    ASSERT_EQ(app->currentDocument(), withMedia);
    // The flag still reads true after the switch has returned, although the copy is already
    // complete enough to be probed.
    EXPECT_TRUE(app->isRemuxing());
    EXPECT_EQ(probe(copyPath(itemUuid(1))).codec, "mpeg2video");
    EXPECT_EQ(readBytes(vtemp() + "/.current"), withMedia->uuid().toUtf8());
}

} // namespace
