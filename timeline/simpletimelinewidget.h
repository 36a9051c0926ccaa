#pragma once

#include "widgets/abstractclipwidget.h"
#include "widgets/abstracttimelinewidget.h"

#include <functional>
#include <memory>

class ClipsScrollArea;
class CScrollBar;
class QTimer;
class SimpleTimelineAnimationController;
class SimpleTimelineClipWidget;
class SimpleTimelineContentContainer;
class SimpleTimelineEditor;
class SimpleTimelinePosSlider;
class SimpleTimelineTrackWidget;

// The storyboard page of the main window. Every scene of the project's main video track is a tile of
// the same width in the upper row, every clip of the audio track a strip in the lower row as wide as
// the part of the scenes it covers; a ruler gives the time at every tile edge and a playhead runs
// over the tiles, coupled both ways with the preview player. While a clip property page is open the
// page shows a blurred picture of itself behind the selected tile.
//
// The page mirrors the current document and never edits it itself: requests from the tiles, the
// rows, the properties panel, the player and the popup buttons arrive through the slots of the base
// and become one editor operation each (simpletimelinewidgetrequests.cpp). Bursts of document
// signals are coalesced by single-shot timers. GUI thread only; a placement is paced by a task on
// Qt's pool, which hands each scene to this thread to add.
class SimpleTimelineWidget : public AbstractTimelineWidget
{
public:
    explicit SimpleTimelineWidget(int styleType, QWidget *parent = nullptr);
    ~SimpleTimelineWidget() override;

    // Milliseconds of a monotonic clock; placements read their elapsed time through it (an empty one
    // is the system's steady clock). Tests hand in a clock of their own.
    using Clock = std::function<qint64()>;
    static void setPlacementClock(Clock clock);

    // Registers this page as the one AbstractTimelineWidget::create makes.
    static void registerFactory();

    void retranslate() override;
    void placeOnTimeline(const QMimeData *data, int tileIndex) override;
    void changeClipProperty(const QString &clipUuid, const QString &property, const QVariant &value) override;
    void selectClip(const DocClipPtr &clip) override;
    void onCurrentPageChanged(UiEnums::Page page) override;
    void setLibraryEmpty(bool empty) override;
    void applyStyle() override;

    // The storyboard in a window content of this height: it keeps half a row of tiles while the pages
    // above it get as much height as it has, and gives up tile height twice as fast as the window
    // loses it (down to a quarter row, the tiles whole), so that a laptop screen leaves the pages room.
    void fitToRoom(int contentHeight);

    // Drives the player from the playhead (made once the main window exists).
    void connectSliderToPlayer();

    void onTileCloseClicked();
    void onClipMoveRequested(SimpleTimelineClipWidget *tile, int oldIndex, int newIndex);
    void onTransitionPreviewClicked();

    // The parts of the page, for the shell and tests.
    SimpleTimelineEditor *editor() const;
    ClipsScrollArea *scrollArea() const;
    SimpleTimelineContentContainer *container() const;
    SimpleTimelinePosSlider *posSlider() const;
    CScrollBar *scrollBar() const;
    SimpleTimelineTrackWidget *videoRow() const;
    SimpleTimelineTrackWidget *audioRow() const;
    SimpleTimelineAnimationController *animationController() const;
    QWidget *blurOverlay() const;
    // The tile of a clip (video row first); null when none.
    SimpleTimelineClipWidget *clipWidget(const QString &clipUuid) const;
    SimpleTimelineClipWidget *selectedClipWidget() const;
    QList<SimpleTimelineClipWidget *> videoTiles() const;
    QList<SimpleTimelineClipWidget *> audioTiles() const;
    bool isBlurred() const;
    bool isPlacing() const;
    // The tile whose selection waits for the selection timer; null when none.
    SimpleTimelineClipWidget *pendingSelection() const;
    enum TimerId { LayerTimer, RelayoutTimer, EnsureVisibleTimer, SelectionTimer, SyncSliderTimer };
    QTimer *timer(TimerId id) const;
    // How often the blurred picture has been taken.
    int blurGrabCount() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

    void onDocumentChanged(Document *document) override;
    void onGraphicalDurationChanged(Time duration) override;
    void onClipAdded(const QString &clipUuid, const QString &trackUuid) override;
    void onClipDeleted(const QString &clipUuid, const QString &trackUuid) override;
    void onClipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value) override;

private:
    class Private;
    friend class Private;
    // A tile for the clip at that index of its track (ignored for other tracks and unknown clips).
    void addTile(const QString &clipUuid, const QString &trackUuid, int index);
    void onSelectionChanged(const AbstractClipWidgetPtr &widget);
    void onPlayerSliderPosChanged(const Time &time);

    std::unique_ptr<Private> d;
};
