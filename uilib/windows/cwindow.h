#pragma once

#include "uilib/style/cdrawable.h"
#include "uilib/widgets/cwidgetbase.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class CBorder;
class CPlatformIntegration;
class CTitleBar;
class QScreen;

// The library's top-level window: the main window, dialogs, popups, menus and notifications are
// CWindows. It has no frame of the window system: it paints its own background and outline (from its
// CBorder), may carry the library's title bar, can be dragged by its body, follows the device pixel
// ratio across screens, and leaves hit testing, user moves and resizes and the drop shadow to its
// CPlatformIntegration. Callers put their layout into contentWidget(). GUI thread only.
class CWindow : public CWidgetBase, public CDrawable
{
    Q_OBJECT

public:
    // The option word given at construction.
    enum Option {
        Movable = 0x1,        // a left drag on the body moves the window; the title bar is a caption
        Resizable = 0x2,      // the edges resize; no automatic sizing when shown
        MinimizeButton = 0x4, // with TitleBar
        MaximizeButton = 0x8, // with TitleBar
        TitleBar = 0x10,      // a title bar with a close button
        SideColumn = 0x20,    // a column left of the content
        Popup = 0x40,         // a popup window
        // A dialog of its parent's window: the window system learns its owner (WM_TRANSIENT_FOR on
        // X11), so the window manager keeps it above that window and does not bury it under it.
        OwnedDialog = 0x80,
    };
    enum ShadowType {
        Custom_D2D_Compatible = 0, // the shadow window drawn by the library
        DWM_API = 1,               // the compositor's own frame and shadow
        Not_Set = 2,
        Default = 3, // replaced at construction by defaultShadowType()
    };
    enum ShowStrategy {
        NoChange = 0,
        CenteredOnParent = 1,
        CursorPos = 2,
        CursorScreen = 3,
    };

    CWindow(int styleType, int options, QWidget *parent = nullptr, int shadowType = Default, bool skipStyle = false,
            const QString &objectName = QString());
    explicit CWindow(int options, QWidget *parent = nullptr, int shadowType = Default, bool skipStyle = false,
                     const QString &objectName = QString());
    ~CWindow() override;

    // The shadow type that Default stands for. Linux offers no compositor-drawn frame for a frameless
    // window, so the library draws its own shadow.
    static int defaultShadowType();
    // Qt window flags of an option word: frameless, no system shadow, and the title-bar and popup hints.
    static Qt::WindowFlags windowFlagsFor(int options);

    // Sets every UI text again; application windows override it, call the base first, then set theirs.
    virtual void retranslateUi();
    // Restores the geometry saved under objectName + "_Geometry", else places the window by default.
    virtual void restoreSavedGeometry();
    // Sizes the window to its minimum (else its size hint) and centres it on its screen.
    virtual void placeDefault();
    // Writes the geometry under objectName + "_Geometry"; the main window also stores its screen.
    virtual void saveGeometry();

    CWidgetBase *contentWidget() const;
    CWidgetBase *sideColumn() const;
    CTitleBar *titleBar() const;
    CBorder *border() const;
    CPlatformIntegration *platformIntegration() const;
    int options() const;
    int shadowType() const;

    void setTitle(const QString &title);
    void setMinimizeButtonVisible(bool visible);
    void setForceForeground(bool force);
    void setStaysOnTop(bool onTop);
    void setShowWithoutActivating(bool withoutActivating);
    void setTaskbarButtonVisible(bool visible);
    bool isInSizeMoveLoop() const;

    // Placement.
    void showWithStrategy(ShowStrategy strategy);
    void setVisibleAnimated(bool visible, bool animated, int durationMs = -1, bool wait = false);
    void showAnimated();
    void hideAnimated();
    void moveAnimated(const QRect &target, bool animated, int durationMs = -1, bool wait = false);
    // Side 1 above, 2 left, 4 right, 8 below the anchor; flips to the opposite side when the first
    // place overlaps the anchor; when neither side has room for the window above or below, it takes
    // the roomier side at that side's height, as far as its minimum lets it (a menu that scrolls
    // goes as low as a row). Returns the side tried last.
    int showNextTo(const QRect &anchor, int side, int alignment, bool animated = true, QPoint offset = QPoint(),
                   int step = 1);
    int showAtCursor();
    QSize preferredSize();
    bool hasSavedGeometry() const;
    QByteArray savedGeometry() const;
    // True when the program moved the window since it was made.
    bool movedSinceConstruction() const;

    void applyStyle() override;
    bool hasHeightForWidth() const override;
    void setVisible(bool visible) override;

signals:
    void hovered();
    void leaved();
    void moveByUserStarted();
    void moveByUserFinished();
    void resizeByUserStarted();
    void resizeByUserFinished();
    void devicePixelRatioChanged(double newDpr, double oldDpr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    class Private;
    void setUpPlatform(int shadowType);
    void restoreGeometryAtConstruction(const QString &objectName);
    void buildLayout();
    void updateTranslucency();
    void updateFrameMargins();
    void watchScreen();
    void checkScreen(QScreen *screen);
    // The window beside the anchor at the height of the roomier of the two sides; null when that is
    // below the window's minimum or still covers the anchor.
    QRect shrunkBeside(const QRect &anchor, const QRect &rect, int side, int alignment, QPoint offset) const;

    Private *d = nullptr;
};

// Moves the widget so that its centre is the centre of the screen's available area (the widget's own
// screen when null, else the primary screen).
void centerOnScreen(QWidget *widget, QScreen *screen = nullptr);
