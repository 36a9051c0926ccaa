#pragma once

#include "widgets/pagewithtoolbar.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <QVector>

class MediaLibraryModel;
class MediaLibraryView;
class MediaLibraryProxyModel;

// The media library page: the current project's files and picked colours as tiles, with buttons to
// add files and colours, filters by kind and by use, and a footer that appears while colours are
// picked. One page serves two folders: the user's files and the built-in colour samples. Items go
// to the timeline by double-click, by the view's context menu or by the view's drag. GUI thread only.
class MediaLibraryWidget : public PageWithToolbar
{
    Q_OBJECT

public:
    // The suffixes (without dots) the page offers and takes, registered by the shell from the
    // application's lists; none until then.
    struct Formats
    {
        QStringList audio;
        QStringList image;
        QStringList video;
    };
    static void setSupportedFormats(const Formats &formats);
    static Formats supportedFormats();

    explicit MediaLibraryWidget(MediaLibraryModel *model = nullptr, QWidget *parent = nullptr);
    ~MediaLibraryWidget() override;

    void setLibraryModel(MediaLibraryModel *model);
    MediaLibraryModel *libraryModel() const;
    MediaLibraryProxyModel *proxyModel() const;
    MediaLibraryView *view() const;

    void showUserFiles();
    void showColorSamples();
    void setFolder(const QString &folderUuid);

    // The filter of the add-files dialog, built from the registered formats.
    static QString fileDialogFilter();

    void retranslate() override;
    void applyStyle() override;

public slots:
    void selectItems(const QVector<QPersistentModelIndex> &sourceIndexes);

signals:
    void addColorClicked();
    void placeOnTimelineClicked(const QObject *mimeData, int index);
    void isEmptyChanged(bool isEmpty);

private:
    void chooseMediaFiles();
    void addMediaFiles(const QStringList &paths);

    class Private;
    Private *d;
};
