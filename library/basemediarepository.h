#pragma once

#include "library/mediafolder.h"
#include "library/medialibraryitem.h"

#include <QObject>
#include <QStringList>
#include <QVector>

// A short-lived source of library content: asked once, it appends its folders and items, which a
// library model then holds. The effect and transition repositories also keep the user's favourites in
// a small JSON file of the per-user data folder ("favorites/<name>.json").
class BaseMediaRepository : public QObject
{
    Q_OBJECT
public:
    explicit BaseMediaRepository(QObject *parent = nullptr);
    ~BaseMediaRepository() override;

    // Appends the repository's items.
    virtual void loadItems(QVector<MediaLibraryItem> &items) = 0;
    // Writes the favourites of these items (those in the favourites folder); nothing by default.
    virtual void updateFavorites(const QVector<MediaLibraryItem> &items);
    // Appends the repository's folders; the model asks for them before the items.
    virtual void loadFolders(QVector<MediaFolder> &folders) = 0;
    // Replaces the favourites file of that name with these uuids, in order, atomically. False when the
    // file could not be written (the previous file is then left as it was).
    virtual bool saveFavorites(const QStringList &uuids, const QString &name);

    // The stored favourites of that name; empty when the file is missing, unreadable or malformed.
    QStringList loadFavorites(const QString &name) const;

    // Where the favourites of that name live.
    static QString favoritesFilePath(const QString &name);

protected:
    // The uuids, in vector order, of the items in the favourites folder.
    static QStringList favoriteUuids(const QVector<MediaLibraryItem> &items);
};
