// Frames an export writes from their decoded pictures instead of composing them: which frames go that
// way (one untouched clip, or a plain dissolve between two), and that the file holds the frames of a
// wholly composed one; and the frames where the export's pictures change from one clip to the next
// through a dissolve: against the composed export, the ffmpeg program's own fade of the same clips
// and the mix of two flat colours worked out from the dissolve's timing.
//
// Clips made by the ffmpeg program at the export's size, tagged BT.709 limited range as HD video is:
// a smooth moving gradient and the sharp test pattern, each changing all over from one frame to the
// next, so that a dropped or doubled frame shows; each joined to the one before by a dissolve.

#include "document/clipproperties.h"
#include "document/document.h"
#include "document/transitioninfo.h"
#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/export/directframestore.h"
#include "engine/iframecomposer.h"
#include "engine/playbackscene.h"
#include "engine/winevent.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/exportedframes.h"
#include "tests/support/mediafiles.h"
#include "tests/support/presethost.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace PK = PropertyKeys;

namespace {

const QSize FrameSize(320, 180);
constexpr int FramesPerSecond = 30;
// Clips of 2 s start every 1.5 s, alternating between the main track and the one above, each
// joined to the one before by a dissolve of 0.5 s: the first shows alone up to 1.5 s, the second
// from 2.0 to 3.0 s, the third from 3.5 s to the end at 5.0 s.
constexpr qint64 JoinedClipMs = 2000;
constexpr qint64 JoinedStepMs = 1500;
const QString ShaderKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
const QString DissolveShader = QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}");
const QString BlackAndWhiteShader = QStringLiteral("{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}");
// Through a colour: the outgoing picture fades to it, then the incoming one from it.
const QString FadeShader = QStringLiteral("{4A6D681C-AC34-4027-8BA1-0EC99868FDC1}");

// A smooth gradient turning fast enough that neighbouring frames differ all over. Its colours are
// named: left to the source they are drawn at random in every run, and two close ones would leave
// neighbouring frames the same picture to a viewer, which no frame-order check can tell apart.
const char GradientSource[] = "gradients=speed=0.3:seed=7:c0=0x1030c0:c1=0xf0d020";

// A 2 s clip of the lavfi source at the size, H.264 4:2:0 tagged with the matrix and range given.
bool makeDirectClip(const QString &path, const QString &source, const QSize &size, const QString &matrix)
{
    // The source's own options come after its name ("gradients=speed=0.3"), the common ones after those.
    const QString filter = QStringLiteral("%1%2s=%3x%4:r=%5:d=2")
                               .arg(source, source.contains('=') ? QStringLiteral(":") : QStringLiteral("="))
                               .arg(size.width())
                               .arg(size.height())
                               .arg(FramesPerSecond);
    return kvtest::runFfmpeg(
        {"-f",         "lavfi", "-i",           filter,    "-c:v",        "libx264", "-preset",          "veryfast",
         "-crf",       "12",    "-pix_fmt",     "yuv420p", "-colorspace", matrix,    "-color_primaries", matrix,
         "-color_trc", matrix,  "-color_range", "tv",      path});
}

Time ms(qint64 value)
{
    return Time::fromMsecs(value);
}

// A document of the clips, each 2 s long; the second, when there is one, on the track above with a
// dissolve over the overlap.
class ClipsDocument
{
public:
    explicit ClipsDocument(const QStringList &files)
        : m_document(DocType::Pro, 16.0 / 9.0)
    {
        const QString main = m_document.mainVideoTrack(true);
        const QString upper = m_document.addTrack(Enums::VideoTrack, QString());
        for (int i = 0; i < files.size(); ++i) {
            const Time start = ms(i * JoinedStepMs);
            m_clips << m_document.createClip(Enums::VideoClip, i % 2 == 0 ? main : upper, item(files.at(i)), start,
                                             ms(JoinedClipMs), {{PK::ClipPos, QVariant::fromValue(start)}});
            if (i > 0)
                dissolve(main, i);
        }
    }

