// What a user sees of a widget, read from pixels: the picture of its place in its window as the window
// shows it, the ground colour of an area, and the contrast of what is drawn on that ground (the WCAG
// ratio, 1 to 21; 4.5 is the least for body text, 3 for large text and controls). Header only.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace kvtest {

// Relative luminance of an sRGB colour (WCAG 2).
inline double relativeLuminance(const QColor &colour)
{
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

inline double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the area have: the ground text and icons are drawn on.
inline QColor groundColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor(best);
}

// The contrast of the area's most distinct pixel against its ground: the contrast its text reaches.
inline double drawnContrast(const QImage &image, const QRect &area)
{
    const QColor ground = groundColour(image, area);
    const QRect inside = area.intersected(image.rect());
    double best = 1.0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, contrastRatio(QColor(image.pixel(x, y)), ground));
    }
    return best;
}

// The window's picture as its backing store holds it (what the screen shows of it), in device pixels.
inline QImage windowPicture(QWidget *widget)
{
    QWidget *window = widget->window();
    QScreen *screen = window->windowHandle() ? window->windowHandle()->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The widget's rectangle in its window's picture, in that picture's pixels.
inline QRect rectInWindowPicture(QWidget *widget, const QImage &picture)
{
    QWidget *window = widget->window();
    const double ratio = window->width() > 0 ? double(picture.width()) / window->width() : 1.0;
    const QRect logical(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return QRect(
        QPoint(int(std::floor(logical.left() * ratio)), int(std::floor(logical.top() * ratio))),
        QPoint(int(std::ceil((logical.right() + 1) * ratio)) - 1, int(std::ceil((logical.bottom() + 1) * ratio)) - 1));
}

} // namespace kvtest
