#include "timeline/simpletimelinewidget.h"

#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "properties/iplayerpause.h"
#include "timeline/bluroverlay.h"
#include "timeline/itimelineshell.h"
#include "timeline/simpletimelineanimationcontroller.h"
#include "timeline/simpletimelineclipwidget.h"
#include "timeline/simpletimelinecontentcontainer.h"
#include "timeline/simpletimelineposslider.h"
#include "timeline/simpletimelinetrackwidget.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/simpletimelinewidgetprivate.h"
#include "uilib/csystemtools.h"
#include "uilib/scroll/cscrollbar.h"
#include "uilib/style/cpalette.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"
#include "widgets/clipwidgetsselectionpainter.h"
#include "widgets/dndvisualizer.h"
#include "widgets/slidebutton.h"

#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace PK = PropertyKeys;

namespace {

constexpr int kScrollBarStyle = 1068;
constexpr int kSpacerMetric = 1047;
constexpr int kBlurRadiusMetric = 1050;
constexpr int kRulerHeightMetric = 1060;
constexpr int kAudioRowMargins = 1021;
constexpr int kVideoRowMargins = 1024;
constexpr int kAudioTileSize = 1006;
constexpr int kVideoTileSize = 1007;
// Every document signal: durations, aspect ratio, tracks, track and clip properties, clips.
constexpr int kAllDocumentSignals = 0xFF;

const Cpalette *themePalette()
{
    return Cpalette::current();
}

bool covers(SimpleTimelineClipWidget *tile, const Time &time)
{
    return tile->visibleStart() <= time && time < tile->clipEnd();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Private

SimpleTimelineWidget::Private::Private(SimpleTimelineWidget *page)
    : q(page)
{
    editor.setClipOrder(&queries);
    for (QTimer *timer : {&layerTimer, &relayoutTimer, &ensureVisibleTimer, &selectionTimer, &syncSliderTimer})
        timer->setSingleShot(true);
    layerTimer.setInterval(10);
    relayoutTimer.setInterval(10);
    ensureVisibleTimer.setInterval(0);
    selectionTimer.setInterval(0);
    syncSliderTimer.setInterval(0);
}

SimpleTimelineWidget::Private::~Private() = default;

SimpleTimelineClipWidget *SimpleTimelineWidget::Private::selectedClipWidget() const
{
    return qobject_cast<SimpleTimelineClipWidget *>(scrollArea->clipWidgetsGroup()->selected().data());
}

SimpleTimelineClipWidget *SimpleTimelineWidget::Private::clipWidget(const QString &clipUuid) const
{
    if (SimpleTimelineClipWidget *tile = videoTiles.value(clipUuid))
        return tile;
    return audioTiles.value(clipUuid);
}

SimpleTimelineTrackWidget *SimpleTimelineWidget::Private::rowOf(SimpleTimelineClipWidget *tile) const
{
    return tile && tile->isAudioTile() ? audioRow : videoRow;
}

bool SimpleTimelineWidget::Private::isShownTrack(const QString &trackUuid, bool *video) const
{
    Document *doc = q->document();
    if (!doc || trackUuid.isEmpty())
        return false;
    if (doc->trackType(trackUuid) == Enums::VideoTrack && trackUuid == doc->mainVideoTrack(false)) {
        *video = true;
        return true;
    }
    // The audio row shows the project's audio track (the one that is not a voice-over recording).
    if (doc->trackType(trackUuid) == Enums::AudioTrack && trackUuid == doc->mainAudioTrack(false)) {
        *video = false;
        return true;
    }
    return false;
}

void SimpleTimelineWidget::Private::stopSelectionTimers()
{
    selectionTimer.stop();
    syncSliderTimer.stop();
}

void SimpleTimelineWidget::Private::scheduleSelection(SimpleTimelineClipWidget *tile)
{
    stopSelectionTimers();
    if (!tile || (placing && firstDroppedSelected)) {
        clipToSelectLater.clear();
        return;
    }
    // The timer was stopped above, so it starts again even for the tile already pending: a tile asked
    // for twice must not stay unselected.
    clipToSelectLater = tile;
    selectionTimer.start();
}

void SimpleTimelineWidget::Private::processSheduledSelection()
{
    stopSelectionTimers();
    SimpleTimelineClipWidget *tile = clipToSelectLater.data();
    if (!tile)
        return;
    if (placing && !firstDroppedSelected) {
        firstDroppedSelected = true;
        if (Document *doc = q->document())
            doc->updateDurations();
    }
    if (scrollArea->clipWidgetsGroup()->selected() != tile)
        scrollArea->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr(tile));
    tile->setFocus();
    clipToSelectLater.clear();
    syncSliderToSelection();
}

void SimpleTimelineWidget::Private::syncSliderToSelection()
{
    stopSelectionTimers();
    SimpleTimelineClipWidget *tile = selectedClipWidget();
    if (!tile)
        return;
    relayout();
    if (tile->visibleStart() != slider->value())
        slider->setValue(tile->visibleStart());
}

void SimpleTimelineWidget::Private::rebuildBoundaries()
{
    if (boundariesValid)
        return;
    boundaries.clear();
    Document *doc = q->document();
    const Time total = doc ? doc->graphicalDuration() : Time();
    boundaries.reserve(videoTiles.size() + 1);
    // In the row's order, the scenes' order: the tiles are read one after another much as they lie in
    // memory (a hash's order jumps about a long project's memory), and the starts come sorted.
    int found = 0;
    for (int index = 0; index < videoRow->itemCount(); ++index) {
        auto *tile = qobject_cast<SimpleTimelineClipWidget *>(videoRow->widgetAt(index));
        if (!tile)
            continue;
        boundaries.append(tile->visibleStart());
        tile->setTransitionButtonShown(tile->clipEnd() != total);
        ++found;
    }
    if (found != videoTiles.size()) {
        // A tile out of its row (being dragged): read them all.
        boundaries.clear();
        for (SimpleTimelineClipWidget *tile : qAsConst(videoTiles)) {
            boundaries.append(tile->visibleStart());
            tile->setTransitionButtonShown(tile->clipEnd() != total);
        }
    }
    boundaries.append(total);
    if (!std::is_sorted(boundaries.cbegin(), boundaries.cend()))
        std::sort(boundaries.begin(), boundaries.end());
    boundariesValid = true;
}

void SimpleTimelineWidget::Private::relayout()
{
    rebuildBoundaries();
    container->setBoundaries(boundaries);
    slider->setBoundaries(boundaries, slider->value());

    SimpleTimelineClipWidget *looped = nullptr;
    for (SimpleTimelineClipWidget *tile : qAsConst(audioTiles)) {
        if (tile->isLoop()) {
            looped = tile;
            break;
        }
    }
    audioRow->setDragsEnabled(!looped);
    if (Document *doc = q->document())
        doc->libraryModel()->setAudioPlacementAllowed(!looped);

    const int spacing = slider->tileSpacing();
    const int cell = slider->tileWidth() + spacing;
    const int total = cell * videoTiles.size();
    bool changed = false;
    if (!looped) {
        for (SimpleTimelineClipWidget *tile : qAsConst(audioTiles)) {
            const int s = slider->pixelAtTime(tile->clipPos());
            const int e = slider->pixelAtTime(tile->clipEnd());
            int w = cell;
            if (s < total)
                w = std::min(e, total) - s;
            const int width = std::max(0, w - spacing);
            if (tile->width() != width || tile->minimumWidth() != width) {
                tile->setFixedWidth(width);
                changed = true;
            }
            if (tile->isHidden()) {
                tile->show();
                changed = true;
            }
        }
    } else {
        for (SimpleTimelineClipWidget *tile : qAsConst(audioTiles)) {
            const bool visible = tile == looped;
            if (tile->isVisibleTo(audioRow) != visible) {
                tile->setVisible(visible);
                changed = true;
            }
        }
        const int width = std::max(total, cell);
        if (looped->minimumWidth() != width || looped->maximumWidth() != width) {
            looped->setFixedWidth(width);
            changed = true;
        }
    }
    if (changed && overlay->isVisible())
        invalidateOverlay();
    updateTileParts();
}

void SimpleTimelineWidget::Private::restack()
{
    // Every raise or lower looks its widget up in its parent's list of children, so one per tile would
    // cost the square of the project's length. The same order is reached by moving the few others:
    // the tiles go under the rest of their row (the drop target), and the selection overlay goes right
    // under the lowest transition button, above the rows and under every button (a tile's button is
    // made above its preview, and later buttons are made above the earlier ones). Nothing is painted
    // in between, so the page's updates stay on: turning them back on would mark every tile, on
    // screen or not, for the next paint, which weighs each against all its siblings.
    videoRow->dropTarget()->raise();
    ClipWidgetsSelectionPainter *painter = scrollArea->selectionPainter();
    QWidget *lowestButton = nullptr;
    for (QObject *child : container->children()) {
        if (qobject_cast<SimpleTimelineTransitionButton *>(child) || qobject_cast<SlideButton *>(child)) {
            lowestButton = static_cast<QWidget *>(child);
            break;
        }
    }
    if (lowestButton)
        painter->stackUnder(lowestButton);
    else
        painter->raise();
}

void SimpleTimelineWidget::Private::holdRows(bool hold)
{
    // A tile shown in a shown row lays the whole row and the page out again (Qt activates the layouts
    // of a shown widget's parents), and every widget that asks for a repaint while shown, on screen or
    // not, is weighed against all its siblings at the next paint: both would cost the square of the
    // project's length. While held, the rows' content is hidden; let go, it is laid out once while
    // still hidden (the tiles and their buttons take their sizes unseen) and then shown.
    if (hold) {
        container->hide();
        return;
    }
    for (QLayout *layout : {videoRow->layout(), audioRow->layout(), container->layout()}) {
        layout->invalidate();
        layout->activate();
    }
    container->show();
}

void SimpleTimelineWidget::Private::updateTileParts()
{
    // Letting a tile's buttons go may move the keyboard focus off it, and the focus may scroll the view
    // or select another tile, which asks for this again from inside: that call only marks the work
    // to be done once more, after the tiles of this pass have their buttons or have let them go.
    if (handingOutParts) {
        partsAgain = true;
        return;
    }
    QScopedValueRollback<bool> busy(handingOutParts, true);
    for (int pass = 0; pass < 3; ++pass) {
        partsAgain = false;
        handOutTileParts();
        if (!partsAgain)
            break;
    }
}

void SimpleTimelineWidget::Private::handOutTileParts()
{
    // Every live child widget weighs on each paint and scroll step (Qt walks a widget's siblings to
    // clip it, and all descendants before a render), so the thousands of buttons of a long project
    // would cost more than a frame. A screen's width either side keeps a scroll step or a drag from
    // meeting a tile without them. The tiles stand in the row's order at the slider's pitch, so the
    // ones near the view are found by their index, and the work does not grow with the project.
    if (QLayout *layout = container->layout())
        layout->activate();
    const int viewWidth = scrollArea->viewport()->width();
    const int left = -container->x() - viewWidth;
    const int right = -container->x() + 2 * viewWidth;
    const int pitch = std::max(1, slider->tileWidth() + slider->tileSpacing());
    const int origin = videoRow->x() + videoRow->contentsMargins().left();
    // Two more either side: the drop target and a dragged tile take places of their own in the row.
    const int first = std::max(0, (left - origin) / pitch - 2);
    const int last = std::min(videoRow->itemCount() - 1, (right - origin) / pitch + 2);

    QSet<SimpleTimelineClipWidget *> wanted;
    for (int index = first; index <= last; ++index) {
        auto *tile = qobject_cast<SimpleTimelineClipWidget *>(videoRow->widgetAt(index));
        if (!tile)
            continue;
        const int x = videoRow->x() + tile->x();
        if (x + tile->width() >= left && x <= right)
            wanted.insert(tile);
    }
    SimpleTimelineClipWidget *selected = selectedClipWidget();
    if (selected && selected->isPictureTile())
        wanted.insert(selected);
    QVector<SimpleTimelineClipWidget *> leaving;
    for (SimpleTimelineClipWidget *tile : qAsConst(tilesWithParts)) {
        if (!wanted.contains(tile) && !tile->isPartOpen())
            leaving.append(tile);
    }
    for (SimpleTimelineClipWidget *tile : qAsConst(leaving)) {
        tilesWithParts.remove(tile);
        tile->setPartsShown(false);
    }
    for (SimpleTimelineClipWidget *tile : qAsConst(wanted))
        showTileParts(tile);
}

void SimpleTimelineWidget::Private::showTileParts(SimpleTimelineClipWidget *tile)
{
    tile->setPartsShown(true);
    tilesWithParts.insert(tile);
}

void SimpleTimelineWidget::Private::ensureSelectionVisible()
{
    if (placing)
        return;
    SimpleTimelineClipWidget *tile = selectedClipWidget();
    if (!tile)
        return;
    if (tile->isAudioTile() && relayoutTimer.isActive()) {
        // The strip must have its final width before it is brought into view.
        relayoutTimer.stop();
        relayout();
        audioRow->resize(audioRow->sizeHint());
    }
    if (!scrollArea->isWidgetFullyVisible(tile))
        scrollArea->ensureWidgetVisible(tile);
}

void SimpleTimelineWidget::Private::onResized(const QSize &size)
{
    updateTileParts();
    scrollBar->setFixedWidth(size.width());
    scrollBar->move(0, size.height() - scrollBar->height());
    if (overlay->isVisible()) {
        if (SimpleTimelineClipWidget *tile = selectedClipWidget())
            static_cast<QScrollArea *>(scrollArea)->ensureWidgetVisible(tile, 10, 50);
        invalidateOverlay();
    }
}

void SimpleTimelineWidget::Private::onDragParamsChanged(const DragParams &params)
{
    DndVisualizer *visualizer = DndVisualizer::instance();
    if (IPlayerPause *shell = IPlayerPause::instance())
        shell->pausePlayer();
    if (params.type != DndVisualizer::DragFromLibrary) {
        visualizer->hideDropIndicator();
        return;
    }
    QRect rect;
    const Cpalette *theme = themePalette();
    QWidget *window = q->window();
    auto visibleRect = [window](QWidget *row, const QMargins &margins) {
        QRect visible = row->visibleRegion().boundingRect().marginsRemoved(margins);
        if (visible.isEmpty())
            return QRect();
        return QRect(row->mapTo(window, visible.topLeft()), visible.size());
    };
    if (params.picture && videoTiles.isEmpty()) {
        rect = visibleRect(videoRow, theme ? theme->margins(kVideoRowMargins) : QMargins());
    } else if (params.audio && audioTiles.isEmpty()) {
        QMargins margins = theme ? theme->margins(kAudioRowMargins) : QMargins();
        margins.setTop(margins.top() / 2);
        margins.setBottom(margins.bottom() / 2);
        rect = visibleRect(audioRow, margins);
    }
    if (rect.isEmpty())
        return;
    DropIndicatorParams indicator;
    indicator.rect = rect;
    indicator.dimOutside = true;
    indicator.fillInside = false;
    visualizer->setDropIndicatorParams(indicator);
}

void SimpleTimelineWidget::Private::invalidateOverlay()
{
    overlay->invalidate();
}

void SimpleTimelineWidget::Private::onBlurProgressChanged(double progress)
{
    const bool show = std::abs(progress) > 1e-12;
    if (show != overlay->isVisible()) {
        overlay->setVisible(show);
        if (show)
            stack->setCurrentWidget(overlay);
    }
    if (overlay->isVisible() && overlay->opacity() != progress) {
        overlay->setOpacity(progress);
        overlay->repaint();
    }
}

void SimpleTimelineWidget::Private::updateVideoEmptyHint()
{
    container->setVideoRowEmpty(videoTiles.isEmpty() && !videoRow->isDropTargetVisible() && !placing);
}

void SimpleTimelineWidget::Private::updateAudioEmptyHint()
{
    container->setAudioRowEmpty(audioTiles.isEmpty() && !audioRow->isDropTargetVisible() && !placing);
}

void SimpleTimelineWidget::Private::clearRow(SimpleTimelineTrackWidget *row,
                                             QHash<QString, SimpleTimelineClipWidget *> &tiles, bool video)
{
    row->clear();
    const QList<SimpleTimelineClipWidget *> gone = tiles.values();
    tiles.clear();
    if (video)
        tilesWithParts.clear();
    qDeleteAll(gone);
    if (video)
        updateVideoEmptyHint();
    else
        updateAudioEmptyHint();
}

// ---------------------------------------------------------------------------------------------
// The page

SimpleTimelineWidget::SimpleTimelineWidget(int styleType, QWidget *parent)
    : AbstractTimelineWidget(styleType, kAllDocumentSignals, 0, parent, true)
    , d(std::make_unique<Private>(this))
{
    delete contentWidget();
    d->stack = new QStackedLayout;
    d->stack->setStackingMode(QStackedLayout::StackAll);
    d->stack->setContentsMargins(0, 0, 0, 0);
    d->stack->setSpacing(0);
    static_cast<QBoxLayout *>(layout())->addLayout(d->stack);

    d->container = new SimpleTimelineContentContainer;
    d->scrollArea = new ClipsScrollArea(d->container);
    d->scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->scrollArea->setWheelOrientation(Qt::Horizontal);
    d->stack->addWidget(d->scrollArea);

    auto *rows = new QVBoxLayout(d->container);
    rows->setSizeConstraint(QLayout::SetMinAndMaxSize);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    d->videoRow = new SimpleTimelineTrackWidget(SimpleTimelineTrackWidget::VideoTrack, d->scrollArea, d->container);
    d->audioRow = new SimpleTimelineTrackWidget(SimpleTimelineTrackWidget::AudioTrack, d->scrollArea, d->container);
    rows->addWidget(d->videoRow);
    rows->addWidget(d->audioRow);
    d->spacer = new QSpacerItem(0, 14, QSizePolicy::Fixed, QSizePolicy::Fixed);
    rows->addItem(d->spacer);

    d->slider = new SimpleTimelinePosSlider(d->container);
    d->scrollBar = new CScrollBar(kScrollBarStyle, d->scrollArea, Qt::Horizontal, CScrollBar::AlwaysVisible, this);

    d->overlay = new BlurOverlay(d->scrollArea, d->scrollArea->selectionPainter(), this);
    d->stack->addWidget(d->overlay);
    d->overlay->hide();
    d->stack->setCurrentWidget(d->scrollArea);

    d->animation = new SimpleTimelineAnimationController(this);

    Private *p = d.get();
    connect(&d->layerTimer, &QTimer::timeout, p, [p] { p->restack(); });
    connect(&d->relayoutTimer, &QTimer::timeout, p, [p] { p->relayout(); });
    connect(&d->ensureVisibleTimer, &QTimer::timeout, p, [p] { p->ensureSelectionVisible(); });
    connect(&d->selectionTimer, &QTimer::timeout, p, [p] { p->processSheduledSelection(); });
    connect(&d->syncSliderTimer, &QTimer::timeout, p, [p] { p->syncSliderToSelection(); });

    ClipWidgetsGroup *group = d->scrollArea->clipWidgetsGroup();
    connect(group, &ClipWidgetsGroup::selectionChanged, this,
            [this](const AbstractClipWidgetPtr &widget) { onSelectionChanged(widget); });
    connect(group, &ClipWidgetsGroup::clicked, p, [p] { p->syncSliderToSelection(); });
    connect(d->scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, p, [p] { p->updateTileParts(); });

    for (SimpleTimelineTrackWidget *row : {d->videoRow, d->audioRow}) {
        const bool video = row == d->videoRow;
        connect(
            row, &SimpleTimelineTrackWidget::placeOnTimelineRequested, this,
            [this](const QObject *data, int index) { placeOnTimeline(qobject_cast<const QMimeData *>(data), index); });
        connect(row, &SimpleTimelineTrackWidget::clipMoveRequested, this, &SimpleTimelineWidget::onClipMoveRequested);
        connect(row, &SimpleTimelineTrackWidget::dropTargetVisibilityChanged, p, [p, video](bool visible) {
            p->animation->setDndActive(visible);
            if (video)
                p->updateVideoEmptyHint();
            else
                p->updateAudioEmptyHint();
        });
        connect(row, &SimpleTimelineTrackWidget::dropTargetGeometryChanged, p, [p](const QRect &rect) {
            p->container->resize(p->container->sizeHint());
            if (rect.width() < p->scrollArea->viewport()->width())
                p->scrollArea->ensureRectVisible(rect);
        });
    }

    connect(d->animation, &SimpleTimelineAnimationController::dndActivateProgressChanged, p, [p](double progress) {
        p->container->setDndActivateProgress(progress);
        for (SimpleTimelineClipWidget *tile : qAsConst(p->videoTiles))
            tile->setButtonsFade(progress);
    });
    connect(d->animation, &SimpleTimelineAnimationController::blurProgressChanged, p,
            [p](double progress) { p->onBlurProgressChanged(progress); });

    connect(&CSystemTools::instance(), &CSystemTools::mainWindowCreated, this, [this] { connectSliderToPlayer(); });

    DndVisualizer *visualizer = DndVisualizer::instance();
    connect(visualizer, &DndVisualizer::dragParamsChanged, p,
            [p](const DragParams &params) { p->onDragParamsChanged(params); });
    connect(visualizer, &DndVisualizer::dragIconEnabledChanged, p, [](bool on) {
        // The indicator lights up with the icon while it shows.
        DndVisualizer::instance()->setIndicatorHighlighted(on);
    });

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!d || now || !window() || !window()->windowHandle() ||
            window()->windowHandle() != QGuiApplication::focusWindow())
            return;
        if (SimpleTimelineClipWidget *tile = d->selectedClipWidget())
            tile->setFocus();
    });
    connect(this, &CWidgetBase::resized, p, [p](const QSize &size) { p->onResized(size); });
    connect(d->scrollArea->selectionPainter(), &ClipWidgetsSelectionPainter::invalidated, p,
            [p] { p->invalidateOverlay(); });

    retranslate();
    applyStyle();
}

