// The main window's page switching, scene toolbar, keys and file drops.
#include "app/ui/mainwindow.h"

#include "app/application.h"
#include "app/ui/mainwindowprivate.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "foundation/propertykeys.h"
#include "library/librarydragdata.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibrarywidget.h"
#include "pages/myvideoslibrary.h"
#include "pages/player.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/clippropertieswidget.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopupbutton.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cdelimiter.h"
#include "uilib/windows/cdialog.h"
#include "uilib/windows/cstack.h"
#include "widgets/abstracttimelinewidget.h"
#include "widgets/dndvisualizer.h"
#include "widgets/pagewithtoolbar.h"
#include "widgets/titlebar.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>

namespace {

// A scene must last this long for the title and filter pages.
const Time kShortestTitledScene = Time::fromMsecs(500);
// The split button keeps this far from both ends of the visible scene: 1/30 s.
const Time kSplitMargin = Time(333333);

// A page passes when it is non-zero and has no bit outside Prop_Mask. The zero test is needed
// because zero has no stray bits either and would pass the mask comparison.
bool isPropertyPage(UiEnums::Page page)
{
    return page != 0 && (page & UiEnums::Prop_Mask) == page;
}

// The suffixes of the three media kinds in one list, which DragEnter hands to filesFromMimeData to
// pick the files it offers.
QStringList droppableSuffixes()
{
    return Application::supportedVideoFormats() + Application::supportedImageFormats() +
           Application::supportedAudioFormats();
}

} // namespace

void MainWindow::backToLibrary()
{
    // On the library page already, setPage returns at once, so a call from there changes nothing
    // and emits no signal.
    setPage(UiEnums::MediaLibrary);
}

// setPage uses the result for its six toggles without a null test, so a page added to that loop
// needs its case here too.
CButton *MainWindow::pageButton(UiEnums::Page page) const
{
    switch (page) {
    case UiEnums::Prop_General:
        return d->generalButton;
    case UiEnums::Prop_Audio:
        return d->audioButton;
    case UiEnums::Prop_Trim:
        return d->trimButton;
    case UiEnums::Prop_Crop:
        return d->cropButton;
    case UiEnums::Prop_Text:
        return d->textButton;
    case UiEnums::Prop_Filters:
        return d->filtersButton;
    default:
        return nullptr;
    }
}

// Pages that share a widget differ in what preparePage makes it show. For Prop_Trim the answer is
// the player page, which setPage takes as the sign to hide the stack. A null answer makes
// setStackShown return without touching the stack.
QWidget *MainWindow::stackWidgetOf(UiEnums::Page page) const
{
    switch (page) {
    case UiEnums::MyVideos:
        return d->myVideos;
    case UiEnums::MediaLibrary:
    case UiEnums::AddColor:
        return d->library;
    case UiEnums::Prop_General:
    case UiEnums::Prop_Audio:
    case UiEnums::Prop_Crop:
    case UiEnums::Prop_Text:
    case UiEnums::Prop_Filters:
        return d->clipProperties;
    case UiEnums::Prop_Trim:
        return d->playerPage;
    default:
        return nullptr;
    }
}

// Sets up the page's content before the stack slides in. The library and the clip properties each
// serve several pages, so they are told here which one to show.
void MainWindow::preparePage(UiEnums::Page page)
{
    switch (page) {
    case UiEnums::MyVideos:
        d->player->pause();
        break;
    case UiEnums::MediaLibrary:
        d->library->showUserFiles();
        break;
    case UiEnums::AddColor:
        d->library->showColorSamples();
        break;
    case UiEnums::Prop_General:
    case UiEnums::Prop_Audio:
    case UiEnums::Prop_Crop:
    case UiEnums::Prop_Text:
    case UiEnums::Prop_Filters:
        d->clipProperties->setPage(page);
        break;
    case UiEnums::Prop_Trim:
        // The trim page is the player itself, so the keyboard focus goes there.
        d->player->setFocus();
        break;
    default:
        break;
    }
}

