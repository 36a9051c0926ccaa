// The edit requests of the storyboard page: every request from a tile, a row, the properties panel,
// the player or a popup button becomes one editor operation, which is one undo step.

#include "document/document.h"
#include "document/settingsprovider.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "foundation/timepair.h"
#include "library/librarydragdata.h"
#include "pages/player.h"
#include "properties/iplayerpause.h"
#include "timeline/itimelineshell.h"
#include "timeline/playheadkeeper.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinecontentcontainer.h"
#include "timeline/simpletimelineposslider.h"
#include "timeline/simpletimelinetrackwidget.h"
#include "timeline/simpletimelinewidget.h"
#include "timeline/simpletimelinewidgetprivate.h"
#include "uilib/style/cpalette.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"
#include "widgets/dndvisualizer.h"
#include "widgets/progressdialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QMimeData>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <memory>

namespace PK = PropertyKeys;

namespace {

// Ids looked up in the palette and read as milliseconds by onTransitionPreviewClicked, which falls
// back to 1000 before and 500 after the transition when there is no palette.
constexpr int kPreviewLeadMetric = 1053;
constexpr int kPreviewTailMetric = 1054;
// Replaces a requested scene duration that is invalid, zero or negative.
constexpr qint64 kDefaultSceneMs = 3000;
// The progress window shows once the rest of a placement is expected to take longer than this.
constexpr qint64 kProgressThresholdMs = 499;
// How often the waiting GUI thread looks at the placement's progress while no event comes.
constexpr int kPlacementPollMs = 20;

// Null while there is no shell, so callers test the result before using the player.
Player *shellPlayer()
{
    ITimelineShell *shell = ITimelineShell::instance();
    return shell ? shell->player() : nullptr;
}

// The fallback counts only when no palette is current; with one, its answer is taken as it is.
int themeMetric(int id, int fallback)
{
    const Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

// Video, photo and colour clips share the main video track. Any other kind except audio gives an
// empty track id.
QString targetTrack(Document *document, int clipType)
{
    switch (clipType) {
    case Enums::VideoClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        return document->mainVideoTrack(true);
    case Enums::AudioClip:
        return document->mainAudioTrack(true);
    default:
        return QString();
    }
}

// Handed out by reference so that setPlacementClock can replace the stored function.
SimpleTimelineWidget::Clock &placementClock()
{
    static SimpleTimelineWidget::Clock clock;
    return clock;
}

} // namespace

// A running placement reads through a reference to the stored clock, so replace it only between
// placements; a swap midway would subtract times of two different clocks.
void SimpleTimelineWidget::setPlacementClock(Clock clock)
{
    placementClock() = std::move(clock);
}

// Each known property name leads to one editor call, and unknown names fall through without
// effect. For duration, motion effect and transition an empty clip id means every scene of the
// main video track.
void SimpleTimelineWidget::changeClipProperty(const QString &clipUuid, const QString &property, const QVariant &value)
{
    Document *doc = document();
    if (!doc)
        return;
    SimpleTimelineEditor &editor = d->editor;
    if (property == QLatin1String("DuplicateHelper")) {
        editor.duplicateScene(clipUuid);
    } else if (property == QLatin1String("SplitHelper")) {
        editor.splitScene(clipUuid, value.value<Time>());
    } else if (property == PK::ClipDuration) {
        Time duration = value.value<Time>();
        // Corrected before it is used, so neither the stored default nor the scene gets an
        // unusable length.
        if (!duration.isValid() || duration <= Time(0))
            duration = Time::fromMsecs(kDefaultSceneMs);
        if (SettingsProvider *settings = settingsProvider()) {
            // The length becomes the default photo duration even when the request concerns a
            // single scene; an equal value is not written again.
            if (settings->defPhotoDurationMsec() != duration.toMsecs())
                settings->setDefPhotoDurationMsec(duration.toMsecs());
        }
        // Must be made before the edit and live past relayout: it goes out of scope at the end of
        // this branch, when the new boundaries are in place. The speed and transition branches
        // rely on the same order.
        PlayheadKeeper keeper(d->slider, d->selectedClipWidget());
        if (clipUuid.isEmpty())
            editor.setDurationForAll(doc->mainVideoTrack(false), duration);
        else
            editor.setSceneDuration(clipUuid, duration);
        d->relayout(); // the playhead goes back on the new boundaries
    } else if (property == PK::LeftRightTrimSize) {
        // A value that is no TimePair resets both trims to zero.
        const TimePair trims = value.canConvert<TimePair>() ? value.value<TimePair>() : TimePair{Time(0), Time(0)};
        editor.setTrims(clipUuid, trims);
    } else if (property == PK::Speed) {
        PlayheadKeeper keeper(d->slider, d->selectedClipWidget());
        editor.setSpeed(clipUuid, value.toDouble());
        d->relayout();
    } else if (property == PK::Loop) {
        editor.setLoop(clipUuid, value.toBool());
        d->syncSliderToSelection();
    } else if (property == QLatin1String("MotionEffects")) {
        const QString libUuid = value.toString();
        if (clipUuid.isEmpty())
            editor.setAnimationForAll(doc->mainVideoTrack(false), libUuid);
        else
            editor.setAnimation(clipUuid, libUuid);
    } else if (property == PK::RightTransition) {
        const QString libUuid = value.toString();
        PlayheadKeeper keeper(d->slider, d->selectedClipWidget());
        if (clipUuid.isEmpty())
            editor.setTransitionForAll(doc->mainVideoTrack(false), libUuid);
        else
            editor.setTransition(clipUuid, libUuid);
        d->relayout();
    } else if (property == QLatin1String("AudioSilenceDurationHelper")) {
        d->changeAudioGap(clipUuid, value);
    }
}

// The type of the value selects the meaning: an invalid one ends a strip drag, an integer is a
// pixel position on the slider, a Time is the gap itself.
void SimpleTimelineWidget::Private::changeAudioGap(const QString &clipUuid, const QVariant &value)
{
    Document *doc = q->document();
    if (!value.isValid()) {
        // The end of a strip drag: the gap macro closes and the preview's scrub ends.
        editor.endMoveMacro();
        if (Player *player = shellPlayer())
            player->onTimelineSliderReleased(slider->value());
        return;
    }
    bool edited = false;
    // The exact type is tested, not convertibility, so that only real integers are taken for
    // pixels.
    if (value.userType() == QMetaType::Int || value.userType() == QMetaType::LongLong) {
        rebuildBoundaries();
        Time base(0);
        const DocClipPtr clip = doc->clip(clipUuid);
        // The gap is measured from where the free space begins: the start of a silence on the
        // left, since that silence is the gap being resized, else the end of the left clip, or
        // zero without one. With a clip ending at 4 s, a silence from 4 to 6 s and the strip
        // dragged to 7 s, the base is 4 s and the gap becomes 3 s.
        if (const DocClipPtr left = clip ? queries.previousClip(clip) : DocClipPtr())
            base = ClipOrderQueries::isSilenceClip(left) ? left->property(PK::ClipPos).value<Time>() : left->clipEnd();
        const Time position = slider->timeAtPixel(value.toInt());
        // Dragging left of the base gives a zero gap, never a negative one: at 3 s with a base of
        // 4 s the result is 4 - 4.
        editor.setAudioGap(clipUuid, std::max(base, position) - base);
        edited = true;
    }
    if (value.canConvert<Time>() && value.userType() == qMetaTypeId<Time>()) {
        editor.setAudioGap(clipUuid, value.value<Time>());
        edited = true;
    }
    // The player follows only while a drag holds the move macro open; a single gap edit is
    // finished here.
    if (!edited || !editor.isMoveMacroOpen())
        return;
    relayout();
    Player *player = shellPlayer();
    if (!player)
        return;
    // Read back from the document after the edit, so the preview shows where the clip really
    // landed, not where the pointer asked for it.
    const Time position = doc->clipProperty(clipUuid, PK::ClipPos).value<Time>();
    // The first step of a drag pauses the player and presses its slider; later steps find it
    // pressed and only move it. The invalid value that ends the drag releases it.
    if (player->isSliderPressed()) {
        player->onTimelineSliderMoved(position);
    } else {
        player->pause();
        player->setCurrentPosition(position);
        player->onTimelineSliderPressed(position);
    }
}

// Runs on the GUI thread, called by the placement task once per item. The document is looked up
// each time because events run between two scenes.
void SimpleTimelineWidget::Private::placeItem(const LibraryDragItem &item, int index)
{
    Document *doc = q->document();
    if (!doc)
        return;
    editor.addScene(targetTrack(doc, item.clipType), Enums::ClipType(item.clipType), item.uuid, item.duration, index);
}

// Returns only after the task has ended, turning events meanwhile, so other slots of the page can
// run inside this call.
void SimpleTimelineWidget::placeOnTimeline(const QMimeData *data, int tileIndex)
{
    DndVisualizer *visualizer = DndVisualizer::instance();
    // Data of another kind gives an empty list and takes the early exit, which still ends the drop
    // in both rows.
    const QList<LibraryDragItem> items =
        mimeDataHasFormat(data, LibraryItemListKind) ? libraryItemsFromMimeData(data) : QList<LibraryDragItem>();
    Document *doc = document();
    if (items.isEmpty() || !doc) {
        d->videoRow->finishDrop();
        d->audioRow->finishDrop();
        visualizer->resetDragParams();
        return;
    }
    int index = tileIndex;
    // Without a target the scenes go after the selected tile: a selection at index 2 gives 3. With
    // no selection the index stays negative, which appends.
    if (index < 0) {
        if (SimpleTimelineClipWidget *selected = d->selectedClipWidget()) {
            const int at = d->rowOf(selected)->tileIndex(selected);
            if (at >= 0)
                index = at + 1;
        }
    }
    visualizer->resetDragParams();
    const int count = items.size();

    // Selections scheduled before the drop are dropped here, so that none of them fires amid the
    // new tiles.
    d->placing = true;
    d->firstDroppedSelected = false;
    d->stopSelectionTimers();
    d->clipToSelectLater.clear();
    // Stays open across all the scenes and is closed after the loop, which makes the whole
    // placement one undo step.
    d->editor.beginPendingMacro(count == 1 ? QStringLiteral("Добавление сцены") : QStringLiteral("Добавление сцен"));
    // The first item alone decides which row is marked as receiving the placement.
    const bool audioFirst = items.first().clipType == Enums::AudioClip;
    d->container->setPlacingAudio(audioFirst);
    d->container->setPlacingVisual(!audioFirst);

    ProgressDialog *dialog = ProgressDialog::instance();
    auto placed = std::make_shared<std::atomic<int>>(0);
    // The task paces the placement: it owns its copy of the items, the target index and the
    // counter's increments, and asks the progress window only through its thread-safe calls. The
    // document belongs to this thread (its undo stack, durations and timers), so each scene is added
    // here, inside the event loop turned below, while the task waits for it; the document's signals
    // thus reach the page directly, in order.
    Private *page = d.get();
    // kv-thread-owner: the page waits below, turning events, until the task has ended.
    QFuture<bool> task = QtConcurrent::run(QThreadPool::globalInstance(), [dialog, items, placed, index, page] {
        const int n = items.size();
        int target = index;
        for (int j = placed->load(); j < n; ++j) {
            // Cancelling is noticed between scenes and only while the window is visible. Scenes
            // already added stay, and the macro is closed over them as usual.
            if (dialog->threadSafeIsVisible()) {
                if (dialog->wasCanceled())
                    break;
                dialog->threadSafeSetWindowTitle(
                    QStringLiteral("Размещение на таймлайне: %1 из %2…").arg(j + 1).arg(n));
                dialog->setValue(j);
            }
            const LibraryDragItem item = items.at(j);
            // Blocks the task until the GUI thread has run the call. That thread must therefore
            // keep turning events; waiting on the future without doing so would leave both threads
            // stuck.
            QMetaObject::invokeMethod(
                page, [page, item, target] { page->placeItem(item, target); }, Qt::BlockingQueuedConnection);
            // Counted only once the scene has been added, so the estimate below never runs ahead
            // of the document.
            placed->fetch_add(1);
            // Three items dropped at 3 go to 3, 4 and 5, while a negative target stays negative
            // and each scene is appended.
            if (target >= 0)
                ++target;
        }
        return true;
    });

    const Clock &clock = placementClock();
    QElapsedTimer elapsedTimer;
    elapsedTimer.start();
    auto elapsedMs = [&] { return clock ? clock() : elapsedTimer.elapsed(); };
    const qint64 startMs = elapsedMs();
    // No signal of it is connected; watching the future brings this thread an event when the task
    // finishes, which wakes the loop.
    QFutureWatcher<bool> watcher;
    watcher.setFuture(task);
    // Wakes the loop below while neither the task nor the document has anything to say.
    QTimer poll;
    poll.start(kPlacementPollMs);
    bool dialogShown = false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (!task.isFinished()) {
        // User input is held back until the progress window is up, so that clicks cannot change
        // the page during the placement; afterwards it must pass, or the window could not be
        // cancelled.
        const QEventLoop::ProcessEventsFlags flags =
            dialogShown
                ? QEventLoop::WaitForMoreEvents
                : QEventLoop::ProcessEventsFlags(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(flags);
        // Counts the scene in progress too, which also keeps the division below from zero. With 10
        // items, 1 placed and 300 ms gone, done is 2, the estimate 1500 ms and the rest 1200 ms,
        // so the window opens.
        const int done = placed->load() + 1;
        if (!dialogShown && done <= count) {
            const qint64 elapsed = elapsedMs() - startMs;
            const qint64 estimate = qRound(double(elapsed) / done * count);
            if (estimate - elapsed > kProgressThresholdMs) {
                dialog->reset();
                dialog->setPauseButtonVisible(false);
                dialog->setMaximum(count);
                dialog->setWindowTitle(QStringLiteral("Добавление файлов…"));
                dialog->startProgress();
                dialogShown = true;
            }
        }
    }
    poll.stop();
    if (dialogShown)
        dialog->finishProgress(100);

    // Lets events already queued by the last scenes run while the macro is open and the page still
    // counts as placing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The document may have gone while events were turned; then only the flags below are reset.
    if (document()) {
        d->editor.endPendingMacro();
        d->videoRow->finishDrop();
        d->audioRow->finishDrop();
        // Adding tiles may have scheduled a selection again. It is carried out at once instead of
        // by timer, unless the first dropped scene is already selected.
        d->stopSelectionTimers();
        if (!d->firstDroppedSelected)
            d->processSheduledSelection();
        d->placing = false;
    }
    d->placing = false;
    d->container->setPlacingAudio(false);
    d->container->setPlacingVisual(false);
}

// Finds its tile through sender(), so it works only as a slot connected to a tile; a direct call
// returns at once.
void SimpleTimelineWidget::onTileCloseClicked()
{
    auto *tile = qobject_cast<SimpleTimelineClipWidget *>(sender());
    if (!tile || !document())
        return;
    if (IPlayerPause *shell = IPlayerPause::instance())
        shell->pausePlayer();
    const QString clipUuid = tile->clipUuid();
    // Following clips are preferred to preceding ones, and two steps are tried because a silence
    // may lie between strips: with A, silence, B, closing A skips offset 1 and selects B at offset
    // 2.
    for (int offset : {1, 2, -1, -2}) {
        const DocClipPtr neighbour = d->queries.neighbourClip(clipUuid, offset);
        if (!neighbour || ClipOrderQueries::isSilenceClip(neighbour))
            continue;
        SimpleTimelineClipWidget *next = d->clipWidget(neighbour->uuid());
        if (!next)
            continue;
        if (d->scrollArea->clipWidgetsGroup()->selected() != next)
            d->scrollArea->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr(next));
        next->setFocus();
        break;
    }
    // Comes after the search, because neighbours are looked up relative to the clip while it is
    // still on its track.
    d->editor.deleteScene(clipUuid);
    d->syncSliderToSelection();
}

void SimpleTimelineWidget::onClipMoveRequested(SimpleTimelineClipWidget *tile, int oldIndex, int newIndex)
{
    if (!tile)
        return;
    d->editor.moveScene(tile->clipUuid(), oldIndex, newIndex);
    d->syncSliderToSelection();
}

// Plays the stretch around the transition at the tile's right edge; like the close slot it depends
// on sender().
void SimpleTimelineWidget::onTransitionPreviewClicked()
{
    auto *tile = qobject_cast<SimpleTimelineClipWidget *>(sender());
    Document *doc = document();
    if (!tile || !doc)
        return;
    const TransitionInfo transition = ClipOrderQueries::rightTransitionOf(tile->clip());
    // Nothing to preview unless the transition has a length and a clip it overlaps.
    if (!(transition.dur > Time(0)) || transition.overlappedClip.isEmpty())
        return;
    const Time lead = Time::fromMsecs(themeMetric(kPreviewLeadMetric, 1000));
    const Time tail = Time::fromMsecs(themeMetric(kPreviewTailMetric, 500));
    const Time end = tile->clipEnd();
    // Limited to the tile's visible part and the project's end. For a clip ending at 10 s with a 2
    // s transition, 1 s lead and 0.5 s tail, it plays 7 to 10.5 s; a visible start of 8 s moves
    // the start to 8 s.
    const Time start = std::max(end - transition.dur - lead, tile->visibleStart());
    const Time stop = std::min(end + tail, doc->graphicalDuration());
    if (start < stop) {
        if (Player *player = shellPlayer())
            player->playInterval(start, stop);
    }
}
