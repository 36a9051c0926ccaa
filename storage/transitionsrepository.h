#pragma once

#include "library/basemediarepository.h"

// The built-in transitions (":/builtin/transitions"), with the user's favourites ("transitions").
class TransitionsRepository : public BaseMediaRepository
{
    Q_OBJECT
public:
    explicit TransitionsRepository(QObject *parent = nullptr);

    void loadItems(QVector<MediaLibraryItem> &items) override;
    void updateFavorites(const QVector<MediaLibraryItem> &items) override;
    void loadFolders(QVector<MediaFolder> &folders) override;

    // The folder the presets are read from; tests point a repository at their own folder.
    void setResourceFolder(const QString &folder) { m_folder = folder; }

private:
    QString m_folder;
};
