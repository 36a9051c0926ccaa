/*
 * Tests the writing and reading of package files: a 16-byte start, then entries that each hold a
 * marker word, a header with a check byte, and the file's bytes. Packages made by the writer are
 * read back by a separate Python script and by the class itself, while packages assembled from raw
 * bytes show the reader damage and impossible values. The usual order is open, add files, close,
 * then look at the result; a reader stands on the first entry as soon as open succeeds. Files live
 * in a temporary folder per test, and python3 and a Linux /proc are needed.
 */
#include "storage/projectpackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A reader written from the package format alone, in another language, so that the writer and
// our reader cannot agree on a mistake. Prints one line per entry and fails loudly on anything
// that is not exactly the format.
const char *independentReader = R"PY(
import hashlib, struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'ZEP     ', 'tag'
assert struct.unpack_from('<q', data, 8)[0] == 0, 'zero word'
pos = 16
while pos < len(data):
    word, = struct.unpack_from('<q', data, pos)
    length, marker = word & 0xFFFFFFFF, word >> 32
    assert marker == 0x55AA, 'marker'
    header = data[pos + 8:pos + 8 + length]
    assert len(header) == length, 'header cut'
    size, created, modified, reserved = struct.unpack_from('<qqqq', header, 0)
    assert reserved == 0, 'reserved'
    check = 0
    for b in header[:-1]:
        check ^= b
    assert check == header[-1], 'check byte'
    assert header[-2] == 0, 'name terminator'
    name = header[32:-2].decode('utf-8')
    assert length == 34 + len(name.encode('utf-8')), 'header length'
    start = pos + 8 + length
    body = data[start:start + size]
    assert len(body) == size, 'data cut'
    print(name, size, created, modified, hashlib.md5(body).hexdigest(), sep='\t')
    pos = start + size
)PY";

// One line of the script's output. The creation time is printed too but not kept here.
struct ListedEntry
{
    QString name;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    QByteArray md5;
};

// Hex in lower case, the same form as Python's hexdigest, so the two can be compared as text.
QByteArray md5Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Runs the script on the package and splits its tab-separated lines. A failed assert in the script
// gives a non-zero exit code, and its message is shown with the test failure. The checks are
// EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
QVector<ListedEntry> listWithPython(const QString &packagePath)
{
    QProcess python;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entry names may be Cyrillic; without this Python would encode its output by the locale, and
    // the UTF-8 decoding below could garble or lose them.
    env.insert("PYTHONIOENCODING", "utf-8");
    python.setProcessEnvironment(env);
    python.start("python3", {"-c", QString::fromUtf8(independentReader), packagePath});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QVector<ListedEntry> entries;
    const QString out = QString::fromUtf8(python.readAllStandardOutput());
    for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split('\t');
        EXPECT_EQ(f.size(), 5);
        // EXPECT does not stop the function, so a malformed line must be kept from the indexing
        // below.
        if (f.size() == 5)
            entries.append({f[0], f[1].toLongLong(), f[3].toLongLong(), f[4].toLatin1()});
    }
    return entries;
}

// Our own reader's view of a package: every entry name and its extracted bytes.
struct ReadBack
{
    // When open fails this stays false and both lists stay empty. Otherwise names and data run in
    // parallel, one element per entry.
    bool opened = false;
    QStringList names;
    QVector<QByteArray> data;
};

class ProjectPackageTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Opening for writing truncates, so a test can reuse one name for a series of damaged
    // packages. The file is flushed and closed when f goes out of scope, before the caller uses
    // the returned path.
    QString writeSource(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(bytes), bytes.size());
        return f.fileName();
    }

    // Repeatable pseudo-random bytes from a 32-bit xorshift, so that lost, repeated or swapped
    // blocks change the content, which a constant fill would hide. The state must not be zero, as
    // it would then stay zero; the small seeds used here keep it far from that. Different seeds
    // give different data.
    static QByteArray patterned(int size, int seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        quint32 x = 2463534242u + seed;
        for (int i = 0; i < size; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            bytes[i] = static_cast<char>(x);
        }
        return bytes;
    }

    // A file that cannot be opened gives the same empty result as an empty file, so a test that
    // cares about the difference has to check existence itself.
    static QByteArray fileBytes(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Walks the package from the first entry to the last one that can be reached. The loop ends
    // alike at a clean end and at damage; tests that must tell them apart ask walkState.
    ReadBack readBack(const QString &packagePath)
    {
        ReadBack result;
        ProjectPackage package;
        result.opened = package.open(packagePath, ProjectPackage::ReadMode);
        if (!result.opened)
            return result;
        int i = 0;
        // A successful open already stands on the first entry, so the step to the next one comes
        // after the work. Calling nextEntry first would skip an entry.
        do {
            result.names << package.entryName();
            const QString target = path(QString("extracted-%1").arg(i++));
            EXPECT_TRUE(package.extractEntry(target));
            result.data << fileBytes(target);
        } while (package.nextEntry());
        return result;
    }

    // Writes a package of the given (source, entry name) pairs and returns its path.
    QString pack(const QVector<QPair<QString, QString>> &files, const QString &name = "p.zep")
    {
        // Entries are written in the order of the vector. The close has to come before the path is
        // handed out, because only then does the file appear under its name.
        ProjectPackage package;
        EXPECT_TRUE(package.open(path(name), ProjectPackage::WriteMode));
        for (const auto &f : files)
            EXPECT_TRUE(package.addFile(f.first, f.second));
        EXPECT_TRUE(package.close());
        return path(name);
    }

    // gtest builds a new fixture object for each test, so each gets an empty folder, which is
    // removed with the object.
    QTemporaryDir m_dir;
};

// Raw entries built byte by byte from the format text, to feed the reader what no writer of ours
// would produce.
struct RawEntry
{
    // Kept apart from the length of data so that the two can be made to disagree.
    qint64 size = 0;
    qint64 reserved = 0;
    QByteArray name = "x";
    QByteArray data;
    int cutHeaderTo = -1;    // header bytes kept (the check byte is still computed over the kept bytes)
    qint64 lengthField = -1; // overrides the marker's length
};

// Little-endian on any host, as the format asks. The explicit length of 8 keeps the zero bytes,
// which would otherwise end the string.
QByteArray int64Bytes(qint64 v)
{
    char b[8];
    qToLittleEndian<qint64>(v, b);
    return QByteArray(b, 8);
}

// Lays out the marker word, four 8-byte fields, the name, a zero byte, the check byte and the
// data. A whole header is therefore 34 bytes plus the name.
QByteArray rawEntry(const RawEntry &e)
{
    QByteArray header = int64Bytes(e.size) + int64Bytes(1000) + int64Bytes(2000) + int64Bytes(e.reserved) + e.name;
    header.append('\0');
    // The cut comes before the check byte is computed, so a shortened header still carries a right
    // one and has to be refused for its shape, not for its sum.
    if (e.cutHeaderTo >= 0)
        header.truncate(e.cutHeaderTo);
    char check = 0;
    for (char c : header)
        check = static_cast<char>(check ^ c);
    header.append(check);
    const quint64 length = e.lengthField >= 0 ? quint64(e.lengthField) : quint64(header.size());
    // The length fills the low 32 bits and the marker the bits above. For the name {h} the header
    // is 32 + 3 + 1 + 1 = 37 bytes, which gives the word 0x55AA00000025.
    return int64Bytes(static_cast<qint64>((quint64(0x55AA) << 32) | length)) + header + e.data;
}

// The eight-byte tag and a zero word make 16 bytes, so the first entry begins at offset 16. With
// no entries the result is just that start.
QByteArray rawPackage(const QVector<QByteArray> &entries)
{
    QByteArray bytes = QByteArray("ZEP     ") + int64Bytes(0);
    for (const QByteArray &e : entries)
        bytes += e;
    return bytes;
}

// A consistent entry to begin from; tests then spoil a single field, so a refusal can be put down
// to that field.
RawEntry goodEntry(const QByteArray &name, const QByteArray &data)
{
    RawEntry e;
    e.name = name;
    e.data = data;
    e.size = data.size();
    return e;
}

} // namespace

