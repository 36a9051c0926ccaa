// The gallery page of tile selection and drag feedback: a strip of clip tiles in their scroll area
// with the selected tile's frame and half-disc handles, the same selection drawn above a dimming
// layer (draws-widget mode), and a drag in progress over a main window: the drop indicator framing
// and lighting the area that takes the drop, the picture under the cursor at rest, shaded while a
// target refuses it, and half way through its shrink. Written at device pixel ratios 1 and 1.5 into
// dragdrop@1x.png and dragdrop@1.5x.png. Installs the theme itself. Included by
// widgetgallery.cpp only; takes its page and render helpers from widgetgallery_tiles.h.
#pragma once

#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "widgetgallery_tiles.h"
#include "widgets/abstractclipwidget.h"
#include "widgets/clipsscrollarea.h"
#include "widgets/clipwidgetsgroup.h"
#include "widgets/clipwidgetsselectionpainter.h"
#include "widgets/dndvisualizer.h"
#include "widgets/dragicon.h"
#include "widgets/dropindicator.h"

#include <QCursor>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace gallerydnd {

// A landscape as a clip's picture: sky, hills, sun; the hue turns with the clip.
inline QPixmap landscape(const QSize &size, int hue, double ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 150, 215));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 90, 245));
    painter.fillRect(QRect(QPoint(), size), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHsv((hue + 120) % 360, 140, 95));
    const int w = size.width();
    const int h = size.height();
    painter.drawPolygon(QPolygon({QPoint(0, h), QPoint(w * 3 / 10, h * 2 / 5), QPoint(w * 6 / 10, h)}));
    painter.drawPolygon(QPolygon({QPoint(w * 4 / 10, h), QPoint(w * 7 / 10, h / 3), QPoint(w, h)}));
    painter.setBrush(QColor(0xFF, 0xF0, 0xA0));
    painter.drawEllipse(QPoint(w * 4 / 5, h / 4), h / 9, h / 9);
    return pixmap;
}

// A clip tile as the timeline draws one: its picture in a rounded outline, the name on a label.
class SceneTile : public AbstractClipWidget
{
public:
    SceneTile(const QString &name, int hue, int handles, QWidget *parent)
        : AbstractClipWidget(parent)
        , m_name(name)
        , m_hue(hue)
        , m_handles(handles)
    {
        setTileKind(PictureTile);
        updateStyle();
        retranslate();
    }
    int selectionHandles() const override { return m_handles; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const double ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
        setDevicePixelRatio(ratio);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()), tileCornerRadius(), tileCornerRadius());
        painter.setClipPath(outline);
        painter.drawPixmap(rect(), landscape(size(), m_hue, ratio));
        painter.setClipping(false);
        painter.drawPixmap(8, 8, nameLabel(m_name, size() - QSize(16, 16)));
    }

private:
    QString m_name;
    int m_hue;
    int m_handles;
};

