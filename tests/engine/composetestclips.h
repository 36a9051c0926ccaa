#pragma once
// Clips for the composition tests, made directly (no document): colour clips, a stripes photo,
// effect clips with their parameter hash, and picture checks.

#include "document/docclip.h"
#include "foundation/enums.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariantHash>

namespace composetest {

enum class Overlay { FullFrame, Pip };

QString shaderIdKey();
QString parentIdKey();
// Black & White, the plain mean of the three channels.
QVariantHash blackAndWhite();

DocClipPtr colorClip(const QColor &color, qint64 positionMs, qint64 durationMs, Overlay overlay = Overlay::FullFrame);
// A photo of vertical stripes (written once to a temporary folder), shown whole on the frame.
DocClipPtr stripesClip(qint64 positionMs, qint64 durationMs);
// A photo of one colour with the given pixel size.
DocClipPtr photoClip(const QColor &color, const QSize &size, qint64 positionMs, qint64 durationMs,
                     Overlay overlay = Overlay::FullFrame);
DocClipPtr textClip(const QString &text, const QString &presetId, qint64 positionMs, qint64 durationMs);
DocClipPtr effectClip(const QVariantHash &properties, qint64 positionMs, qint64 durationMs);
void setPipGeometry(const DocClipPtr &clip, double x, double y, double width, double height, Enums::PiPShapeType shape,
                    Enums::PiPEffectType effect = Enums::None);

int channelDistance(QRgb a, QRgb b);
// Every pixel within tolerance of the colour.
bool isUniform(const QImage &picture, QRgb color, int tolerance);

} // namespace composetest
