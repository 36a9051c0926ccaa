#include "storage/projectpackage.h"
#include "storage/projecttransfer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <limits>
#include <sys/stat.h>

using namespace ProjectTransfer;

namespace {

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ProjectTransfer, ProgressValueNeverDividesByZeroAndStaysInRange)
{
    const qint64 big = std::numeric_limits<qint64>::max();
    const struct
    {
        qint64 done, total;
        int value;
    } cases[] = {
        {0, 0, 0},           {5, 0, 0},           {0, -1, 0},       {-3, 10, 0},    {0, 10, 0},
        {1, 1000, 1},        {999, 1000, 999},    {1, 3, 333},      {10, 10, 1000}, {11, 10, 1000},
        {big - 1, big, 999}, {big / 2, big, 499}, {big, big, 1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(progressValue(c.done, c.total), c.value) << c.done << " / " << c.total;
}

TEST(ProjectTransfer, ExportSelection)
{
    QTemporaryDir dir;
    const QString media = writeFile(dir.filePath("clip.mp4"), "x");
    EXPECT_TRUE(isExported(0, true, false, media));
    EXPECT_FALSE(isExported(1, true, false, media)); // not on the timeline
    EXPECT_TRUE(isExported(1, true, true, media));
    EXPECT_FALSE(isExported(0, false, true, media)); // a colour, a text, an effect
    EXPECT_FALSE(isExported(0, true, true, dir.filePath("gone.mp4")));
    EXPECT_FALSE(isExported(0, true, true, dir.path())); // a folder is not a media file
    for (int mode : {0, 1}) {
        EXPECT_FALSE(isExported(mode, true, true, ":/builtin/silence.wav"));
        EXPECT_FALSE(isExported(mode, true, true, ":/BuiltIn/x.png"));
    }
    EXPECT_TRUE(isBuiltinPath(":/builtinfoo"));
    EXPECT_FALSE(isBuiltinPath("/builtin/x"));
}

TEST(ProjectTransfer, NumberedNamesCarryOnlyTheFileName)
{
    EXPECT_EQ(numberedName(1, "/home/anna/Видео/море.mp4"), QStringLiteral("00001 море.mp4"));
    EXPECT_EQ(numberedName(2, "C:\\Users\\anna\\clip.mov"), "00002 clip.mov");
    EXPECT_EQ(numberedName(123456, "a.wav"), "123456 a.wav");
    EXPECT_EQ(numberedName(3, "../../../.ssh/id_rsa"), "00003 id_rsa");
    EXPECT_EQ(numberedName(4, "dir/"), "00004 ");
    EXPECT_EQ(numberedName(5, "50%1 %2.mp4"), "00005 50%1 %2.mp4");
}

// Each entry goes under the import's own hidden name for the first number whose numbered name no
// file bears; a file or a link already there is never opened, and the hidden file is a new one.
// A name legal on its own may pass the file system's 255 bytes once the number is put before it: it
// is cut before its suffix, never inside a character (two-byte Cyrillic letters, four-byte pairs).
TEST(ProjectTransfer, NumberedNamesFitTheFileNameLimit)
{
    const QString emoji = QString::fromUcs4(U"\U0001F3A5");
    const struct
    {
        const char *name;
        QString stored;
        int bytes;          // of the numbered name
        QString startsWith; // after the number
        QString endsWith;
    } cases[] = {
        {"Cyrillic, 258 bytes", QString(125, QChar(0x0444)) + QStringLiteral("ёж.png"), 254,
         QString(122, QChar(0x0444)), ".png"},
        {"just fits", QString(245, 'a') + ".png", 255, QString(245, 'a'), ".png"},
        {"one byte over", QString(246, 'a') + ".png", 255, QString(245, 'a'), ".png"},
        {"four-byte letters", emoji.repeated(70) + ".mp4", 254, emoji.repeated(61), emoji + ".mp4"},
        {"no suffix", QString(300, 'b'), 255, QString(249, 'b'), "b"},
        {"a suffix too long to be one", "a." + QString(300, 'c'), 255, "a.", "c"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = numberedName(7, "/far/away/" + c.stored);
        EXPECT_EQ(name.toUtf8().size(), c.bytes);
        EXPECT_TRUE(name.startsWith("00007 " + c.startsWith)) << name.toStdString();
        EXPECT_TRUE(name.endsWith(c.endsWith)) << name.toStdString();
        // Whole characters: the UTF-8 form reads back as the same text.
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
        EXPECT_FALSE(name.back().isHighSurrogate());
    }
}

TEST(ProjectTransfer, TargetsAreCreatedExclusivelyWithTheNextFreeNumber)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    const QString uuid = "{0a1b2c3d-0000-4000-8000-00000000000f}";
    writeFile(folder + "/00001 a.mp4", "the user's own file");
    // A link planted where the next target would go, pointing outside the folder.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.filePath("victim"), folder + "/00002 a.mp4"));

    int n = 1;
    const NumberedTarget first = createNumberedTarget(folder, "/old/a.mp4", uuid, &n);
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.path, folder + "/00003 a.mp4");
    EXPECT_EQ(first.hiddenPath, folder + "/.0a1b2c3d-0000-4000-8000-00000000000f-00003.mp4");
    EXPECT_EQ(fileBytes(first.hiddenPath), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(first.path)) << "named only when the project is listed";
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(first.hiddenPath).constData(), &status), 0);
    EXPECT_EQ(first.device, quint64(status.st_dev));
    EXPECT_EQ(first.inode, quint64(status.st_ino));
    EXPECT_EQ(n, 4);
    EXPECT_EQ(fileBytes(folder + "/00001 a.mp4"), "the user's own file");
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("victim")));

    const NumberedTarget second = createNumberedTarget(folder, "C:\\old\\b.wav", uuid, &n);
    EXPECT_TRUE(second.created);
    EXPECT_EQ(second.path, folder + "/00004 b.wav");
    EXPECT_EQ(second.hiddenPath, folder + "/.0a1b2c3d-0000-4000-8000-00000000000f-00004.wav");
    EXPECT_NE(second.inode, first.inode);
    EXPECT_EQ(n, 5);

    // A folder that cannot hold the file: nothing created, nothing for the cleanup to delete.
    const NumberedTarget failed = createNumberedTarget(folder + "/missing", "c.mp4", uuid, &n);
    EXPECT_FALSE(failed.created);
    EXPECT_EQ(failed.path, folder + "/missing/00005 c.mp4");
    EXPECT_FALSE(QFileInfo::exists(failed.hiddenPath));
}

