#include "foundation/fileutils.h"
#include "tests/support/filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A project-like tree: a hidden file, a hidden folder, a nested folder.
void makeTree(const QString &root)
{
    writeFile(root + "/document.json", "{}");
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/.cache/x.bin", "x");
    writeFile(root + "/imagecache/a/b/thumb.png", "png");
}

// A folder chain under root, one folder per level with a name of NAME_MAX characters, deep enough
// that its innermost folders lie beyond PATH_MAX. Made level by level through folder descriptors,
// as paths that long cannot be named whole.
constexpr int kLongNameLength = 255;

int deepChainDepth()
{
    return PATH_MAX / (kLongNameLength + 1) + 2;
}

bool makeDeepChain(const QString &root, int depth)
{
    if (!QDir().mkpath(root))
        return false;
    const std::string name(kLongNameLength, 'd');
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        const int child =
            ::mkdirat(fd, name.c_str(), 0700) == 0 ? ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = child;
    }
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Removes what makeDeepChain made, innermost first, then root itself.
bool removeDeepChain(const QString &root, int depth)
{
    const std::string name(kLongNameLength, 'd');
    std::vector<int> fds{::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY)};
    while (fds.back() >= 0 && static_cast<int>(fds.size()) < depth)
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    bool removed = fds.back() >= 0;
    for (auto parent = fds.rbegin(); parent != fds.rend(); ++parent) {
        if (*parent < 0)
            continue;
        removed = ::unlinkat(*parent, name.c_str(), AT_REMOVEDIR) == 0 && removed;
        ::close(*parent);
    }
    return QDir().rmdir(root) && removed;
}

class FileUtils : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString path(const QString &rel) const { return tmp.path() + '/' + rel; }
};

} // namespace

TEST_F(FileUtils, EnsureDirCreatesParents)
{
    EXPECT_TRUE(ensureDir(path("a/b/c")));
    EXPECT_TRUE(QFileInfo(path("a/b/c")).isDir());
    EXPECT_TRUE(ensureDir(path("a/b/c")));
    writeFile(path("file"), "x");
    EXPECT_FALSE(ensureDir(path("file")));
    EXPECT_FALSE(ensureDir(QString()));
}

TEST_F(FileUtils, CopyDirectoryCopiesHiddenEntriesAndNestedFolders)
{
    makeTree(path("src"));
    ASSERT_TRUE(copyDirectory(path("src"), path("dst/deeper")));
    EXPECT_EQ(readFile(path("dst/deeper/document.json")), "{}");
    EXPECT_EQ(readFile(path("dst/deeper/.hidden")), "h");
    EXPECT_EQ(readFile(path("dst/deeper/.cache/x.bin")), "x");
    EXPECT_EQ(readFile(path("dst/deeper/imagecache/a/b/thumb.png")), "png");
}

TEST_F(FileUtils, CopyDirectoryFailsOnMissingSourceOrExistingFile)
{
    int error = 0;
    EXPECT_FALSE(copyDirectory(path("nothing"), path("dst"), &error));
    EXPECT_EQ(error, ENOENT);
    writeFile(path("plain"), "x");
    EXPECT_FALSE(copyDirectory(path("plain"), path("dst"), &error));
    EXPECT_EQ(error, ENOTDIR);

    makeTree(path("src"));
    writeFile(path("dst/document.json"), "old");
    EXPECT_FALSE(copyDirectory(path("src"), path("dst"), &error));
    EXPECT_EQ(error, EEXIST);
    EXPECT_EQ(readFile(path("dst/document.json")), "old");
}