// The four files cover a short text, data over several blocks, no data at all and a name outside
// ASCII.
TEST_F(ProjectPackageTest, WriterOutputReadsBackInAnIndependentReaderAndOurs)
{
    const QByteArray project = R"({"Meta":{"Title":"x"}})";
    // Larger than two copy blocks, so block boundaries are crossed.
    const QByteArray video = patterned(2 * ProjectPackage::blockSize + 12345, 1);
    const QByteArray photo = patterned(777, 2);
    const QString cyrillic = QStringLiteral("Видео с моря.mp4");
    const QVector<QPair<QString, QString>> files = {
        {writeSource("document.json", project), "document.json"},
        {writeSource("video.bin", video), "{6c1b2f0e-8d0a-4a36-9a55-2f0d4c6b9e11}"},
        {writeSource("empty.bin", QByteArray()), "{0b7c3d44-5e6f-4a1b-8c2d-3e4f5a6b7c8d}"},
        {writeSource("photo.bin", photo), cyrillic},
    };
    // Same order as files: index i means the same entry in both, and in what the two readers
    // return.
    const QVector<QByteArray> contents = {project, video, QByteArray(), photo};
    const QString packagePath = pack(files);

    const QVector<ListedEntry> listed = listWithPython(packagePath);
    // Must stop the test on a mismatch, since the loop indexes the list by the positions of files.
    ASSERT_EQ(listed.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(listed[i].name, files[i].second);
        EXPECT_EQ(listed[i].size, contents[i].size());
        EXPECT_EQ(listed[i].md5, md5Of(contents[i]));
        EXPECT_EQ(listed[i].modifiedMs, QFileInfo(files[i].first).lastModified().toMSecsSinceEpoch());
    }

    const ReadBack ours = readBack(packagePath);
    ASSERT_TRUE(ours.opened);
    ASSERT_EQ(ours.names.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        EXPECT_EQ(ours.names[i], files[i].second);
        EXPECT_EQ(ours.data[i], contents[i]);
    }
}

// Reading entry data into memory leaves progress at 0; extraction to a file is what moves it. The
// test also shows that the walk goes by entries and not by the current read position.
TEST_F(ProjectPackageTest, ReaderKeepsTimesAndCountsOnlyExtractedBytes)
{
    const QByteArray project = patterned(5000, 3);
    const QByteArray media = patterned(300000, 4);
    const QString source = writeSource("m.bin", media);
    const QString packagePath = pack({{writeSource("document.json", project), "document.json"}, {source, "{a}"}});

    ProjectPackage package;
    ASSERT_TRUE(package.open(packagePath, ProjectPackage::ReadMode));
    EXPECT_EQ(package.entrySize(), project.size());
    EXPECT_EQ(package.readEntryData(package.entrySize()), project);
    EXPECT_EQ(package.progress(), 0);
    // Asking for more than the file holds yields what is there, nothing more.
    ASSERT_TRUE(package.readFirstEntry());
    // The data of the first entry starts at 16 + 8 + 34 + 13 = 71, where 13 is the length of
    // document.json. The read is not bounded by the entry: it runs through the second entry to the
    // end of the file, 305045 bytes here.
    EXPECT_EQ(package.readEntryData(std::numeric_limits<qint32>::max()).size(),
              QFileInfo(packagePath).size() - (16 + 8 + 34 + 13));

    ASSERT_TRUE(package.nextEntry());
    EXPECT_EQ(package.entryName(), "{a}");
    // Entry times carry milliseconds in UTC, so the source's time is brought to the same precision
    // and zone before comparing.
    EXPECT_EQ(package.entryModified(),
              QDateTime::fromMSecsSinceEpoch(QFileInfo(source).lastModified().toMSecsSinceEpoch(), Qt::UTC));
    ASSERT_TRUE(package.extractEntry(path("out")));
    EXPECT_EQ(package.progress(), media.size());
    EXPECT_EQ(fileBytes(path("out")), media);
    EXPECT_FALSE(package.nextEntry());
    // nextEntry returns false at the end and on damage alike; the state tells which it was.
    EXPECT_EQ(package.walkState(), ProjectPackage::WalkState::CleanEnd);
    // A failed nextEntry leaves the current entry in place.
    EXPECT_EQ(package.entryName(), "{a}");
    ASSERT_TRUE(package.extractEntry(path("again")));
    EXPECT_EQ(fileBytes(path("again")), media);
}

