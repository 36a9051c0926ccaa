// The gallery page of the window the editor shows after its splash while its pages are not built
// (ShellWindow), in the editor's theme, over its shadow. Drawn into shell@1x.png and shell@1.5x.png.
// Included by widgetgallery.cpp only.
#pragma once

#include "app/ui/shellwindow.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cshadowpanel.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

namespace galleryshell {

inline QImage renderPage(double ratio)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    ShellWindow window;
    window.resize(800, 500);
    window.show();
    QCoreApplication::processEvents();

    const int margin = 40;
    QImage image((window.size() + QSize(2 * margin, 2 * margin)) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x3A, 0x3F, 0x47));
    QPainter painter(&image);
    const int size = window.border()->shadowSize();
    QImage shadow =
        CShadowPanel::shadowImage((window.size() + QSize(2 * size, 2 * size)) * ratio, window.border(), ratio);
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(QPoint(margin - size, margin - size), shadow);
    window.setAttribute(Qt::WA_TranslucentBackground);
    QImage part(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    part.setDevicePixelRatio(ratio);
    part.fill(Qt::transparent);
    window.render(&part, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(QPoint(margin, margin), part);
    return image;
}

} // namespace galleryshell
