#pragma once

#include "properties/irepositoryviews.h"

// The property pages' preset lists as the media library shows them: the library's simple list view
// (kind 1) with its context menu and plain mouse moves off and a selection that may not become
// empty, in the library's look and texts. GUI thread only.
class LibraryRepositoryViews : public IRepositoryViews
{
public:
    QAbstractItemView *createView(QWidget *parent) override;
    void allowEmptySelection(QAbstractItemView *view) override;
    void retranslate(QAbstractItemView *view) override;
    void applyStyle(QAbstractItemView *view) override;
};