TEST_F(ProjectPackageTest, OnlyEntryOfZeroBytes)
{
    const QString packagePath = pack({{writeSource("e", QByteArray()), "document.json"}});
    // Tag, zero word, marker word, header; no data.
    EXPECT_EQ(QFileInfo(packagePath).size(), 16 + 8 + 34 + 13);

    ProjectPackage package;
    ASSERT_TRUE(package.open(packagePath, ProjectPackage::ReadMode));
    EXPECT_EQ(package.entrySize(), 0);
    EXPECT_EQ(package.entryName(), "document.json");
    ASSERT_TRUE(package.extractEntry(path("out")));
    // Checked apart from the return value, because extractEntry also returns true when the target
    // cannot be created.
    EXPECT_TRUE(QFileInfo::exists(path("out")));
    EXPECT_EQ(QFileInfo(path("out")).size(), 0);
    EXPECT_FALSE(package.nextEntry());
}

TEST_F(ProjectPackageTest, CyrillicNameGrowsHeaderByItsUtf8Length)
{
    const QString name = QStringLiteral("Привет");
    const QString packagePath = pack({{writeSource("e", "abc"), name}});
    // Six Cyrillic letters take two bytes each, so the header is 34 + 12 bytes; the final 3 are
    // the data. Counting characters instead would come out 6 bytes short.
    EXPECT_EQ(QFileInfo(packagePath).size(), 16 + 8 + 34 + name.toUtf8().size() + 3);
    EXPECT_EQ(name.toUtf8().size(), 12);
    const ReadBack ours = readBack(packagePath);
    ASSERT_EQ(ours.names, QStringList{name});
}

// Damages each byte of the second entry's marker word and header in turn. The third entry is
// intact, yet it must not be listed: the reader does not search on for the next marker.
TEST_F(ProjectPackageTest, AnyFlippedHeaderByteEndsTheListing)
{
    const QString packagePath = pack({{writeSource("a", "first"), "document.json"},
                                      {writeSource("b", "second"), "{b}"},
                                      {writeSource("c", "third"), "{c}"}});
    const QByteArray original = fileBytes(packagePath);
    // The first entry takes the word, its 34 + 13 header bytes and 5 data bytes, so the second
    // starts at offset 76.
    const int secondEntry = 16 + 8 + 34 + 13 + 5;
    const int secondHeaderLength = 34 + 3;
    for (int offset = secondEntry; offset < secondEntry + 8 + secondHeaderLength; ++offset) {
        SCOPED_TRACE(offset - secondEntry);
        QByteArray damaged = original;
        // XOR with a non-zero value is sure to change the byte. In the lowest length byte 37
        // becomes 127, more than the 93 bytes left; in the header the check no longer matches, as
        // one changed byte always alters the XOR.
        damaged[offset] = static_cast<char>(damaged[offset] ^ 0x5A);
        const QString damagedPath = writeSource("damaged.zep", damaged);
        EXPECT_EQ(readBack(damagedPath).names, QStringList{"document.json"});
    }
    // The same damage in the first header makes the file unreadable as a package.
    QByteArray damaged = original;
    // A byte of the first entry's size field. Open reads that header itself, so it fails instead
    // of giving an empty listing.
    damaged[16 + 8 + 3] = static_cast<char>(damaged[16 + 8 + 3] ^ 1);
    EXPECT_FALSE(readBack(writeSource("damaged.zep", damaged)).opened);
}

TEST_F(ProjectPackageTest, NonZeroReservedWordIsRejectedDespiteRightCheckByte)
{
    // rawEntry computes the check byte after this field is set, so the check passes and the
    // reserved word alone is the reason to refuse.
    RawEntry reserved = goodEntry("{r}", "zz");
    reserved.reserved = 1;
    const QString second =
        writeSource("second.zep", rawPackage({rawEntry(goodEntry("document.json", "{}")), rawEntry(reserved)}));
    EXPECT_EQ(readBack(second).names, QStringList{"document.json"});
    EXPECT_FALSE(readBack(writeSource("first.zep", rawPackage({rawEntry(reserved)}))).opened);
}

