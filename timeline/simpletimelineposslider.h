#pragma once

#include "foundation/time.h"
#include "widgets/timeslider.h"

#include <QPair>
#include <QVector>

struct DragParams;

// The storyboard's playhead. It floats over the video tiles of the content container, outside its
// layout, and its handle travels from the left edge of the first tile to the right edge of the last.
// Every tile has the same width whatever its duration, so pixels map to times piecewise: each tile
// cell is a linear segment between two consecutive boundary times (the start of every tile and, last,
// the project's duration). While anything is dragged the slider lets the mouse through to the rows
// below. GUI thread only.
class SimpleTimelinePosSlider : public TimeSlider
{
    Q_OBJECT

public:
    explicit SimpleTimelinePosSlider(QWidget *container);
    ~SimpleTimelinePosSlider() override;

    // The tile boundaries (a leading 0 is added when missing) and the playhead's time, set without a
    // signal. An unchanged list changes nothing at all.
    void setBoundaries(const QVector<Time> &boundaries, const Time &value);
    QVector<Time> boundaries() const { return m_boundaries; }

    // The time x pixels right of the first tile's left edge, and the other way round.
    Time timeAtPixel(int x) const;
    int pixelAtTime(const Time &time) const;

    int tileWidth() const { return m_tileWidth; }
    int tileSpacing() const { return m_spacing; }
    // The steps of boundaries i and i + 1, each 0 when that boundary does not exist.
    QPair<int, int> segment(int i) const;

    int valueFromPosition(const QPoint &pos) const override;
    QPoint positionFromValue(int value) const override;
    void applyStyle() override;

private:
    void placeOverTiles();
    void onDragParamsChanged(const DragParams &params);
    void followDrags();
    int cell() const { return m_tileWidth + m_spacing; }

    int m_tileWidth = 180;
    int m_spacing = 1;
    int m_leftOffset = 16;
    int m_top = 11;
    QVector<Time> m_boundaries;
    int m_cellCount = 0;
};
