/*
 * Loads one set of raster images per state and paints the requested state at the requested size,
 * with an optional tint. The constructor does all the file reading and resolves missing states;
 * pixmap() then looks up the state, tries the repository's cache and paints only on a miss. If no
 * normal image can be read, the map stays empty and the icon yields null pixmaps.
 */
#include "uilib/icons/ciconstandard.h"

#include "uilib/ciconrepo.h"
#include "uilib/icons/cresourcecache.h"
#include "uilib/icons/iconfiles.h"
#include "uilib/paint/paintprimitives.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <cmath>

namespace {

QString stateSuffix(quint32 state)
{
    switch (state) {
    case CIcon::Hover:
        return QStringLiteral("High");
    case CIcon::Pressed:
        return QStringLiteral("Press");
    case CIcon::Disabled:
        return QStringLiteral("Off");
    case CIcon::Checked:
        return QStringLiteral("Checked");
    case CIcon::CheckedHover:
        return QStringLiteral("CheckedHigh");
    case CIcon::CheckedPressed:
        return QStringLiteral("CheckedPress");
    case CIcon::CheckedDisabled:
        return QStringLiteral("CheckedOff");
    default:
        return QString();
    }
}

} // namespace

QString CIconStandard::stateFileName(const QString &name, quint32 state)
{
    return insertBeforeExtension(name, stateSuffix(state));
}

QIcon CIconStandard::loadImageSet(const QString &fileName)
{
    static const char *const scales[] = {"", "@125", "@150", "@175", "@200", "@2x"};
    QIcon icon;
    for (const char *scale : scales) {
        QImageReader reader(insertBeforeExtension(fileName, QLatin1String(scale)));
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    }
    return icon;
}

CIconStandard::CIconStandard(const QString &name)
{
    const QIcon normal = loadImageSet(name);
    // Leaving here also keeps constFirst() below from being called on an empty list.
    if (normal.availableSizes().isEmpty())
        return;
    m_icons.insert(Normal, normal);
    setDefaultSize(normal.availableSizes().constFirst());
    setName(name);
    for (quint32 state : kStates) {
        if (state == Normal)
            continue;
        const QString file = stateFileName(name, state);
        // Only the plain state file is tested, so a state with nothing but an "@2x" file takes its
        // fall-back's set. The fall-back must come earlier in kStates, or an empty icon is stored.
        m_icons.insert(state, QFile::exists(file) ? loadImageSet(file) : m_icons.value(fallbackState(state)));
    }
}

QPixmap CIconStandard::pixmap(double devicePixelRatio, const QSize &size, const QColor &color, quint32 state) const
{
    if (!isValid())
        return QPixmap();
    const QSize logical = logicalSize(size);
    const QSize device(static_cast<int>(nearestPixel(logical.width() * devicePixelRatio)),
                       static_cast<int>(nearestPixel(logical.height() * devicePixelRatio)));
    if (!device.isValid())
        return QPixmap();
    const auto found = m_icons.constFind(state);
    if (found == m_icons.constEnd())
        return QPixmap();
    const QString key = QStringLiteral("CIcon-%1-%2-%3-%4-%5-%6)")
                            .arg(name(), color.isValid() ? color.name() : QStringLiteral("original"),
                                 QString::number(devicePixelRatio, 'g', 6))
                            .arg(device.width())
                            .arg(device.height())
                            .arg(state);
    CResourceCache *cache = CIconRepo::instance().pixmapCache();
    QPixmap result;
    if (!name().isEmpty() && cache->find(key, &result))
        return result;
    result = createPixmap(logical, devicePixelRatio);
    {
        // The inner scope ends the painter before the pixmap is converted or cached.
        QPainter painter(&result);
        // loadImageSet() fills only the Normal/Off slot, so the state is chosen through m_icons
        // and not through QIcon's modes.
        found.value().paint(&painter, QRect(QPoint(0, 0), logical), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    if (color.isValid()) {
        QImage image = result.toImage();
        tintImage(image, color);
        result = QPixmap::fromImage(image);
    }
    result.setDevicePixelRatio(devicePixelRatio);
    // A null result is not stored, so the next call tries again.
    if (!name().isEmpty() && !result.isNull())
        cache->insert(key, result);
    return result;
}
