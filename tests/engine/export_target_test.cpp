// The file an export writes: a temporary beside the chosen name that takes the name only when it is
// committed, the earlier file of that name kept through every other end, and the record that lets
// the next start remove what a killed process left.

#include "engine/export/exporttarget.h"
#include "tests/engine/exportmedia.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

class ExportTarget : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

} // namespace

// Until the commit the final name holds the earlier file; the temporary sits beside it under a name
// of its own; the commit replaces the earlier file whole and leaves nothing else.
TEST_F(ExportTarget, CommitReplacesTheEarlierFileAndOnlyThen)
{
    const QString final = path("Отпуск 2024.mp4");
    ASSERT_TRUE(exporttest::writeFile(final, "earlier"));
    exporttarget target(final);
    ASSERT_TRUE(target.create()) << target.error();
    const QFileInfo temporary(target.temporaryPath());
    EXPECT_EQ(temporary.absolutePath(), QFileInfo(final).absolutePath());
    EXPECT_TRUE(temporary.fileName().startsWith("Отпуск 2024.mp4.kvexport-"));
    EXPECT_TRUE(exporttarget::isTemporaryName(temporary.fileName()));
    EXPECT_FALSE(exporttarget::isTemporaryName("Отпуск 2024.mp4"));
    EXPECT_EQ(temporary.size(), 0);

    ASSERT_TRUE(exporttest::writeFile(target.temporaryPath(), "the new export"));
    EXPECT_EQ(exporttest::readFile(final), QByteArray("earlier"));
    ASSERT_TRUE(target.commit()) << target.error();
    EXPECT_TRUE(target.isCommitted());
    EXPECT_EQ(exporttest::readFile(final), QByteArray("the new export"));
    EXPECT_EQ(exporttest::folderEntries(m_dir.path()), QStringList{"Отпуск 2024.mp4"});
    // The note of the export in progress went with the commit.
    EXPECT_TRUE(QDir(exporttarget::recordFolder()).entryList(QDir::Files).filter(QString::number(getpid())).isEmpty());
}

// A target that goes uncommitted (a failure, a cancel) takes its temporary and its note with it.
TEST_F(ExportTarget, UncommittedTargetLeavesTheEarlierFileAlone)
{
    const QString final = path("clip.webm");
    ASSERT_TRUE(exporttest::writeFile(final, "earlier"));
    const int notesBefore = QDir(exporttarget::recordFolder()).entryList(QDir::Files).size();
    {
        exporttarget target(final);
        ASSERT_TRUE(target.create());
        ASSERT_TRUE(exporttest::writeFile(target.temporaryPath(), "half a file"));
        EXPECT_EQ(QDir(exporttarget::recordFolder()).entryList(QDir::Files).size(), notesBefore + 1);
    }
    EXPECT_EQ(exporttest::folderEntries(m_dir.path()), QStringList{"clip.webm"});
    EXPECT_EQ(exporttest::readFile(final), QByteArray("earlier"));
    EXPECT_EQ(QDir(exporttarget::recordFolder()).entryList(QDir::Files).size(), notesBefore);
}

// Where the temporary cannot be made, nothing is made and the system's reason is kept; a final name
// taken by a folder or a pipe is never replaced.
TEST_F(ExportTarget, RefusalsKeepTheSystemsReason)
{
    ASSERT_TRUE(exporttest::writeFile(path("plain"), "a file"));
    ASSERT_TRUE(QDir().mkpath(path("folder.mp4")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.mp4")).constData(), 0600), 0);
    const struct
    {
        const char *name;
        QString final;
        int error;
    } cases[] = {
        {"folder gone", path("gone/out.mp4"), ENOENT},
        {"a file on the way", path("plain/out.mp4"), ENOTDIR},
        {"a folder at the name", path("folder.mp4"), EISDIR},
        {"a pipe at the name", path("pipe.mp4"), EEXIST},
    };
    const QStringList before = exporttest::folderEntries(m_dir.path());
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        exporttarget target(row.final);
        EXPECT_FALSE(target.create());
        EXPECT_EQ(target.error(), row.error);
        EXPECT_TRUE(target.temporaryPath().isEmpty());
        EXPECT_FALSE(target.commit());
    }
    EXPECT_EQ(exporttest::folderEntries(m_dir.path()), before);
    EXPECT_TRUE(QFileInfo(path("folder.mp4")).isDir());
}

// The folder removed while the export ran: the commit fails with the folder's reason and the
// temporary (gone with its folder) is not looked for again.
TEST_F(ExportTarget, FolderRemovedBeforeTheCommit)
{
    ASSERT_TRUE(QDir().mkpath(path("out")));
    exporttarget target(path("out/film.mp4"));
    ASSERT_TRUE(target.create());
    ASSERT_TRUE(QDir(path("out")).removeRecursively());
    EXPECT_FALSE(target.commit());
    EXPECT_EQ(target.error(), ENOENT);
}

// The clean-up at start-up leaves the exports of live processes alone, this one's among them.
TEST_F(ExportTarget, LeftoverCleanUpKeepsTheExportsOfLiveProcesses)
{
    exporttarget target(path("running.mp4"));
    ASSERT_TRUE(target.create());
    ASSERT_TRUE(exporttest::writeFile(target.temporaryPath(), "being written"));
    exporttarget::removeLeftovers();
    EXPECT_TRUE(QFileInfo::exists(target.temporaryPath()));
    ASSERT_TRUE(target.commit());
    EXPECT_EQ(exporttest::readFile(path("running.mp4")), QByteArray("being written"));
}