SimpleTimelineWidget::~SimpleTimelineWidget()
{
    // The tiles that go with the children below hand their focus back on the way.
    disconnect(qApp, nullptr, this, nullptr);
    // The editor goes first; the document connections of the base go after.
    d.reset();
}

void SimpleTimelineWidget::registerFactory()
{
    AbstractTimelineWidget::setFactory([](int styleType, QWidget *parent) -> AbstractTimelineWidget * {
        return new SimpleTimelineWidget(styleType, parent);
    });
}

void SimpleTimelineWidget::retranslate()
{
    d->container->retranslate();
    for (SimpleTimelineClipWidget *tile : qAsConst(d->videoTiles))
        tile->retranslate();
    for (SimpleTimelineClipWidget *tile : qAsConst(d->audioTiles))
        tile->retranslate();
}

void SimpleTimelineWidget::selectClip(const DocClipPtr &clip)
{
    SimpleTimelineClipWidget *selected = d->selectedClipWidget();
    if (selected && selected->clip() == clip)
        return;
    SimpleTimelineClipWidget *tile = clip ? d->clipWidget(clip->uuid()) : nullptr;
    if (!tile)
        return;
    d->scrollArea->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr(tile));
    d->syncSliderToSelection();
}

void SimpleTimelineWidget::onCurrentPageChanged(UiEnums::Page page)
{
    const bool blurred = page != 0 && (int(page) & ~0xFFF00) == 0;
    if (blurred == d->blurred)
        return;
    d->blurred = blurred;
    d->container->setEnabled(!blurred);
    d->scrollArea->setEnabled(!blurred);
    d->scrollArea->selectionPainter()->setHandlesHidden(blurred);
    // The selection painter draws the selected tile itself, so that it stays sharp above the blur.
    d->scrollArea->selectionPainter()->setDrawsWidget(blurred);
    d->animation->setBlurred(blurred);
    if (blurred)
        d->invalidateOverlay();
    else if (SimpleTimelineClipWidget *tile = d->selectedClipWidget())
        tile->setFocus();
}