TEST(ProjectTransfer, UniqueTitles)
{
    EXPECT_EQ(uniqueTitle("Море", {}), QStringLiteral("Море"));
    EXPECT_EQ(uniqueTitle("Море", {"Море"}), QStringLiteral("Море (1)"));
    EXPECT_EQ(uniqueTitle("Море", {"Море", "Море (1)"}), QStringLiteral("Море (2)"));
    EXPECT_EQ(uniqueTitle("Море", {"море", "Море (2)"}), QStringLiteral("Море"));
    EXPECT_EQ(uniqueTitle("50%2", {"50%2"}), "50%2 (1)");
    // A second import of the same package: the first one's title is now listed too.
    const QString firstImport = uniqueTitle("Trip", {"Trip"});
    EXPECT_EQ(uniqueTitle("Trip", {"Trip", firstImport}), "Trip (2)");
}

TEST(ProjectTransfer, ListText)
{
    EXPECT_EQ(listText({}), "");
    EXPECT_EQ(listText({"a (x)"}), "a (x)");
    EXPECT_EQ(listText({"a", "b"}), "\n1. a\n2. b");
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve << QString("f%1").arg(i);
    EXPECT_EQ(listText(twelve), "\n1. f1\n2. f2\n3. f3\n4. f4\n5. f5\n6. f6\n7. f7\n8. f8\n9. f9\n10. f10\n...");
    EXPECT_EQ(listText(twelve.mid(0, 10)).count('\n'), 10);
}

