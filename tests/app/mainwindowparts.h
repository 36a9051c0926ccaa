// The main window's parts as the cases reach them: found by their object names, as a user's tools
// (an accessibility reader, a script) would find them, not through getters of the window.
#pragma once

#include "app/ui/mainwindow.h"
#include "document/uienums.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideoslibrary.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/clippropertieswidget.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopupbutton.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cstack.h"
#include "widgets/abstracttimelinewidget.h"
#include "widgets/aspectratiobutton.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/titlebar.h"
#include "widgets/undohandler.h"

namespace apptest {

// A thin view over a widget tree that holds nothing but the window pointer. Each call searches the
// tree afresh, so a part created, replaced or deleted between two calls shows up in the next
// answer. The pointers handed out are borrowed from the tree, and a caller must check for null
// before using one.
class MainWindowParts
{
public:
    // Null is accepted here; every lookup then answers null instead of crashing.
    explicit MainWindowParts(const QWidget *window)
        : m_window(window)
    {
    }

    // The string must equal the widget's object name exactly. Renaming the object breaks no build,
    // the lookup just starts returning null.
    AbstractTimelineWidget *timeline() const { return find<AbstractTimelineWidget>("timeline"); }
    MediaLibraryWidget *library() const { return find<MediaLibraryWidget>("library"); }
    MyVideosLibrary *myVideos() const { return find<MyVideosLibrary>("myVideos"); }
    ClipPropertiesWidget *clipProperties() const { return find<ClipPropertiesWidget>("clipProperties"); }
    PageWithToolbar *playerPage() const { return find<PageWithToolbar>("playerPage"); }
    // The page that carries the scene toolbar: the timeline, or a plain page while none is registered.
    PageWithToolbar *timelinePage() const
    {
        // The same name is asked for with another type than in timeline(), so this matches only
        // when the widget called "timeline" is also a PageWithToolbar. Otherwise the plain page is
        // tried, and the result is null if that is absent too.
        PageWithToolbar *timeline = find<PageWithToolbar>("timeline");
        return timeline ? timeline : find<PageWithToolbar>("timelinePage");
    }
    CStack *stack() const { return find<CStack>("stack"); }
    Titlebar *titlebar() const { return find<Titlebar>("titlebar"); }
    UndoHandler *undoHandler() const { return find<UndoHandler>("undoHandler"); }
    AspectRatioButton *aspectRatioButton() const { return find<AspectRatioButton>("aspectRatioButton"); }
    ShrinkableButton *myVideosButton() const { return find<ShrinkableButton>("myVideosButton"); }
    CButton *exportButton() const { return find<CButton>("exportButton"); }
    // The property page toggles by page; null for the other pages.
    CButton *pageButton(UiEnums::Page page) const
    {
        // Prop_Trim, for example, leads to the child called "trimButton". Null can mean either a
        // page without a case here or a button that is not in the tree.
        switch (page) {
        case UiEnums::Prop_General:
            return find<CButton>("generalButton");
        case UiEnums::Prop_Audio:
            return find<CButton>("audioButton");
        case UiEnums::Prop_Trim:
            return find<CButton>("trimButton");
        case UiEnums::Prop_Crop:
            return find<CButton>("cropButton");
        case UiEnums::Prop_Text:
            return find<CButton>("textButton");
        case UiEnums::Prop_Filters:
            return find<CButton>("filtersButton");
        default:
            return nullptr;
        }
    }
    DurationPopupButton *durationButton() const { return find<DurationPopupButton>("durationButton"); }
    MotionPopupButton *motionButton() const { return find<MotionPopupButton>("motionButton"); }
    AudioSilencePopupButton *audioSilenceButton() const { return find<AudioSilencePopupButton>("audioSilenceButton"); }
    CButton *splitButton() const { return find<CButton>("splitButton"); }
    CButton *undoButton() const { return find<CButton>("undoButton"); }
    CButton *redoButton() const { return find<CButton>("redoButton"); }
    CButton *clearButton() const { return find<CButton>("clearButton"); }
    CWidgetText *hintLabel() const { return find<CWidgetText>("hintLabel"); }

private:
    template<typename Part> Part *find(const char *name) const
    {
        // findChild goes through all descendants, not only direct children, and needs both name
        // and type to match: a widget with the right name but another class gives null.
        return m_window ? m_window->findChild<Part *>(QLatin1String(name)) : nullptr;
    }

    // Not owned: the window must outlive this object.
    const QWidget *m_window = nullptr;
};

// Returned by value, which copies one pointer, so it can be used as a temporary in a single
// expression; the widgets found do not depend on its lifetime.
inline MainWindowParts partsOf(const QWidget *window)
{
    return MainWindowParts(window);
}

} // namespace apptest
