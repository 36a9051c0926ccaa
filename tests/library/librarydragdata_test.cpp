/*
 * Checks how library items travel as drag data and how dropped files are picked out of a uri list.
 * Model rows are packed by libraryItemsMimeData and unpacked by libraryItemsFromMimeData, while
 * payload writes the same stream by hand so that the announced count and the real records can
 * disagree. The uri list test resolves its entries against a temporary tree of real files, folders
 * and links. Each test builds its own data, so they can run in any order.
 */
#include "library/librarydragdata.h"

#include "foundation/enums.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// A stand-in for a library model: one row per item with the library's uuid, clip type and duration roles.
class LibraryRows : public QStandardItemModel
{
public:
    void add(Enums::ClipType type, const QString &uuid, const QVariant &duration)
    {
        // Qt::UserRole is 256, so these are custom roles 1, 3 and 4 above it. libraryItemsMimeData
        // has to read the same numbers, or the round trip below loses its values.
        auto *row = new QStandardItem;
        row->setData(uuid, 257);
        row->setData(int(type), 259);
        if (duration.isValid())
            row->setData(duration, 260);
        // The model takes ownership of the row here, so it must not be deleted by hand.
        appendRow(row);
    }
    QModelIndexList all() const
    {
        QModelIndexList indexes;
        for (int i = 0; i < rowCount(); ++i)
            indexes << index(i, 0);
        return indexes;
    }
};

// The count and the number of records are separate on purpose. One record is a 4-byte type, a
// 4-byte string length, the UTF-16 text and an 8-byte duration: "{uuid-0}" has 8 characters, so 4
// + 4 + 16 + 8 = 32 bytes. Records stay equally long only while the index has one digit.
QByteArray payload(qint32 count, int records)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << count;
    for (int i = 0; i < records; ++i)
        stream << qint32(Enums::VideoClip) << QStringLiteral("{uuid-%1}").arg(i) << qint64(1000 + i);
    return bytes;
}

QList<LibraryDragItem> readPayload(const QByteArray &bytes)
{
    QMimeData data;
    data.setData(libraryItemListMimeType(), bytes);
    return libraryItemsFromMimeData(&data);
}

// ASSERT_TRUE leaves only this helper, which must return void for it to compile; the calling test
// goes on after a failure.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(LibraryDragData, ItemsRoundTripInIndexOrder)
{
    LibraryRows model;
    model.add(Enums::VideoClip, QStringLiteral("{a}"), QVariant::fromValue(Time::fromMsecs(2500)));
    model.add(Enums::ColorClip, QStringLiteral("{b}"), QVariant()); // no Duration: travels as 0
    model.add(Enums::AudioClip, QStringLiteral("{c}"), QVariant::fromValue(Time(123456789)));

    std::unique_ptr<QMimeData> data(libraryItemsMimeData(model.all()));
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("vadevorurevure/medialibraryitemlist")});
    EXPECT_TRUE(mimeDataHasFormat(data.get(), LibraryItemListKind));
    EXPECT_FALSE(mimeDataHasFormat(data.get(), UriListKind));

    // Count, then (type, uuid, ticks) per record, big-endian.
    const QByteArray bytes = data->data(libraryItemListMimeType());
    // The explicit length 4 is needed because the literal holds zero bytes, at which a plain C
    // string would end.
    EXPECT_EQ(bytes.left(4), QByteArray("\0\0\0\3", 4));
    EXPECT_EQ(bytes.mid(4, 4), QByteArray("\0\0\0\2", 4));

    const QList<LibraryDragItem> items = libraryItemsFromMimeData(data.get());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].clipType, Enums::VideoClip);
    EXPECT_EQ(items[0].uuid, QStringLiteral("{a}"));
    EXPECT_EQ(items[0].duration, Time::fromMsecs(2500));
    EXPECT_EQ(items[1].clipType, Enums::ColorClip);
    EXPECT_EQ(items[1].duration, Time(0));
    EXPECT_EQ(items[2].uuid, QStringLiteral("{c}"));
    EXPECT_EQ(items[2].duration, Time(123456789));
}