void MainWindow::setPage(UiEnums::Page page)
{
    if (page == d->page)
        return;
    // Stored before anything else: the button and title updates below read d->page, and a setPage
    // call made during the slide compares against it.
    d->page = page;
    QWidget *widget = stackWidgetOf(page);
    // The stack slides out before the player takes the whole width for its page, and slides in after
    // the player has left it: the two together never ask for more than the window has, so the window
    // keeps its width.
    if (widget == d->playerPage) {
        setStackShown(false, widget);
        // The slide turns the event loop: a page chosen meanwhile has been set up instead.
        if (d->page != page)
            return;
    }
    preparePage(page);
    // The two toolbars show their buttons on the library page alone, while the player and the
    // timeline give way on the projects page alone. On Prop_Crop, for example, the buttons are
    // hidden but the player and the timeline are shown.
    const bool onLibrary = page == UiEnums::MediaLibrary;
    d->library->toolbar()->buttonsContainer()->setVisible(onLibrary);
    d->playerPage->toolbar()->buttonsContainer()->setVisible(onLibrary);
    const bool playerShown = page != UiEnums::MyVideos;
    d->playerPage->setVisible(playerShown);
    d->timelinePage->setVisible(playerShown);
    // Has to follow the player page's setVisible, because the stretch of its column is taken from
    // that visibility.
    updateGridStretch();
    // Every toggle is set, not just the new one, so the former page's button is released and at
    // most one stays checked. On the library page all six are off.
    for (UiEnums::Page toggle : {UiEnums::Prop_General, UiEnums::Prop_Audio, UiEnums::Prop_Trim, UiEnums::Prop_Crop,
                                 UiEnums::Prop_Text, UiEnums::Prop_Filters})
        pageButton(toggle)->setChecked(page == toggle);
    updateSplitButton(Time::invalid());
    updateClearButton();
    d->titlebar->setBackButtonVisible(!onLibrary);
    updatePlayerTitle();
    // Receivers run after the buttons and the title match the new page but before the stack is
    // shown below, so it may still be hidden or hold the former page's widget.
    emit currentPageChanged(page);
    if (widget != d->playerPage)
        setStackShown(true, widget);
}

// d->stackShown is the wanted state and the stack's own visibility the actual one; a difference
// between them starts a slide if the window is visible. A null widget changes nothing. A widget
// outside the stack leaves the stack's current one in place.
void MainWindow::setStackShown(bool show, QWidget *widget)
{
    if (!widget)
        return;
    const bool inStack = d->stack->indexOf(widget) >= 0;
    if (show != d->stackShown)
        d->stackShown = show;
    else if (inStack && d->stack->currentWidget() != widget)
        d->stack->setCurrentWidget(widget);
    bool animated = false;
    // When showing, the column gets its share before the slide in. When hiding, it keeps its share
    // until the slide out is done and the last call below takes it away.
    if (d->stackShown)
        updateGridStretch();
    // In a hidden window there is nothing to animate; the visibility is then set directly further
    // down.
    if (d->stack->isVisible() != d->stackShown && isVisible()) {
        animated = true;
        if (d->stackShown) {
            const int w = contentWidget()->contentsRect().width();
            const int h = d->playerPage->height();
            // The width grows from 0 to half of the content, with an odd pixel going to the stack:
            // for 1201 the target is 1201 - 600 = 601. The height is the player page's and stays
            // the same throughout.
            d->stack->showAnimated(2, QSize(0, h), inStack ? widget : d->stack->currentWidget(), QSize(w - w / 2, h));
            // Lifts the minimum height that the hiding branch put on the player page, so the row
            // can shrink again.
            d->playerPage->setMinimumHeight(0);
        } else {
            // The row keeps its height while the stack slides out.
            d->playerPage->setMinimumHeight(d->stack->height());
            d->stack->hideAnimated(2);
        }
    }
    if (inStack && d->stack->currentWidget() != widget)
        d->stack->setCurrentWidget(widget);
    if (!animated)
        d->stack->setVisible(d->stackShown);
    updateGridStretch();
}

void MainWindow::updateGridStretch()
{
    // An empty column would keep its share of the width: the stack's goes to the player while it is
    // hidden, the player's to the stack on the projects page.
    auto *grid = static_cast<QGridLayout *>(contentWidget()->layout());
    // isVisibleTo(this) in the next line tells whether the player page would show with the window,
    // so the stretch comes out right even while the window itself is hidden.
    grid->setColumnStretch(0, d->stackShown ? 1 : 0);
    grid->setColumnStretch(2, d->playerPage->isVisibleTo(this) ? 1 : 0);
}

