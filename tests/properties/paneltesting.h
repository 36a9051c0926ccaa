// Shared by the properties panel's and the title page's tests: a project of real media made by the
// ffmpeg program (a 60 s video with sound, a grey photo and a sound on the audio track), a real
// preview player on it whose engine runs on the case's clock, the player registered for the pages,
// a settings file of the case's own and the undo stack read back step by step.
#pragma once

#include "app/application.h"
#include "document/clippropertycommand.h"
#include "document/docclip.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "pages/player.h"
#include "properties/ipreviewplayer.h"
#include "storage/textpresetsrepository.h"
#include "tests/pages/playertesting.h"
#include "tests/properties/popuptesting.h"
#include "tests/properties/propertyeditortesting.h"
#include "tests/support/mediafiles.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoStack>

#include <memory>

namespace paneltest {

// The shell's answer over the main window's player, as the pages reach it.
class PlayerAdapter : public IPreviewPlayer
{
public:
    explicit PlayerAdapter(Player *player)
        : m_player(player)
    {
        IPreviewPlayer::setInstance(this);
    }
    ~PlayerAdapter() override { IPreviewPlayer::setInstance(nullptr); }

    State state() const override { return State(m_player->state()); }
    Time currentPosition() const override { return m_player->currentPosition(); }
    void pause() override { m_player->pause(); }
    void setCurrentPosition(const Time &position) override { m_player->setCurrentPosition(position); }
    void play() override { m_player->setState(Player::Playing); }
    QMetaObject::Connection connectStateChanged(QObject *receiver, std::function<void()> slot) override
    {
        return QObject::connect(m_player, &Player::stateChanged, receiver, [slot](Player::State) { slot(); });
    }
    QSharedPointer<playercore> playerCore() const override { return m_player->playerCore(); }

private:
    Player *m_player = nullptr;
};

// The popups' helper: suites batched into one file must see one function of this name.
using poptest::ms;

// One step of the undo stack as a user reads it, with the keys of the property changes it holds in
// order (a step of one change holds its own key).
struct Step
{
    QString text;
    QStringList keys;
};

inline void collectKeys(const QUndoCommand *command, QStringList &keys)
{
    if (auto *change = dynamic_cast<const ClipPropertyCommand *>(command))
        keys << change->key();
    for (int i = 0; i < command->childCount(); ++i)
        collectKeys(command->child(i), keys);
}

inline QList<Step> steps(const QUndoStack *stack)
{
    QList<Step> list;
    for (int i = 0; i < stack->count(); ++i) {
        Step step{stack->text(i), {}};
        collectKeys(stack->command(i), step.keys);
        list << step;
    }
    return list;
}

// The application as the project and the pages reach it: the case's project is the current one, and
// the title library holds every shipped text preset (the application fills its own only once the
// engine has started).
class ProjectHost : public IDocumentHost
{
public:
    explicit ProjectHost(Document *document)
        : m_document(document)
        , m_previous(IDocumentHost::instance())
    {
        TextPresetsRepository presets(false);
        m_textPresets.setRepository(&presets);
        IDocumentHost::setInstance(this);
    }
    ~ProjectHost() override { IDocumentHost::setInstance(m_previous); }

    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override { m_document = document; }
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        if (type == Enums::TextClip)
            return const_cast<MediaLibraryModel *>(&m_textPresets);
        return m_previous ? m_previous->modelByClipType(type) : nullptr;
    }
    void setAutosaveSuspended(bool) override {}

private:
    Document *m_document = nullptr;
    IDocumentHost *m_previous = nullptr;
    MediaLibraryModel m_textPresets;
};

// The project's media files, made once a process by the ffmpeg program: the cases only read them.
class PanelMedia
{
public:
    static const PanelMedia &instance()
    {
        static const PanelMedia media;
        return media;
    }

