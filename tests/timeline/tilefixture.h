#pragma once

#include "document/docclip.h"
#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/mediafiles.h"
#include "timeline/simpletimelineclipwidget.h"
#include "widgets/themeinstaller.h"
#include "widgets/thumbcache.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Timeline tiles hosted in a plain black widget shown on the offscreen screen, over a project whose
// media the ffmpeg program made: a video whose brightness rises 25 levels a second (so a picture
// tells the time it was taken at), a 4:3 photo, a tone, a colour and the silence item.
namespace tiletest {

inline QString mediaFolder()
{
    static QTemporaryDir dir;
    return dir.path() + QLatin1Char('/');
}

// Grey level 25 x t, 320 x 180, 25 frames a second, 8 seconds.
inline QString rampVideo()
{
    const QString path = mediaFolder() + QStringLiteral("ramp.mp4");
    if (!QFileInfo::exists(path))
        kvtest::runFfmpeg({"-f", "lavfi", "-i", "nullsrc=s=320x180:r=25:d=8,geq=lum='25*T':cb=128:cr=128", "-c:v",
                           "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", path});
    return path;
}

inline QString photo()
{
    const QString path = mediaFolder() + QStringLiteral("photo.png");
    if (!QFileInfo::exists(path))
        kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:duration=1", "-frames:v", "1", path});
    return path;
}

inline QString tone()
{
    const QString path = mediaFolder() + QStringLiteral("tone.mp3");
    if (!QFileInfo::exists(path))
        kvtest::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=4", "-c:a", "libmp3lame", path});
    return path;
}

// The mean grey of a square in the middle of a picture (device pixels).
inline double centreGrey(const QImage &image, int side = 30)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const QRect square(gray.width() / 2 - side / 2, gray.height() / 2 - side / 2, side, side);
    double sum = 0;
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x)
            sum += qGray(gray.pixel(x, y));
    return sum / (square.width() * square.height());
}

template<typename Condition> bool processEventsUntil(Condition condition, int timeoutMs = 60000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class TileFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool themed = (ThemeInstaller::install(QCoreApplication::instance()), true);
        Q_UNUSED(themed);
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        videoTrack = doc->mainVideoTrack(true);
        audioTrack = doc->mainAudioTrack(true);
        videoItem = addItem(Enums::VideoClip, rampVideo(), QStringLiteral("ramp"), 8000, QSize(320, 180));
        photoItem = addItem(Enums::PhotoClip, photo(), QStringLiteral("photo"), -1, QSize(640, 480));
        soundItem = addItem(Enums::AudioClip, tone(), QStringLiteral("Tone of four seconds"), 4000, QSize());
        MediaLibraryItem colour;
        colour.clipType = Enums::ColorClip;
        colour.uuid = QUuid::createUuid().toString();
        colour.title = QStringLiteral("white");
        colour.brush = QBrush(Qt::white);
        silence.clipType = Enums::AudioClip;
        silence.uuid = SimpleTimelineClipWidget::SilenceItemUuid;
        missing.clipType = Enums::VideoClip;
        missing.uuid = QUuid::createUuid().toString();
        missing.title = QStringLiteral("gone");
        missing.file = QFileInfo(mediaFolder() + QStringLiteral("gone.mp4"));
        missing.fileMissing = true;
        missing.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(5000)));
        doc->libraryModel()->mergeItems({colour, silence, missing});
        colourUuid = colour.uuid;

        host = std::make_unique<QWidget>();
        host->setAutoFillBackground(true);
        QPalette palette = host->palette();
        palette.setColor(QPalette::Window, Qt::black);
        host->setPalette(palette);
        host->resize(900, 260);
        host->show();
    }

    void TearDown() override
    {
        host.reset();
        // Deferred deletions of buttons and menus go before the document does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        doc.reset();
    }

    QString addItem(Enums::ClipType type, const QString &path, const QString &title, qint64 durationMs,
                    const QSize &imageSize)
    {
        MediaLibraryItem item;
        item.clipType = type;
        item.uuid = QUuid::createUuid().toString();
        item.title = title;
        item.file = QFileInfo(path);
        if (durationMs >= 0)
            item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(durationMs)));
        if (imageSize.isValid())
            item.properties.insert(PropertyKeys::ImageSize, imageSize);
        doc->libraryModel()->mergeItems({item});
        return item.uuid;
    }

    DocClipPtr addClip(Enums::ClipType type, const QString &libUuid, qint64 posMs, qint64 durationMs,
                       const Document::PropertyHash &properties = Document::PropertyHash())
    {
        const QString track = type == Enums::AudioClip ? audioTrack : videoTrack;
        const QString uuid =
            doc->createClip(type, track, libUuid, Time::fromMsecs(posMs), Time::fromMsecs(durationMs), properties);
        return doc->clip(uuid);
    }

    void set(const DocClipPtr &clip, QLatin1String key, const QVariant &value)
    {
        doc->setClipProperty(clip->uuid(), key, value, Enums::DontMerge);
    }

    // A tile placed in the host at x, the width of a picture tile or the given width, 220 high for
    // picture tiles and 26 for strips.
    SimpleTimelineClipWidget *tile(const DocClipPtr &clip, int x = 0, int width = -1)
    {
        auto *t = new SimpleTimelineClipWidget(doc.get(), clip, host.get(), host.get());
        const QSize hint = t->sizeHint();
        t->setGeometry(x, 10, width > 0 ? width : hint.width(), hint.height());
        t->show();
        return t;
    }

    // What the user sees of the tile now (device pixels; the offscreen screen has ratio 1).
    static QImage picture(SimpleTimelineClipWidget *t)
    {
        return t->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Paints until the tile shows a real thumbnail (the cache repaints it when one arrives).
    static bool waitForThumbnail(SimpleTimelineClipWidget *t)
    {
        return processEventsUntil([&] {
            picture(t);
            return t->thumbnailState() == ThumbCache::ThumbReady;
        });
    }

    std::unique_ptr<Document> doc;
    std::unique_ptr<QWidget> host;
    QString videoTrack;
    QString audioTrack;
    QString videoItem;
    QString photoItem;
    QString soundItem;
    QString colourUuid;
    MediaLibraryItem silence;
    MediaLibraryItem missing;
};

} // namespace tiletest
