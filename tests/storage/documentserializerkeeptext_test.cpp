// A save over the file the document last read or wrote whole keeps the parts it does not rewrite
// as text: the result must be the file the indented writer would produce from the parsed parts.

#include "tests/storage/projectfixture.h"

#include <QFile>
#include <QUndoStack>

using namespace kvtest;

namespace {

class KeptTextSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fillPresetLibraries();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("document.json");
        // Written once by the writer itself, so the file is in its layout.
        const auto source = loadProject(fixturePath("current-layout.json"));
        ASSERT_TRUE(source);
        DocumentSerializer writer;
        ASSERT_TRUE(writer.save(source.get(), path)) << writer.errorText().toStdString();
    }

    QTemporaryDir dir;
    QString path;
};

TEST_F(KeptTextSave, TitleChangeRewritesOnlyMetaInTheWritersLayout)
{
    const QByteArray before = readBytes(path);
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    doc->setTitle(QStringLiteral("Новое \"имя\" {}"));
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();

    const QByteArray after = readBytes(path);
    const QJsonObject top = QJsonDocument::fromJson(after).object();
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(after, toBytes(top)) << "the same text as a parse and a write of it";
    const QJsonObject old = QJsonDocument::fromJson(before).object();
    EXPECT_EQ(top.value("Library"), old.value("Library"));
    EXPECT_EQ(top.value("Timeline"), old.value("Timeline"));
    EXPECT_EQ(top.value("Meta").toObject().value("Title").toString(), QStringLiteral("Новое \"имя\" {}"));

    const auto reloaded = loadProject(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(doc.get()).toStdString());
}

TEST_F(KeptTextSave, EditedTimelineIsWrittenAndOtherMembersKept)
{
    // A member this version does not know survives the save untouched.
    QJsonObject top = readObject(path);
    top.insert("Zz", QJsonObject{{"kept", QJsonArray{1, "two"}}});
    ASSERT_TRUE(writeBytes(path, toBytes(top)));

    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    const QString track = doc->mainVideoTrack(false);
    const QStringList clips = doc->clipsOfTrack(track);
    ASSERT_FALSE(clips.isEmpty());
    doc->deleteClip(clips.first());
    DocumentSerializer writer;
    ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();
    EXPECT_TRUE(doc->undoStack()->isClean());

    const QByteArray after = readBytes(path);
    const QJsonObject saved = QJsonDocument::fromJson(after).object();
    EXPECT_EQ(after, toBytes(saved));
    EXPECT_EQ(saved.value("Zz"), top.value("Zz"));
    const auto reloaded = loadProject(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(doc.get()).toStdString());
}

TEST_F(KeptTextSave, AFileChangedBehindTheDocumentIsParsedAgain)
{
    const auto doc = loadProject(path);
    ASSERT_TRUE(doc);
    // Another writer broke the file: the kept-text path must not trust it.
    const QByteArray damaged = "{\"Meta\": {\"DocType\": \"Pro\", \"Uu";
    ASSERT_TRUE(writeBytes(path, damaged));
    doc->setTitle(QStringLiteral("x"));
    DocumentSerializer writer;
    // Both parts are in memory, so the whole file is written again.
    ASSERT_TRUE(writer.save(doc.get(), path)) << writer.errorText().toStdString();
    const auto reloaded = loadProject(path);
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(projectText(reloaded.get()).toStdString(), projectText(doc.get()).toStdString());
}

} // namespace