// Besides the pages with a toggle, the flags cover Prop_Duration, Prop_Motion and
// Prop_AudioSilence, which belong to the popup buttons. No scene, or one whose file is missing,
// allows nothing, and that hides every button and closes an open property page.
int MainWindow::allowedPages() const
{
    const DocClipPtr clip = currentClip();
    if (!clip || clip->isFileMissing())
        return UiEnums::None;
    const bool loops = clip->property(PropertyKeys::Loop).toBool();
    switch (clip->type()) {
    case Enums::VideoClip: {
        int pages = UiEnums::Prop_General | UiEnums::Prop_Audio | UiEnums::Prop_Trim | UiEnums::Prop_Crop |
                    UiEnums::Prop_Text | UiEnums::Prop_Filters;
        // The sound page needs a sound track and forward playback: a reversed video loses
        // Prop_Audio even when it has sound.
        if (clip->isReversed() || !clip->hasAudioSubtrack())
            pages &= ~UiEnums::Prop_Audio;
        return pages;
    }
    case Enums::AudioClip:
        // A looped sound keeps Prop_Audio and Prop_Trim but loses Prop_AudioSilence. The cast
        // gives both branches of the conditional the type int.
        return UiEnums::Prop_Audio | UiEnums::Prop_Trim | (loops ? 0 : int(UiEnums::Prop_AudioSilence));
    case Enums::PhotoClip: {
        int pages = UiEnums::Prop_General | UiEnums::Prop_Crop | UiEnums::Prop_Text | UiEnums::Prop_Filters |
                    UiEnums::Prop_Duration | UiEnums::Prop_Motion;
        if (clip->imageAnimationSupport())
            pages &= ~UiEnums::Prop_Motion;
        return pages;
    }
    case Enums::ColorClip:
        return UiEnums::Prop_Text | UiEnums::Prop_Filters | UiEnums::Prop_Duration;
    default:
        return UiEnums::None;
    }
}

// Hands the new scene to the timeline, the popups, the property panel and the player, and checks
// the open page last. The clip may be null.
void MainWindow::onCurrentClipChanged(DocClipPtr clip)
{
    updateClipButtons();
    if (d->timeline)
        d->timeline->selectClip(clip);
    const int allowed = allowedPages();
    // Each popup gets the scene if its flag is allowed and a null clip otherwise, so it doesn't
    // hold on to the previous scene.
    d->durationButton->setClip((allowed & UiEnums::Prop_Duration) ? clip : DocClipPtr());
    d->motionButton->setClip(document(), (allowed & UiEnums::Prop_Motion) ? clip : DocClipPtr());
    d->audioSilenceButton->setClip(document(), (allowed & UiEnums::Prop_AudioSilence) ? clip : DocClipPtr());
    d->clipProperties->setClip(clip);
    d->player->setClipToUse(clip);
    // Leaves a property page the new scene doesn't have: with Prop_Crop open, choosing a colour
    // scene gives allowed & Prop_Crop == 0 and returns to the library. Deselecting does the same,
    // as nothing is allowed then.
    if (isPropertyPage(d->page) && !(allowed & d->page))
        backToLibrary();
}

void MainWindow::onCurrentClipPropertyChanged(const QString &key, const QVariant &)
{
    // Looping decides both the silence popup in allowedPages and the split button, and
    // updateClipButtons refreshes the two together.
    if (key == PropertyKeys::Loop)
        updateClipButtons();
}

void MainWindow::updateClipButtons()
{
    const DocClipPtr clip = currentClip();
    const bool longEnough = clip && clip->clipDuration() >= kShortestTitledScene;
    const int allowed = allowedPages();
    QWidget *toolbar = d->timelinePage->toolbar();
    // Painting is held back while the buttons change one by one, so the toolbar doesn't flicker
    // through the states between. It must be switched on again at the end, or the toolbar stops
    // repainting.
    toolbar->setUpdatesEnabled(false);
    d->generalButton->setVisible(allowed & UiEnums::Prop_General);
    d->audioButton->setVisible(allowed & UiEnums::Prop_Audio);
    d->trimButton->setVisible(allowed & UiEnums::Prop_Trim);
    d->cropButton->setVisible(allowed & UiEnums::Prop_Crop);
    // Text and filters also need the scene to last 500 ms: at 499 ms both toggles are hidden, at
    // exactly 500 ms they show.
    d->textButton->setVisible((allowed & UiEnums::Prop_Text) && longEnough);
    d->filtersButton->setVisible((allowed & UiEnums::Prop_Filters) && longEnough);
    updateSplitButton(Time::invalid());
    d->durationButton->setVisible(allowed & UiEnums::Prop_Duration);
    d->motionButton->setVisible(allowed & UiEnums::Prop_Motion);
    d->audioSilenceButton->setVisible(allowed & UiEnums::Prop_AudioSilence);
    toolbar->setUpdatesEnabled(true);
}

