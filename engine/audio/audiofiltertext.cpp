/*
 * Turns a clip's properties into comma-joined FFmpeg filters that run left to right: timestamps,
 * volume, tempo, fades. A missing or neutral property adds no filter, so the text may hold just
 * the timestamp entry. Fades come after tempo, so their seconds count played time, not media time.
 */
#include "engine/audio/audiofiltertext.h"

#include "foundation/propertykeys.h"
#include "foundation/time.h"

#include <QStringList>

namespace {

QString twoDecimals(double value)
{
    return QString::number(value, 'f', 2);
}

double seconds(const Time &time)
{
    return time.toMsecs() / 1000.0;
}

QString tempoFilters(double speed)
{
    if (speed >= 0.5 && speed <= 2.0)
        return QStringLiteral("atempo=%1").arg(twoDecimals(speed));
    // The fixed doublings leave the rest to the square-root pair: 12 gives 2 x 2 x sqrt(3.00) x
    // sqrt(3.00).
    if (speed > 8.0)
        return QStringLiteral("atempo=2.0,atempo=2.0,atempo=sqrt(%1),atempo=sqrt(%1)").arg(twoDecimals(speed * 0.25));
    if (speed > 4.0)
        return QStringLiteral("atempo=2.0,atempo=sqrt(%1),atempo=sqrt(%1)").arg(twoDecimals(speed * 0.5));
    return QStringLiteral("atempo=sqrt(%1),atempo=sqrt(%1)").arg(twoDecimals(speed));
}

} // namespace

QString audioFilterText(const QHash<QString, QVariant> &properties)
{
    // Incoming timestamps count sample frames; this converts them to stream time, which the fades'
    // st refers to.
    QStringList parts{QStringLiteral("asetpts=PTS/SR/TB")};

    const auto volume = properties.constFind(PropertyKeys::Volume);
    // A volume of 150 gives 1.50; 100 adds nothing.
    if (volume != properties.constEnd() && volume->toInt() / 100.0 != 1.0)
        parts << QStringLiteral("volume=%1").arg(twoDecimals(volume->toInt() / 100.0));

    const auto speed = properties.constFind(PropertyKeys::Speed);
    if (speed != properties.constEnd() && speed->toDouble() != 1.0 && speed->toDouble() > 0.0)
        parts << tempoFilters(speed->toDouble());

    const auto fadeIn = properties.constFind(PropertyKeys::FadeIn);
    if (fadeIn != properties.constEnd() && fadeIn->value<Time>().ticks() > 0)
        parts << QStringLiteral("afade=t=in:st=0.0:d=%1").arg(twoDecimals(seconds(fadeIn->value<Time>())));

    const auto fadeOut = properties.constFind(PropertyKeys::FadeOut);
    const Time clipDuration = properties.value(PropertyKeys::ClipDuration).value<Time>();
    // The fade-out is counted back from the clip's end, so it needs a positive duration.
    if (fadeOut != properties.constEnd() && fadeOut->value<Time>().ticks() > 0 && clipDuration.isValid() &&
        clipDuration.ticks() > 0) {
        const double fade = seconds(fadeOut->value<Time>());
        const double duration = seconds(clipDuration);
        // A 2 s fade in a 10 s clip starts at 8.00; a fade longer than the clip starts at 0.
        const double start = fade < duration ? duration - fade : 0.0;
        parts << QStringLiteral("afade=t=out:st=%2:d=%1").arg(twoDecimals(fade), twoDecimals(start));
    }
    return parts.join(QLatin1Char(','));
}
