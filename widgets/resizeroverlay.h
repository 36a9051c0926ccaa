#pragma once

#include "uilib/style/cdrawable.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

// A transparent widget laid over a picture, in which the user moves, resizes and (when allowed) rotates
// a rectangular selection with the mouse and nudges it with the arrow keys. It shades the picture
// outside the selection, draws the selection's frame and handles, and shows resize, rotate and hand
// cursors turned with the selection.
//
// The selection is kept twice: in widget coordinates (the screen selection) and in the caller's own
// coordinates (the relative selection), converted by two mapping functions the caller installs. The
// picture area (the working rectangle) bounds every move and resize. The theme gives the look by style
// type (Style::applyOverlay). GUI thread only.
class ResizerOverlay : public QWidget, public CDrawable
{
    Q_OBJECT

public:
    enum Operation {
        Noop = 0,
        TopLeft = 1,
        TopRight = 2,
        BottomLeft = 4,
        BottomRight = 8,
        RotateTopLeft = 16,
        RotateTopRight = 32,
        RotateBottomLeft = 64,
        RotateBottomRight = 128,
        Top = 256,
        Left = 512,
        Bottom = 1024,
        Right = 2048,
        Move = 4096,
        Corners = 15,
        Rotate = 240,
        Edges = 3840,
        All = 65535,
    };
    Q_ENUM(Operation)
    Q_DECLARE_FLAGS(Operations, Operation)

    // How the overlay is drawn; the theme hands a complete record in.
    struct Appearance
    {
        QColor outsideColor = QColor(0, 0, 0, 127);
        int grabMargin = 4;
        int framePenWidth = 1;
        int frameInset = 0;
        QColor frameColor = QColor(Qt::red);
        int framePenStyle = Qt::SolidLine;
        int handleSize = 8;
        int handleOffset = -4;
        // Zero or less draws the handles without an outline.
        int handlePenWidth = 1;
        int handleRadius = 0;
        QColor handlePenColor = QColor(Qt::blue);
        QColor handleBrushColor = QColor(Qt::green);
    };

    using RectMapper = std::function<QRectF(const QRectF &)>;

    ResizerOverlay(int styleType, QWidget *parent = nullptr);
    ~ResizerOverlay() override;

    void applyStyle() override;

    void setOperations(Operations operations);
    Operations operations() const;
    void setKeepAspectRatio(bool keep);
    bool keepAspectRatio() const;
    // Width / height to keep; 0 means none.
    void setAspectRatio(double ratio);
    double aspectRatio() const;

    // The picture area, in widget coordinates. A null rectangle leaves nothing to edit.
    void setWorkingRect(const QRectF &rect);
    QRectF workingRect() const;
    void setRelativeSelection(const QRectF &selection);
    QRectF relativeSelection() const;
    void setScreenSelection(const QRectF &selection);
    QRectF screenSelection() const;
    // Degrees clockwise about the selection's centre, held within 0 to 359.
    void setRotationAngle(double degrees);
    double rotationAngle() const;

    // The caller's coordinates. An empty function installs the default again: the relative selection
    // is the screen selection taken from the working rectangle's top-left corner. Nothing is recomputed
    // until the next change (or updateScreenSelection).
    void setRelativeToScreenMapper(RectMapper mapper);
    void setScreenToRelativeMapper(RectMapper mapper);
    // The screen selection again from the relative one, after the caller's mapping changed.
    void updateScreenSelection();

    void setAppearance(const Appearance &appearance);
    Appearance appearance() const;
    // The smallest side a selection can be resized to: three handles and two pixels.
    int minimumSide() const;

    // The handle under a point in widget coordinates (Noop when none).
    Operation hitTest(const QPoint &point) const;

signals:
    void changeStarted(ResizerOverlay::Operation op);
    void changeFinished(ResizerOverlay::Operation op);
    void workingRectChanged(QRectF workRect);
    void screenSelectionChanged(QRectF scrSelection);
    void relativeSelectionChanged(QRectF relSelection);
    void rotationAngleChanged(double deg);
    // A resize that keeps the aspect ratio is stuck at the picture's border while the pointer is
    // outside the picture: the keep-aspect switch is what holds it (once per drag).
    void needFlashKeepAspectCheck();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // Shows the cursor of the current handle, turned with the selection.
    virtual void updateCursor();

private:
    class Private;
    void computeHandles();
    void addHandle(Operation op, const QRect &area);
    void updateRotation();
    double angleAt(const QPointF &point) const;
    void rotateTo(const QPoint &position, Qt::KeyboardModifiers modifiers);
    void resizeOrMove(const QPointF &delta, const QPointF &cursor);
    void resizeRotated(const QPointF &position);
    QSizeF availableSize(Operation op) const;
    QSizeF constrainSize(const QSizeF &size) const;
    QRectF scaleRotated(const QPolygonF &corners, const QPointF &anchor, double scale) const;
    bool touchesBoundary(const QRectF &rect) const;
    QPoint cursorPosition() const;

    std::unique_ptr<Private> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ResizerOverlay::Operations)