    QString video;
    QString photo;
    QString sound;
    bool made = false;

private:
    PanelMedia()
    {
        video = m_folder.filePath(QStringLiteral("clip.mp4"));
        photo = m_folder.filePath(QStringLiteral("grey.png"));
        sound = m_folder.filePath(QStringLiteral("sound.m4a"));
        made =
            m_folder.isValid() &&
            kvtest::runFfmpeg({"-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=5:d=60", "-f", "lavfi", "-i",
                               "sine=f=440:d=60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                               "-c:a", "aac", video}) &&
            kvtest::runFfmpeg({"-y", "-f", "lavfi", "-i", "color=c=0x646464:s=320x180:d=1", "-frames:v", "1", photo}) &&
            kvtest::runFfmpeg({"-y", "-f", "lavfi", "-i", "sine=f=660:d=10", "-c:a", "aac", sound});
    }

    QTemporaryDir m_folder;
};

// A 60 s video with a tone (5 frames a second), a flat grey photo and a 10 s sound, all 320x180.
struct PanelProject
{
    static constexpr int VideoSeconds = 60;
    static constexpr int PhotoSeconds = 5;
    static QRgb photoGrey() { return qRgb(100, 100, 100); }

    PanelProject()
        : doc(DocType::Pro, 16.0 / 9.0)
    {
        const PanelMedia &media = PanelMedia::instance();
        const QString &video = media.video;
        const QString &photo = media.photo;
        const QString &sound = media.sound;
        valid = media.made;
        const MediaLibraryItem videoItem = playertest::libraryItem(Enums::VideoClip, video, VideoSeconds, true);
        MediaLibraryItem photoItem;
        photoItem.clipType = Enums::PhotoClip;
        photoItem.uuid = QUuid::createUuid().toString();
        photoItem.file = QFileInfo(photo);
        photoItem.properties.insert(PropertyKeys::ImageSize, QSize(320, 180));
        const MediaLibraryItem soundItem = playertest::libraryItem(Enums::AudioClip, sound, 10, true);
        doc.libraryModel()->mergeItems({videoItem, photoItem, soundItem});
        mainTrack = doc.mainVideoTrack(true);
        videoClip = doc.createClip(Enums::VideoClip, mainTrack, videoItem.uuid, Time(0), ms(VideoSeconds * 1000));
        photoClip = doc.createClip(Enums::PhotoClip, mainTrack, photoItem.uuid, ms(VideoSeconds * 1000),
                                   ms(PhotoSeconds * 1000));
        audioTrack = doc.addTrack(Enums::AudioTrack, QString());
        audioClip = doc.createClip(Enums::AudioClip, audioTrack, soundItem.uuid, Time(0), ms(10000));
        valid = valid && !videoClip.isEmpty() && !photoClip.isEmpty() && !audioClip.isEmpty();
        // The project as built is where every case starts: its history begins after it.
        doc.undoStack()->clear();
    }

    DocClipPtr clip(const QString &uuid) const { return doc.clip(uuid); }

    Document doc;
    QString mainTrack;
    QString audioTrack;
    QString videoClip;
    QString photoClip;
    QString audioClip;
    bool valid = false;
};

class PanelTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        settings = std::make_unique<SettingsProvider>(settingsFile(), QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        settings->setAudioRenderDevice(playertest::missingSink());
        project = std::make_unique<PanelProject>();
        ASSERT_TRUE(project->valid);
        host = std::make_unique<ProjectHost>(&project->doc);
    }

    void TearDown() override
    {
        adapter.reset();
        player.reset();
        host.reset();
        project.reset();
        Application::instance()->setSettings(nullptr);
        settings.reset();
        ThemeTest::TearDown();
    }

    // The preview player on the project, registered for the pages, showing its first picture.
    void openPlayer()
    {
        player = std::make_unique<Player>(nullptr, [this](playercore *core) {
            core->setMillisecondSource([this] { return nowMs.load(); });
            core->setPassObserver(watch.observer());
        });
        player->resize(640, 400);
        player->rebind(&project->doc);
        adapter = std::make_unique<PlayerAdapter>(player.get());
        ASSERT_TRUE(waitForFrame([](const QImage &) { return true; })) << "the engine never showed the project";
    }

    // Waits until the engine's thread composed a frame that passes the check (the player then paints it).
    bool waitForFrame(const std::function<bool(const QImage &)> &check)
    {
        mediaprocessor *processor = player->playerCore()->mediaProcessor();
        const auto passed = [processor, &check] {
            const std::shared_ptr<QImage> front = processor->frontFrame();
            const bool ok = front && !front->isNull() && check(*front);
            processor->releaseFrontFrame();
            return ok;
        };
        // The player asks the engine for a new frame on its next event-loop turn after an edit, so
        // the loop turns between the engine's passes (each at least every 200 ms); 20 s at most.
        for (int turn = 0; turn < 100; ++turn) {
            QApplication::processEvents();
            if (watch.waitUntil(passed, 200))
                return true;
        }
        return false;
    }

    QString settingsFile() const { return folder.filePath(QStringLiteral("settings.ini")); }

    // What the settings file holds under the key, read by a reader of its own; invalid when absent.
    QVariant storedValue(const QString &key)
    {
        settings->sync();
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(key);
    }

    QUndoStack *undoStack() const { return project->doc.undoStack(); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<PanelProject> project;
    std::unique_ptr<ProjectHost> host;
    petest::ListViews views;
    std::atomic<qint64> nowMs{0};
    PassWatch watch;
    std::unique_ptr<Player> player;
    std::unique_ptr<PlayerAdapter> adapter;
};

} // namespace paneltest