void SimpleTimelineWidget::setLibraryEmpty(bool empty)
{
    d->container->setLibraryEmpty(empty);
}

void SimpleTimelineWidget::applyStyle()
{
    CPanel::applyStyle();
    if (!d)
        return; // the base styles itself before the parts exist
    d->scrollArea->updateStyle();
    d->animation->updateStyle();
    const Cpalette *theme = themePalette();
    const QMargins videoMargins = theme ? theme->margins(kVideoRowMargins) : QMargins(16, 40, 32, 9);
    const QMargins audioMargins = theme ? theme->margins(kAudioRowMargins) : QMargins(16, 8, 32, 8);
    const int spacerHeight = theme ? theme->metric(kSpacerMetric) : 14;
    const int audioTileHeight = theme ? theme->defaultSize(kAudioTileSize).height() : 26;
    const int videoTileHeight = theme ? theme->defaultSize(kVideoTileSize).height() : 220;
    const int rulerHeight = theme ? theme->metric(kRulerHeightMetric) : 43;
    d->overlay->setBlurRadius(theme ? theme->metric(kBlurRadiusMetric) : 20);

    d->videoRow->setContentsMargins(videoMargins);
    d->videoRow->updateStyle();
    for (SimpleTimelineClipWidget *tile : qAsConst(d->videoTiles))
        tile->updateStyle();
    d->spacer->changeSize(0, spacerHeight, QSizePolicy::Fixed, QSizePolicy::Fixed);
    d->audioRow->setContentsMargins(audioMargins);
    d->audioRow->setFixedHeight(audioMargins.top() + audioMargins.bottom() + audioTileHeight);
    d->audioRow->updateStyle();
    for (SimpleTimelineClipWidget *tile : qAsConst(d->audioTiles))
        tile->updateStyle();
    d->container->updateStyle();

    const int fixed =
        videoMargins.top() + videoMargins.bottom() + rulerHeight + d->scrollBar->height() + d->audioRow->height();
    setMaximumHeight(videoTileHeight + fixed);
    d->fullMinimumHeight = fixed + videoTileHeight / 2;
    d->compactMinimumHeight = fixed + videoTileHeight / 4;
    setMinimumHeight(d->fullMinimumHeight);
    if (d->roomHeight > 0)
        fitToRoom(d->roomHeight);
    d->onResized(size());
}

