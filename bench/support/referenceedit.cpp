/*
 * Builds a synthetic project in a Document: it registers the media files as library items, lays
 * clips over them at a fixed step, joins neighbours by transition clips, and may add a filter, a
 * title and music. The constructor runs build() once, and a false from any helper ends it and
 * leaves isValid() false. Library items come before the clips that refer to them by id, and a clip
 * must exist before a transition or effect can name it. The total length is worked out and checked
 * against the last clip before the music is cut to it.
 */
#include "bench/support/referenceedit.h"

#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/presethost.h"
#include "titles/textpresetids.h"

#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kvbench {

namespace {

namespace PK = PropertyKeys;

// The key under which EffectProperties holds a shader's id; the two constants below are the values
// stored there for the dissolves and for the filter.
const QString ShaderIdKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
const QString DissolveShader = QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}");
const QString BlackAndWhiteShader = QStringLiteral("{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}");

using kvtest::presetItem;

Time at(double seconds)
{
    // Rounds to the nearest tick, as truncating would lose one whenever the product falls just
    // below a whole number.
    return Time(std::llround(seconds * Time::TicksPerSecond));
}

} // namespace

ReferenceEdit::ReferenceEdit(const QString &mediaFolder, const Options &options)
    : m_document(options.storyboard ? DocType::Simple : DocType::Pro, 16.0 / 9.0)
{
    // After a failure the document keeps whatever was added before it, so check isValid() before
    // using it.
    m_valid = build(mediaFolder, options);
}

QString ReferenceEdit::videoItem(const QString &path, double seconds)
{
    // The size, length and sound are stated here, not read from the file, so the files given must
    // match them. Each call makes a new id, and a path listed twice gives two items.
    MediaLibraryItem item;
    item.clipType = Enums::VideoClip;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    item.properties.insert(PK::ImageSize, QSize(1920, 1080));
    item.properties.insert(PK::Duration, QVariant::fromValue(at(seconds)));
    item.properties.insert(PK::HasAudioSubtrack, true);
    m_document.libraryModel()->mergeItems({item});
    return item.uuid;
}

bool ReferenceEdit::build(const QString &mediaFolder, const Options &options)
{
    const QString main = m_document.mainVideoTrack(true);
    // The advanced layout's alternate track; the storyboard keeps every scene on the main one.
    const QString upper =
        options.storyboard || !options.dissolves ? main : m_document.addTrack(Enums::VideoTrack, QString());
    const bool counted = options.clips > 0;
    // Never shorter than one clip, which keeps the right trim below, mediaSeconds - clipSeconds,
    // from going negative.
    const double mediaSeconds = counted ? std::max(options.mediaSeconds, options.clipSeconds) : ClipSeconds;
    const QStringList files =
        options.files.isEmpty() ? QStringList{mediaFolder + "/c1.mp4", mediaFolder + "/c2.mp4", mediaFolder + "/c3.mp4"}
                                : options.files;
    QStringList items;
    // One item per file, shared by the clips that use it: with three files, the clip of index 3
    // takes item 0 again.
    for (const QString &file : files)
        items.append(videoItem(file, mediaSeconds));
    // A longer edit cycles through the clips, each shortened so that the last one ends on time.
    const bool longer = options.seconds > Seconds;
    // With dissolves, each clip after the first adds its length less the overlap. For 60 s, 59 / 9
    // = 6.56 is rounded up to 7 clips of 59 / 7 + 1 = 9.43 s, which end at 7 x 8.43 + 1 = 60 s. At
    // 28 s or less, the three full clips are used.
    int clipCount = longer ? int(std::ceil((options.seconds - DissolveSeconds) / (ClipSeconds - DissolveSeconds))) : 3;
    double clipSeconds = longer ? (options.seconds - DissolveSeconds) / clipCount + DissolveSeconds : ClipSeconds;
    if (counted) {
        clipCount = options.clips;
        // An inner clip carries a 1 s dissolve at each end, so 1.5 s is raised to 2 s; below that
        // its two dissolves would overlap. With cuts, only the media's length limits the clip.
        clipSeconds = options.dissolves ? std::clamp(options.clipSeconds, 2 * DissolveSeconds, mediaSeconds)
                                        : std::min(options.clipSeconds, mediaSeconds);
    }
    const double overlap = options.dissolves ? DissolveSeconds : 0.0;
    // Clips of 10 s with a 1 s overlap start at 0, 9 and 18 s.
    const double step = clipSeconds - overlap;

    QString previous;
    for (int i = 0; i < clipCount; ++i) {
        const double start = i * step;
        // Even clips go on the main track and odd ones on the upper track; when upper is main
        // itself, all count as on main.
        const bool onMain = i % 2 == 0 || upper == main;
        // A video clip's length comes from its media and trims, not from the length asked of createClip:
        // the shortened clips end by a right trim.
        const QString clip = m_document.createClip(
            Enums::VideoClip, onMain ? main : upper, items.at(i % items.size()), at(start), at(clipSeconds),
            {{PK::ClipPos, QVariant::fromValue(at(start))},
             {PK::LeftTrimSize, QVariant::fromValue(Time())},
             {PK::RightTrimSize, QVariant::fromValue(at(mediaSeconds - clipSeconds))},
             {PK::Speed, 1.0}});
        if (clip.isEmpty())
            return false;
        // The dissolve begins where this clip starts, and the parity of i - 1 tells which track
        // the previous clip lies on.
        if (!previous.isEmpty() && options.dissolves &&
            !addDissolve(previous, clip, (i - 1) % 2 == 0 || upper == main, start))
            return false;
        // Only the first clip gets these, and it starts at 0, where addFilterAndTitle() puts both.
        if (i == 0 && options.filterAndTitle && !addFilterAndTitle(main, clip, clipSeconds))
            return false;
        previous = clip;
    }
    // The last clip's overlap is added back, as no clip follows it: 3 x 9 + 1 = 28 s with
    // dissolves, 3 x 10 + 0 = 30 s with cuts.
    m_seconds = clipCount * step + overlap;
    // The edit is as long as the figures beside the peer's assume; a storyboard project also says so
    // itself (it ends with its main track, where all its scenes lie).
    const qint64 tolerance = Time::TicksPerSecond / 1000;
    // After the loop, previous is the last clip. The tolerance of a thousandth of a second absorbs
    // the separate rounding of starts, lengths and trims to ticks.
    const DocClipPtr last = m_document.clip(previous);
    if (!last || std::llabs(last->clipEnd().ticks() - at(m_seconds).ticks()) > tolerance)
        return false;
    if (options.storyboard && std::llabs(m_document.graphicalDuration().ticks() - at(m_seconds).ticks()) > tolerance)
        return false;

    if (options.music) {
        MediaLibraryItem music;
        music.clipType = Enums::AudioClip;
        music.uuid = QUuid::createUuid().toString();
        music.file = QFileInfo(mediaFolder + "/music.mp3");
        music.properties.insert(PK::Duration, QVariant::fromValue(at(30.0)));
        music.properties.insert(PK::HasAudioSubtrack, true);
        m_document.libraryModel()->mergeItems({music});
        const QString audio = m_document.addTrack(Enums::AudioTrack, QString());
        // The music is asked for up to the end of the edit but no longer than its 30 s: 28 s under
        // a 28 s edit, and only the first 30 s of a 60 s one.
        if (m_document
                .createClip(Enums::AudioClip, audio, music.uuid, at(0), at(std::min(30.0, m_seconds)),
                            {{PK::ClipPos, QVariant::fromValue(at(0))}})
                .isEmpty())
            return false;
    }
    return true;
}

