// Shared by the library delegate tests: a fixture that runs each case under the editor's theme with
// the application's thumbnail cache asking a generator of the case's own (one thread, held by a gate
// until the case lets it run), library items as the repository makes them, and pictures of a list
// view painted by its delegate.
#pragma once

#include "engine/thumbs/thumbgenerator.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/poolgate.h"
#include "tests/widgets/themetesting.h"
#include "widgets/thumbcache.h"

#include <QBrush>
#include <QListView>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace librarytest {

class LibraryTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        m_pool.setMaxThreadCount(1);
        m_generator = std::make_unique<ThumbGenerator>(nullptr, &m_pool);
        ThumbCache::instance()->setGenerator(m_generator.get());
        ThumbCache::instance()->updateStyle();
        ThumbCache::instance()->retranslate();
    }
    void TearDown() override
    {
        m_gate.reset();
        ThumbCache::instance()->setGenerator(nullptr);
        m_generator.reset();
        m_pool.waitForDone();
        ThemeTest::TearDown();
    }

    void holdJobs()
    {
        m_gate = std::make_unique<kvtest::PoolGate>(&m_pool);
        ASSERT_TRUE(m_gate->isHolding());
    }

    QThreadPool m_pool;
    std::unique_ptr<ThumbGenerator> m_generator;
    std::unique_ptr<kvtest::PoolGate> m_gate;
};

inline MediaLibraryItem colourItem(const QColor &colour, const QString &title = QString())
{
    MediaLibraryItem item = newLibraryItem();
    item.clipType = Enums::ColorClip;
    item.brush = QBrush(colour);
    item.title = title;
    return item;
}

inline MediaLibraryItem mediaItem(Enums::ClipType type, const QString &path, qint64 durationMs = -1)
{
    MediaLibraryItem item = newLibraryItem();
    item.clipType = type;
    item.file = QFileInfo(path);
    if (durationMs >= 0)
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(durationMs)));
    return item;
}

// A list view of the library's tiles as the library page shows them: icon mode, no gaps.
inline std::unique_ptr<QListView> tileView(MediaLibraryModel &model, const QSize &size)
{
    auto view = std::make_unique<QListView>();
    view->setViewMode(QListView::IconMode);
    view->setSpacing(0);
    view->setFrameShape(QFrame::NoFrame);
    view->viewport()->setAutoFillBackground(false);
    view->setResizeMode(QListView::Adjust);
    view->setModel(&model);
    view->resize(size);
    return view;
}

// The viewport as painted over a backdrop at a device pixel ratio.
inline QImage viewPicture(QListView &view, double ratio = 1.0)
{
    return themetest::picture(*view.viewport(), themetest::kBackdrop, ratio);
}

// One tile painted by a delegate straight into a picture of that device pixel ratio, as a screen of
// that scale has the view paint it.
inline QImage tilePicture(QAbstractItemDelegate &delegate, const QModelIndex &index, const QSize &size, double ratio,
                          QStyle::State state = QStyle::State_Enabled | QStyle::State_Active,
                          const QPoint &origin = QPoint(0, 0))
{
    const QSize whole(origin.x() + size.width(), origin.y() + size.height());
    QImage image(QSize(qRound(whole.width() * ratio), qRound(whole.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(themetest::kBackdrop);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(origin, size);
    option.state = state;
    delegate.paint(&painter, option, index);
    return image;
}

// Rows and columns holding a pixel that matches.
inline QRect extentOf(const QImage &image, const QRect &area, const std::function<bool(const QColor &)> &match)
{
    QRect extent;
    const double ratio = image.devicePixelRatio();
    const QRect device(int(area.x() * ratio), int(area.y() * ratio), int(area.width() * ratio),
                       int(area.height() * ratio));
    for (int y = std::max(0, device.top()); y <= std::min(image.height() - 1, device.bottom()); ++y) {
        for (int x = std::max(0, device.left()); x <= std::min(image.width() - 1, device.right()); ++x) {
            if (match(image.pixelColor(x, y)))
                extent |= QRect(x, y, 1, 1);
        }
    }
    return extent;
}

inline bool isWhite(const QColor &c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() > 200;
}

} // namespace librarytest
