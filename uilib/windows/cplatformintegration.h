#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class CBorder;
class CShadowPanel;
class QWidget;
class QWindow;

// Gives a frameless window the behaviour of a framed one: resizing at its edges and corners, moving
// by its title bar, maximising on a double click of the title bar, a drop shadow, and signals when the
// user starts and ends a move or resize. It watches the window's native window (QWindow), which sees
// every mouse event before the widgets do: a press in a resize zone or on the caption starts the
// window system's own move or resize (QWindow::startSystemMove/startSystemResize). Where the window
// system cannot (no window manager, the offscreen platform) the integration follows the pointer itself
// until the button is released.
//
// Coordinates are global device-independent pixels. GUI thread only.
class CPlatformIntegration : public QObject
{
    Q_OBJECT

public:
    // What a point of the window is; hitTest answers the matching code of the table in zoneCode.
    enum Zone {
        Outside = 0,
        Client = 1,
        Caption = 2,
        LeftEdge = 3,
        TopEdge = 4,
        RightEdge = 5,
        BottomEdge = 6,
        TopLeftCorner = 7,
        TopRightCorner = 8,
        BottomLeftCorner = 9,
        BottomRightCorner = 10,
    };
    // Outside -2, client 1, caption 2, left 10, right 11, top 12, top-left 13, top-right 14, bottom 15,
    // bottom-left 16, bottom-right 17.
    static int zoneCode(Zone zone);

    explicit CPlatformIntegration(QWidget *window);
    ~CPlatformIntegration() override;

    void setResizable(bool resizable);
    bool isResizable() const { return m_resizable; }
    void setMovable(bool movable);
    bool isMovable() const { return m_movable; }
    void setTitleBar(QWidget *titleBar);
    QWidget *titleBar() const { return m_titleBar; }
    // Widgets inside the title bar that stay clickable (its buttons).
    void addClientWidget(QWidget *widget);
    void addClientWidgets(const QList<QWidget *> &widgets);

    // The compositor's own frame and shadow. Linux offers a frameless window neither, so the mode is
    // stored for the callers that ask, and the window is treated as one with a drawn shadow.
    void setDwmFrame(bool on);
    bool isDwmFrame() const { return m_dwmFrame; }

    CBorder *border() const { return m_border; }
    // The drawn shadow, null while no compositing manager runs.
    CShadowPanel *shadowPanel() const;

    bool isMovingByUser() const { return m_movingByUser; }
    bool isResizingByUser() const { return m_resizingByUser; }
    bool isInSizeMove() const { return m_movingByUser || m_resizingByUser; }
    // The window's size in device pixels, as the window system last reported it.
    QSize clientSize() const;

    Zone hitZone(QPoint global) const;
    int hitTest(QPoint global) const { return zoneCode(hitZone(global)); }
    // Thickness of the resize zones in device-independent pixels: 4 + 4 x ratio device pixels,
    // rounded, so 8 at ratio 1.
    static double resizeBorderThickness(double devicePixelRatio);

    // Starts a user move of the window from the pointer's present position (or the given one);
    // emits moveByUserStarted, and moveByUserFinished when the pointer is let go.
    void startUserMove();
    void startUserMove(QPoint fromGlobal);
    void startUserResize(Qt::Edges edges, QPoint fromGlobal);

signals:
    void moveByUserStarted();
    void moveByUserFinished();
    void resizeByUserStarted();
    void resizeByUserFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool filterWindowEvent(QEvent *event);
    bool handlePress(QPoint global);
    bool handleMove(QPoint global, Qt::MouseButtons buttons);
    bool handleRelease();
    bool handleDoubleClick(QPoint global);
    void finishUserAction();
    void followPointer(QPoint global);
    void updateHoverCursor(QPoint global);
    void watchNativeWindow();
    void applyFrameMode();
    void updateShadow();

    QPointer<QWidget> m_window;
    CBorder *m_border = nullptr;
    bool m_resizable = false;
    bool m_movable = false;
    QPointer<QWidget> m_titleBar;
    QList<QPointer<QWidget>> m_clientWidgets;
    bool m_dwmFrame = false;
    QPointer<QWindow> m_nativeWindow;
    QPointer<CShadowPanel> m_shadow;

    // A press on the caption waits for the pointer to travel before the move starts, so that a
    // double click still reaches the caption.
    bool m_captionPressPending = false;
    QPoint m_captionPressGlobal;
    bool m_movingByUser = false;
    bool m_resizingByUser = false;
    // Set while the integration moves or resizes the window itself (the window system could not).
    bool m_followingPointer = false;
    Qt::Edges m_resizeEdges;
    QPoint m_followOriginGlobal;
    QRect m_followOriginGeometry;
    bool m_hoverCursorSet = false;
    // The press went to the integration, so its release does too.
    bool m_pressConsumed = false;
};
