// The gallery page of the scrolling and list widgets: overlay scroll bars at rest and widened, a
// mirroring scroll bar, a scroll area with inner edge shadows, a list view and the flow layout.
// Included by widgetgallery.cpp only.
#pragma once

#include "uilib/anim/canimationwidget.h"
#include "uilib/lists/ccustomlayout.h"
#include "uilib/lists/clistview.h"
#include "uilib/scroll/canimationscrollbar.h"
#include "uilib/scroll/cscrollarea.h"
#include "uilib/scroll/cscrollbar.h"
#include "uilib/widgets/cshadowinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>

namespace gallerylists {

// The returned widget has no parent, so the caller must give it an owner. Here each result goes
// straight into a scroll area's setWidget, which takes it over.
inline QWidget *tallContent(const QString &caption, int rows)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int i = 0; i < rows; ++i)
        column->addWidget(new QLabel(QStringLiteral("%1 %2").arg(caption).arg(i + 1)));
    return content;
}

inline QWidget *overlayArea(QWidget *parent, bool expanded)
{
    auto *area = new CScrollArea(-1, parent, true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(tallContent(expanded ? QStringLiteral("Широкая полоса") : QStringLiteral("Узкая полоса"), 20));
    area->setFixedSize(200, 160);
    installAnimationScrollBars(40, area, CAnimationScrollBar::ReserveMargin);
    // If the call above left no CAnimationScrollBar under the area, the area is returned as it is.
    if (auto *bar = area->findChild<CAnimationScrollBar *>()) {
        bar->setValue(bar->maximum() / 3);
        // The progress is set directly to one end, so the wide state needs neither a real pointer
        // over the bar nor time for an animation to run.
        bar->expansionAnimation()->setHoveredProgress(expanded ? 1.0 : 0.0);
    }
    return area;
}

// Five tiles of 100 px in a host 250 px wide: three in a row would need 300 px before margins and
// gaps, so the flow has to wrap.
inline QWidget *flowOfTiles(QWidget *parent)
{
    auto *host = new QWidget(parent);
    host->setFixedWidth(250);
    auto *flow = new CCustomLayout(host, QMargins(4, 4, 4, 4), 10, 10);
    const QColor colours[] = {QColor(0x45, 0x8B, 0xCF), QColor(0x5C, 0xB8, 0x5C), QColor(0xE0, 0x9B, 0x3A)};
    for (int i = 0; i < 5; ++i) {
        auto *tile = new QLabel(QStringLiteral("Плитка %1").arg(i + 1));
        tile->setAlignment(Qt::AlignCenter);
        tile->setFixedSize(100, 50);
        // A label does not paint its own background by default; without this the Window colour set
        // below would not show.
        tile->setAutoFillBackground(true);
        QPalette palette = tile->palette();
        // Three colours serve five tiles: tiles 4 and 5 (i = 3 and 4) take colours 0 and 1 again.
        palette.setColor(QPalette::Window, colours[i % 3]);
        palette.setColor(QPalette::WindowText, Qt::white);
        tile->setPalette(palette);
        flow->insertWidget(-1, tile);
    }
    // Asked for after the last insert, since the height depends on how the tiles wrap, and with
    // the same 250 the host's width is fixed to.
    host->setFixedHeight(flow->heightForWidth(250));
    return host;
}

// The page at a device pixel ratio. The model lives as long as the page is drawn.
inline QImage renderPage(double ratio)
{
    QWidget page;
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF4, 0xF4));
    page.setPalette(palette);
    auto *row = new QHBoxLayout(&page);
    row->addWidget(overlayArea(&page, false));
    row->addWidget(overlayArea(&page, true));

    auto *mirrored = new QScrollArea(&page);
    mirrored->setWidget(tallContent(QStringLiteral("Строка"), 20));
    mirrored->setFixedSize(160, 160);
    // This bar is tied to the scroll area but is a child of the page and gets its own place in the
    // row, so it stands beside the area at the same height.
    auto *outside = new CScrollBar(-1, mirrored, Qt::Vertical, CScrollBar::AlwaysVisible, &page);
    outside->setFixedHeight(160);
    outside->setValue(outside->maximum() / 2);
    row->addWidget(mirrored);
    row->addWidget(outside);

    auto *shadowed = new CScrollArea(-1, &page, true);
    shadowed->setWidget(tallContent(QStringLiteral("Тень"), 20));
    shadowed->setFixedSize(160, 160);
    shadowed->innerShadow()->setSides(1 | 8);
    row->addWidget(shadowed);

    QStringListModel model(
        {QStringLiteral("Видео"), QStringLiteral("Фото"), QStringLiteral("Музыка"), QStringLiteral("Титры")});
    auto *list = new CListView(&page);
    list->setModel(&model);
    list->setSizeToContents(true);
    // The index comes from the model already set on the view; row 1 is the second entry.
    list->setCurrentIndex(model.index(1, 0));
    row->addWidget(list, 0, Qt::AlignTop);
    row->addWidget(flowOfTiles(&page), 0, Qt::AlignTop);

    page.show();
    QApplication::processEvents();
    // The list view knows its rows' size only once it is polished and shown; it asks for no minimum.
    list->setFixedSize(list->sizeHint() + QSize(16, 0));
    // Follows the list's fixed size, so that the page's own size takes it in before the image is
    // measured from it.
    page.adjustSize();
    QApplication::processEvents();
    // Set only after the layout has run, when the bar's range reflects the content. Half way down,
    // content is hidden both above and below the visible part.
    shadowed->verticalScrollBar()->setValue(shadowed->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    // The image is allocated in device pixels and then told its ratio, so painting stays in
    // logical units: a 400 x 200 page at 1.5 becomes 600 x 300 pixels.
    QImage image(page.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    page.render(&image);
    return image;
}

} // namespace gallerylists
