#pragma once

#include "document/clipproperties.h"
#include "foundation/enums.h"

#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QSharedPointer>
#include <QSize>
#include <QSizeF>
#include <QString>

class DocClip;
class Document;
class QDataStream;

// Framing of video and photo clips into the project's frame.
class CropLogic
{
    Q_GADGET

public:
    enum CropPreset : int { BlackBars = 0, BlurredBars = 1, RemoveBlackBars = 2, Custom = 3, Invalid = 4 };
    Q_ENUM(CropPreset)

    // The framing of one clip as the user interface sees it.
    struct CropState
    {
        CropPreset preset = Invalid;
        double sourceAspect = 0.0; // displayed width / height, after the swap for 90 and 270 degrees
        Enums::FrameScaleStrategy frameScaleStrategy = Enums::Fit;
        QRectF cropRect; // normalised, stored orientation; null: no crop
        bool blurBackground = true;
        QSize imageSize;     // stored orientation
        qint32 rotation = 0; // of the source file
        ClipProperties::RotateFlipStruct rotateFlip;
    };

    static QSizeF shrinkToFit(const QSizeF &size, const QSizeF &bound);
    // The smallest crop of the given aspect ratio around rect (displayed, normalised), shrunk into
    // the picture when needed and mapped back to the stored orientation. With the unit rectangle it
    // is the crop that removes the black bars.
    static QRectF cropRectForPreset(const QRectF &rect, double aspectRatio, const QSize &sourceSize, int totalAngle);
    // Right-angle rotation within the unit square; any other angle yields the unit rectangle.
    static void rotateRect(QRectF &rect, int angle, bool negate);
    static void flipRect(QRectF &rect, bool horizontal, bool vertical, bool inverse);
    static CropState cropState(const QSharedPointer<DocClip> &clip, double frameAspectRatio);
    // The state of a document's clip under the document's aspect ratio; the default state without a
    // document, for an unknown clip, and for clips that are neither video nor photo.
    static CropState cropStateOfClip(Document *document, const QString &clipUuid);
};

// Equal when x, y, width and height are each equal under Qt's fuzzy rule (so 0 equals only 0).
bool fuzzyCompareRects(const QRectF &a, const QRectF &b);

QDataStream &operator<<(QDataStream &stream, CropLogic::CropPreset value);
QDataStream &operator>>(QDataStream &stream, CropLogic::CropPreset &value);