void SimpleTimelineWidget::fitToRoom(int contentHeight)
{
    d->roomHeight = contentHeight;
    if (d->fullMinimumHeight <= 0)
        return;
    // For each pixel the pages above lack of the storyboard's height, the storyboard gives up two: on a
    // laptop's screen at 150 % a property page's list and picture get the room, not the tiles.
    const int pagesLack = qMax(0, d->fullMinimumHeight - (contentHeight - d->fullMinimumHeight));
    const int height = qBound(d->compactMinimumHeight, d->fullMinimumHeight - 2 * pagesLack, d->fullMinimumHeight);
    if (minimumHeight() != height)
        setMinimumHeight(height);
}

void SimpleTimelineWidget::connectSliderToPlayer()
{
    ITimelineShell *shell = ITimelineShell::instance();
    Player *player = shell ? shell->player() : nullptr;
    if (!player)
        return;
    connect(d->slider, &TimeSlider::timeSliderPressed, player, &Player::onTimelineSliderPressed);
    connect(d->slider, &TimeSlider::timeSliderReleased, player, &Player::onTimelineSliderReleased);
    connect(d->slider, &TimeSlider::timeSliderMoved, player, &Player::onTimelineSliderMoved);
    // A value set by the page (a selection, an edit) moves the preview; drags scrub through the above.
    connect(d->slider, &TimeSlider::timeValueChanged, player, [this, player](const Time &time) {
        if (!d)
            return;
        if (!d->slider->isSliderDown() && !player->isSliderPressed())
            player->setCurrentPosition(time);
    });
}

