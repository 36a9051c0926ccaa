#pragma once

#include "foundation/time.h"

#include <QList>
#include <QMimeData>
#include <QModelIndexList>
#include <QStringList>

// Library items travel between the library view, the timeline and the main window as QMimeData: the
// editor's own item list, and "text/uri-list" for files dropped from outside.

// One dragged library item.
struct LibraryDragItem
{
    qint32 clipType = 0; // an Enums::ClipType value
    QString uuid;
    Time duration; // 0 when the item has no Duration
};

// Format kinds of mimeDataHasFormat and bits of libraryMimeTypes.
enum LibraryMimeKind {
    LibraryItemListKind = 1, // "vadevorurevure/medialibraryitemlist"
    UriListKind = 2,         // "text/uri-list"
};

// The MIME type of the editor's own item list.
QString libraryItemListMimeType();

// A new QMimeData (owned by the caller) holding the item list of these library model indexes, in order.
QMimeData *libraryItemsMimeData(const QModelIndexList &indexes);

// The dragged items in stream order; empty without the item-list format. A damaged or foreign payload
// yields the complete records it really holds, whatever its count says.
QList<LibraryDragItem> libraryItemsFromMimeData(const QMimeData *mimeData);

// The local files of a drop from outside whose suffix (after the last dot, any letter case) is one of
// acceptedSuffixes, in URL order; a dropped folder contributes its files, sub-folders included, but
// hidden entries and links to folders are not walked. Duplicates are kept.
QStringList filesFromMimeData(const QMimeData *mimeData, const QStringList &acceptedSuffixes);

// Whether the data holds the format of that kind (any other kind tests for the empty format name);
// false for null.
bool mimeDataHasFormat(const QMimeData *mimeData, int kind);

// The MIME types of the kinds whose bits are set; only the item list is ever offered.
QStringList libraryMimeTypes(int kindBits);
