#pragma once

#include "app/ui/mainwindow.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class AbstractTimelineWidget;
class AspectRatioButton;
class AudioSilencePopupButton;
class CButton;
class CDelimiter;
class CStack;
class CWidgetText;
class ClipPropertiesWidget;
class DurationPopupButton;
class MediaLibraryWidget;
class MotionPopupButton;
class MyVideosLibrary;
class PageWithToolbar;
class PopupOverlay;
class QSpacerItem;
class ShrinkableButton;
class Titlebar;
class ToolbarTextFitter;
class UndoHandler;

// The main window's state, shared by its construction (mainwindow.cpp) and its page switching, keys
// and drops (mainwindowpages.cpp). The window owns it and deletes it first.
class MainWindow::Private : public QObject
{
public:
    explicit Private(MainWindow *window)
        : q(window)
    {
    }

    // Closes the window's own dialogs that are open or waiting for the window to show, when the closed
    // window is about to be deleted: each may be running its own event loop (perhaps the very loop the
    // deletion comes in), and deleting it under that loop would free it once more when the loop's caller
    // deletes it. True when one was closed: the window is then deleted on the next pass of events, once
    // those loops have returned.
    bool closeOwnDialogs();

    MainWindow *q = nullptr;
    bool built = false;
    bool stackShown = true;
    QStringList pendingFiles;
    Titlebar *titlebar = nullptr;
    CStack *stack = nullptr;
    QSpacerItem *stackSpacer = nullptr;
    UiEnums::Page page = UiEnums::None;
    QList<PageWithToolbar *> pages;
    MyVideosLibrary *myVideos = nullptr;
    MediaLibraryWidget *library = nullptr;
    ClipPropertiesWidget *clipProperties = nullptr;
    PageWithToolbar *playerPage = nullptr;
    Player *player = nullptr;
    AspectRatioButton *aspectRatioButton = nullptr;
    ShrinkableButton *myVideosButton = nullptr;
    ToolbarTextFitter *sceneTextFitter = nullptr;
    CButton *exportButton = nullptr;
    CButton *generalButton = nullptr;
    CButton *audioButton = nullptr;
    CButton *trimButton = nullptr;
    CButton *cropButton = nullptr;
    CButton *textButton = nullptr;
    CButton *filtersButton = nullptr;
    DurationPopupButton *durationButton = nullptr;
    MotionPopupButton *motionButton = nullptr;
    AudioSilencePopupButton *audioSilenceButton = nullptr;
    CButton *splitButton = nullptr;
    CDelimiter *splitSeparator = nullptr;
    CButton *undoButton = nullptr;
    CButton *redoButton = nullptr;
    CButton *clearButton = nullptr;
    CWidgetText *hintLabel = nullptr;
    AbstractTimelineWidget *timeline = nullptr;
    // The timeline, or the plain page that carries the scene toolbar while no timeline is registered.
    PageWithToolbar *timelinePage = nullptr;
    PopupOverlay *overlay = nullptr;
    UndoHandler *undoHandler = nullptr;
    QTimer gridTimer;
};
