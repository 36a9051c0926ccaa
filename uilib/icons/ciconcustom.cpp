/*
 * Loads the SVG files of an icon and renders them into pixmaps. The constructor fills the renderer
 * map once, with missing states already resolved, so pixmap() needs a single lookup by state.
 * Results pass through the repository's pixmap cache. An icon whose normal file cannot be loaded
 * stays empty and returns null pixmaps.
 */
#include "uilib/icons/ciconcustom.h"

#include "uilib/ciconrepo.h"
#include "uilib/icons/cresourcecache.h"
#include "uilib/icons/iconfiles.h"
#include "uilib/paint/paintprimitives.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace {

QString stateSuffix(quint32 state)
{
    switch (state) {
    case CIcon::Hover:
        return QStringLiteral("-hover");
    case CIcon::Pressed:
        return QStringLiteral("-pressed");
    case CIcon::Disabled:
        return QStringLiteral("-disabled");
    case CIcon::Checked:
        return QStringLiteral("-checked");
    case CIcon::CheckedHover:
        return QStringLiteral("-checked-hover");
    case CIcon::CheckedPressed:
        return QStringLiteral("-checked-pressed");
    case CIcon::CheckedDisabled:
        return QStringLiteral("-checked-disabled");
    // Normal and unlisted values get no suffix, so stateFileName() returns the name unchanged.
    default:
        return QString();
    }
}

} // namespace

QString CIconCustom::stateFileName(const QString &name, quint32 state)
{
    return insertBeforeExtension(name, stateSuffix(state));
}

QSharedPointer<QSvgRenderer> CIconCustom::loadRenderer(const QString &fileName)
{
    if (!QFile::exists(fileName))
        return {};
    auto renderer = QSharedPointer<QSvgRenderer>::create(fileName);
    // A file that does not parse or has no usable default size is treated like a missing one,
    // since the constructor takes the icon's size from it.
    if (!renderer->isValid() || !renderer->defaultSize().isValid())
        return {};
    return renderer;
}

CIconCustom::CIconCustom(const QString &name)
{
    const QSharedPointer<QSvgRenderer> normal = loadRenderer(name);
    if (!normal)
        return;
    m_renderers.insert(Normal, normal);
    setDefaultSize(normal->defaultSize());
    setName(name);
    for (quint32 state : kStates) {
        if (state == Normal)
            continue;
        QSharedPointer<QSvgRenderer> own = loadRenderer(stateFileName(name, state));
        // The fall-back is read from the map being filled, so kStates has to list a state after
        // its fall-back; otherwise a null renderer would be stored.
        m_renderers.insert(state, own ? own : m_renderers.value(fallbackState(state)));
    }
}

CIconCustom::~CIconCustom() = default;

QPixmap CIconCustom::pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const
{
    if (!isValid())
        return QPixmap();
    const QSize logical = logicalSize(size);
    // A 16 by 16 icon at ratio 1.5 is rendered at 24 by 24 device pixels.
    const QSize device(static_cast<int>(nearestPixel(logical.width() * devicePixelRatio)),
                       static_cast<int>(nearestPixel(logical.height() * devicePixelRatio)));
    if (!device.isValid())
        return QPixmap();
    const QSharedPointer<QSvgRenderer> renderer = m_renderers.value(state);
    if (!renderer)
        return QPixmap();
    const QString original = QStringLiteral("original");
    // The alpha has its own field because color.name() omits it; tints that differ only in opacity
    // would otherwise share an entry.
    const QString key = QStringLiteral("CIcon-%1-%2-%3-%4-%5-%6-%7)")
                            .arg(name(), color.isValid() ? color.name() : original,
                                 color.isValid() ? QString::number(color.alpha()) : original,
                                 QString::number(devicePixelRatio, 'g', 6))
                            .arg(device.width())
                            .arg(device.height())
                            .arg(state);
    CResourceCache *cache = CIconRepo::instance().pixmapCache();
    QPixmap result;
    // Unnamed icons bypass the cache, as their keys could not tell them apart.
    if (!name().isEmpty() && cache->find(key, &result))
        return result;
    if (color.isValid()) {
        QImage image(device, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before tintImage() changes the image.
            QPainter painter(&image);
            painter.setOpacity(color.alphaF());
            renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
        }
        tintImage(image, color);
        result = QPixmap::fromImage(image);
    } else {
        result = QPixmap(device);
        result.fill(Qt::transparent);
        QPainter painter(&result);
        renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(device)));
    }
    // Set only after rendering: the rectangles above are in device pixels, and an earlier ratio
    // would scale them up again.
    result.setDevicePixelRatio(devicePixelRatio);
    if (!name().isEmpty())
        cache->insert(key, result);
    return result;
}
