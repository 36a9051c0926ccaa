// The gallery page of the main window's title bar with the editor's controls (Titlebar): at rest with
// a project's title, with the update link and the developer's "Crash me!" button, and with the window
// icon in place of the back button, in a maximised window. Drawn into titlebar@1x.png and
// titlebar@1.5x.png under the editor's theme. Included by widgetgallery.cpp only.
#pragma once

#include "document/document.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/style/cuifont.h"
#include "uilib/windows/cborder.h"
#include "uilib/windows/cshadowpanel.h"
#include "uilib/windows/cwindow.h"
#include "widgets/themeinstaller.h"
#include "widgets/titlebar.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace gallerytitlebar {

constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 64;
constexpr int kRowHeight = kWindowHeight + 60;

// A main window with the controls, drawn over its shadow at once: the bars follow the settings live,
// so a later change would show in every window still alive.
inline void paintWindow(QPainter &painter, int y, const char *name, Document &document, double ratio,
                        bool backButton = true)
{
    CWindow window(CWindow::Movable | CWindow::Resizable | CWindow::TitleBar | CWindow::MinimizeButton |
                   CWindow::MaximizeButton);
    Titlebar titlebar(&window);
    titlebar.retranslate();
    titlebar.rebind(&document);
    titlebar.setBackButtonVisible(backButton);
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    window.layout()->activate();
    QCoreApplication::processEvents();

    painter.setPen(QColor(0xC8, 0xCE, 0xD6));
    painter.drawText(QRect(40, y, kWindowWidth, 20), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(name));
    const QPoint at(40, y + 36);
    const int size = window.border()->shadowSize();
    QImage shadow =
        CShadowPanel::shadowImage((window.size() + QSize(2 * size, 2 * size)) * ratio, window.border(), ratio);
    shadow.setDevicePixelRatio(ratio);
    painter.drawImage(at - QPoint(size, size), shadow);
    window.setAttribute(Qt::WA_TranslucentBackground);
    QImage part(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    part.setDevicePixelRatio(ratio);
    part.fill(Qt::transparent);
    window.render(&part, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.drawImage(at, part);
}

inline QImage renderPage(double ratio)
{
    QObject owner;
    ThemeInstaller::install(&owner);
    QCoreApplication::setApplicationVersion(QStringLiteral("1.9.3"));
    // The settings and the crash marker live in a folder of the gallery's own, never in the user's.
    QTemporaryDir folder;
    const QString startFolder = QDir::currentPath();
    QDir::setCurrent(folder.path());
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    CSettingsStorage settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    if (application)
        application->setSettings(&settings);
    Document document(DocType::Simple, 16.0 / 9.0);
    document.setTitle(QStringLiteral("Отпуск на море"));

    QImage image(QSize(kWindowWidth + 80, 3 * kRowHeight + 20) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x3A, 0x3F, 0x47));
    QPainter painter(&image);
    painter.setFont(CUiFont::font(12));
    paintWindow(painter, 10, "at rest", document, ratio);

    settings.setUpdateCheckerShowedVersion(QStringLiteral("1.10.0"));
    {
        QFile marker(Titlebar::crashMarkerPath());
        marker.open(QIODevice::WriteOnly);
    }
    paintWindow(painter, 10 + kRowHeight, "update link (1.10.0 against 1.9.3) and the crash marker", document, ratio);
    QFile::remove(Titlebar::crashMarkerPath());
    settings.setUpdateCheckerShowedVersion(QString());

    paintWindow(painter, 10 + 2 * kRowHeight, "the window icon in place of the back button", document, ratio, false);
    painter.end();
    if (application)
        application->setSettings(nullptr);
    QDir::setCurrent(startFolder);
    return image;
}

} // namespace gallerytitlebar
