#pragma once

#include <QWidget>

class CButtonGroup;
class CWidgetText;

// Where the watermark sits: a caption above a 3 x 3 grid of checkable cells, one per anchor of the
// frame (1 top left to 9 bottom right, row by row, as ClipProperties::PositionEnum numbers them).
class WatermarkPositionEditor : public QWidget
{
    Q_OBJECT

public:
    explicit WatermarkPositionEditor(QWidget *parent = nullptr);

    // The checked anchor, 0 when none is.
    int value() const;
    // Checks the anchor's cell; values outside 1..9 leave the grid as it is.
    void setValue(int position);
    void setCaption(const QString &text);
    CWidgetText *caption() const { return m_caption; }
    CButtonGroup *cells() const { return m_cells; }

Q_SIGNALS:
    void positionChanged(int position);

private:
    CWidgetText *m_caption = nullptr;
    CButtonGroup *m_cells = nullptr;
};
