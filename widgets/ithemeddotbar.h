#pragma once

class QColor;

// A progress bar that shows a busy state as moving dots: the theme gives the dots its accent colour.
class IThemedDotBar
{
public:
    virtual ~IThemedDotBar() = default;

    virtual void setDotColor(const QColor &color) = 0;
};
