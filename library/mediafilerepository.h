#pragma once

#include "library/basemediarepository.h"

#include <QBrush>

// The fixed content of every project library: its two folders, the built-in colours and gradients,
// and the silent audio item. Reads no file and keeps no favourites.
class MediaFileRepository : public BaseMediaRepository
{
    Q_OBJECT
public:
    explicit MediaFileRepository(QObject *parent = nullptr);

    void loadItems(QVector<MediaLibraryItem> &items) override;
    void loadFolders(QVector<MediaFolder> &folders) override;
};

// The fill of a built-in colour or gradient item by its exact uuid; no brush for any other string.
// Gradient points lie in the unit square; whoever paints the brush scales them to the rectangle.
QBrush brushForColorItem(const QString &uuid);