TEST_F(ProjectPackageTest, CancelDuringFirstFileLeavesAnEmptyPackage)
{
    const QString source = writeSource("big", patterned(3 * ProjectPackage::blockSize, 5));
    ProjectPackage package;
    ASSERT_TRUE(package.open(path("p.zep"), ProjectPackage::WriteMode));
    package.cancel();
    EXPECT_FALSE(package.addFile(source, "document.json"));
    ASSERT_TRUE(package.close());
    // Not even the 16-byte start is left when the first entry fails, though close succeeds.
    EXPECT_EQ(QFileInfo(path("p.zep")).size(), 0);

    // The flag was cleared when noticed: the next package writes whole, tag included.
    ASSERT_TRUE(package.open(path("q.zep"), ProjectPackage::WriteMode));
    package.cancel();
    EXPECT_FALSE(package.addFile(source, "document.json"));
    // The same call succeeds on the same open package, so one cancel stops one addFile and no
    // more.
    EXPECT_TRUE(package.addFile(source, "document.json"));
    ASSERT_TRUE(package.close());
    EXPECT_EQ(listWithPython(path("q.zep")).size(), 1);
}

TEST_F(ProjectPackageTest, CancelDuringThirdFileKeepsTheFirstTwoEntries)
{
    const QString a = writeSource("a", patterned(1000, 6));
    const QString b = writeSource("b", patterned(ProjectPackage::blockSize + 1, 7));
    const QString c = writeSource("c", patterned(2 * ProjectPackage::blockSize, 8));
    ProjectPackage package;
    ASSERT_TRUE(package.open(path("p.zep"), ProjectPackage::WriteMode));
    ASSERT_TRUE(package.addFile(a, "document.json"));
    ASSERT_TRUE(package.addFile(b, "{b}"));
    package.cancel();
    EXPECT_FALSE(package.addFile(c, "{c}"));
    ASSERT_TRUE(package.close());

    // The headers are 34 + 13 = 47 and 34 + 3 = 37 bytes. The exact size shows that nothing of the
    // third entry is left after the second.
    EXPECT_EQ(QFileInfo(path("p.zep")).size(), 16 + (8 + 47 + 1000) + (8 + 37 + ProjectPackage::blockSize + 1));
    EXPECT_EQ(readBack(path("p.zep")).names, (QStringList{"document.json", "{b}"}));
    EXPECT_EQ(listWithPython(path("p.zep")).size(), 2);
}

TEST_F(ProjectPackageTest, SourceThatChangesSizeWhilePackedFailsAndIsCutBack)
{
    // Files under /proc report a size of 0 and then deliver bytes: the copy sees more than the
    // header promised.
    ASSERT_EQ(QFileInfo("/proc/self/status").size(), 0);
    ProjectPackage package;
    ASSERT_TRUE(package.open(path("p.zep"), ProjectPackage::WriteMode));
    ASSERT_TRUE(package.addFile(writeSource("a", "project"), "document.json"));
    EXPECT_FALSE(package.addFile("/proc/self/status", "{grown}"));
    // The package stays usable after the failure. This entry must start right where the failed one
    // began; leftover bytes in between would stop both readers.
    ASSERT_TRUE(package.addFile(writeSource("b", "after"), "{b}"));
    ASSERT_TRUE(package.close());
    EXPECT_EQ(readBack(path("p.zep")).names, (QStringList{"document.json", "{b}"}));
    EXPECT_EQ(listWithPython(path("p.zep")).size(), 2);
}