// The page under the tiles and a dimming layer over them.
class Backdrop : public QWidget
{
public:
    explicit Backdrop(const QColor &colour, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// A strip of five tiles with the second selected; over a dimming layer when the painter draws it.
inline QImage strip(double ratio, bool drawsWidget)
{
    QWidget host;
    host.resize(860, 170);
    auto *content = new Backdrop(QColor(0x1B, 0x1D, 0x22));
    content->setMinimumSize(1100, 170);
    auto *area = new ClipsScrollArea(content, &host);
    area->setGeometry(host.rect());
    area->updateStyle();
    const QStringList names = {QStringLiteral("Море.mp4"), QStringLiteral("Горы.jpg"), QStringLiteral("Закат.mp4"),
                               QStringLiteral("Лес.mp4"), QStringLiteral("Озеро.jpg")};
    QList<SceneTile *> tiles;
    for (int i = 0; i < names.size(); ++i) {
        auto *tile = new SceneTile(names[i], 20 + i * 60, i == 1 ? 3 : 0, content);
        tile->setGeometry(28 + i * 200, 25, 172, 120);
        area->clipWidgetsGroup()->addWidget(tile);
        tiles << tile;
    }
    if (drawsWidget) {
        auto *dim = new Backdrop(QColor(0, 0, 0, 170), content);
        dim->setGeometry(0, 0, 1100, 170);
        dim->show();
        area->selectionPainter()->setDrawsWidget(true);
    }
    host.show();
    area->clipWidgetsGroup()->setSelected(tiles[1]);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return gallerytiles::render(host, ratio);
}

// The main window's page with a strip of tiles, a drag coming from the library over it.
inline QImage dragInProgress(double ratio, bool refused, double scaleStep)
{
    Backdrop window(QColor(0x22, 0x26, 0x2C));
    window.resize(420, 300);
    window.move(0, 0);
    for (int i = 0; i < 2; ++i) {
        auto *tile =
            new SceneTile(i == 0 ? QStringLiteral("Море.mp4") : QStringLiteral("Лес.mp4"), 20 + i * 180, 0, &window);
        tile->setGeometry(24 + i * 190, 150, 172, 120);
    }
    window.show();
    CSystemTools::instance().setMainWindow(&window);
    DndVisualizer visualizer;

    DropIndicatorParams indicator;
    indicator.rect = QRect(0, 110, 420, 190);
    indicator.insets = QMargins(24, 24, 24, 24);
    indicator.dimOutside = true;
    indicator.fillInside = true;
    visualizer.setDropIndicatorParams(indicator);
    visualizer.dropIndicator()->visibilityAnimator()->jumpToEnd();
    visualizer.setIndicatorHighlight(refused ? 0.0 : 1.0);

    const QPoint cursor(250, 120);
    QCursor::setPos(window.mapToGlobal(cursor));
    DragParams drag;
    drag.type = DndVisualizer::DragFromLibrary;
    drag.picture = true;
    drag.pixmap = landscape(QSize(172, 120), 200, ratio);
    drag.hotSpot = QPoint(40, 30);
    drag.margins = QMargins(2, 2, 2, 2);
    visualizer.setDragIconEnabled(!refused);
    visualizer.setDragParams(drag);
    QPropertyAnimation *shrink = visualizer.animator()->animation("iconScale");
    shrink->pause();
    shrink->setCurrentTime(int(shrink->duration() * scaleStep));

    QImage image = gallerytiles::render(window, ratio);
    QPainter painter(&image);
    DragIcon *icon = visualizer.dragIcon();
    icon->render(&painter, window.mapFromGlobal(icon->pos()), QRegion(), QWidget::DrawChildren);
    // Where the cursor is: a small cross.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawLine(cursor - QPoint(6, 0), cursor + QPoint(6, 0));
    painter.drawLine(cursor - QPoint(0, 6), cursor + QPoint(0, 6));
    painter.end();
    visualizer.resetDragParams();
    CSystemTools::instance().setMainWindow(nullptr);
    return image;
}

inline QImage renderPage(double ratio)
{
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    gallerytiles::Page page(ratio, 1320, 900);
    page.heading(8, QStringLiteral("Выделенная плитка: рамка и полукруглые ручки по краям"));
    page.image(QPoint(16, 36), strip(ratio, false), QString());
    page.heading(226, QStringLiteral("Выделенная плитка над затемнением (режим отрисовки плитки: без ручек)"));
    page.image(QPoint(16, 254), strip(ratio, true), QString());
    page.heading(444, QStringLiteral("Перетаскивание из медиатеки: крестик - указатель"));
    page.image(QPoint(16, 472), dragInProgress(ratio, false, 1.0), QStringLiteral("в покое, сброс принимается"));
    page.image(QPoint(452, 472), dragInProgress(ratio, true, 1.0), QStringLiteral("сброс не принимается"));
    page.image(QPoint(888, 472), dragInProgress(ratio, false, 0.25),
               QStringLiteral("четверть пути: картинка уменьшается"));
    return page.finish();
}

} // namespace gallerydnd