void SimpleTimelineWidget::onSelectionChanged(const AbstractClipWidgetPtr &widget)
{
    if (!d)
        return; // tiles going with the page
    // The selection frame raises itself over every tile in its own queued reaction to the change:
    // put it back under the transition buttons right after, or the selected scene's edge would take
    // no click until the next restack.
    Private *p = d.get();
    QMetaObject::invokeMethod(
        p, [p] { p->restack(); }, Qt::QueuedConnection);
    auto *tile = qobject_cast<SimpleTimelineClipWidget *>(widget.data());
    if (!tile) {
        Q_EMIT selectionChanged(DocClipPtr());
        return;
    }
    // A scene chosen from afar (End, the player, a search) is selected before it is scrolled to.
    if (tile->isPictureTile() && d->videoTiles.contains(tile->clipUuid()))
        d->showTileParts(tile);
    d->ensureVisibleTimer.start();
    Q_EMIT selectionChanged(tile->clip());
}

void SimpleTimelineWidget::onPlayerSliderPosChanged(const Time &time)
{
    if (!d->slider->isSliderDown()) {
        const bool animated = d->slider->isHandleAnimated();
        d->slider->setHandleAnimated(false);
        d->slider->setValueSilently(time);
        d->slider->setHandleAnimated(animated);
    }
    if (d->blurred || d->placing)
        return;
    if (d->editor.isMoveMacroOpen()) {
        d->scrollArea->QScrollArea::ensureWidgetVisible(d->slider, 50, 50);
        return;
    }
    SimpleTimelineClipWidget *selected = d->selectedClipWidget();
    if (selected && covers(selected, time))
        return;
    for (SimpleTimelineClipWidget *tile : qAsConst(d->videoTiles)) {
        if (covers(tile, time)) {
            d->scrollArea->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr(tile));
            return;
        }
    }
}

