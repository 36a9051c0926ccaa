#pragma once
// What a user would call the same project: every clip as one line of its kind, place, length, speed
// and crop, in kind then place order. Two outlines compare a project before a quit with the one the
// next start opens, or with the one a package brought back. Header only, so that the editor built
// with test hooks writes it down the same way.
#include "document/document.h"
#include "foundation/propertykeys.h"

#include <QRectF>
#include <QStringList>

#include <algorithm>

namespace kvtest {

inline QStringList projectOutline(const Document &document)
{
    QList<DocClipPtr> clips = document.clips();
    std::sort(clips.begin(), clips.end(), [](const DocClipPtr &a, const DocClipPtr &b) {
        if (a->type() != b->type())
            return int(a->type()) < int(b->type());
        return a->clipPos().ticks() < b->clipPos().ticks();
    });
    QStringList lines;
    for (const DocClipPtr &clip : clips) {
        const QVariant speed = clip->property(PropertyKeys::Speed);
        const QRectF crop = clip->property(PropertyKeys::CropRect).toRectF();
        lines << QStringLiteral("%1 %2 %3 %4 %5,%6,%7,%8")
                     .arg(int(clip->type()))
                     .arg(clip->clipPos().ticks())
                     .arg(clip->clipDuration().ticks())
                     .arg(speed.isValid() ? speed.toDouble() : 1.0)
                     .arg(crop.x(), 0, 'f', 4)
                     .arg(crop.y(), 0, 'f', 4)
                     .arg(crop.width(), 0, 'f', 4)
                     .arg(crop.height(), 0, 'f', 4);
    }
    return lines;
}

} // namespace kvtest
