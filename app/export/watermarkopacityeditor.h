#pragma once

#include <QWidget>

class CSlider;
class CWidgetText;

// How opaque the watermark is: a caption above a slider of percent (1 to 100) and its value.
class WatermarkOpacityEditor : public QWidget
{
    Q_OBJECT

public:
    explicit WatermarkOpacityEditor(QWidget *parent = nullptr);

    int value() const;
    void setValue(int percent);
    void setCaption(const QString &text);
    CSlider *slider() const { return m_slider; }
    CWidgetText *valueLabel() const { return m_valueLabel; }

Q_SIGNALS:
    void valueChanged(int percent);

private:
    CWidgetText *m_caption = nullptr;
    CSlider *m_slider = nullptr;
    CWidgetText *m_valueLabel = nullptr;
};
