#pragma once

#include <QRect>
#include <QWidget>

#include <memory>

class QAbstractScrollArea;
class SimpleTimelineClipWidget;

// One row of the storyboard: the video row (kind 0) holds the picture tiles, the audio row (kind 1)
// the audio strips. The row lays its tiles out left to right in timeline order, takes library items
// dragged in from the media library (pictures on the video row, sounds on the audio row, never a
// mixture), lets the user drag a tile to another place, moves the selection with the keyboard and
// shows a dashed drop target where a drop would land. It edits nothing itself: a drop becomes
// placeOnTimelineRequested, a finished tile drag clipMoveRequested, the Delete key the selected
// tile's closeClicked. GUI thread only.
class SimpleTimelineTrackWidget : public QWidget
{
    Q_OBJECT

public:
    enum TrackKind { VideoTrack = 0, AudioTrack = 1 };
    enum DragState { NoDrag = 0, TileDrag = 1, LibraryDrag = 2 };

    SimpleTimelineTrackWidget(int trackKind, QAbstractScrollArea *scrollArea, QWidget *parent = nullptr);
    ~SimpleTimelineTrackWidget() override;

    int trackKind() const;
    QAbstractScrollArea *scrollArea() const;

    // A drop delivered before keeps its target until the tile it asked for arrives here.
    void insertTile(int index, SimpleTimelineClipWidget *tile);
    void removeTile(SimpleTimelineClipWidget *tile);
    // Moves the tile to the place its clip position gives it among the others.
    void repositionTile(SimpleTimelineClipWidget *tile);
    // Takes every tile out of the layout (the tiles themselves stay alive).
    void clear();
    // The widget's layout index; -1 for null or a widget not in the row.
    int tileIndex(QWidget *widget) const;
    int itemCount() const;
    QWidget *widgetAt(int index) const;

    bool isDropTargetVisible() const;
    QWidget *dropTarget() const;
    int dragState() const;
    void setDragsEnabled(bool enabled);
    bool dragsEnabled() const;
    // Ends a delivered drop whose tiles did not come (the placement failed or was refused).
    void finishDrop();
    void updateStyle();
    // The layout index of the first enabled, selected tile; -1 when none.
    int selectedIndex() const;

    // A tile's left-button press at a point of the row: the drag of that tile may begin.
    Q_INVOKABLE void beginPress(const QPoint &point);
    // Ends any drag: the dragged tile goes back, the drop target goes away.
    Q_INVOKABLE void cancelDrag();

signals:
    void placeOnTimelineRequested(const QObject *mimeData, int index);
    // The tile is already at its new index in the row.
    void clipMoveRequested(SimpleTimelineClipWidget *clipWidget, int oldIndex, int newIndex);
    void dropTargetVisibilityChanged(bool value);
    void dropTargetGeometryChanged(QRect dropTargetGeometry);

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
