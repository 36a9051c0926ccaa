#pragma once

#include "library/mediafolder.h"

#include <QAbstractListModel>
#include <QVector>

class BaseMediaRepository;
class MediaLibraryModel;

// The folders of one media library, in display order. Owned by its library model, which answers
// how many items each folder holds. GUI thread only.
class MediaFolderModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit MediaFolderModel(MediaLibraryModel *library);
    ~MediaFolderModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces every folder with those the repository builds.
    void resetFolders(BaseMediaRepository *repository);

private:
    bool isValidRow(const QModelIndex &index) const;
    QString title(const MediaFolder &folder) const;

    QVector<MediaFolder> m_folders;
    MediaLibraryModel *m_library = nullptr;
};
