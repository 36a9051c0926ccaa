// The gallery page of the crop editor's selection overlay in the editor's theme, drawn at device pixel
// ratios 1 and 1.5 into resizer@<ratio>x.png: a level selection, one squeezed to its smallest size in a
// corner, one turned by 30 degrees with every operation, the plain theme's look, and the cursors of the
// handles of a level and of a turned selection. Included by widgetgallery.cpp only.
#pragma once

#include "widgets/resizeroverlay.h"
#include "widgets/style.h"
#include "widgets/themeinstaller.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <memory>
#include <vector>

namespace galleryresizer {

constexpr int kPanelWidth = 360;
constexpr int kPanelHeight = 240;
const QRectF kPicture(20, 20, 320, 200);

// A made-up photo: a sky, a sun and hills, so that the shade and the frame show against light and
// dark parts.
inline void paintPhoto(QPainter &painter)
{
    QLinearGradient sky(kPicture.topLeft(), kPicture.bottomLeft());
    sky.setColorAt(0, QColor(0x6C, 0xA8, 0xE0));
    sky.setColorAt(1, QColor(0xF2, 0xD8, 0xA0));
    painter.fillRect(kPicture, sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QRadialGradient sun(QPointF(250, 80), 30);
    sun.setColorAt(0, QColor(0xFF, 0xF4, 0xC0));
    sun.setColorAt(1, QColor(0xFF, 0xB0, 0x40));
    painter.setBrush(sun);
    painter.drawEllipse(QPointF(250, 80), 30, 30);
    painter.setBrush(QColor(0x3A, 0x6B, 0x35));
    QPainterPath hills(QPointF(20, 220));
    hills.cubicTo(90, 120, 170, 200, 230, 150);
    hills.cubicTo(280, 110, 320, 170, 340, 140);
    hills.lineTo(340, 220);
    hills.closeSubpath();
    painter.drawPath(hills);
}

// The overlay over the photo, at the ratio.
inline QImage panel(ResizerOverlay &overlay, double ratio)
{
    QImage image(QSize(kPanelWidth, kPanelHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x22, 0x26, 0x2C));
    {
        QPainter painter(&image);
        paintPhoto(painter);
    }
    overlay.resize(kPanelWidth, kPanelHeight);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

inline std::unique_ptr<ResizerOverlay> overlayWith(ResizerOverlay::Operations operations, const QRectF &selection,
                                                   double angle)
{
    auto overlay = std::make_unique<ResizerOverlay>(1071);
    overlay->setOperations(operations);
    overlay->setWorkingRect(kPicture);
    overlay->setScreenSelection(selection);
    overlay->setRotationAngle(angle);
    return overlay;
}

// The cursor the overlay shows over a point (in the selection's own, unturned coordinates).
inline QPixmap cursorOver(ResizerOverlay &overlay, const QPointF &point)
{
    const QPointF centre = overlay.screenSelection().center();
    const double t = overlay.rotationAngle() * M_PI / 180;
    const QPointF v = point - centre;
    const QPointF turned(centre.x() + v.x() * std::cos(t) - v.y() * std::sin(t),
                         centre.y() + v.x() * std::sin(t) + v.y() * std::cos(t));
    QMouseEvent event(QEvent::MouseMove, turned.toPoint(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&overlay, &event);
    return overlay.cursor().pixmap();
}

// The cursors of every handle of a level selection and of one turned by 30 degrees, on a light strip
// as they show over a picture.
inline QImage cursorStrip(double ratio)
{
    const QRectF selection(100, 70, 160, 100);
    const std::vector<QPointF> handles = {
        {100, 70},  {260, 70},  {100, 170}, {260, 170}, {180, 70}, {180, 170},
        {100, 120}, {260, 120}, {85, 55},   {275, 55},  {85, 185}, {275, 185},
    };
    const int cell = 36;
    QImage image(QSize(int(handles.size()) * cell + 8, 2 * cell + 8) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0xC8, 0xCC, 0xD2));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int row = 0; row < 2; ++row) {
        auto overlay = overlayWith(ResizerOverlay::All, selection, row == 0 ? 0 : 30);
        overlay->resize(kPanelWidth, kPanelHeight);
        for (size_t i = 0; i < handles.size(); ++i) {
            const QPixmap cursor = cursorOver(*overlay, handles[i]);
            const QSizeF size = QSizeF(cursor.size()) / cursor.devicePixelRatioF();
            painter.drawPixmap(QRectF(QPointF(4 + int(i) * cell + (cell - size.width()) / 2,
                                              4 + row * cell + (cell - size.height()) / 2),
                                      size),
                               cursor, QRectF(cursor.rect()));
        }
    }
    return image;
}

inline QImage renderPage(double ratio)
{
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    using RO = ResizerOverlay;
    const RO::Operations cropSet = RO::Corners | RO::Edges | RO::Move;
    auto level = overlayWith(cropSet, QRectF(80, 50, 200, 130), 0);
    // Squeezed against the bottom-right corner of the picture: three handles and two pixels a side.
    auto smallest = overlayWith(cropSet, QRectF(340 - 38, 220 - 38, 38, 38), 0);
    auto turned = overlayWith(RO::All, QRectF(100, 70, 160, 100), 30);
    auto plainLook = overlayWith(cropSet, QRectF(80, 50, 200, 130), 0);
    Style plain;
    plain.applyOverlay(plainLook.get(), 1071);
    const std::vector<QImage> panels = {panel(*level, ratio), panel(*smallest, ratio), panel(*turned, ratio),
                                        panel(*plainLook, ratio)};
    const QImage cursors = cursorStrip(ratio);
    const int columns = 2;
    const QSize pageSize(columns * (kPanelWidth + 16) + 16,
                         2 * (kPanelHeight + 16) + 16 + int(cursors.height() / ratio) + 16);
    QImage page(pageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(QColor(0x5A, 0x60, 0x68));
    QPainter painter(&page);
    for (size_t i = 0; i < panels.size(); ++i) {
        const int x = 16 + int(i % columns) * (kPanelWidth + 16);
        const int y = 16 + int(i / columns) * (kPanelHeight + 16);
        painter.drawImage(QPoint(x, y), panels[i]);
    }
    painter.drawImage(QPoint(16, 16 + 2 * (kPanelHeight + 16)), cursors);
    return page;
}

} // namespace galleryresizer
