#pragma once

#include <QMargins>
#include <QMetaType>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>

class CAnimateionProp;
class DragIcon;
class DropIndicator;
struct DragParams;
struct DropIndicatorParams;

// The application's own drag feedback. While library items or a clip tile are dragged, a floating
// picture of them (the drag icon, a window of its own) follows the cursor, shrinking from the size it
// was grabbed at to its resting size; drop targets shade it when they would refuse the drop. While
// files come in from outside, a drop indicator over the main window frames the area that takes them
// and lights up while the cursor is over it; it also dims the whole window while a modal widget blocks
// it. Its widgets belong to the main window and are made once it exists; until then every call on
// them does nothing.
//
// The platform's drag loop swallows the mouse moves it sees; the visualizer puts its own application
// filter in front of the loop's, so the icon follows the pointer inside the loop as well as outside.
//
// GUI thread only.
class DndVisualizer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double indicatorHighlight READ indicatorHighlight WRITE setIndicatorHighlight)
    Q_PROPERTY(double iconShade READ iconShade WRITE setIconShade)
    Q_PROPERTY(double iconScale READ iconScale WRITE setIconScale)

public:
    enum DragType { NoDrag = 0, DragFromLibrary = 1, DragFromTimeline = 2 };
    Q_ENUM(DragType)

    explicit DndVisualizer(QObject *parent = nullptr);
    ~DndVisualizer() override;

    // The application's visualizer, made on first use beside the application's system tools.
    static DndVisualizer *instance();

    void setDragParams(const DragParams &params);
    void resetDragParams();
    DragParams dragParams() const;

    void setDragIconEnabled(bool enabled);
    bool isDragIconEnabled() const;

    void setDropIndicatorParams(const DropIndicatorParams &params);
    void hideDropIndicator();
    bool isDropIndicatorVisible() const;
    // The point in the indicator's (the main window's) coordinates.
    bool dropIndicatorContains(const QPoint &point) const;
    void setIndicatorHighlighted(bool highlighted);

    double indicatorHighlight() const;
    void setIndicatorHighlight(double value);
    double iconShade() const;
    void setIconShade(double value);
    double iconScale() const;
    void setIconScale(double value);

    // The widgets and the animator, null before the main window exists.
    DragIcon *dragIcon() const;
    DropIndicator *dropIndicator() const;
    CAnimateionProp *animator() const;
    // Whether a drag's mouse listener is alive (between setDragParams with a picture and the reset).
    bool isFollowingMouse() const;

    // Reads the animations, colours and sizes of the current theme into the widgets.
    void updateStyle();

Q_SIGNALS:
    void dragParamsChanged(const DragParams &params);
    void dragIconEnabledChanged(bool val);

private:
    class Private;
    std::unique_ptr<Private> d;
};

// What is dragged and the picture shown for it. Two values are equal when everything but the pixmap
// is equal.
struct DragParams
{
    DndVisualizer::DragType type = DndVisualizer::NoDrag;
    bool picture = false; // video, photo or colour items are among the dragged ones
    bool audio = false;   // only audio items are dragged
    QPixmap pixmap;
    QPoint hotSpot;   // the point of the picture (logical pixels) that was under the cursor
    QMargins margins; // a frame around the picture inside the icon

    bool operator==(const DragParams &other) const
    {
        return type == other.type && picture == other.picture && audio == other.audio && hotSpot == other.hotSpot &&
               margins == other.margins;
    }
    bool operator!=(const DragParams &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(DragParams)

// Where the drop indicator frames the area that takes a drop.
struct DropIndicatorParams
{
    QRect rect;      // in main-window coordinates; empty dims the whole window
    QMargins insets; // the frame is drawn this far inside the rectangle
    bool dimOutside = false;
    bool fillInside = false; // the inside fills as the highlight grows
    QString text;            // centred in the frame; empty for none
};
