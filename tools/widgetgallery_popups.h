// The gallery page of the popups: a menu with a checked item and a submenu entry, a scrolling menu,
// a combo box and a notification. Included by widgetgallery.cpp only.
#pragma once

#include "uilib/popup/cbuttonmenuitem.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/popup/cwidgetnotify.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/windows/cwindow.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace gallerypopups {

// A top-level widget drawn as it would be on screen, at the ratio.
inline QImage grab(QWidget &widget, double ratio)
{
    // The image takes the widget's current size, so callers resize the widget first. It need not
    // be shown: QWidget::render also draws hidden widgets.
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

// Each popup is built and sized, then all are grabbed and set side by side in one row.
inline QImage renderPage(double ratio)
{
    CWindowMenu menu(Qt::Vertical, nullptr);
    menu.addItem(QString(), QStringLiteral("Открыть проект"), 19);
    CButton *checked = menu.addItem(QString(), QStringLiteral("Показывать сетку"), 19);
    // Comes before setChecked, which a Qt button ignores while it is not checkable.
    checked->setCheckable(true);
    checked->setChecked(true);
    auto *submenu = new CButtonMenuItem(19, CButtonMenuItem::OpenByCode, CButtonMenuItem::Right, Qt::AlignTop);
    submenu->setText(QStringLiteral("Экспорт"));
    menu.addWidget(submenu);
    menu.addItem(QString(), QStringLiteral("Закрыть"), 19);
    // Taken after the last item is added, so that the size counts them all.
    menu.resize(menu.preferredSize());

    CWindowMenu scrolling(Qt::Vertical, nullptr);
    for (int i = 0; i < 30; ++i)
        scrolling.addItem(QString(), QStringLiteral("Шрифт %1").arg(i + 1), 19);
    scrolling.enableScrolling(CWindowMenu::ScrollVertical, -1);
    // Thirty items in 140 px would have under 5 px each, so the menu has to scroll.
    scrolling.resize(scrolling.preferredSize().width() + 24, 140);

    QWidget comboHost;
    comboHost.resize(220, 44);
    auto *combo = new CComboBase(QSizePolicy::Preferred, CComboBase::MenuAtLeastComboWidth, &comboHost);
    combo->addItem(720, QStringLiteral("1280 x 720"));
    combo->addItem(1080, QStringLiteral("1920 x 1080"));
    // Selects by the data given to addItem, not by position, so the items must be there first;
    // 1080 picks the second one.
    combo->setCurrentData(1080);
    // Leaves a border of the host around the combo box, 8 px on the left and 12 on the right, as
    // it is the host that is grabbed.
    combo->setGeometry(8, 6, 200, 32);

    CWidgetNotify notify;
    const int id =
        notify.createNotification(QStringLiteral("Экспорт завершён"),
                                  QStringLiteral("Файл сохранён: <a href=\"file:///tmp\">открыть папку</a>"), 0);
    CWindow *toast = notify.window(id);
    toast->resize(toast->preferredSize());

    const QList<QImage> parts = {grab(menu, ratio), grab(scrolling, ratio), grab(comboHost, ratio),
                                 grab(*toast, ratio)};
    // Starts with the left margin; each part adds its width and 16. Parts of 100 and 200 give 8 +
    // 116 + 216 = 340.
    int width = 8;
    int height = 0;
    for (const QImage &part : parts) {
        width += int(part.width() / ratio) + 16;
        height = qMax(height, int(part.height() / ratio));
    }
    // The extra 16 is split by drawing at y = 8, which leaves 8 px above and below the tallest
    // part.
    QImage page(QSize(width, height + 16) * ratio, QImage::Format_ARGB32_Premultiplied);
    page.setDevicePixelRatio(ratio);
    page.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter painter(&page);
    int x = 8;
    for (const QImage &part : parts) {
        painter.drawImage(QPoint(x, 8), part);
        // Must advance by the same step as the measuring loop above, or the last part would run
        // off the page.
        x += int(part.width() / ratio) + 16;
    }
    return page;
}

} // namespace gallerypopups
