/*
 * Offers the media library's simple list through the general item-view interface, so that callers
 * need not know its class; later calls reach the list by a cast or through the library's helpers.
 */
#include "app/ui/libraryrepositoryviews.h"

#include "pages/medialibraryview.h"

QAbstractItemView *LibraryRepositoryViews::createView(QWidget *parent)
{
    auto *view = new MediaLibraryView(MediaLibraryView::SimpleList, parent);
    view->setContextMenuEnabled(false);
    view->setDeleteButtonsEnabled(false);
    view->setPlainMouseMove(false);
    view->setAllowEmptySelection(false);
    return view;
}

void LibraryRepositoryViews::allowEmptySelection(QAbstractItemView *view)
{
    // A view of another class gives null here and is left unchanged.
    if (auto *libraryView = qobject_cast<MediaLibraryView *>(view))
        libraryView->setAllowEmptySelection(true);
}

void LibraryRepositoryViews::retranslate(QAbstractItemView *view)
{
    retranslateLibraryView(view);
}

void LibraryRepositoryViews::applyStyle(QAbstractItemView *view)
{
    updateLibraryViewStyle(view);
}