// The dissolve over the overlap of previous and clip, which starts at start.
bool ReferenceEdit::addDissolve(const QString &previous, const QString &clip, bool previousOnMain, double start)
{
    const QString transitions = m_document.transitionsTrackAbove(m_document.mainVideoTrack(false));
    const QString dissolve = m_document.createClip(Enums::TransitionClip, transitions,
                                                   presetItem(Enums::TransitionClip), at(start), at(DissolveSeconds));
    if (dissolve.isEmpty())
        return false;
    // The path is the two clip ids joined by an underscore, the outgoing clip first.
    m_document.setClipProperty(dissolve, PK::TransitionPath, QString(previous + QLatin1Char('_') + clip),
                               Enums::DontMerge);
    m_document.setClipProperty(dissolve, PK::EffectProperties, QVariantHash{{ShaderIdKey, DissolveShader}},
                               Enums::DontMerge);
    if (m_document.docType() == DocType::Simple) {
        // As the storyboard joins two scenes: each edge names its neighbour and the dissolve clip.
        m_document.setClipProperty(previous, PK::RightTransition,
                                   QVariant::fromValue(TransitionInfo{at(DissolveSeconds), clip, dissolve}),
                                   Enums::DontMerge);
        m_document.setClipProperty(clip, PK::LeftTransition,
                                   QVariant::fromValue(TransitionInfo{at(DissolveSeconds), previous, dissolve}),
                                   Enums::DontMerge);
        return true;
    }
    TransitionInfo info;
    info.dur = at(DissolveSeconds);
    info.libUuid = presetItem(Enums::TransitionClip);
    // The transition belongs to the clip on the main track, its partner lies on the one above.
    info.overlappedClip = previousOnMain ? clip : previous;
    // Only the clip on the main track gets the property, on the edge facing its partner. For clips
    // 0, 1 and 2, the first dissolve is clip 0's right transition and the second is clip 2's left
    // one; both name clip 1 as overlapped.
    m_document.setClipProperty(previousOnMain ? previous : clip,
                               previousOnMain ? QString(PK::RightTransition) : QString(PK::LeftTransition),
                               QVariant::fromValue(info), Enums::DontMerge);
    return true;
}

bool ReferenceEdit::addFilterAndTitle(const QString &main, const QString &clip, double clipSeconds)
{
    const QString effects = m_document.effectTrackAbove(main);
    const QString titles = m_document.textTrackAbove(main);
    // The filter lasts as long as the first clip, while the title is always asked for 4 s.
    const QString filter =
        m_document.createClip(Enums::EffectClip, effects, presetItem(Enums::EffectClip), at(0), at(clipSeconds));
    const QString title = m_document.createClip(Enums::TextClip, titles, presetItem(Enums::TextClip), at(0), at(4));
    // Both clips are checked before any property is set, so the video clip is not made to name a
    // missing one.
    if (filter.isEmpty() || title.isEmpty())
        return false;
    m_document.setClipProperty(filter, PK::EffectProperties, QVariantHash{{ShaderIdKey, BlackAndWhiteShader}},
                               Enums::DontMerge);
    // The filter and the title lie on tracks of their own; the video clip is tied to them by
    // listing their ids, here and in TextEffects below.
    m_document.setClipProperty(clip, PK::VideoEffects, QStringList{filter}, Enums::DontMerge);
    m_document.setClipProperty(title, PK::Html, QStringLiteral("Привет"), Enums::DontMerge);
    m_document.setClipProperty(title, PK::TextPreset, QString::fromLatin1(TextPresetIds::Classic), Enums::DontMerge);
    m_document.setClipProperty(clip, PK::TextEffects, QStringList{title}, Enums::DontMerge);
    return true;
}

} // namespace kvbench
