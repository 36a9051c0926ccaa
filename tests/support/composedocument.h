/*
 * Builds a complete test document inside its constructor and keeps the outcome as a flag that
 * callers check through isValid(). Media files are written first, then library items, tracks and
 * clips are made, and last come the properties that tie the clips together. Clips are known by
 * short names, which a hash maps to their uuids; the property steps and the users of the class
 * look them up there. The time, colour and geometry constants are public, so expected results can
 * be computed from the same values that built the document.
 */
#pragma once
// The document the composition is checked, measured and looked at with: a photo with a zoom, a
// black-and-white filter and a title, a dissolve into a video, then a colour clip with a
// picture-in-picture box. Its media are written by this class into a folder (a PNG of four
// coloured quadrants, a one-second H.264 video of four vertical bands made with the ffmpeg
// program). Header only, so that the tests, the benchmarks and the tools share it.
//
//     0 ms      400       750      1000          1750                3000
//     a: photo + zoom + b&w ------>|
//     title --->|
//                         b: video (upper track) ---->|
//                         tr: dissolve a -> b
//                                                  c: colour + pip --------->|

#include "document/clipproperties.h"
#include "document/document.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/presethost.h"
#include "titles/textpresetids.h"

#include <QColor>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QUuid>

#include <memory>

namespace kvtest {

// The caller supplies an existing, writable folder and owns it: the files written there are not
// removed by this class. Building also needs ffmpeg with libx264 on the search path.
class ComposeDocument
{
public:
    // Times of the clips, in milliseconds.
    static constexpr qint64 PhotoEndMs = 1000;
    static constexpr qint64 TitleEndMs = 400;
    // Lies before PhotoEndMs on purpose: the 250 ms that the two clips share, 750 to 1000, are the
    // length of the dissolve.
    static constexpr qint64 VideoStartMs = 750;
    static constexpr qint64 VideoEndMs = 1750;
    static constexpr qint64 ColorEndMs = 3000;
    static constexpr qint64 DurationMs = ColorEndMs;

    static QString dissolveShader() { return QStringLiteral("{D7D80A6A-CD3E-4390-B9F2-D2BD30C5061E}"); }
    static QString zoomShader() { return QStringLiteral("{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}"); }
    static QString blackAndWhiteShader() { return QStringLiteral("{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}"); }

    // The quadrants of the photo (upright: top left, top right, bottom left, bottom right).
    static QRgb quadrant(int index)
    {
        // Counted row by row, so index is row * 2 + column: row 1, column 0 is index 2, the blue
        // one. The caller keeps index within 0 to 3.
        static const QRgb colors[4] = {qRgb(220, 60, 50), qRgb(40, 170, 70), qRgb(50, 80, 200), qRgb(230, 210, 60)};
        return colors[index];
    }
    // The bands of the video, left to right.
    static QRgb band(int index)
    {
        // In the 320 pixel wide picture a band is 80 wide, so x / 80 gives the index: x = 170
        // falls in band 2. The same 0 to 3 range applies.
        static const QRgb colors[4] = {qRgb(240, 240, 240), qRgb(200, 40, 160), qRgb(30, 200, 220), qRgb(20, 20, 20)};
        return colors[index];
    }
    static QRgb colorClipColor() { return qRgb(60, 60, 140); }
    static QRgb pipColor() { return qRgb(250, 180, 40); }
    // Centre x, centre y (from the top of the upright frame) and side factor of the pip box.
    static constexpr double PipX = 0.7;
    static constexpr double PipY = 0.3;
    static constexpr double PipSide = 0.3;

    explicit ComposeDocument(const QString &folder)
        : m_folder(folder)
        , m_document(DocType::Pro, 16.0 / 9.0)
    {
        // The order matters: build() makes library items that point at the files, and it is
        // skipped when writing them fails.
        m_valid = writeMedia() && build();
    }