// Visibility depends on the page and the scene, the enabled state on the position too. It
// therefore has to run again whenever the page, the scene, its looping or the playback position
// changes.
void MainWindow::updateSplitButton(const Time &position)
{
    Time at = position;
    if (!at.isValid())
        at = d->player ? d->player->currentPosition() : Time(0);
    bool visible = false;
    bool enabled = false;
    const DocClipPtr clip = currentClip();
    if (d->page == UiEnums::MediaLibrary && clip && clip->isVideoAudioOrEffect() && !clip->isFileMissing() &&
        !clip->property(PropertyKeys::Loop).toBool()) {
        visible = true;
        // Both comparisons are strict. In a scene visible from 0 to 2 s the button works between
        // about 0.033 s and 1.967 s; a scene of 1/15 s or less leaves no position at which it is
        // enabled.
        enabled = clip->visibleStart() + kSplitMargin < at && at < clip->visibleEnd() - kSplitMargin;
    }
    d->splitButton->setVisible(visible);
    d->splitButton->setEnabled(enabled);
    d->splitSeparator->setVisible(visible);
}

// Doesn't cut anything itself: it sends the player's position to the timeline as the SplitHelper
// property of the scene. The distance from the scene's ends is kept by updateSplitButton through
// the button's state, not checked here.
void MainWindow::splitCurrentClip()
{
    const DocClipPtr clip = currentClip();
    if (!clip || !d->timeline)
        return;
    d->timeline->changeClipProperty(clip->uuid(), PropertyKeys::SplitHelper,
                                    QVariant::fromValue(d->player->currentPosition()));
}

void MainWindow::updateClearButton()
{
    Document *current = document();
    // Clearing needs a document with a non-zero total duration and the library page, so this must
    // run after d->page changes.
    d->clearButton->setEnabled(current && d->page == UiEnums::MediaLibrary && current->totalDuration() != Time(0));
}

void MainWindow::updatePlayerTitle()
{
    d->playerPage->toolbar()->setTitle(d->page == UiEnums::Prop_Trim ? QStringLiteral("Обрезать") : QString());
}

void MainWindow::clearTimeline()
{
    // Any property page is left before its scene is deleted. This happens even without a document.
    setPage(UiEnums::MediaLibrary);
    Document *current = document();
    if (!current)
        return;
    // The macro groups all the deletions under one name. The return for a missing document comes
    // before it, so beginMacro and endMacro stay paired.
    current->beginMacro(QStringLiteral("Очистить таймлайн"));
    // Tracks and clips are walked through local lists of ids, so deleting a clip doesn't disturb
    // the loops.
    const QStringList tracks = current->trackUuids();
    for (const QString &track : tracks) {
        const QStringList clips = current->clipsOfTrack(track);
        for (const QString &clip : clips)
            current->deleteClip(clip);
    }
    current->endMacro();
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Key events arrive accepted, so the event is ignored first and accepted again just in the
    // branches that handle a key. While a mouse button is held, no key is handled, which keeps
    // Escape or the play key from acting in the middle of a drag.
    event->ignore();
    if (QApplication::mouseButtons() != Qt::NoButton)
        return;
    if (Player::isFullscreenShortcut(event)) {
        d->player->toggleFullscreen();
        event->accept();
    } else if (Player::isPlayPauseShortcut(event)) {
        d->player->togglePlayback();
        event->accept();
    } else if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        backToLibrary();
        event->accept();
    } else {
        // Calls QWidget's handler directly, so other keys don't pass through any key handling of
        // CWindow.
        QWidget::keyPressEvent(event);
    }
}

bool MainWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (d)
            return dragEvent(event);
        break;
    case QEvent::DeferredDelete:
        // Closing at least one dialog puts the window's deletion off to a new event. When that one
        // finds nothing more to close, it falls through to the base class and the window is
        // deleted.
        if (d && d->closeOwnDialogs()) {
            // Posted during this pass of events, the deletion comes in the next one: after the loops of
            // the dialogs just closed have returned to their callers.
            deleteLater();
            return true;
        }
        break;
    case QEvent::WindowBlocked:
        showBlockedShade(true);
        break;
    case QEvent::WindowUnblocked:
        showBlockedShade(false);
        break;
    default:
        break;
    }
    return CWindow::event(event);
}

