#pragma once

#include "document/docclip.h"
#include "properties/propertypage.h"

#include <QModelIndex>
#include <QVariant>

class Document;
class MediaLibraryModel;
class MediaLibraryProxyModel;
class QAbstractItemView;

// The filters page of the clip properties: the built-in filters as a list in which the selected
// clip's filters are selected and numbered in the order they apply. A click switches a filter on or
// off as one undo step; a filter on a clip is an effect clip of its own on the effect track above the
// clip's track, with the clip's position and length, named in order by the clip's "VideoEffects"
// list. The page follows undo and other changes of that list through a queued connection. The list
// view is the library page's (IRepositoryViews); the filters come from the application's effect
// library (IDocumentHost). GUI thread only.
class PrivateEffectsPage : public PropertyPage
{
    Q_OBJECT

public:
    explicit PrivateEffectsPage(QWidget *parent = nullptr);
    ~PrivateEffectsPage() override;

    // Binds the page; the panel calls it whenever its clip changes. Null unbinds.
    void setClip(Document *document, const DocClipPtr &clip);
    // Takes every filter off the clip as one undo step; nothing without filters.
    void resetFilters();

    void retranslate() override;
    void applyStyle() override;

    // The list and what it shows, for the panel's tests and pictures.
    QAbstractItemView *view() const;
    MediaLibraryProxyModel *proxy() const;

private:
    void onFilterClicked(const QModelIndex &index);
    void onClipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value);
    void numberFilters(const QStringList &filterClips, bool select);
    bool isApplied(const QString &filter) const;
    bool canMakeFilterClip(const QString &filter) const;

    class Private;
    Private *d;
};