// A copy that runs out of room says so, wherever in the tree the write fails: in the top folder or
// in a nested one. The same tree copies whole without the limit, with the
// bytes and the permissions of each file.
TEST_F(FileUtils, CopyDirectoryTellsWhyAWriteFailed)
{
    const qint64 limit = 3 * 1024 * 1024;
    const struct
    {
        const char *failing;
        QString file;
        qint64 bytes;
    } cases[] = {
        {"a file past the limit", "big.bin", limit + 1},
        {"a file in a nested folder", "imagecache/a/deep.bin", limit + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failing);
        const QString source = path(QString("src-%1").arg(&c - cases));
        makeTree(source);
        writeFile(source + "/" + c.file, QByteArray(int(c.bytes), 'b'));
        ASSERT_TRUE(QFile::setPermissions(source + "/document.json", QFile::ReadOwner | QFile::WriteOwner));
        int error = 0;
        {
            kvtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.isSet());
            EXPECT_FALSE(copyDirectory(source, source + "-full", &error));
        }
        EXPECT_EQ(error, EFBIG);

        EXPECT_TRUE(copyDirectory(source, source + "-whole", &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(readFile(source + "-whole/" + c.file), QByteArray(int(c.bytes), 'b'));
        EXPECT_EQ(readFile(source + "-whole/imagecache/a/b/thumb.png"), "png");
        EXPECT_EQ(QFile::permissions(source + "-whole/document.json"), QFile::permissions(source + "/document.json"));
    }
}

// A copy told to stop (the editor quitting) goes no further than the entry it is at: told before it
// starts, it writes nothing into the target and says why.
TEST_F(FileUtils, CopyDirectoryToldToStopCopiesNothingMore)
{
    makeTree(path("src"));
    const std::atomic<bool> stop{true};
    int error = 0;
    EXPECT_FALSE(copyDirectory(path("src"), path("dst"), &error, &stop));
    EXPECT_EQ(error, ECANCELED);
    EXPECT_TRUE(QDir(path("dst")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    const std::atomic<bool> goOn{false};
    EXPECT_TRUE(copyDirectory(path("src"), path("whole"), &error, &goOn));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(readFile(path("whole/imagecache/a/b/thumb.png")), "png");
}

// A new name never replaces a file or a folder that bears it; a free one is taken.
TEST_F(FileUtils, RenameWithoutReplacingKeepsWhatBearsTheName)
{
    writeFile(path("a"), "a");
    writeFile(path("b"), "b");
    ASSERT_TRUE(QDir().mkpath(path("folder")));
    EXPECT_EQ(renameWithoutReplacing(path("a"), path("b")), EEXIST);
    EXPECT_EQ(renameWithoutReplacing(path("a"), path("folder")), EEXIST);
    EXPECT_EQ(readFile(path("a")), "a");
    EXPECT_EQ(readFile(path("b")), "b");
    EXPECT_EQ(renameWithoutReplacing(path("a"), path("c")), 0);
    EXPECT_EQ(readFile(path("c")), "a");
    EXPECT_FALSE(QFileInfo::exists(path("a")));
    EXPECT_EQ(renameWithoutReplacing(path("a"), path("d")), ENOENT);
}

TEST_F(FileUtils, CopyDirectoryCopiesLinksAsLinks)
{
    writeFile(path("outside/secret.txt"), "s");
    makeTree(path("src"));
    ASSERT_TRUE(QFile::link(path("outside"), path("src/linked-folder")));
    ASSERT_TRUE(QFile::link("document.json", path("src/relative-link")));
    ASSERT_EQ(mkfifo(QFile::encodeName(path("src/pipe")).constData(), 0600), 0);

    ASSERT_TRUE(copyDirectory(path("src"), path("dst")));
    const QFileInfo linked(path("dst/linked-folder"));
    EXPECT_TRUE(linked.isSymLink());
    EXPECT_EQ(linked.symLinkTarget(), QFileInfo(path("outside")).absoluteFilePath());
    // The relative link points into the copy, not back at the source.
    EXPECT_EQ(QFileInfo(path("dst/relative-link")).symLinkTarget(), QFileInfo(path("dst/document.json")).filePath());
    EXPECT_FALSE(QFileInfo::exists(path("dst/pipe")));
}

TEST_F(FileUtils, RemoveDirectoryDeletesHiddenEntries)
{
    EXPECT_TRUE(removeDirectory(path("does-not-exist")));
    makeTree(path("project"));
    QFile::setPermissions(path("project/.hidden"), QFileDevice::ReadOwner);
    EXPECT_TRUE(removeDirectory(path("project")));
    EXPECT_FALSE(QFileInfo::exists(path("project")));
}

TEST_F(FileUtils, RemoveDirectoryDeletesLinksOnlyNeverWhatTheyPointAt)
{
    writeFile(path("elsewhere/keep.txt"), "keep");
    writeFile(path("elsewhere/sub/keep2.txt"), "keep2");
    writeFile(path("elsewhere-file.txt"), "file");
    makeTree(path("project"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("project/link-to-folder")));
    ASSERT_TRUE(QFile::link(path("elsewhere-file.txt"), path("project/imagecache/link-to-file")));
    ASSERT_TRUE(QFile::link(path("gone"), path("project/dangling")));

    EXPECT_TRUE(removeDirectory(path("project")));
    EXPECT_FALSE(QFileInfo::exists(path("project")));
    EXPECT_EQ(readFile(path("elsewhere/keep.txt")), "keep");
    EXPECT_EQ(readFile(path("elsewhere/sub/keep2.txt")), "keep2");
    EXPECT_EQ(readFile(path("elsewhere-file.txt")), "file");

    // The path itself being a link: the link goes, the folder stays.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("top-link")));
    EXPECT_TRUE(removeDirectory(path("top-link")));
    EXPECT_FALSE(QFileInfo(path("top-link")).isSymLink());
    EXPECT_EQ(readFile(path("elsewhere/keep.txt")), "keep");
}

TEST_F(FileUtils, RemoveDirectoryReportsAFileInPlaceOfTheFolder)
{
    writeFile(path("project"), "not a folder");
    EXPECT_FALSE(removeDirectory(path("project")));
    EXPECT_EQ(readFile(path("project")), "not a folder");
}

TEST_F(FileUtils, RemoveDirectoryReportsWhatItCouldNotDelete)
{
    // Entries whose full path is longer than the system takes cannot be deleted by path, whoever
    // runs the test (permissions would not bind root).
    const int depth = deepChainDepth();
    ASSERT_TRUE(makeDeepChain(path("project"), depth));
    writeFile(path("project/document.json"), "{}");
    EXPECT_FALSE(removeDirectory(path("project")));
    EXPECT_TRUE(QFileInfo(path("project")).isDir());
    EXPECT_FALSE(QFileInfo::exists(path("project/document.json")));
    EXPECT_TRUE(removeDeepChain(path("project"), depth));
}

// A tree about to be renamed into place is written through whole; a pipe in it, or a link to one,
// is left alone (opening a pipe to read waits for a writer that never comes), as is what a link
// points at. A link or a missing path in place of the tree is no tree.
TEST_F(FileUtils, FlushTreeNeverWaitsOnAPipeNorFollowsALink)
{
    const QString tree = path("tree");
    writeFile(tree + "/document.json", "{}");
    writeFile(tree + "/imagecache/1.jpg", "jpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree + "/pipe").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(tree + "/pipe", tree + "/imagecache/link"));

    EXPECT_TRUE(flushTree(tree));
    EXPECT_TRUE(flushFolder(tree));
    const QString link = path("link");
    ASSERT_TRUE(QFile::link(tree, link));
    EXPECT_FALSE(flushTree(link));
    EXPECT_FALSE(flushFolder(link));
    EXPECT_FALSE(flushTree(path("missing")));
}

namespace {

int openDescriptorCount()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

} // namespace

// A project copy has hundreds of files: flushing them must neither run into the open-file limit
// (a copy refused for it would tell the user nothing useful) nor leave any file open.
TEST_F(FileUtils, FlushTreeOfMoreFilesThanMayBeOpenAtOnceFlushesEachAndClosesThemAll)
{
    const QString tree = path("large");
    for (int i = 0; i < 300; ++i)
        writeFile(tree + QStringLiteral("/imagecache/%1/%2.jpg").arg(i % 7).arg(i), "jpg");
    writeFile(tree + "/document.json", "{}");

    const int openBefore = openDescriptorCount();
    rlimit saved = {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(openBefore + 150);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const bool flushed = flushTree(tree);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(flushed);
    EXPECT_EQ(openDescriptorCount(), openBefore);
}

TEST(FileUtilsSize, SizeTexts)
{
    const struct
    {
        quint64 bytes;
        const char *text;
    } cases[] = {
        {0, "0.0Б"},
        {1023, "1023.0Б"},
        {1024, "1.0КБ"},
        {1536, "1.5КБ"},
        {1024ULL * 1024 * 3 / 2, "1.5МБ"},
        {1024ULL * 1024 * 1024 * 7, "7.0ГБ"},
        {5ULL * 1024 * 1024 * 1024 * 1024 * 1024, "5120.0ТБ"},
        {~0ULL, "16777216.0ТБ"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sizeText(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}
