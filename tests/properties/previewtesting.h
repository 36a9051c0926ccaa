// Shared by the crop editor's and the filters page's tests: a project of one video clip whose media
// the test writes with the ffmpeg program (four coloured quadrants), the real player core composing
// it silently on the GL device, registered as the main window's preview, and ffmpeg's own decode
// of the video as the reference picture.
#pragma once

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/engine/passwatch.h"
#include "tests/support/mediafiles.h"
#include "tests/support/pausedpreviewplayer.h"
#include "uilib/capplicaiton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>

namespace previewtest {

// The quadrants of the picture, upright: top left, top right, bottom left, bottom right.
inline QColor quadrant(int index)
{
    static const QColor colors[4] = {QColor(220, 40, 40), QColor(40, 190, 60), QColor(40, 60, 210),
                                     QColor(235, 215, 40)};
    return colors[index];
}

constexpr int VideoWidth = 320;
constexpr int VideoHeight = 180;

// One second of the quadrant picture as lossless H.264, and ffmpeg's decode of its first frame.
inline bool writeQuadrantVideo(const QString &folder, QString *videoPath, QImage *decoded)
{
    QImage picture(VideoWidth, VideoHeight, QImage::Format_RGB32);
    QPainter painter(&picture);
    const int w = VideoWidth / 2;
    const int h = VideoHeight / 2;
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRect((i % 2) * w, (i / 2) * h, w, h), quadrant(i));
    painter.end();
    const QString png = folder + QStringLiteral("/quadrants.png");
    *videoPath = folder + QStringLiteral("/quadrants.mp4");
    const QString reference = folder + QStringLiteral("/reference.png");
    if (!picture.save(png))
        return false;
    if (!kvtest::runFfmpeg({QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"),
                            QStringLiteral("15"), QStringLiteral("-i"), png, QStringLiteral("-t"), QStringLiteral("1"),
                            QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), QStringLiteral("-qp"), QStringLiteral("0"),
                            QStringLiteral("-pix_fmt"), QStringLiteral("yuv444p"), *videoPath}))
        return false;
    if (!kvtest::runFfmpeg(
            {QStringLiteral("-i"), *videoPath, QStringLiteral("-frames:v"), QStringLiteral("1"), reference}))
        return false;
    *decoded = QImage(reference).convertToFormat(QImage::Format_RGB32);
    return !decoded->isNull();
}

inline bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Turns the event loop until the condition holds or ten seconds pass.
inline bool processEventsUntil(const std::function<bool()> &condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.hasExpired(10000))
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A project of the quadrant video from 0 to 1 s on the main video track, and the player core that
// previews it, registered for the crop editor as the main window's player: one that stays paused and
// seeks its core.
class PreviewProject : public kvtest::PausedPreviewPlayer
{
public:
    PreviewProject()
        : settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
        , document(DocType::Pro, 16.0 / 9.0)
    {
        app()->setSettings(&settings);
        // No sound device: the core plays silently on the clock below.
        settings.setAudioRenderDevice(QStringLiteral("kv_no_such_sink"));
        settings.setPreviewQuality(UiEnums::Lowest);
        valid = writeQuadrantVideo(folder.path(), &videoPath, &reference);
        MediaLibraryItem item;
        item.clipType = Enums::VideoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(videoPath);
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(1000)));
        item.properties.insert(PropertyKeys::ImageSize, QSize(VideoWidth, VideoHeight));
        document.libraryModel()->mergeItems({item});
        clipUuid = document.createClip(Enums::VideoClip, document.mainVideoTrack(true), item.uuid, Time(0),
                                       Time::fromMsecs(1000));
        valid = valid && !clipUuid.isEmpty();
    }
    ~PreviewProject() override
    {
        core.reset();
        app()->setSettings(nullptr);
    }

    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    // Starts the core on the document at 0.
    void startCore()
    {
        core = QSharedPointer<playercore>::create();
        core->setMillisecondSource([] { return qint64(0); });
        core->setPassObserver(watch.observer());
        core->init();
        core->onDocumentChanged(&document);
        core->onAspectChanged(16.0 / 9.0);
        core->setCurrentPosition(0);
    }

    // Waits for the frame-cache thread to present a composed frame that satisfies the condition.
    bool waitForFrontFrame(const std::function<bool(const QImage &)> &condition)
    {
        mediaprocessor *processor = core->mediaProcessor();
        return processEventsUntil([processor, &condition] {
            const std::shared_ptr<QImage> front = processor->frontFrame();
            const bool ready = front && !front->isNull() && condition(*front);
            processor->releaseFrontFrame();
            return ready;
        });
    }

    DocClipPtr clip() const { return document.clip(clipUuid); }

    QTemporaryDir folder;
    SettingsProvider settings;
    Document document;
    QString videoPath;
    QImage reference;
    QString clipUuid;
    bool valid = false;
    PassWatch watch;
};

} // namespace previewtest
