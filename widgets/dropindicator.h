#pragma once

#include "uilib/anim/canimationshow2.h"
#include "widgets/dndvisualizer.h"

#include <QColor>
#include <QFont>
#include <QWidget>

// The main window's drop feedback: a layer over the whole window that frames the area which takes a
// drop (dotted with square corners, dashed with round ones), dims what lies outside it and lights up
// as its highlight grows. With an empty area it dims the whole window. Mouse input passes through.
class DropIndicator : public QWidget, public CAnimationShow2
{
public:
    explicit DropIndicator(QWidget *mainWindow);
    ~DropIndicator() override;

    void setParams(const DropIndicatorParams &params);
    const DropIndicatorParams &params() const { return m_params; }
    double highlight() const { return m_highlight; }
    void setHighlight(double highlight);
    // The drop area's frame: the rectangle less the insets.
    QRect frameRect() const;

    void updateStyle();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followWindow();

    DropIndicatorParams m_params;
    QColor m_dimColor = QColor(0, 0, 0, 128);
    QColor m_insideColor;
    QColor m_frameColor = QColor(0x80, 0x80, 0x80);
    QColor m_highlightedFrameColor;
    int m_frameWidth = 6;
    int m_cornerRadius = 0;
    double m_highlight = 0.0;
    QColor m_textColor = QColor(0xB2, 0xB2, 0xB2);
    QColor m_highlightedTextColor;
    QFont m_font;
};
