#pragma once

#include <QProxyStyle>

// The proxy the style registry lays over the application style: it leaves out the frames and panels
// that the library's drawing parts paint themselves, and answers a few metrics and hints from the
// current palette.
class CProxyStyle : public QProxyStyle
{
public:
    // Takes ownership of the base style, as QProxyStyle does.
    explicit CProxyStyle(QStyle *baseStyle = nullptr);
    ~CProxyStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // True when the element is one the library paints itself for that widget.
    static bool isSuppressed(PrimitiveElement element, const QWidget *widget);
};
