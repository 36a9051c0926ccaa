// The journal of what an import put into the folder the user chose, on real files: undoing it deletes
// exactly the files the import made (under its hidden names, or renamed to their numbered names),
// never a file that was there before, one of another import, or anything behind a link.
#include "storage/importjournal.h"
#include "storage/projecttransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

const QString Uuid = QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000001}");
const QString OtherUuid = QStringLiteral("{0a1b2c3d-0000-4000-8000-000000000002}");

bool putBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytesIn(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class ImportJournalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir().mkpath(project));
        ASSERT_TRUE(QDir().mkpath(media));
    }

    // A media file of the import: its hidden file made as the import makes it, with bytes in it.
    ImportJournal::PlacedFile made(const QString &storedPath, int *n, const QString &uuid = Uuid)
    {
        const ProjectTransfer::NumberedTarget target =
            ProjectTransfer::createNumberedTarget(media, storedPath, uuid, n);
        EXPECT_TRUE(target.created);
        EXPECT_TRUE(putBytes(target.hiddenPath, "imported " + storedPath.toUtf8()));
        return {target.hiddenPath, target.path, target.device, target.inode};
    }

    QTemporaryDir dir;
    const QString project = dir.filePath(".writing-" + Uuid);
    const QString media = dir.filePath("chosen");
};

} // namespace

TEST_F(ImportJournalTest, UndoDeletesOnlyWhatTheImportMadeAndNeverFollowsALink)
{
    // What was in the chosen folder before: the user's file under the name the import would take
    // first, a file of another import's hidden names, and a link under this import's hidden names
    // pointing at a file outside.
    ASSERT_TRUE(putBytes(media + "/00001 walk.mp4", "the user's own film"));
    ASSERT_TRUE(putBytes(media + "/" + ImportJournal::hiddenFileName(OtherUuid, 7, "mp4"), "another import"));
    QTemporaryDir outside;
    ASSERT_TRUE(putBytes(outside.filePath("secret.mp4"), "secret"));
    ASSERT_TRUE(
        QFile::link(outside.filePath("secret.mp4"), media + "/" + ImportJournal::hiddenFileName(Uuid, 99, "mp4")));
    const QStringList before = namesIn(media);

    ImportJournal journal(project, Uuid);
    ASSERT_EQ(journal.begin(media), 0);
    int n = 1;
    const ImportJournal::PlacedFile walk = made("/old/walk.mp4", &n);
    const ImportJournal::PlacedFile song = made("/old/song.mp3", &n);
    const ImportJournal::PlacedFile photo = made("/old/photo.png", &n);
    EXPECT_EQ(walk.path, media + "/00002 walk.mp4") << "the user's file keeps its name";
    // A forged record naming the user's file: its identity is not the one on the disk.
    ImportJournal::PlacedFile forged = walk;
    forged.path = media + "/00001 walk.mp4";
    ASSERT_EQ(journal.recordPlaced({walk, song, photo, forged}), 0);
    // Cut short after the first rename: one file under its numbered name, two under hidden names.
    ASSERT_EQ(ImportJournal::giveNames({walk}), 0);
    EXPECT_EQ(bytesIn(walk.path), "imported /old/walk.mp4");
    EXPECT_FALSE(QFileInfo::exists(walk.hiddenPath));

    ImportJournal::undo(project, Uuid);
    EXPECT_EQ(namesIn(media), before);
    EXPECT_EQ(bytesIn(media + "/00001 walk.mp4"), "the user's own film");
    EXPECT_EQ(bytesIn(outside.filePath("secret.mp4")), "secret");
}

// The journal only speaks for the import of its own project: a folder of another uuid holding it (a
// copy of a listed project that kept it) undoes nothing, and neither does a folder without one.
TEST_F(ImportJournalTest, AJournalOfAnotherProjectOrNoneUndoesNothing)
{
    ImportJournal journal(project, Uuid);
    ASSERT_EQ(journal.begin(media), 0);
    int n = 1;
    const ImportJournal::PlacedFile walk = made("walk.mp4", &n);
    const ImportJournal::PlacedFile song = made("song.mp3", &n);
    ASSERT_EQ(journal.recordPlaced({walk, song}), 0);
    ASSERT_EQ(ImportJournal::giveNames({walk, song}), 0);
    const QStringList named = namesIn(media);
    EXPECT_EQ(named, (QStringList{"00001 walk.mp4", "00002 song.mp3"}));

    const QString copy = dir.filePath(".writing-" + OtherUuid);
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QFile::copy(project + "/" + ImportJournal::fileName(), copy + "/" + ImportJournal::fileName()));
    ImportJournal::undo(copy, OtherUuid);
    EXPECT_EQ(namesIn(media), named);

    ImportJournal::undo(dir.filePath("no journal here"), Uuid);
    ImportJournal::forget(project);
    EXPECT_EQ(namesIn(project), QStringList());
    ImportJournal::undo(project, Uuid);
    EXPECT_EQ(namesIn(media), named);
}

// A name taken between the choice and the rename (the user saved a file there meanwhile) is never
// replaced: the rename fails with the system's reason, both files as they were.
TEST_F(ImportJournalTest, ANameTakenMeanwhileIsNeverReplaced)
{
    int n = 1;
    const ImportJournal::PlacedFile walk = made("walk.mp4", &n);
    ASSERT_TRUE(putBytes(walk.path, "saved meanwhile"));
    EXPECT_EQ(ImportJournal::giveNames({walk}), EEXIST);
    EXPECT_EQ(bytesIn(walk.path), "saved meanwhile");
    EXPECT_EQ(bytesIn(walk.hiddenPath), "imported walk.mp4");
}

// Undone, an import leaves the media folder as it found it: a folder made for the import goes with
// the import's files when that leaves it empty; the user's own folder stays, and so does a made one
// that holds something else by then.
TEST_F(ImportJournalTest, AFolderMadeForTheImportGoesOnlyWhenTheUndoLeavesItEmpty)
{
    const struct
    {
        const char *name;
        bool madeForIt;
        QString usersFile; // put in the folder while the import ran
    } cases[] = {
        {"made for the import", true, QString()},
        {"the user's own empty folder", false, QString()},
        {"made for it, with the user's file in it since", true, QStringLiteral("notes.txt")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(media).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(media));
        QFile::remove(project + "/" + ImportJournal::fileName());
        ImportJournal journal(project, Uuid);
        ASSERT_EQ(journal.begin(media, c.madeForIt), 0);
        int n = 1;
        const ImportJournal::PlacedFile walk = made("walk.mp4", &n);
        const ImportJournal::PlacedFile song = made("song.mp3", &n);
        ASSERT_EQ(journal.recordPlaced({walk, song}), 0);
        ASSERT_EQ(ImportJournal::giveNames({walk}), 0);
        if (!c.usersFile.isEmpty()) {
            ASSERT_TRUE(putBytes(media + "/" + c.usersFile, "the user's notes"));
        }

        ImportJournal::undo(project, Uuid);
        const bool gone = c.madeForIt && c.usersFile.isEmpty();
        EXPECT_EQ(QFileInfo::exists(media), !gone);
        if (!gone) {
            EXPECT_EQ(namesIn(media), c.usersFile.isEmpty() ? QStringList() : QStringList{c.usersFile});
        }
    }
}