// Handles the four drag events completely; the base class doesn't see them. DragEnter fills
// d->pendingFiles, DragMove and Drop rely on what it set up, and DragLeave or addDroppedFiles
// empties the list.
bool MainWindow::dragEvent(QEvent *event)
{
    DndVisualizer *visualizer = DndVisualizer::instance();
    switch (event->type()) {
    case QEvent::DragEnter: {
        auto *enter = static_cast<QDragEnterEvent *>(event);
        // While a modal widget is active the window takes no files.
        if (QApplication::activeModalWidget()) {
            enter->ignore();
            return true;
        }
        const QMimeData *data = enter->mimeData();
        // Assigned on every accepted entry check, so files of an earlier drag can't linger. An
        // empty list refuses the drag.
        d->pendingFiles = mimeDataHasFormat(data, 2) ? filesFromMimeData(data, droppableSuffixes()) : QStringList();
        if (d->pendingFiles.isEmpty()) {
            enter->ignore();
            return true;
        }
        enter->acceptProposedAction();
        DropIndicatorParams params;
        // Marks the library's content area, or the whole library if it has none. The casts give
        // both branches the same pointer type.
        QWidget *content = d->library->contentWidget() ? static_cast<QWidget *>(d->library->contentWidget())
                                                       : static_cast<QWidget *>(d->library);
        // The rectangle is in window coordinates because DragMove tests it against the event's
        // position, which is relative to the window.
        params.rect = QRect(content->mapTo(this, QPoint(0, 0)), content->size());
        const int inset = Cpalette::current() ? Cpalette::current()->metric(1015) : 0;
        params.insets = QMargins(inset, inset, inset, inset);
        params.dimOutside = true;
        params.fillInside = true;
        visualizer->setDropIndicatorParams(params);
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        if (visualizer->isDropIndicatorVisible()) {
            const bool over = visualizer->dropIndicatorContains(move->pos());
            // The drop is accepted over the marked area alone, and the highlight follows the same
            // test, so the user sees where letting go works.
            move->setAccepted(over);
            visualizer->setIndicatorHighlighted(over);
        }
        return true;
    }
    case QEvent::DragLeave:
        d->pendingFiles.clear();
        visualizer->hideDropIndicator();
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (d->pendingFiles.isEmpty()) {
            drop->ignore();
            visualizer->hideDropIndicator();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Adding waits for the next turn of the event loop, so the drop returns to the drag's
        // source first. With Private as the context object, the call is dropped if the window's
        // data is gone by then. The files and the indicator stay until addDroppedFiles clears
        // them.
        QTimer::singleShot(0, d.get(), [this] { addDroppedFiles(); });
        return true;
    }
    default:
        return true;
    }
}

void MainWindow::addDroppedFiles()
{
    if (d->page != UiEnums::MediaLibrary)
        setPage(UiEnums::MediaLibrary);
    activateWindow();
    if (d->library->isVisible())
        d->library->setFocus();
    IDocumentHost *host = IDocumentHost::instance();
    // Without a current project the files have nowhere to go: they are let go like a refused drop.
    if (MediaLibraryModel *model = host ? host->modelByClipType(Enums::VideoClip) : nullptr) {
        // Pictures and sounds go to this same model along with the videos. The copy keeps the list
        // whole should d->pendingFiles change while the files are being added.
        const QStringList files = d->pendingFiles;
        model->addFiles(files);
    }
    activateWindow();
    // Runs whether or not a model was found, since the accepted drop left both the list and the
    // indicator in place.
    d->pendingFiles.clear();
    DndVisualizer::instance()->hideDropIndicator();
}

// Returns true if at least one window below this one was closed, which tells the DeferredDelete
// handler to wait. The search covers all descendants, of which those that are windows themselves
// count.
bool MainWindow::Private::closeOwnDialogs()
{
    bool closed = false;
    const QList<QWidget *> children = q->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (!child->isWindow())
            continue;
        auto *dialog = dynamic_cast<CDialog *>(child);
        // A dialog whose showing is still pending isn't visible yet but has to be closed as well,
        // so visibility alone isn't enough.
        const bool waiting = dialog && dialog->isShowPending();
        if (!child->isVisible() && !waiting)
            continue;
        // A widget set to delete itself on close is deleted later, not inside close(), so it can
        // still be asked for its visibility below.
        child->close();
        // A dialog that refuses to close keeps no run going that could end: it goes with the window.
        closed = closed || !child->isVisible();
    }
    return closed;
}

// Dims the window behind a modal widget that isn't a QDialog; a QDialog gets no shade from here.
// The shade uses the same shared indicator as the file drag, so unblocking hides whatever it is
// showing.
void MainWindow::showBlockedShade(bool blocked)
{
    DndVisualizer *visualizer = DndVisualizer::instance();
    if (!blocked) {
        visualizer->hideDropIndicator();
        return;
    }
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || qobject_cast<QDialog *>(modal))
        return;
    DropIndicatorParams params;
    params.dimOutside = true;
    visualizer->setDropIndicatorParams(params);
}