TEST(LibraryDragData, DamagedPayloadsYieldOnlyCompleteRecords)
{
    const QByteArray three = payload(3, 3);
    // Three records make 4 + 3 * 32 = 100 bytes, so this gives 32. The cut at 4 + 32 + 9 then ends
    // one byte into the second uuid's text, after its type and length, and only the first record
    // is complete.
    const int recordSize = (three.size() - 4) / 3;
    const struct
    {
        const char *what;
        QByteArray bytes;
        int records;
    } cases[] = {
        {"count larger than the records present", payload(1000, 2), 2},
        {"largest count", payload(std::numeric_limits<qint32>::max(), 1), 1},
        {"negative count", payload(-5, 2), 0},
        {"cut inside the last record", three.left(three.size() - 3), 2},
        {"cut inside a uuid", three.left(4 + recordSize + 9), 1},
        {"cut inside the count", three.left(2), 0},
        {"empty", QByteArray(), 0},
        {"uuid claiming far more bytes than present", QByteArray("\0\0\0\1\0\0\0\2\x7f\xff\xff\xfe\0a", 14), 0},
    };
    // The reader has to stop where the bytes end, whatever the count claims, and keep the leading
    // records it has already read in full.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QList<LibraryDragItem> items = readPayload(c.bytes);
        ASSERT_EQ(items.size(), c.records);
        for (int i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].uuid, QStringLiteral("{uuid-%1}").arg(i));
            EXPECT_EQ(items[i].duration, Time(1000 + i));
        }
    }
    QMimeData other;
    other.setText(QStringLiteral("text"));
    EXPECT_TRUE(libraryItemsFromMimeData(&other).isEmpty());
    EXPECT_TRUE(libraryItemsFromMimeData(nullptr).isEmpty());
}

TEST(LibraryDragData, FormatsAndTypes)
{
    EXPECT_FALSE(mimeDataHasFormat(nullptr, LibraryItemListKind));
    QMimeData explorerDrop;
    explorerDrop.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.mp4"))});
    EXPECT_TRUE(mimeDataHasFormat(&explorerDrop, UriListKind));
    EXPECT_FALSE(mimeDataHasFormat(&explorerDrop, LibraryItemListKind));
    // The value 3 matches nothing here even though the drop has uris, whereas libraryMimeTypes
    // below answers 3 with the item list, just as it does 1.
    EXPECT_FALSE(mimeDataHasFormat(&explorerDrop, 3));
    EXPECT_EQ(libraryMimeTypes(1), QStringList{QStringLiteral("vadevorurevure/medialibraryitemlist")});
    EXPECT_EQ(libraryMimeTypes(3), QStringList{QStringLiteral("vadevorurevure/medialibraryitemlist")});
    EXPECT_TRUE(libraryMimeTypes(2).isEmpty());
}

TEST(LibraryDragData, DroppedFilesAndFoldersFromUriLists)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QStringList suffixes = {QStringLiteral("mp4"), QStringLiteral("wav"), QStringLiteral("mts"),
                                  QStringLiteral("jpg")};
    QDir(root).mkpath(QStringLiteral("drop/sub"));
    QDir(root).mkpath(QStringLiteral("drop/.hidden"));
    QDir(root).mkpath(QStringLiteral("elsewhere"));
    // The upper-case suffix must match the lower-case list. Of the other files under drop only
    // sub/b.wav is wanted: the rest have a foreign suffix, are hidden, lie in a hidden folder or,
    // like the file named mp4, have no suffix.
    touch(root + QStringLiteral("/drop/A.MP4"));
    touch(root + QStringLiteral("/drop/notes.txt"));
    touch(root + QStringLiteral("/drop/sub/b.wav"));
    touch(root + QStringLiteral("/drop/.secret.mp4"));
    touch(root + QStringLiteral("/drop/.hidden/c.mp4"));
    touch(root + QStringLiteral("/drop/mp4"));
    touch(root + QStringLiteral("/elsewhere/d.mp4"));
    // A link to a folder outside, and one back up the tree: neither is walked.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/elsewhere"), root + QStringLiteral("/drop/sub/link")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/drop"), root + QStringLiteral("/drop/sub/loop")));
    // The spaces, the Cyrillic letters and the literal percent sign all change under url encoding,
    // so the path matches again only if it is decoded exactly once.
    const QString russian = root + QStringLiteral("/Клип ёлки 100%.MTS");
    touch(russian);

    QByteArray uriList;
    uriList += QUrl::fromLocalFile(root + QStringLiteral("/drop")).toEncoded() + "\r\n";
    uriList += QUrl::fromLocalFile(russian).toEncoded() + "\r\n";
    uriList += "https://example.org/video.mp4\r\n";
    uriList += QUrl::fromLocalFile(root + QStringLiteral("/missing.mp4")).toEncoded() + "\r\n";
    uriList += QUrl::fromLocalFile(russian).toEncoded() + "\r\n";
    ASSERT_TRUE(uriList.contains("%D0%9A")); // the names really travel percent-encoded
    QMimeData drop;
    drop.setData(QStringLiteral("text/uri-list"), uriList);

    QStringList files = filesFromMimeData(&drop, suffixes);
    // The two files found in the folder come first, but their order is left open, hence the
    // comparison as sets. The web address and the missing file add nothing, so the Russian path
    // follows directly, twice.
    const QStringList fromFolder = files.mid(0, 2);
    EXPECT_EQ(QSet<QString>(fromFolder.begin(), fromFolder.end()),
              QSet<QString>({root + QStringLiteral("/drop/A.MP4"), root + QStringLiteral("/drop/sub/b.wav")}));
    EXPECT_EQ(files.mid(2), QStringList({russian, russian})); // duplicates are kept
    EXPECT_TRUE(filesFromMimeData(nullptr, suffixes).isEmpty());
}
