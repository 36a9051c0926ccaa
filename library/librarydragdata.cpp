/*
 * Packs library items into a QMimeData when a drag starts, unpacks them at the drop, and gathers
 * usable files from dropped URLs. Writer and reader share one layout: a qint32 count, then for
 * each item a qint32 clip type, a QString uuid and a qint64 tick count. A change to the order or
 * width of these fields must be made on both sides.
 */
#include "library/librarydragdata.h"

#include <QDataStream>
#include <QDirIterator>
#include <QFileInfo>
#include <QUrl>

namespace {

// The library model's roles (shared by every library model).
constexpr int UuidRole = 257;
constexpr int ClipTypeRole = 259;
constexpr int DurationRole = 260;

Time durationOf(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<Time>())
        return value.value<Time>();
    // Reached when the role holds another type; a missing role gives an invalid QVariant and falls
    // through to the default Time.
    if (value.isValid() && value.canConvert<Time>())
        return value.value<Time>();
    return Time();
}

bool hasAcceptedSuffix(const QString &path, const QStringList &acceptedSuffixes)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot before the last slash belongs to a folder name: in "/clips.old/readme" the dot is at 6
    // and the slash at 10, so the file has no suffix.
    if (dot < 0 || dot < slash)
        return false;
    // The text after the dot is compared, so accepted suffixes are listed without one: "mp4", not
    // ".mp4".
    return acceptedSuffixes.contains(path.mid(dot + 1), Qt::CaseInsensitive);
}

} // namespace

QString libraryItemListMimeType()
{
    return QStringLiteral("vadevorurevure/medialibraryitemlist");
}

QMimeData *libraryItemsMimeData(const QModelIndexList &indexes)
{
    auto *mimeData = new QMimeData;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(indexes.size());
    for (const QModelIndex &index : indexes) {
        stream << qint32(index.data(ClipTypeRole).toInt()) << index.data(UuidRole).toString()
               << qint64(durationOf(index.data(DurationRole)).ticks());
    }
    mimeData->setData(libraryItemListMimeType(), bytes);
    return mimeData;
}

QList<LibraryDragItem> libraryItemsFromMimeData(const QMimeData *mimeData)
{
    QList<LibraryDragItem> items;
    if (!mimeData)
        return items;
    // Without the format this is an empty array; reading the count then fails and leaves 0, so the
    // loop never starts.
    const QByteArray bytes = mimeData->data(libraryItemListMimeType());
    QDataStream stream(bytes);
    qint32 count = 0;
    stream >> count;
    // The count comes from outside: records are read only while the stream really holds them, and a
    // record cut short is dropped.
    for (qint32 i = 0; i < count && !stream.atEnd(); ++i) {
        LibraryDragItem item;
        qint64 ticks = 0;
        stream >> item.clipType >> item.uuid >> ticks;
        if (stream.status() != QDataStream::Ok)
            break;
        item.duration = Time(ticks);
        items << item;
    }
    return items;
}

QStringList filesFromMimeData(const QMimeData *mimeData, const QStringList &acceptedSuffixes)
{
    QStringList files;
    if (!mimeData)
        return files;
    const QList<QUrl> urls = mimeData->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // toLocalFile gives forward slashes on every platform, which hasAcceptedSuffix relies on.
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isFile() && hasAcceptedSuffix(path, acceptedSuffixes)) {
            files << path;
        } else if (info.isDir()) {
            // QDirIterator does not follow links to folders, so a link loop cannot trap the walk.
            QDirIterator it(path, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
            // QDirIterator promises no sorting, so files from one folder may come in any order.
            while (it.hasNext()) {
                const QString file = it.next();
                if (hasAcceptedSuffix(file, acceptedSuffixes))
                    files << file;
            }
        }
    }
    return files;
}

bool mimeDataHasFormat(const QMimeData *mimeData, int kind)
{
    if (!mimeData)
        return false;
    // The kind is compared as a whole value here, not as bits: 3 matches neither case.
    switch (kind) {
    case LibraryItemListKind:
        return mimeData->hasFormat(libraryItemListMimeType());
    case UriListKind:
        return mimeData->hasFormat(QStringLiteral("text/uri-list"));
    default:
        return mimeData->hasFormat(QString());
    }
}

QStringList libraryMimeTypes(int kindBits)
{
    // Bits are tested here: 3 offers the item list, while 2 alone offers nothing.
    if (kindBits & LibraryItemListKind)
        return {libraryItemListMimeType()};
    return {};
}
