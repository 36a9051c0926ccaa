#pragma once

#include "uilib/style/cdrawable.h"

#include <QAbstractSlider>
#include <QColor>
#include <QPair>
#include <QRectF>

class CButton;
class CPaintContext;
class QObject;

// The library's integer slider. Its handle is a real child button moved over the groove, so the
// theme can give it any look; on top of the plain slider it offers a pair of trim handles (a lower
// and an upper limit inside the range), batched changes that signal each difference once, animated
// handle moves, a click mode for the groove, an end-exclusive mode, and trim handles hosted by
// another widget so that they can stick out of the slider.
class CSlider : public QAbstractSlider, public CDrawable
{
    Q_OBJECT

public:
    CSlider(int styleType = -1, Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr,
            bool skipStyle = false);
    ~CSlider() override;

    CButton *handle() const;
    CButton *lowerTrimHandle();
    CButton *upperTrimHandle();
    QPair<int, int> trimRange();
    bool isTrimEnabled() const;
    void setTrimEnabled(bool enabled);
    void setTrimRange(int a, int b);
    void setTrimRangeSilently(int a, int b);
    void setMinimumTrimDistance(int distance);
    void setMaximumTrimDistance(int distance);
    int maximumTrimDistance();
    void setValueOutsideTrimAllowed(bool allowed);
    bool isValueOutsideTrimAllowed() const;
    void setLowerTrimHotSpot(const QPoint &hotSpot);
    void setUpperTrimHotSpot(const QPoint &hotSpot);

    void setHandleAnimated(bool animated);
    bool isHandleAnimated() const;
    void setClickMode(int mode);
    int clickMode() const;
    void setEndExclusive(int mode);
    int endExclusive() const;
    void setColors(const QColor &groove, const QColor &fill);
    void setTrimColors(const QColor &groove, const QColor &fill);
    void setGrooveSize(int size, int radius);
    void setGrooveInsetMode(int mode);
    void setMarkSize(const QSize &size, int radius);
    QSize markSize() const;
    int markRadius() const;
    void setValueSilently(int value);

    int boundedValue(int value, const QWidget *handle) const;
    int boundedMinimum() const;
    int boundedMaximum() const;
    QPair<int, int> handleTravel() const;

    void beginChange();
    void endChange();
    bool isChanging() const;

    void setHandleHost(QWidget *host);
    void placeHandle(QWidget *handle, const QPoint &point, bool animated, bool wait);

    virtual int valueFromPosition(const QPoint &pos) const;
    virtual QPoint positionFromValue(int value) const;
    virtual void drawGroove(CPaintContext &context, const QRectF &groove, const QColor &grooveColor, const QRectF &fill,
                            const QColor &fillColor);

    void applyStyle() override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void lowerTrimPressed(int value);
    void lowerTrimMoved(int value);
    void lowerTrimReleased(int value);
    void lowerTrimChanged(int value);
    void upperTrimPressed(int value);
    void upperTrimMoved(int value);
    void upperTrimReleased(int value);
    void upperTrimChanged(int value);
    void hovered();
    void leaved();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    class Private;
    friend class Private;
    Private *d;
};

// The slider a trim handle belongs to (the theme styles hosted handles through it), or null.
CSlider *sliderFromProperty(QObject *object);
