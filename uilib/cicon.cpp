#include "uilib/cicon.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>

CIcon::CIcon(const QString &path)
    : m_path(path)
    , m_isSvg(path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
{
    if (m_isSvg) {
        QSvgRenderer renderer(path);
        if (renderer.isValid())
            m_size = renderer.defaultSize();
        return;
    }
    m_size = QImageReader(path).size();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString candidate = path.left(dot) + QLatin1String("@2x") + path.mid(dot);
        if (QFileInfo::exists(candidate))
            m_highDensityPath = candidate;
    }
}

QImage CIcon::render(qreal devicePixelRatio) const
{
    const QSize pixels = (QSizeF(m_size) * devicePixelRatio).toSize();
    if (m_isSvg) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(m_path);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    }
    const bool useHighDensity = devicePixelRatio > 1.0 && !m_highDensityPath.isEmpty();
    QImage image(useHighDensity ? m_highDensityPath : m_path);
    if (image.isNull())
        return image;
    if (image.size() != pixels)
        image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QPixmap CIcon::pixmap(qreal devicePixelRatio, const QColor &tint) const
{
    if (isNull() || devicePixelRatio <= 0.0)
        return QPixmap();
    QImage image = render(devicePixelRatio);
    if (image.isNull())
        return QPixmap();
    if (tint.isValid()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}