void SimpleTimelineWidget::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    if (!d->blurred || event->type() == QEvent::MouseButtonDblClick)
        return;
    // The strip is blurred, and its tiles deaf, from the moment a page opens, but the blurred picture
    // only shows with the fade's first frame, an event-loop turn or more later: a click in between
    // falls on the strip all the same and must pick its scene. The picture lies where the strip does.
    SimpleTimelineClipWidget *selected = d->selectedClipWidget();
    if (!d->scrollArea->geometry().contains(event->pos()) || !selected)
        return;
    const QRect selectedRect(selected->mapTo(this, QPoint()), selected->size());
    if (selectedRect.contains(event->pos()))
        return;
    event->accept();
    QWidget *child = d->container->childAt(d->container->mapFrom(this, event->pos()));
    while (child && !qobject_cast<SimpleTimelineClipWidget *>(child))
        child = child->parentWidget() == d->container ? nullptr : child->parentWidget();
    auto *tile = qobject_cast<SimpleTimelineClipWidget *>(child);
    if (tile && !tile->isChecked())
        d->scrollArea->clipWidgetsGroup()->setSelected(AbstractClipWidgetPtr(tile));
}

// ---------------------------------------------------------------------------------------------
// Following the document

void SimpleTimelineWidget::onDocumentChanged(Document *document)
{
    d->clearRow(d->videoRow, d->videoTiles, true);
    d->clearRow(d->audioRow, d->audioTiles, false);
    d->boundariesValid = false;
    d->relayoutTimer.start();
    d->queries.setDocument(document);
    d->editor.setDocument(document);

    SimpleTimelineClipWidget *first = nullptr;
    if (document) {
        if (document->docType() != DocType::Simple) {
            if (ITimelineShell *shell = ITimelineShell::instance())
                shell->showFileOpenError();
            return;
        }
        d->populating = true;
        d->holdRows(true);
        for (const QString &trackUuid : document->trackUuids()) {
            const QStringList clips = document->clipsOfTrackByPos(trackUuid);
            for (int index = 0; index < clips.size(); ++index) {
                const QString &clipUuid = clips.at(index);
                if (!document->clip(clipUuid))
                    continue;
                // The position is known here: asking the track's order again per clip would cost
                // the square of the project's length.
                addTile(clipUuid, trackUuid, index);
                if (!first && document->trackType(trackUuid) == Enums::VideoTrack)
                    first = d->videoTiles.value(clipUuid);
            }
        }
        d->holdRows(false);
        d->populating = false;
        d->updateTileParts();
        if (ITimelineShell *shell = ITimelineShell::instance()) {
            if (Player *player = shell->player())
                addConnection(connect(player, &Player::sliderPosChanged, this,
                                      [this](const Time &time) { onPlayerSliderPosChanged(time); }));
        }
    }

    d->stopSelectionTimers();
    if (first && !(d->placing && d->firstDroppedSelected)) {
        d->clipToSelectLater = first;
        d->selectionTimer.start();
    } else {
        d->clipToSelectLater.clear();
    }
}

