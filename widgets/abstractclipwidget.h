#pragma once

#include "widgets/clippainter.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <memory>

class CButton;

// The base of the tile widgets (project tiles, timeline clips): a widget that is also a ClipPainter
// and adds the tile kind, the checked (selected) state, hover and focus tracking, click and
// double-click signals and a close button in its top-right corner, shown while the pointer is over a
// tile large enough for it. The subclasses paint.
//
// Presses are also passed on to the parent (the event stays ignored), so a scroll area sees them.
// A checked tile takes keyboard focus; a press that only brought the focus emits nothing.
class AbstractClipWidget : public QWidget, public ClipPainter
{
    Q_OBJECT

public:
    enum TileKind { ProjectTile = 0, PictureTile = 1, AudioTile = 2 };

    explicit AbstractClipWidget(QWidget *parent = nullptr);
    ~AbstractClipWidget() override;

    void setTileKind(int kind);
    int tileKind() const;
    bool isAudioTile() const { return tileKind() == AudioTile; }
    bool isPictureTile() const { return tileKind() == PictureTile; }

    bool isChecked() const;
    void setChecked(bool checked);
    // The same without checkedChanged: the tile's group keeps one tile checked this way.
    void setCheckedSilently(bool checked);

    QMargins margins() const;
    bool hasCloseButton() const;
    bool isCloseButtonVisible() const;
    void setCloseButtonToolTip(const QString &text);

    // Which edges of the selection frame get a round handle: 0 none, 1 left, 2 right, 3 both.
    virtual int selectionHandles() const;
    // Where the close button stands: 25 x 25 at the top right inside the margins; empty without one.
    virtual QRect closeButtonRect() const;
    // Whether a left-button drag that starts on the tile moves the tile: the tile's scroll area then
    // leaves such drags to it instead of starting a kinetic scroll.
    virtual bool movesByDrag() const;
    void updateCloseButtonGeometry();

    void updateStyle() override;
    void retranslate() override;

signals:
    void focused();
    void focusLost();
    void hovered();
    void leaved();
    void checkedChanged(bool checked);
    void clicked();
    void doubleClicked();
    void closeClicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void ensureCloseButton();
    // Without it the tile has no close button until it is allowed again (a tile far out of view
    // keeps no child widgets); allowed is the default.
    void setCloseButtonAllowed(bool allowed);

private:
    void storeChecked(bool checked);
    void setHovered(bool on);
    void updateCloseButtonVisibility();

    struct Private;
    std::unique_ptr<Private> d;
};

// A tile that may go away while a queued signal still carries it.
using AbstractClipWidgetPtr = QPointer<AbstractClipWidget>;
Q_DECLARE_METATYPE(AbstractClipWidgetPtr)
