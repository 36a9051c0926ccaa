#pragma once

#include "uilib/style/cdrawable.h"

#include <QRect>
#include <QScrollArea>

class CAnimationWheel;
class CShadowInner;

// The library's scroll area: frameless and transparent, its content widget following the area's size,
// with smooth wheel scrolling, inner edge shadows where more content lies beyond the visible part and
// themed context menus on its bars. With auto size on it asks its layout for the size of its content.
// It reports its life as signals and which part of the content widget is visible.
class CScrollArea : public QScrollArea, public CDrawable
{
    Q_OBJECT

public:
    // The largest minimum height an auto-sized area asks for: long content scrolls instead.
    static constexpr int kAutoSizeMinimumHeight = 32;

    explicit CScrollArea(int styleType = -1, QWidget *parent = nullptr, bool skipStyle = false);
    ~CScrollArea() override;

    // The content widget must be set before auto size is switched on.
    void setAutoSizeEnabled(bool enabled);
    bool isAutoSizeEnabled() const;
    CAnimationWheel *wheelAnimation() const;
    CShadowInner *innerShadow() const;
    // The part of the content widget last reported; null while the area is hidden.
    QRect visibleWidgetRect() const;

    void applyStyle() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void showed();
    void hided();
    void visibilityChanged(bool visible);
    void moved(QPoint pos);
    void resized(QSize size);
    void geometryChanged(QRect geometry);
    void autoSizeEnabledChanged(bool value);
    void visibleWidgetRectChanged(QRect rc);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateVisibleWidgetRect();

    class Private;
    Private *d;
};
