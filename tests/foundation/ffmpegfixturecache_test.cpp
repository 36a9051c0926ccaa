/*
 * Exercises a cache that hands back an ffmpeg output made by an earlier command. keyFor turns an
 * argument list into a key, which is empty when the command may not be served from the cache;
 * store keeps a finished output under its key, and fetch puts the kept file at a path the caller
 * gives. The tests check first which commands get a key, then that the key follows the input's
 * content and that store and fetch go by it. Each cache lies in a temporary folder, so nothing
 * kept by an earlier run can be found.
 */
#include "tests/support/ffmpegfixturecache.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// write gives the number of bytes taken, or -1, so a short write counts as a failure too.
bool writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// An unreadable file reads as empty, just like an empty one, so compare only with content that is
// not empty.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Only a command whose whole result is its one output file, made from generated sources or files the
// key reads, may be served from what an earlier command made.
TEST(FfmpegFixtureCache, KeepsOnlyCommandsWhoseKeyHoldsEverythingTheyRead)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.png"));
    ASSERT_TRUE(writeContent(input, "picture"));
    // No command runs and out is never made: the key has to come from the arguments and the
    // inputs.
    const QString out = dir.filePath(QStringLiteral("out.mp4"));
    const kvtest::FfmpegFixtureCache cache(dir.filePath(QStringLiteral("kept")));
    const struct
    {
        const char *what;
        QStringList arguments;
        bool kept;
    } cases[] = {
        {"a generated source", {"-f", "lavfi", "-i", "testsrc2=s=64x36:d=1", "-c:v", "libx264", out}, true},
        {"a file", {"-loop", "1", "-i", input, "-t", "1", out}, true},
        {"a missing file", {"-i", dir.filePath(QStringLiteral("none.png")), out}, false},
        {"a second output", {"-i", input, "-f", "rawvideo", dir.filePath(QStringLiteral("a.raw")), out}, false},
        {"a list of files", {"-f", "concat", "-safe", "0", "-i", input, out}, false},
        {"a source reading a file", {"-f", "lavfi", "-i", "movie=in.png", out}, false},
        {"a pattern", {"-i", input, dir.filePath(QStringLiteral("frame%03d.png"))}, false},
        {"standard output", {"-i", input, "-f", "rawvideo", "-"}, false},
        {"a relative output", {"-i", input, "out.mp4"}, false},
        {"two passes", {"-i", input, "-pass", "1", out}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!cache.keyFor(c.arguments).isEmpty(), c.kept);
    }
}

// The key follows an input's content, not its path: a changed file is never served the old result,
// and the same file in another case's folder is.
TEST(FfmpegFixtureCache, AnInputsContentAndNotItsFolderChoosesTheKeptFile)
{
    QTemporaryDir first;
    QTemporaryDir second;
    const kvtest::FfmpegFixtureCache cache(first.filePath(QStringLiteral("kept")));
    // Rewriting in.png in the same folder changes its content but not its path; another folder
    // changes the paths of both input and output.
    const auto keyIn = [&](const QTemporaryDir &dir, const QByteArray &content) {
        const QString input = dir.filePath(QStringLiteral("in.png"));
        EXPECT_TRUE(writeContent(input, content));
        return cache.keyFor({"-loop", "1", "-i", input, "-t", "1", dir.filePath(QStringLiteral("out.mp4"))});
    };
    const QString original = keyIn(first, "picture one");
    ASSERT_FALSE(original.isEmpty());
    EXPECT_NE(keyIn(first, "picture two"), original);
    EXPECT_EQ(keyIn(second, "picture one"), original);

    const QString made = first.filePath(QStringLiteral("out.mp4"));
    ASSERT_TRUE(writeContent(made, "encoded"));
    cache.store(original, made);
    const QString copy = second.filePath(QStringLiteral("out.mp4"));
    // The target already exists, so fetch has to replace it; QFile::copy alone would refuse to.
    ASSERT_TRUE(writeContent(copy, "stale"));
    ASSERT_TRUE(cache.fetch(original, copy));
    EXPECT_EQ(contentOf(copy), QByteArray("encoded"));
    EXPECT_FALSE(cache.fetch(keyIn(first, "picture two"), copy));
}