    bool isValid() const { return !m_clips.isEmpty() && !m_clips.contains(QString()); }
    Document &document() { return m_document; }
    QString clip(int index) const { return m_clips.at(index); }
    void set(int index, const QString &key, const QVariant &value)
    {
        m_document.setClipProperty(m_clips.at(index), key, value, Enums::DontMerge);
    }
    // The transition into clip `later` (1 or 2) drawn by another shader.
    void setTransitionShader(int later, const QString &shader)
    {
        m_document.setClipProperty(m_transitions.at(later - 1), PK::EffectProperties, QVariantHash{{ShaderKey, shader}},
                                   Enums::DontMerge);
    }
    // A black-and-white filter over the first clip.
    void addFilter()
    {
        const QString effects = m_document.effectTrackAbove(m_document.mainVideoTrack(false));
        const QString filter = m_document.createClip(Enums::EffectClip, effects, kvtest::presetItem(Enums::EffectClip),
                                                     ms(0), ms(JoinedClipMs));
        m_document.setClipProperty(filter, PK::EffectProperties, QVariantHash{{ShaderKey, BlackAndWhiteShader}},
                                   Enums::DontMerge);
        set(0, PK::VideoEffects, QStringList{filter});
    }

private:
    QString item(const QString &path)
    {
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(path);
        item.properties.insert(PK::Duration, QVariant::fromValue(ms(2000)));
        m_document.libraryModel()->mergeItems({item});
        return item.uuid;
    }

    // The dissolve into clip `later` belongs to the clip of the pair on the main track.
    void dissolve(const QString &main, int later)
    {
        const Time overlap = ms(JoinedClipMs - JoinedStepMs);
        const QString made =
            m_document.createClip(Enums::TransitionClip, m_document.transitionsTrackAbove(main),
                                  kvtest::presetItem(Enums::TransitionClip), ms(later * JoinedStepMs), overlap);
        const bool earlierOnMain = (later - 1) % 2 == 0;
        TransitionInfo info;
        info.dur = overlap;
        info.overlappedClip = m_clips.at(earlierOnMain ? later : later - 1);
        info.libUuid = kvtest::presetItem(Enums::TransitionClip);
        set(earlierOnMain ? later - 1 : later,
            earlierOnMain ? QString(PK::RightTransition) : QString(PK::LeftTransition), QVariant::fromValue(info));
        m_document.setClipProperty(made, PK::TransitionPath,
                                   QString(m_clips.at(later - 1) + QLatin1Char('_') + m_clips.at(later)),
                                   Enums::DontMerge);
        m_document.setClipProperty(made, PK::EffectProperties, QVariantHash{{ShaderKey, DissolveShader}},
                                   Enums::DontMerge);
        m_transitions << made;
    }

    Document m_document;
    QStringList m_clips;
    QStringList m_transitions;
};

// The gradient and the test pattern at the frame size, as the three-clip edits of the file tests use them.
struct JoinedClips
{
    explicit JoinedClips(const QTemporaryDir &dir)
        : gradient(dir.filePath("gradient.mp4"))
        , pattern(dir.filePath("pattern.mp4"))
        , made(makeDirectClip(gradient, GradientSource, FrameSize, "bt709") &&
               makeDirectClip(pattern, "testsrc2", FrameSize, "bt709"))
    {
    }
    bool isValid() const { return made; }

    const QString gradient;
    const QString pattern;
    const bool made;
};

