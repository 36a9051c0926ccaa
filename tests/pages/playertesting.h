// Shared by the player page's tests: a fixture that runs each case under the editor's theme with the
// case's own settings, and a project of real media made by the ffmpeg program (three video clips in a
// row and an audio clip), followed by a player whose engine plays silently on the case's clock.
#pragma once

#include "document/docclip.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "tests/engine/passwatch.h"
#include "tests/support/mediafiles.h"
#include "tests/widgets/themetesting.h"
#include "uilib/capplicaiton.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <memory>

namespace playertest {

inline const QString &missingSink()
{
    static const QString name = QStringLiteral("kv_no_such_sink");
    return name;
}

// A clip of `seconds` of 320x180 test picture at 30 frames a second, with or without a tone.
inline bool makeVideo(const QString &path, int seconds, bool withSound)
{
    QStringList arguments = {QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                             QStringLiteral("testsrc2=s=320x180:r=30:d=%1").arg(seconds)};
    if (withSound)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=f=440:d=%1").arg(seconds);
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("ultrafast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    if (withSound)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac");
    arguments << path;
    return kvtest::runFfmpeg(arguments);
}

inline MediaLibraryItem libraryItem(Enums::ClipType type, const QString &path, int seconds, bool sound)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(Time::fromMsecs(seconds * 1000)));
    if (type == Enums::VideoClip)
        item.properties.insert(PropertyKeys::ImageSize, QSize(320, 180));
    item.properties.insert(PropertyKeys::HasAudioSubtrack, sound);
    return item;
}

// Three 2 s clips of one 4 s video on the main track (0-2, 2-4, 4-6 s, each the first 2 s of it) and a 6 s sound on a
// track of its own.
struct ThreeClipProject
{
    explicit ThreeClipProject(const QString &folder)
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        const QString video = folder + QStringLiteral("/clip.mp4");
        const QString sound = folder + QStringLiteral("/sound.m4a");
        valid = makeVideo(video, 4, true) &&
                kvtest::runFfmpeg({QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), QStringLiteral("sine=f=660:d=6"), QStringLiteral("-c:a"),
                                   QStringLiteral("aac"), sound});
        const MediaLibraryItem picture = libraryItem(Enums::VideoClip, video, 4, true);
        const MediaLibraryItem tune = libraryItem(Enums::AudioClip, sound, 6, true);
        doc.libraryModel()->mergeItems({picture, tune});
        const QString track = doc.mainVideoTrack(true);
        for (int i = 0; i < 3; ++i) {
            clips << doc.createClip(Enums::VideoClip, track, picture.uuid, Time::fromMsecs(2000 * i),
                                    Time::fromMsecs(2000), {});
            valid = valid && !clips.last().isEmpty();
            // A new clip takes its whole media; each is cut to 2 s before the next comes.
            doc.setClipProperty(clips.last(), PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(2000)),
                                Enums::DontMerge);
        }
        audioTrack = doc.addTrack(Enums::AudioTrack, QString());
        audioClip = doc.createClip(Enums::AudioClip, audioTrack, tune.uuid, Time(0), Time(), {});
        valid = valid && !audioClip.isEmpty();
    }

    DocClipPtr clip(int index) const { return doc.clip(clips.value(index)); }

    Document doc;
    QStringList clips;
    QString audioTrack;
    QString audioClip;
    bool valid = false;
};

class PlayerTest : public themetest::ThemeTest
{
protected:
    PlayerTest()
        : settings(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
    }

    void SetUp() override
    {
        ThemeTest::SetUp();
        app()->setSettings(&settings);
        settings.setAudioRenderDevice(missingSink());
    }
    void TearDown() override
    {
        player.reset();
        project.reset();
        app()->setSettings(nullptr);
        ThemeTest::TearDown();
    }

    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    void makePlayer()
    {
        player = std::make_unique<Player>(nullptr, [this](playercore *core) {
            core->setMillisecondSource([this] { return nowMs.load(); });
            core->setPassObserver(watch.observer());
        });
        player->resize(800, 500);
    }

    // The player on the three-clip project.
    void openProject()
    {
        project = std::make_unique<ThreeClipProject>(folder.path());
        ASSERT_TRUE(project->valid);
        makePlayer();
        player->rebind(&project->doc);
        ASSERT_TRUE(waitForPicture()) << "the engine never showed the project";
    }

    // Waits until the engine's thread took the document and composed the picture of the position.
    bool waitForPicture()
    {
        mediaprocessor *processor = player->playerCore()->mediaProcessor();
        return watch.waitUntil([processor] {
            const std::shared_ptr<QImage> front = processor->frontFrame();
            const bool ready = front && !front->isNull();
            processor->releaseFrontFrame();
            return ready;
        });
    }

    QTemporaryDir folder;
    SettingsProvider settings;
    std::atomic<qint64> nowMs{0};
    PassWatch watch;
    std::unique_ptr<ThreeClipProject> project;
    std::unique_ptr<Player> player;
};

} // namespace playertest

// Times in failure messages, in milliseconds.
inline void PrintTo(const Time &time, std::ostream *out)
{
    if (time.isValid())
        *out << double(time.ticks()) / Time::TicksPerMsec << " ms";
    else
        *out << "invalid";
}
