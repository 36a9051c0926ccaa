/*
 * Runs ProjectFileAccess against real entries in a temporary folder that each test gets for
 * itself: plain files, links, pipes and folders. The fixture makes the folder, its helpers turn
 * names into paths and fill files, and the tests then check what may be read, what may be
 * replaced, and which error text a failed write leaves. The entries are made with POSIX calls, and
 * the write test needs /dev/full.
 */
#include "storage/projectfileaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

class ProjectFileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString &name) const { return dir.filePath(name); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir;
};

TEST_F(ProjectFileAccessTest, OnlyRegularFilesAreReadAndNothingBlocks)
{
    write("project.json", "{\"Meta\":{}}");
    ASSERT_TRUE(QFile::link(path("project.json"), path("link.json")));
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a reader
    // that opened it plainly would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));

    struct Case
    {
        const char *name;
        bool readable;
        // The file holds 11 bytes, so a limit of 1024 lets it through and a limit of 4 refuses it.
        qint64 maxBytes;
    } cases[] = {
        {"project.json", true, 1024}, {"project.json", false, 4}, // over the limit
        {"link.json", false, 1024},   {"pipe.json", false, 1024},
        {"folder.json", false, 1024}, {"missing.json", false, 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand so that a failed read must be seen to empty the buffer.
        QByteArray bytes = "left over";
        QString error;
        EXPECT_EQ(ProjectFileAccess::readRegularFile(path(c.name), c.maxBytes, bytes, error), c.readable);
        EXPECT_EQ(bytes, c.readable ? QByteArray("{\"Meta\":{}}") : QByteArray());
        EXPECT_EQ(error.isEmpty(), c.readable) << error.toStdString();
    }
}

TEST_F(ProjectFileAccessTest, OnlyRealEntriesMayBeReplaced)
{
    write("file", "x");
    ASSERT_TRUE(QFile::link(path("file"), path("link")));
    // The target is a real folder, so a check that followed links would wrongly accept this entry.
    ASSERT_TRUE(QFile::link(dir.path(), path("folder link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);

    EXPECT_TRUE(ProjectFileAccess::isAbsentOrRegularFile(path("file")));
    EXPECT_TRUE(ProjectFileAccess::isAbsentOrRegularFile(path("missing")));
    EXPECT_FALSE(ProjectFileAccess::isAbsentOrRegularFile(path("link")));
    EXPECT_FALSE(ProjectFileAccess::isAbsentOrRegularFile(path("pipe")));
    EXPECT_FALSE(ProjectFileAccess::isAbsentOrRegularFile(dir.path()));

    EXPECT_TRUE(ProjectFileAccess::isRealFolder(dir.path()));
    EXPECT_FALSE(ProjectFileAccess::isRealFolder(path("folder link")));
    EXPECT_FALSE(ProjectFileAccess::isRealFolder(path("file")));
    EXPECT_FALSE(ProjectFileAccess::isRealFolder(path("missing")));
}

// /dev/full fails every write with ENOSPC, as a full disk does.
TEST_F(ProjectFileAccessTest, WriteOntoAFullDeviceGivesTheSystemsReason)
{
    const int descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    QString error;
    EXPECT_FALSE(ProjectFileAccess::writeAll(descriptor, QByteArray(100000, 'x'), error));
    ::close(descriptor);
    // The expected text comes from the error number.
    EXPECT_EQ(error.toStdString(), std::generic_category().message(ENOSPC));
    EXPECT_EQ(error, "No space left on device");
}

} // namespace