// A package written over an older one replaces it only when it is closed whole: discarded, or never
// closed, the older file stays byte for byte; and each failure names its cause.
TEST_F(ProjectPackageTest, APackageNotClosedWholeLeavesTheOlderFileOfItsName)
{
    const QString target = path("kept.zep");
    const QByteArray older = "the older package";
    ASSERT_TRUE(writeSource("kept.zep", older) == target);
    const QString source = writeSource("a", patterned(1000, 9));
    {
        // The inner scope destroys the package before the older file is compared, so whatever its
        // destructor does is covered too.
        ProjectPackage package;
        ASSERT_TRUE(package.open(target, ProjectPackage::WriteMode));
        ASSERT_TRUE(package.addFile(source, "document.json"));
        EXPECT_FALSE(package.addFile("/proc/self/status", "{grown}"));
        EXPECT_EQ(package.lastFailure().step(), StorageFailure::MediaChanged);
        EXPECT_EQ(package.lastFailure().path(), "/proc/self/status");
        package.discard();
    }
    EXPECT_EQ(fileBytes(target), older);
    {
        ProjectPackage package;
        ASSERT_TRUE(package.open(target, ProjectPackage::WriteMode));
        ASSERT_TRUE(package.addFile(source, "document.json"));
        package.cancel();
        EXPECT_FALSE(package.addFile(source, "{b}"));
        // Cancelling is recorded as a failure of its own kind, so a caller can tell the user's
        // stop from a real error. The next failed call replaces it.
        EXPECT_TRUE(package.lastFailure().isCancelled());
        EXPECT_FALSE(package.addFile(path("absent"), "{c}"));
        EXPECT_EQ(package.lastFailure().step(), StorageFailure::ReadMedia);
        EXPECT_EQ(package.lastFailure().error(), ENOENT);
        // Destroyed without close: an export cut short by its own failure.
    }
    EXPECT_EQ(fileBytes(target), older);
    // The pattern and the Hidden flag would also show a partial file left beside the target under
    // a longer name.
    EXPECT_EQ(QDir(m_dir.path()).entryList({"kept.zep*"}, QDir::Files | QDir::Hidden), QStringList{"kept.zep"});

    ProjectPackage package;
    EXPECT_FALSE(package.open(path("no such folder/p.zep"), ProjectPackage::WriteMode));
    EXPECT_EQ(package.lastFailure().step(), StorageFailure::MissingTargetFolder);
    EXPECT_EQ(package.lastFailure().text(), "папка «" + path("no such folder") + "» не существует");
    package.close();
    EXPECT_FALSE(package.open(path("absent.zep"), ProjectPackage::ReadMode));
    EXPECT_EQ(package.lastFailure().step(), StorageFailure::OpenPackage);
    EXPECT_EQ(package.lastFailure().error(), ENOENT);
}

TEST_F(ProjectPackageTest, MissingSourceWritesNothing)
{
    ProjectPackage package;
    ASSERT_TRUE(package.open(path("p.zep"), ProjectPackage::WriteMode));
    EXPECT_FALSE(package.addFile(path("absent"), "document.json"));
    // A folder exists but is no file to pack, so it is refused like an absent one.
    EXPECT_FALSE(package.addFile(m_dir.path(), "document.json"));
    ASSERT_TRUE(package.close());
    EXPECT_EQ(QFileInfo(path("p.zep")).size(), 0);
}

