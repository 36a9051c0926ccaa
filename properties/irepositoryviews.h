#pragma once

#include <QtGlobal>

class QAbstractItemView;
class QWidget;

// The media library's simple list view, which the list kind of property editor shows. The view
// belongs to the library page, a sibling of this layer, so the application shell registers the
// pages' answer at start-up; tests register a fake. Without one a list editor has no inner widget
// (its value is invalid and setting it does nothing). GUI thread only.
class IRepositoryViews
{
public:
    virtual ~IRepositoryViews() = default;

    static IRepositoryViews *instance();
    // Null unregisters; the registrant unregisters itself before it goes away.
    static void setInstance(IRepositoryViews *views);

    // The library's simple list view (kind 1) with its context menu and plain mouse moves off and an
    // empty selection not allowed.
    virtual QAbstractItemView *createView(QWidget *parent) = 0;
    // Lets a view made by createView have nothing selected (a list of switches, such as the filters,
    // where nothing may be on). Views of other makers keep Qt's own selection rules.
    virtual void allowEmptySelection(QAbstractItemView *view) { Q_UNUSED(view) }
    // The view's delegate re-reads its texts.
    virtual void retranslate(QAbstractItemView *view) = 0;
    // The list-view style again on the view and its delegate.
    virtual void applyStyle(QAbstractItemView *view) = 0;
};
