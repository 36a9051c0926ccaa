#pragma once

#include "foundation/time.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"
#include "timeline/simpletimelinewidget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>

class BlurOverlay;
class QSpacerItem;
class QStackedLayout;
struct DragParams;
struct LibraryDragItem;

// The page's state, parts and timers; shared by the page's two sources. GUI thread only.
class SimpleTimelineWidget::Private : public QObject
{
public:
    explicit Private(SimpleTimelineWidget *page);
    ~Private() override;

    SimpleTimelineClipWidget *selectedClipWidget() const;
    SimpleTimelineClipWidget *clipWidget(const QString &clipUuid) const;
    SimpleTimelineTrackWidget *rowOf(SimpleTimelineClipWidget *tile) const;
    bool isShownTrack(const QString &trackUuid, bool *video) const;

    void scheduleSelection(SimpleTimelineClipWidget *tile);
    void processSheduledSelection();
    void syncSliderToSelection();
    void rebuildBoundaries();
    void relayout();
    void restack();
    // Held while a project's tiles are made: hidden; let go, laid out once unseen and shown.
    void holdRows(bool hold);
    void ensureSelectionVisible();
    // Gives the video tiles in and near the view their buttons and takes them from the others (the
    // selected tile and a tile with an open popup keep theirs).
    void updateTileParts();
    void handOutTileParts();
    void showTileParts(SimpleTimelineClipWidget *tile);
    void onResized(const QSize &size);
    void onDragParamsChanged(const DragParams &params);
    void invalidateOverlay();
    void onBlurProgressChanged(double progress);
    void updateVideoEmptyHint();
    void updateAudioEmptyHint();
    void clearRow(SimpleTimelineTrackWidget *row, QHash<QString, SimpleTimelineClipWidget *> &tiles, bool video);
    void stopSelectionTimers();
    void changeAudioGap(const QString &clipUuid, const QVariant &value);
    // One library item of a placement as a scene at that index of its row (-1 appends).
    void placeItem(const LibraryDragItem &item, int index);

    SimpleTimelineWidget *q;
    ClipOrderQueries queries;
    SimpleTimelineEditor editor;
    bool populating = false;
    bool blurred = false;
    // The page's height with half a row of tiles, the least with a quarter row, and the height of the
    // window's content it was last fitted to (0: not yet).
    int fullMinimumHeight = 0;
    int compactMinimumHeight = 0;
    int roomHeight = 0;
    bool placing = false;
    QPointer<SimpleTimelineClipWidget> clipToSelectLater;
    bool firstDroppedSelected = false;

    SimpleTimelineAnimationController *animation = nullptr;
    BlurOverlay *overlay = nullptr;
    ClipsScrollArea *scrollArea = nullptr;
    SimpleTimelineContentContainer *container = nullptr;
    SimpleTimelinePosSlider *slider = nullptr;
    CScrollBar *scrollBar = nullptr;
    QSpacerItem *spacer = nullptr;
    QStackedLayout *stack = nullptr;
    SimpleTimelineTrackWidget *videoRow = nullptr;
    QHash<QString, SimpleTimelineClipWidget *> videoTiles;
    SimpleTimelineTrackWidget *audioRow = nullptr;
    QHash<QString, SimpleTimelineClipWidget *> audioTiles;
    // The video tiles that have their buttons now.
    QSet<SimpleTimelineClipWidget *> tilesWithParts;
    // updateTileParts runs now; it was asked again from inside.
    bool handingOutParts = false;
    bool partsAgain = false;

    QTimer layerTimer;
    QTimer relayoutTimer;
    QTimer ensureVisibleTimer;
    QTimer selectionTimer;
    QTimer syncSliderTimer;

    bool boundariesValid = false;
    QVector<Time> boundaries;
};