TEST_F(ProjectPackageTest, OpenRefusesWhatIsNotAPackage)
{
    // The cases below are made from this package by one change or cut each. It is opened at the
    // end, which shows that the base itself is valid.
    const QByteArray good = rawPackage({rawEntry(goodEntry("document.json", "{}"))});
    QByteArray wrongTag = good;
    wrongTag[2] = 'Q';
    QByteArray nonZeroWord = good;
    // Byte 15 is the highest byte of the zero word, so a reader that looked at the low bytes alone
    // would miss it.
    nonZeroWord[15] = 1;
    const QVector<QPair<const char *, QByteArray>> cases = {
        {"empty file", QByteArray()}, {"wrong tag", wrongTag},     {"non-zero word", nonZeroWord},
        {"tag only", good.left(8)},   {"no entry", good.left(16)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        ProjectPackage package;
        EXPECT_FALSE(package.open(writeSource("x.zep", c.second), ProjectPackage::ReadMode));
    }
    ProjectPackage package;
    EXPECT_FALSE(package.open(path("absent.zep"), ProjectPackage::ReadMode));
    package.close();
    ASSERT_TRUE(package.open(writeSource("good.zep", good), ProjectPackage::ReadMode));
    // A second open before close is refused.
    EXPECT_FALSE(package.open(path("good.zep"), ProjectPackage::ReadMode));
}

// Lengths and sizes come from outside: every one is held against the bytes really in the file.
TEST_F(ProjectPackageTest, HostileHeadersStopTheWalk)
{
    // Takes a sound entry with a 37-byte header and 5 data bytes and lets the caller spoil it.
    const auto with = [](auto change) {
        RawEntry e = goodEntry("{h}", "12345");
        change(e);
        return e;
    };
    // Each value is set against what follows the marker word, 37 + 5 = 42 bytes. A header length
    // of 43 is one too many, and a size of 6 exceeds the 5 data bytes by one. The size near the
    // limit would overflow if added to the data's offset, so a plain sum could wrap to a negative
    // number and pass. A cut to 35 keeps the name but drops its zero byte.
    const QVector<QPair<const char *, RawEntry>> cases = {
        {"header shorter than its fixed fields", with([](RawEntry &e) { e.cutHeaderTo = 20; })},
        {"header length zero", with([](RawEntry &e) { e.lengthField = 0; })},
        {"header length huge", with([](RawEntry &e) { e.lengthField = 0xFFFFFFFF; })},
        {"header length past the end", with([](RawEntry &e) { e.lengthField = 34 + 3 + 5 + 1; })},
        {"negative size", with([](RawEntry &e) { e.size = -5; })},
        {"most negative size", with([](RawEntry &e) { e.size = std::numeric_limits<qint64>::min(); })},
        {"size past the end", with([](RawEntry &e) { e.size = 6; })},
        {"size near the limit", with([](RawEntry &e) { e.size = std::numeric_limits<qint64>::max() - 10; })},
        {"name without its zero byte", with([](RawEntry &e) { e.cutHeaderTo = 32 + 3; })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QByteArray first = rawEntry(goodEntry("document.json", "{}"));
        const QString second = writeSource("second.zep", rawPackage({first, rawEntry(c.second)}));
        ProjectPackage package;
        // Succeeds because the first entry is sound; the spoilt one is met on the next step.
        ASSERT_TRUE(package.open(second, ProjectPackage::ReadMode));
        EXPECT_FALSE(package.nextEntry());
        EXPECT_EQ(package.walkState(), ProjectPackage::WalkState::Damaged);
        EXPECT_EQ(package.entryName(), "document.json");
        EXPECT_EQ(package.readEntryData(2), "{}"); // back at the last good entry's data
        package.close();

        // The same entry standing first leaves no good entry to fall back on, so open itself must
        // refuse.
        EXPECT_FALSE(package.open(writeSource("only.zep", rawPackage({rawEntry(c.second)})), ProjectPackage::ReadMode));
        package.close();
    }
    // A package cut inside a header or inside the data of its last entry.
    const QByteArray whole =
        rawPackage({rawEntry(goodEntry("document.json", "{}")), rawEntry(goodEntry("{c}", "abcdef"))});
    // The whole package is 124 bytes and its second entry starts at 73. The cuts run from 123 down
    // to 75, so some part of that entry is always left; a cut at exactly 73 would be a clean end,
    // not damage.
    for (int cut = whole.size() - 1; cut > whole.size() - 50; --cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(readBack(writeSource("cut.zep", whole.left(cut))).names, QStringList{"document.json"});
        ProjectPackage package;
        ASSERT_TRUE(package.open(path("cut.zep"), ProjectPackage::ReadMode));
        EXPECT_FALSE(package.nextEntry());
        EXPECT_EQ(package.walkState(), ProjectPackage::WalkState::Damaged);
    }
}

TEST_F(ProjectPackageTest, CancelledExtractionFailsAndCanBeRetried)
{
    const QByteArray media = patterned(ProjectPackage::blockSize + 10, 9);
    const QString packagePath = pack({{writeSource("a", "{}"), "document.json"}, {writeSource("m", media), "{m}"}});
    ProjectPackage package;
    ASSERT_TRUE(package.open(packagePath, ProjectPackage::ReadMode));
    ASSERT_TRUE(package.nextEntry());
    package.cancel();
    EXPECT_FALSE(package.extractEntry(path("out")));
    // The retry goes to the same target and must give the whole content, so the copy starts again
    // from the beginning of the entry's data.
    ASSERT_TRUE(package.extractEntry(path("out")));
    EXPECT_EQ(fileBytes(path("out")), media);
    // A target that cannot be created copies nothing and is left to the caller's probe.
    EXPECT_TRUE(package.extractEntry(path("no-such-folder/out")));
    EXPECT_FALSE(QFileInfo::exists(path("no-such-folder/out")));
}
