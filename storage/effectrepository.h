#pragma once

#include "library/basemediarepository.h"

// The built-in filters and motion presets (":/builtin/effects" and its "motion" folder), with the
// user's favourite filters ("effects").
class EffectRepository : public BaseMediaRepository
{
    Q_OBJECT
public:
    explicit EffectRepository(QObject *parent = nullptr);

    void loadItems(QVector<MediaLibraryItem> &items) override;
    void updateFavorites(const QVector<MediaLibraryItem> &items) override;
    void loadFolders(QVector<MediaFolder> &folders) override;

    // The folder the presets are read from; tests point a repository at their own folder.
    void setResourceFolder(const QString &folder) { m_folder = folder; }

private:
    void walkFolder(const QString &folder, const QStringList &favorites, QVector<MediaLibraryItem> &items) const;

    QString m_folder;
};