    bool isValid() const { return m_valid; }
    Document &document() { return m_document; }
    // A name that was not added gives an empty string, not an error.
    QString uuid(const QString &name) const { return m_uuids.value(name); }
    QString photoPath() const { return m_folder + QStringLiteral("/quadrants.png"); }
    QString videoPath() const { return m_folder + QStringLiteral("/bands.mp4"); }

private:
    bool writeMedia()
    {
        QImage quadrants(320, 180, QImage::Format_RGB32);
        QPainter painter(&quadrants);
        painter.fillRect(QRect(0, 0, 160, 90), QColor(quadrant(0)));
        painter.fillRect(QRect(160, 0, 160, 90), QColor(quadrant(1)));
        painter.fillRect(QRect(0, 90, 160, 90), QColor(quadrant(2)));
        painter.fillRect(QRect(160, 90, 160, 90), QColor(quadrant(3)));
        // Painting has to be finished before the image is saved.
        painter.end();
        if (!quadrants.save(photoPath()))
            return false;

        QImage bands(320, 180, QImage::Format_RGB32);
        QPainter bandPainter(&bands);
        for (int i = 0; i < 4; ++i)
            bandPainter.fillRect(QRect(i * 80, 0, 80, 180), QColor(band(i)));
        bandPainter.end();
        const QString bandsPicture = m_folder + QStringLiteral("/bands.png");
        if (!bands.save(bandsPicture))
            return false;
        QProcess ffmpeg;
        // One picture looped at 30 frames a second for one second gives 30 equal frames.
        // Full-resolution chroma (yuv444p) and qp 0, which is lossless in x264, keep the band
        // edges sharp, so pixels can be compared with band(). The -y switch overwrites an earlier
        // file instead of asking, which would stall the process.
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-loop"),
                      QStringLiteral("1"), QStringLiteral("-framerate"), QStringLiteral("30"), QStringLiteral("-i"),
                      bandsPicture, QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"),
                      QStringLiteral("-qp"), QStringLiteral("0"), videoPath()});
        // False when ffmpeg cannot start, runs over 60 seconds, crashes or reports an error; the
        // exit code means something only after a normal exit.
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }

    static Time ms(qint64 value) { return Time::fromMsecs(value); }

    // Registers the item in the library and returns it for its uuid. The size is fixed at 320 x
    // 180 and must change together with the pictures drawn in writeMedia(). An invalid or zero
    // duration is left out of the properties.
    MediaLibraryItem mediaItem(Enums::ClipType type, const QString &path, Time duration)
    {
        MediaLibraryItem item;
        item.clipType = type;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(path);
        item.properties.insert(PropertyKeys::ImageSize, QSize(320, 180));
        if (duration.isValid() && !duration.isZero())
            item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(duration));
        m_document.libraryModel()->mergeItems({item});
        return item;
    }

    // The kvtest:: prefix is needed: without it the name would resolve to this member and recurse.
    static QString presetItem(Enums::ClipType type) { return kvtest::presetItem(type); }

    // One item serves both "c" and "pip". Its black brush is a start value; build() gives the two
    // clips their own colours.
    QString colorItem()
    {
        MediaLibraryItem item;
        item.clipType = Enums::ColorClip;
        item.uuid = QUuid::createUuid().toString();
        item.brush = QBrush(Qt::black);
        m_document.libraryModel()->mergeItems({item});
        return item.uuid;
    }

    // Takes a length, not an end time. The name is recorded even when creation fails, but the
    // false result makes build() stop before the name is used.
    bool add(const QString &name, Enums::ClipType type, const QString &track, const QString &libUuid, qint64 startMs,
             qint64 lengthMs)
    {
        const QString uuid = m_document.createClip(type, track, libUuid, ms(startMs), ms(lengthMs));
        m_uuids.insert(name, uuid);
        return !uuid.isEmpty();
    }

    // The clip must have been added under this name first, since its uuid is looked up here.
    void set(const QString &name, const QString &key, const QVariant &value)
    {
        m_document.setClipProperty(uuid(name), key, value, Enums::DontMerge);
    }

    // Works in two passes, clips first and properties second, because several properties hold the
    // uuids of other clips. If a clip cannot be made, it returns before any property is set.
    bool build()
    {
        const QString main = m_document.mainVideoTrack(true);
        const QString upper = m_document.addTrack(Enums::VideoTrack, QString());
        const QString effects = m_document.effectTrackAbove(main);
        const QString titles = m_document.textTrackAbove(main);
        const QString transitions = m_document.transitionsTrackAbove(main);
        const MediaLibraryItem photo = mediaItem(Enums::PhotoClip, photoPath(), Time());
        const MediaLibraryItem video = mediaItem(Enums::VideoClip, videoPath(), ms(VideoEndMs - VideoStartMs));

        // The made && chain stops creating clips after the first failure.
        bool made = add("a", Enums::PhotoClip, main, photo.uuid, 0, PhotoEndMs);
        made = made && add("zoom", Enums::EffectClip, effects, presetItem(Enums::EffectClip), 0, PhotoEndMs);
        made = made && add("bw", Enums::EffectClip, effects, presetItem(Enums::EffectClip), 0, PhotoEndMs);
        made = made && add("title", Enums::TextClip, titles, presetItem(Enums::TextClip), 0, TitleEndMs);
        // 1750 - 750 = 1000 ms, the full length of the generated video, so the clip needs no
        // trimming.
        made = made && add("b", Enums::VideoClip, upper, video.uuid, VideoStartMs, VideoEndMs - VideoStartMs);
        made = made && add("tr", Enums::TransitionClip, transitions, presetItem(Enums::TransitionClip), VideoStartMs,
                           PhotoEndMs - VideoStartMs);
        const QString color = colorItem();
        // Starts where "b" ends. From 1000 to 1750 ms the main track is empty and the video on the
        // upper track stands alone.
        made = made && add("c", Enums::ColorClip, main, color, VideoEndMs, ColorEndMs - VideoEndMs);
        made = made && add("pip", Enums::ColorClip, upper, color, VideoEndMs, ColorEndMs - VideoEndMs);
        if (!made)
            return false;

        // The zoom, the filter and the dissolve all store their shader id under this one key.
        // Placing the helper clips on their tracks is followed by listing their uuids in
        // properties of "a", so both sides must be kept in step.
        const QString shaderKey = QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}");
        set("zoom", PropertyKeys::EffectProperties,
            QVariantHash{{shaderKey, zoomShader()},
                         {QStringLiteral("{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}"),
                          QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}")},
                         {QStringLiteral("{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}"), 32},
                         {QStringLiteral("{77B98755-32A2-40C9-8CB1-A70F51215DF3}"), 4}});
        set("bw", PropertyKeys::EffectProperties, QVariantHash{{shaderKey, blackAndWhiteShader()}});
        set("a", PropertyKeys::MotionEffects, QStringList{uuid("zoom")});
        set("a", PropertyKeys::VideoEffects, QStringList{uuid("bw")});
        set("title", PropertyKeys::Html, QStringLiteral("Привет"));
        set("title", PropertyKeys::TextPreset, QString::fromLatin1(TextPresetIds::Classic));
        set("a", PropertyKeys::TextEffects, QStringList{uuid("title")});

        // The dissolve is described twice: here on "a", with its length and the clip it overlaps,
        // and on the clip "tr", whose path joins the uuids of "a" and "b" with an underscore. A
        // change of the pair or the length has to reach both.
        TransitionInfo dissolve;
        dissolve.dur = ms(PhotoEndMs - VideoStartMs);
        dissolve.overlappedClip = uuid("b");
        dissolve.libUuid = presetItem(Enums::TransitionClip);
        set("a", PropertyKeys::RightTransition, QVariant::fromValue(dissolve));
        set("tr", PropertyKeys::TransitionPath, QString(uuid("a") + QLatin1Char('_') + uuid("b")));
        set("tr", PropertyKeys::EffectProperties, QVariantHash{{shaderKey, dissolveShader()}});

        set("c", PropertyKeys::Brush, QVariant::fromValue(QBrush(QColor(colorClipColor()))));
        set("pip", PropertyKeys::Brush, QVariant::fromValue(QBrush(QColor(pipColor()))));
        set("pip", PropertyKeys::PiP, true);
        ClipProperties::PiPGeometryStruct geometry;
        // The box's centre counts from the top of the upright frame; the frame is held bottom-up.
        geometry.x = PipX;
        // Flips the axis: 0.3 from the top becomes 0.7 from the bottom. Without it the box would
        // land in the lower part of the picture.
        geometry.y = 1.0 - PipY;
        geometry.width = PipSide;
        geometry.height = PipSide;
        geometry.shapeType = Enums::Rect;
        set("pip", PropertyKeys::PiPGeometry, QVariant::fromValue(geometry));
        set("c", PropertyKeys::LinkedClips, QStringList{uuid("pip")});
        return true;
    }

    QString m_folder;
    Document m_document;
    QHash<QString, QString> m_uuids;
    // Stays false unless both steps of the constructor succeed.
    bool m_valid = false;
};

} // namespace kvtest
