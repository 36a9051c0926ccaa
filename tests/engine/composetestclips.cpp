/*
 * Makes clips for composition tests directly from library items and checks the pictures composed
 * from them. The clip builders share two private helpers: one gives a library item with a fresh
 * uuid, the other turns an item and times in milliseconds into a clip. Each builder adds what its
 * kind of clip needs to the item, the clip or both. Photos are painted on first use into a
 * temporary folder and found again by file name.
 */
#include "tests/engine/composetestclips.h"

#include "document/clipproperties.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"

#include <QDir>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdlib>

namespace PK = PropertyKeys;

namespace composetest {

namespace {

// Clips made here all name this one track.
const QString trackUuid = QStringLiteral("{00000000-0000-4000-8000-0000000000a1}");

MediaLibraryItem itemOf(Enums::ClipType type)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    return item;
}

QString pictureFolder()
{
    // Created on the first call and deleted with its pictures when the program exits, so the files
    // outlive the clips that refer to them within a test.
    static QTemporaryDir folder;
    return folder.path();
}

DocClipPtr made(Enums::ClipType type, const MediaLibraryItem &item, qint64 positionMs, qint64 durationMs)
{
    DocClipPtr clip =
        DocClipPtr::create(type, trackUuid, item, Time::fromMsecs(positionMs), Time::fromMsecs(durationMs));
    // The duration is also stored as a property, beside the argument given to create().
    clip->setProperty(PK::ClipDuration, QVariant::fromValue(Time::fromMsecs(durationMs)));
    return clip;
}

} // namespace

QString shaderIdKey()
{
    return QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
}

QString parentIdKey()
{
    return QStringLiteral("{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}");
}

QVariantHash blackAndWhite()
{
    // The hash holds the shader's id alone, with no parameters; effectClip() takes it as it is.
    return {{shaderIdKey(), QStringLiteral("{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}")}};
}

DocClipPtr colorClip(const QColor &color, qint64 positionMs, qint64 durationMs, Overlay overlay)
{
    MediaLibraryItem item = itemOf(Enums::ColorClip);
    // The colour goes into both the library item and the clip's own Brush property, so the two
    // agree.
    item.brush = QBrush(color);
    DocClipPtr clip = made(Enums::ColorClip, item, positionMs, durationMs);
    clip->setProperty(PK::Brush, QVariant::fromValue(QBrush(color)));
    clip->setProperty(PK::PiP, overlay == Overlay::Pip);
    return clip;
}

DocClipPtr photoClip(const QColor &color, const QSize &size, qint64 positionMs, qint64 durationMs, Overlay overlay)
{
    // The colour and size are the cache key: red at 320x180 is "photo-ff0000-320x180.png". Alpha
    // is not part of the name, nor does the RGB32 picture keep it.
    const QString path = QStringLiteral("%1/photo-%2-%3x%4.png")
                             .arg(pictureFolder(), color.name().mid(1))
                             .arg(size.width())
                             .arg(size.height());
    if (!QFile::exists(path)) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        picture.save(path);
    }
    MediaLibraryItem item = itemOf(Enums::PhotoClip);
    item.file = QFileInfo(path);
    item.properties.insert(PK::ImageSize, size);
    DocClipPtr clip = made(Enums::PhotoClip, item, positionMs, durationMs);
    clip->setProperty(PK::PiP, overlay == Overlay::Pip);
    return clip;
}

DocClipPtr stripesClip(qint64 positionMs, qint64 durationMs)
{
    const QString path = pictureFolder() + QStringLiteral("/stripes.png");
    const QSize size(320, 180);
    if (!QFile::exists(path)) {
        QImage picture(size, QImage::Format_RGB32);
        QPainter painter(&picture);
        // Each 40-pixel step paints 20 pixels of yellow and 20 of blue, giving 8 pairs across the
        // 320 pixels.
        for (int x = 0; x < size.width(); x += 40) {
            painter.fillRect(QRect(x, 0, 20, size.height()), QColor(230, 200, 40));
            painter.fillRect(QRect(x + 20, 0, 20, size.height()), QColor(20, 60, 160));
        }
        // The painter is ended first, so that no drawing is still open on the image when it is
        // saved.
        painter.end();
        picture.save(path);
    }
    MediaLibraryItem item = itemOf(Enums::PhotoClip);
    item.file = QFileInfo(path);
    item.properties.insert(PK::ImageSize, size);
    return made(Enums::PhotoClip, item, positionMs, durationMs);
}

DocClipPtr textClip(const QString &text, const QString &presetId, qint64 positionMs, qint64 durationMs)
{
    DocClipPtr clip = made(Enums::TextClip, itemOf(Enums::TextClip), positionMs, durationMs);
    clip->setProperty(PK::Html, text);
    clip->setProperty(PK::TextPreset, presetId);
    return clip;
}

DocClipPtr effectClip(const QVariantHash &properties, qint64 positionMs, qint64 durationMs)
{
    DocClipPtr clip = made(Enums::EffectClip, itemOf(Enums::EffectClip), positionMs, durationMs);
    clip->setProperty(PK::EffectProperties, properties);
    return clip;
}

void setPipGeometry(const DocClipPtr &clip, double x, double y, double width, double height, Enums::PiPShapeType shape,
                    Enums::PiPEffectType effect)
{
    // The whole geometry is replaced, not merged with an earlier one. The PiP flag is left alone;
    // it is set by colorClip() and photoClip() through their overlay argument.
    ClipProperties::PiPGeometryStruct geometry;
    geometry.x = x;
    geometry.y = y;
    geometry.width = width;
    geometry.height = height;
    geometry.shapeType = shape;
    geometry.effectType = effect;
    clip->setProperty(PK::PiPGeometry, QVariant::fromValue(geometry));
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The tolerance is inclusive and applies to the worst channel, alpha included: with 2, a channel
// of 253 against 255 passes and 252 fails. A null or empty picture has no pixel to fail and gives
// true, so check for one beforehand.
bool isUniform(const QImage &picture, QRgb color, int tolerance)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (channelDistance(picture.pixel(x, y), color) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace composetest