void SimpleTimelineWidget::onGraphicalDurationChanged(Time)
{
    for (SimpleTimelineClipWidget *tile : qAsConst(d->audioTiles))
        tile->onDocumentDurationChanged();
    // The document publishes its durations when an undo step ends: a layout made inside the step (a
    // placement turns the event loop) took the old total as the last boundary.
    d->boundariesValid = false;
    d->relayoutTimer.start();
}

void SimpleTimelineWidget::onClipAdded(const QString &clipUuid, const QString &trackUuid)
{
    bool video = false;
    if (!d->isShownTrack(trackUuid, &video))
        return;
    addTile(clipUuid, trackUuid, document()->clipsOfTrackByPos(trackUuid).indexOf(clipUuid));
}

void SimpleTimelineWidget::addTile(const QString &clipUuid, const QString &trackUuid, int index)
{
    bool video = false;
    if (!d->isShownTrack(trackUuid, &video))
        return;
    Document *doc = document();
    const DocClipPtr clip = doc->clip(clipUuid);
    if (index < 0 || !clip)
        return;
    if (d->clipWidget(clipUuid))
        return; // announced twice (a document switch while its signals were queued)

    SimpleTimelineClipWidget *tile = nullptr;
    if (video) {
        // A project's tiles are made bare and given their buttons near the view; a scene added later
        // comes with them, as it is usually the one shown and selected next.
        tile = new SimpleTimelineClipWidget(doc, clip, d->videoRow, d->container,
                                            d->populating ? SimpleTimelineClipWidget::WithoutParts
                                                          : SimpleTimelineClipWidget::WithParts);
        d->videoTiles.insert(clipUuid, tile);
        if (tile->arePartsShown())
            d->tilesWithParts.insert(tile);
        d->videoRow->insertTile(index, tile);
        connect(tile, &SimpleTimelineClipWidget::transitionPreviewClicked, this,
                &SimpleTimelineWidget::onTransitionPreviewClicked);
        connect(tile, &SimpleTimelineClipWidget::thumbGeneratingDone, d.get(), [this, tile] {
            if (d->overlay->isVisible() && tile->isChecked())
                d->invalidateOverlay();
        });
        d->updateVideoEmptyHint();
    } else {
        tile = new SimpleTimelineClipWidget(doc, clip, d->audioRow, nullptr);
        d->audioTiles.insert(clipUuid, tile);
        d->audioRow->insertTile(index, tile);
        d->updateAudioEmptyHint();
    }
    connect(tile, &AbstractClipWidget::closeClicked, this, &SimpleTimelineWidget::onTileCloseClicked);
    connect(tile, &SimpleTimelineClipWidget::showPropertyPageRequest, this,
            &AbstractTimelineWidget::showPropertyPageRequest);
    connect(tile, &SimpleTimelineClipWidget::changeClipPropertyRequest, this,
            [this](const QString &uuid, const QString &property, const QVariant &value) {
                changeClipProperty(uuid, property, value);
            });
    d->scrollArea->clipWidgetsGroup()->addWidget(AbstractClipWidgetPtr(tile));
    if (d->populating && tile->arePartsShown())
        tile->show(); // with its held row, instead of one by one on the next turns

    d->layerTimer.start();
    d->boundariesValid = false;
    d->relayoutTimer.start();

    if (d->populating || ClipOrderQueries::isSilenceClip(clip))
        return;
    // A placement's tiles arrive in bursts before the selection timer fires: the first one stays
    // the pending selection, so it is the one selected.
    if (!d->clipToSelectLater)
        d->scheduleSelection(tile);
}