TEST(ProjectTransfer, MediaNotFromThePackageIsMarkedMissing)
{
    const QHash<QString, QString> imported = {{"{a}", "/import/00001 a.mp4"},
                                              {"{b}", "/import/00002 b.mp4 [can't import]"}};
    EXPECT_FALSE(mustMarkMissing("{a}", "/import/00001 a.mp4", imported));
    EXPECT_FALSE(mustMarkMissing("{b}", "/import/00002 b.mp4 [can't import]", imported));
    // The package's project naming a file of the importing user, under any uuid.
    EXPECT_TRUE(mustMarkMissing("{c}", "/home/anna/.ssh/id_rsa", imported));
    EXPECT_TRUE(mustMarkMissing("{a}", "/home/anna/secret.mp4", imported)); // e.g. an alias or a twin item
    EXPECT_FALSE(mustMarkMissing("{c}", ":/builtin/silence.wav", imported));
    EXPECT_FALSE(mustMarkMissing("{c}", ":/BUILTIN/x.png", imported));
    EXPECT_FALSE(mustMarkMissing("{d}", "", imported)); // colours and texts have no file
}

class ProjectTransferPackageTest : public ::testing::Test
{
protected:
    QString pack(const QVector<QPair<QByteArray, QString>> &entries)
    {
        ProjectPackage package;
        EXPECT_TRUE(package.open(m_dir.filePath("p.zep"), ProjectPackage::WriteMode));
        int i = 0;
        for (const auto &e : entries)
            EXPECT_TRUE(package.addFile(writeFile(m_dir.filePath(QString::number(i++)), e.first), e.second));
        EXPECT_TRUE(package.close());
        return m_dir.filePath("p.zep");
    }
    QTemporaryDir m_dir;
};

TEST_F(ProjectTransferPackageTest, TotalAndProjectEntry)
{
    const QByteArray project = R"({"Meta":{"Title":"Trip"}})";
    ProjectPackage package;
    ASSERT_TRUE(package.open(pack({{project, "document.json"}, {"12345", "{a}"}, {"", "{b}"}, {"xy", "{c}"}}),
                             ProjectPackage::ReadMode));
    EXPECT_EQ(totalEntrySize(package), project.size() + 5 + 0 + 2);
    QByteArray bytes;
    ASSERT_TRUE(readProjectEntry(package, &bytes));
    EXPECT_EQ(bytes, project);
    ASSERT_TRUE(package.nextEntry());
    EXPECT_EQ(package.entryName(), "{a}");
}

TEST_F(ProjectTransferPackageTest, ProjectEntryOfNoMediaGivesZeroTotal)
{
    ProjectPackage package;
    ASSERT_TRUE(package.open(pack({{"", "document.json"}}), ProjectPackage::ReadMode));
    EXPECT_EQ(totalEntrySize(package), 0);
    EXPECT_EQ(progressValue(package.progress(), 0), 0);
    QByteArray bytes = "stale";
    EXPECT_TRUE(readProjectEntry(package, &bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(ProjectTransferPackageTest, OversizedProjectEntryIsRefusedBeforeReading)
{
    // A sparse file: the header claims (and the file holds) more than the cap, without the test
    // writing it.
    const QString path = m_dir.filePath("big.zep");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const qint64 size = maxProjectEntrySize + 1;
        QByteArray header(32, '\0');
        qToLittleEndian<qint64>(size, header.data());
        header += QByteArray("document.json") + '\0';
        char check = 0;
        for (char c : header)
            check = static_cast<char>(check ^ c);
        header += check;
        char marker[8];
        qToLittleEndian<quint64>((quint64(0x55AA) << 32) | quint64(header.size()), marker);
        f.write("ZEP     ");
        f.write(QByteArray(8, '\0'));
        f.write(marker, 8);
        f.write(header);
        ASSERT_TRUE(f.resize(f.pos() + size));
    }
    ProjectPackage package;
    ASSERT_TRUE(package.open(path, ProjectPackage::ReadMode));
    EXPECT_EQ(package.entrySize(), maxProjectEntrySize + 1);
    QByteArray bytes;
    EXPECT_FALSE(readProjectEntry(package, &bytes));
    EXPECT_TRUE(bytes.isEmpty());
}
