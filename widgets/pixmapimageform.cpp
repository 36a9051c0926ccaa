#include "widgets/pixmapimageform.h"

#include <QtGlobal>

PixmapImageForm PixmapImageForm::current()
{
    // Qt chooses by the screen: asked once with a picture of each kind, its answer is the rule.
    static const PixmapImageForm form = [] {
        PixmapImageForm asked;
        QImage opaque(1, 1, QImage::Format_RGB888);
        opaque.fill(Qt::white);
        QImage transparent(1, 1, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        asked.m_opaque = QPixmap::fromImage(opaque).toImage().format();
        asked.m_alpha = QPixmap::fromImage(transparent).toImage().format();
        return asked;
    }();
    return form;
}

bool PixmapImageForm::hasTransparentPixels(const QImage &image)
{
    const QImage argb = image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width();
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(line[x]) != 255)
                return true;
        }
    }
    return false;
}

QImage PixmapImageForm::convert(QImage image) const
{
    if (image.isNull())
        return image;
    const bool transparent = image.hasAlphaChannel() && hasTransparentPixels(image);
    const QImage::Format wanted = transparent ? m_alpha : m_opaque;
    if (image.format() == wanted)
        return image;
    // An opaque picture in a 32-bit format with alpha already holds the opaque format's bytes.
    if (!transparent && wanted == QImage::Format_RGB32 &&
        (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied)) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        return image;
    }
    return std::move(image).convertToFormat(wanted);
}

QPixmap PixmapImageForm::wrap(QImage &&image) const
{
    // A picture already in the alpha format was found to have transparent pixels: Qt need not look.
    const Qt::ImageConversionFlags flags =
        image.format() == m_alpha && m_alpha != m_opaque ? Qt::NoOpaqueDetection : Qt::AutoColor;
    return QPixmap::fromImage(std::move(image), flags);
}