void SimpleTimelineWidget::onClipDeleted(const QString &clipUuid, const QString &trackUuid)
{
    bool video = false;
    if (!d->isShownTrack(trackUuid, &video)) {
        // The track itself may be gone already (the last clip of a dropped track): look the tile up.
        if (!d->clipWidget(clipUuid))
            return;
        video = d->videoTiles.contains(clipUuid);
    }
    QHash<QString, SimpleTimelineClipWidget *> &tiles = video ? d->videoTiles : d->audioTiles;
    SimpleTimelineTrackWidget *row = video ? d->videoRow : d->audioRow;
    SimpleTimelineClipWidget *tile = tiles.take(clipUuid);
    if (tile) {
        row->removeTile(tile);
        d->tilesWithParts.remove(tile);
    }
    if (video)
        d->updateVideoEmptyHint();
    else
        d->updateAudioEmptyHint();
    if (tile) {
        delete tile;
        if (!d->editor.isInMacro())
            d->scheduleSelection(d->selectedClipWidget());
    }
    d->boundariesValid = false;
    d->relayoutTimer.start();
}

void SimpleTimelineWidget::onClipPropertyChanged(const QString &clipUuid, const QString &property,
                                                 const QVariant &value)
{
    SimpleTimelineClipWidget *tile = d->clipWidget(clipUuid);
    if (!tile)
        return;
    tile->onClipPropertyChanged(property, value);
    if (property == PK::ClipPos || property == PK::Loop || property == PK::LeftTrimSize ||
        property == PK::RightTrimSize || property == PK::ClipDuration || property == PK::Speed) {
        d->boundariesValid = false;
        d->relayoutTimer.start();
    }
    if (property == PK::Reverse)
        onSelectionChanged(AbstractClipWidgetPtr(tile));
    const bool selected = tile == d->selectedClipWidget();
    if ((property == PK::Speed || property == PK::RotateFlip) && selected && d->overlay->isVisible())
        d->invalidateOverlay();
    if (d->editor.isInMacro())
        return;
    if (property == PK::ClipPos) {
        d->rowOf(tile)->repositionTile(tile);
        if (selected)
            d->syncSliderTimer.start();
        d->ensureVisibleTimer.start();
    }
}

// ---------------------------------------------------------------------------------------------
// Parts

SimpleTimelineEditor *SimpleTimelineWidget::editor() const
{
    return &d->editor;
}

ClipsScrollArea *SimpleTimelineWidget::scrollArea() const
{
    return d->scrollArea;
}

SimpleTimelineContentContainer *SimpleTimelineWidget::container() const
{
    return d->container;
}

SimpleTimelinePosSlider *SimpleTimelineWidget::posSlider() const
{
    return d->slider;
}

CScrollBar *SimpleTimelineWidget::scrollBar() const
{
    return d->scrollBar;
}

SimpleTimelineTrackWidget *SimpleTimelineWidget::videoRow() const
{
    return d->videoRow;
}

SimpleTimelineTrackWidget *SimpleTimelineWidget::audioRow() const
{
    return d->audioRow;
}

SimpleTimelineAnimationController *SimpleTimelineWidget::animationController() const
{
    return d->animation;
}

QWidget *SimpleTimelineWidget::blurOverlay() const
{
    return d->overlay;
}

SimpleTimelineClipWidget *SimpleTimelineWidget::clipWidget(const QString &clipUuid) const
{
    return d->clipWidget(clipUuid);
}

SimpleTimelineClipWidget *SimpleTimelineWidget::selectedClipWidget() const
{
    return d->selectedClipWidget();
}

QList<SimpleTimelineClipWidget *> SimpleTimelineWidget::videoTiles() const
{
    return d->videoTiles.values();
}

QList<SimpleTimelineClipWidget *> SimpleTimelineWidget::audioTiles() const
{
    return d->audioTiles.values();
}

bool SimpleTimelineWidget::isBlurred() const
{
    return d->blurred;
}

bool SimpleTimelineWidget::isPlacing() const
{
    return d->placing;
}

SimpleTimelineClipWidget *SimpleTimelineWidget::pendingSelection() const
{
    return d->clipToSelectLater.data();
}

QTimer *SimpleTimelineWidget::timer(TimerId id) const
{
    switch (id) {
    case LayerTimer:
        return &d->layerTimer;
    case RelayoutTimer:
        return &d->relayoutTimer;
    case EnsureVisibleTimer:
        return &d->ensureVisibleTimer;
    case SelectionTimer:
        return &d->selectionTimer;
    case SyncSliderTimer:
        return &d->syncSliderTimer;
    }
    return nullptr;
}

int SimpleTimelineWidget::blurGrabCount() const
{
    return d->overlay->grabCount();
}