// The luma plane of every frame the ffmpeg program makes of the inputs (and filter options).
QVector<QByteArray> lumaFramesOf(const QStringList &inputs)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{QStringLiteral("-v"), QStringLiteral("error")} + inputs +
                     QStringList{QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                                 QStringLiteral("gray"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray all = ffmpeg.readAllStandardOutput();
    const int frameBytes = FrameSize.width() * FrameSize.height();
    QVector<QByteArray> frames;
    for (int at = 0; at + frameBytes <= all.size(); at += frameBytes)
        frames << all.mid(at, frameBytes);
    return frames;
}

// The luma plane of every frame of the file, as the ffmpeg program decodes it.
QVector<QByteArray> lumaFrames(const QString &file)
{
    return lumaFramesOf({QStringLiteral("-i"), file});
}

// The presentation time of every video frame of the file, as ffprobe reports it.
QByteArray frameTimes(const QString &file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                   QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"),
                   QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return {};
    return ffprobe.readAllStandardOutput();
}

// Peak signal-to-noise ratio of two 8-bit planes, in dB (99 for equal planes).
double psnr(const QByteArray &a, const QByteArray &b)
{
    double sum = 0.0;
    for (int i = 0; i < a.size(); ++i) {
        const double d = double(quint8(a.at(i))) - double(quint8(b.at(i)));
        sum += d * d;
    }
    const double mse = sum / double(std::max(1, a.size()));
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The export's composer with a store of direct frames, driven one position at a time as the
// frame-cache thread drives it: whether the frame of a position went to the store.
class DirectFrameProbe
{
public:
    DirectFrameProbe(Document &document, const QSize &size, const QString &watermark = QString())
        : m_size(size)
    {
        IExportSource::ContextSettings settings;
        settings.outputSize = size;
        settings.watermarkPath = watermark;
        settings.directFrames = m_store;
        m_composer = encodingcomposer::create(settings);
        if (!m_composer)
            return;
        m_composer->setExporting(true);
        m_composer->setWakeEvent(m_wake);
        m_composer->setDocument(&document);
        m_scene.setDocument(&document);
    }

    // How many decoded pictures the frame was written from (1, or 2 for a dissolve's), 0 when it
    // was composed, -1 when it could not be made.
    int wentDirect(int frame)
    {
        if (!m_composer || !m_composer->isValid())
            return -1;
        const qint64 position = std::llround(frame * (10000000.0 / FramesPerSecond));
        m_scene.setPosition(Time(position));
        m_scene.rebuild();
        m_composer->prepare(m_scene);
        for (int pass = 0; pass < 100 && !m_composer->framesReady(m_scene, true); ++pass) {
            if (!m_wake->wait(60000))
                return -1;
        }
        QImage picture(m_size, QImage::Format_ARGB32_Premultiplied);
        if (!m_composer->compose(m_scene, picture))
            return -1;
        const DirectFrameStore::Picture taken = m_store->take(position);
        return taken.sample ? (taken.incoming ? 2 : 1) : 0;
    }

private:
    QSize m_size;
    std::shared_ptr<DirectFrameStore> m_store = std::make_shared<DirectFrameStore>();
    std::shared_ptr<IFrameComposer> m_composer;
    std::shared_ptr<WinEvent> m_wake = WinEvent::create();
    playbackscene m_scene;
};

struct DecisionCase
{
    const char *what;
    // The document as the case changes it.
    std::function<void(ClipsDocument &)> change;
    int frame;
    QSize size;
    bool bt601;
    bool watermark;
    // Decoded pictures the frame is written from; 0: composed.
    int pictures;
};

} // namespace

TEST(ExportDirectFrames, OnlyAFrameOfUntouchedClipsAtTheOutputsSizeAndColoursAloneOrDissolvingSkipsComposing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString gradient = dir.filePath("gradient.mp4");
    const QString pattern = dir.filePath("pattern.mp4");
    const QString sdPattern = dir.filePath("pattern601.mp4");
    ASSERT_TRUE(makeDirectClip(gradient, GradientSource, FrameSize, "bt709"));
    ASSERT_TRUE(makeDirectClip(pattern, "testsrc2", FrameSize, "bt709"));
    ASSERT_TRUE(makeDirectClip(sdPattern, "testsrc2", FrameSize, "smpte170m"));
    QImage mark(32, 32, QImage::Format_ARGB32);
    mark.fill(qRgba(255, 255, 255, 200));
    const QString watermark = dir.filePath("mark.png");
    ASSERT_TRUE(mark.save(watermark));
    rendercontext::registerTextFonts();

    const auto none = [](ClipsDocument &) {};
    const auto property = [](const QString &key, const QVariant &value) {
        return [key, value](ClipsDocument &clips) { clips.set(0, key, value); };
    };
    const auto filter = [](ClipsDocument &clips) { clips.addFilter(); };
    const auto fade = [](ClipsDocument &clips) { clips.setTransitionShader(1, FadeShader); };
    // Frames 20, 75 and 130 show one clip alone; frames 46 to 59 are inside the first dissolve
    // (the earlier clip's), 91 to 104 inside the second (the later clip's).
    const DecisionCase cases[] = {
        {"the first clip alone, untouched", none, 20, FrameSize, false, false, 1},
        {"the second clip alone, untouched", none, 75, FrameSize, false, false, 1},
        {"the third clip alone, untouched", none, 130, FrameSize, false, false, 1},
        {"the dissolve's second frame", none, 46, FrameSize, false, false, 2},
        {"the middle of the dissolve", none, 52, FrameSize, false, false, 2},
        {"the dissolve's last frame", none, 59, FrameSize, false, false, 2},
        {"the dissolve the later clip owns", none, 97, FrameSize, false, false, 2},
        {"another transition", fade, 52, FrameSize, false, false, 0},
        {"another transition, then a dissolve", fade, 97, FrameSize, false, false, 2},
        {"a dissolve from a clip with a filter", filter, 52, FrameSize, false, false, 0},
        {"a dissolve from a clip with brightness", property(PK::Brightness, 20), 52, FrameSize, false, false, 0},
        {"a dissolve from a picture in BT.601 colours", none, 52, FrameSize, true, false, 0},
        {"a dissolve of pictures smaller than the frame", none, 52, QSize(640, 360), false, false, 0},
        {"a dissolve under a watermark", none, 52, FrameSize, false, true, 0},
        {"a smaller picture than the frame", none, 20, QSize(640, 360), false, false, 0},
        {"a picture in BT.601 colours", none, 20, FrameSize, true, false, 0},
        {"a watermark", none, 20, FrameSize, false, true, 0},
        {"a filter", filter, 20, FrameSize, false, false, 0},
        {"brightness", property(PK::Brightness, 20), 20, FrameSize, false, false, 0},
        {"contrast", property(PK::Contrast, -10), 20, FrameSize, false, false, 0},
        {"saturation", property(PK::Saturation, 30), 20, FrameSize, false, false, 0},
        {"hue", property(PK::Hue, 45), 20, FrameSize, false, false, 0},
        {"a free rotation", property(PK::FreeRotate, 50), 20, FrameSize, false, false, 0},
        {"a quarter turn",
         property(PK::RotateFlip, QVariant::fromValue(ClipProperties::RotateFlipStruct{90, false, false})), 20,
         FrameSize, false, false, 0},
        {"a mirror", property(PK::RotateFlip, QVariant::fromValue(ClipProperties::RotateFlipStruct{0, true, false})),
         20, FrameSize, false, false, 0},
        {"a crop",
         [](ClipsDocument &clips) {
             clips.set(0, PK::FrameScaleStrategy, int(Enums::Crop));
             clips.set(0, PK::CropRect, QRectF(0.1, 0.1, 0.8, 0.8));
         },
         20, FrameSize, false, false, 0},
        {"the crop mode with the whole picture",
         [](ClipsDocument &clips) {
             clips.set(0, PK::FrameScaleStrategy, int(Enums::Crop));
             clips.set(0, PK::CropRect, QRectF(0.0, 0.0, 1.0, 1.0));
         },
         20, FrameSize, false, false, 1},
    };
    for (const DecisionCase &c : cases) {
        SCOPED_TRACE(c.what);
        ClipsDocument clips({c.bt601 ? sdPattern : gradient, pattern, gradient});
        ASSERT_TRUE(clips.isValid());
        c.change(clips);
        DirectFrameProbe probe(clips.document(), c.size, c.watermark ? watermark : QString());
        EXPECT_EQ(probe.wentDirect(c.frame), c.pictures);
    }
}

// The file an export writes with frames taken from their decoded pictures has the frames of one that
// composes every frame, each in its place: as many, at the same times, each closer to the composed
// frame of its own time than to its neighbours' (nothing dropped, doubled or shifted where the
// export switches between the two ways), and close to it in what a viewer sees.
TEST(ExportDirectFrames, AFileWithDirectFramesHasEveryFrameOfAComposedOneInItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JoinedClips media(dir);
    ASSERT_TRUE(media.isValid());
    rendercontext::registerTextFonts();
    ClipsDocument clips({media.gradient, media.pattern, media.gradient});
    ASSERT_TRUE(clips.isValid());

    const QString direct = dir.filePath("direct.mp4");
    const QString composed = dir.filePath("composed.mp4");
    QStringList errors = kvtest::exportDocument(clips.document(), direct, FrameSize, 3, true);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    errors = kvtest::exportDocument(clips.document(), composed, FrameSize, 3, false);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();

    const QByteArray times = frameTimes(direct);
    ASSERT_FALSE(times.isEmpty());
    EXPECT_EQ(times, frameTimes(composed));
    const QVector<QByteArray> fromDirect = lumaFrames(direct);
    const QVector<QByteArray> fromComposed = lumaFrames(composed);
    // 5 s at 30 frames a second.
    ASSERT_EQ(fromDirect.size(), 150);
    ASSERT_EQ(fromComposed.size(), fromDirect.size());
    for (int i = 0; i < fromDirect.size(); ++i) {
        SCOPED_TRACE(i);
        const double own = psnr(fromDirect.at(i), fromComposed.at(i));
        EXPECT_GE(own, 28.0);
        for (const int neighbour : {i - 1, i + 1}) {
            if (neighbour >= 0 && neighbour < fromComposed.size()) {
                EXPECT_GT(own, psnr(fromDirect.at(i), fromComposed.at(neighbour)));
            }
        }
    }
}

// At the first frame of a dissolve the picture is still the clip before it, whichever of the two
// clips the dissolve belongs to (the first here belongs to the earlier clip, the second to the later
// one): a frame of the later clip there would flash it one frame ahead of the dissolve.
TEST(ExportDissolves, TheFirstFrameOfEachDissolveShowsTheClipBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JoinedClips media(dir);
    ASSERT_TRUE(media.isValid());
    rendercontext::registerTextFonts();
    ClipsDocument clips({media.gradient, media.pattern, media.gradient});
    ASSERT_TRUE(clips.isValid());
    const QString output = dir.filePath("document.mp4");
    const QStringList errors = kvtest::exportDocument(clips.document(), output, FrameSize, 3);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();

    const QVector<QByteArray> fromFile = lumaFrames(output);
    const QVector<QByteArray> gradientFrames = lumaFrames(media.gradient);
    const QVector<QByteArray> patternFrames = lumaFrames(media.pattern);
    ASSERT_EQ(fromFile.size(), 150);
    ASSERT_EQ(gradientFrames.size(), 60);
    ASSERT_EQ(patternFrames.size(), 60);
    struct DissolveStart
    {
        const char *owner;
        int frame;
        const QByteArray &earlier; // the earlier clip's own frame at that time
        const QByteArray &later;
    };
    // The dissolves start at 1.5 s (frame 45) and 3.0 s (frame 90); the clips at 0, 1.5 and 3.0 s.
    const DissolveStart starts[] = {{"the earlier clip", 45, gradientFrames.at(45), patternFrames.at(0)},
                                    {"the later clip", 90, patternFrames.at(45), gradientFrames.at(0)}};
    for (const DissolveStart &start : starts) {
        SCOPED_TRACE(start.owner);
        const QByteArray &shown = fromFile.at(start.frame);
        EXPECT_GT(psnr(shown, start.earlier), psnr(shown, start.later) + 10.0);
    }
}

// A dissolve between two untouched clips, written from their decoded pictures, holds the frames of
// the same export composed on the GPU and of the ffmpeg program's own fade between the two clips
// (xfade=fade over the same half second), at the dissolve's start, middle and end: each frame close
// to both references of its own time, and closer to them than to their neighbours' (the progress
// neither runs ahead nor lags by a frame).
TEST(ExportDissolves, ADissolveWrittenFromTheDecodedPicturesHoldsTheComposedFramesAndTheFfmpegFade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const JoinedClips media(dir);
    ASSERT_TRUE(media.isValid());
    rendercontext::registerTextFonts();
    // The gradient alone up to 1.5 s, the dissolve to the pattern over 1.5 to 2.0 s, the pattern
    // alone up to 3.0 s; the document's end is the end of its main track's last clip.
    ClipsDocument clips({media.gradient, media.pattern, media.gradient});
    ASSERT_TRUE(clips.isValid());
    {
        DirectFrameProbe probe(clips.document(), FrameSize);
        ASSERT_EQ(probe.wentDirect(52), 2);
    }

    const QString direct = dir.filePath("direct.mp4");
    const QString composed = dir.filePath("composed.mp4");
    QStringList errors = kvtest::exportDocument(clips.document(), direct, FrameSize, 3, true);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    errors = kvtest::exportDocument(clips.document(), composed, FrameSize, 3, false);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();
    const QVector<QByteArray> fromDirect = lumaFrames(direct);
    const QVector<QByteArray> fromComposed = lumaFrames(composed);
    const QVector<QByteArray> fromFfmpeg = lumaFramesOf(
        {QStringLiteral("-i"), media.gradient, QStringLiteral("-i"), media.pattern, QStringLiteral("-filter_complex"),
         QStringLiteral("xfade=transition=fade:duration=0.5:offset=1.5")});
    // 5 s at 30 frames a second; the fade of the first two clips is 3.5 s long.
    ASSERT_EQ(fromDirect.size(), 150);
    ASSERT_EQ(fromComposed.size(), fromDirect.size());
    ASSERT_EQ(fromFfmpeg.size(), 105);

    struct Reference
    {
        const char *what;
        const QVector<QByteArray> &frames;
        double leastPsnr;
    };
    // The composed export's own tolerance for a frame written from its decoded picture; the
    // ffmpeg program's fade mixes the pictures unplaced (not enlarged past the frame's edges).
    const Reference references[] = {{"the composed export", fromComposed, 28.0}, {"ffmpeg's fade", fromFfmpeg, 28.0}};
    // Frame 45 is the dissolve's first (progress 0), 60 the first after it.
    for (const int frame : {46, 52, 53, 59}) {
        for (const Reference &reference : references) {
            SCOPED_TRACE(QStringLiteral("frame %1 against %2").arg(frame).arg(reference.what).toStdString());
            const double own = psnr(fromDirect.at(frame), reference.frames.at(frame));
            EXPECT_GE(own, reference.leastPsnr);
            EXPECT_GT(own, psnr(fromDirect.at(frame), reference.frames.at(frame - 1)));
            EXPECT_GT(own, psnr(fromDirect.at(frame), reference.frames.at(frame + 1)));
        }
    }
}

// The dissolve's progress frame by frame, on two flat colours: each frame's luma is the outgoing
// colour's plus k / 15 of the way to the incoming one at the dissolve's k-th frame (half a second
// at 30 frames a second from 1.5 s on), the two colours' lumas as the ffmpeg program decodes the
// clips. A progress a frame early or late would be off by a fifteenth of the distance (5 or more
// levels of luma); the tolerance, 1.5 levels, is what two encodings leave of a flat colour.
TEST(ExportDissolves, EachFrameOfADissolveWrittenFromDecodedPicturesIsMixedByItsProgress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString greyBlue = dir.filePath("grey-blue.mp4");
    const QString sand = dir.filePath("sand.mp4");
    ASSERT_TRUE(makeDirectClip(greyBlue, "color=c=0x405878", FrameSize, "bt709"));
    ASSERT_TRUE(makeDirectClip(sand, "color=c=0xd0c8a0", FrameSize, "bt709"));
    rendercontext::registerTextFonts();
    ClipsDocument clips({greyBlue, sand, greyBlue});
    ASSERT_TRUE(clips.isValid());
    const QString output = dir.filePath("document.mp4");
    const QStringList errors = kvtest::exportDocument(clips.document(), output, FrameSize, 3);
    ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();

    const auto meanLuma = [](const QByteArray &plane) {
        double sum = 0.0;
        for (const char sample : plane)
            sum += quint8(sample);
        return sum / double(std::max(1, plane.size()));
    };
    const QVector<QByteArray> fromFile = lumaFrames(output);
    const QVector<QByteArray> greyBlueFrames = lumaFrames(greyBlue);
    const QVector<QByteArray> sandFrames = lumaFrames(sand);
    ASSERT_EQ(fromFile.size(), 150);
    ASSERT_FALSE(greyBlueFrames.isEmpty());
    ASSERT_FALSE(sandFrames.isEmpty());
    const double from = meanLuma(greyBlueFrames.first());
    const double to = meanLuma(sandFrames.first());
    ASSERT_GT(to - from, 75.0);
    for (int k = 0; k <= 15; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(meanLuma(fromFile.at(45 + k)), from + (to - from) * k / 15.0, 1.5);
    }
}
