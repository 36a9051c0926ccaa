// Shared by the toolbar popups' tests: the editor's theme, a main window that owns the popups, a
// player that counts its pauses, a settings file of the case's own, and a project whose library
// holds a photo, a sound and the built-in silence.
#pragma once

#include "document/document.h"
#include "document/settingsprovider.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "properties/iplayerpause.h"
#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace poptest {

// The shell's player as the popups reach it: counts the pauses asked for. Registered for its life.
class CountingPlayer : public IPlayerPause
{
public:
    CountingPlayer() { IPlayerPause::setInstance(this); }
    ~CountingPlayer() override { IPlayerPause::setInstance(nullptr); }
    void pausePlayer() override { ++pauses; }

    int pauses = 0;
};

// Ticks of 100 ns in a millisecond, as the project file counts time.
constexpr qint64 kTicksPerMsec = 10000;

inline Time ms(qint64 msecs)
{
    return Time::fromMsecs(msecs);
}

// One changeClipPropertyRequest as the timeline receives it.
struct Request
{
    QString clipUuid;
    QString property;
    QVariant value;
};

inline QList<Request> requests(const QSignalSpy &spy)
{
    QList<Request> list;
    for (const QList<QVariant> &arguments : spy)
        list.append({arguments.at(0).toString(), arguments.at(1).toString(), arguments.at(2).value<QVariant>()});
    return list;
}

// The buttons of a menu's item layout, top to bottom, shown or not.
inline QList<CButton *> menuButtons(CWindowMenu *menu)
{
    QList<CButton *> buttons;
    QBoxLayout *layout = menu->itemLayout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *button = qobject_cast<CButton *>(layout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

// Lets the queued clicks, toggles and pauses arrive.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

inline void click(QWidget *widget)
{
    kvtest::userClick(widget);
    settle();
}

class PopupTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsFile(), QSettings::IniFormat);
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setGeometry(0, 0, 800, 600);
        mainWindow->show();
        CSystemTools::instance().setMainWindow(mainWindow.get());
        makeProject();
    }

    void TearDown() override
    {
        // The popups are the main window's children and go with it.
        CSystemTools::instance().setMainWindow(nullptr);
        mainWindow.reset();
        doc.reset();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
        settings.reset();
        ThemeTest::TearDown();
    }

    // A button in the main window's toolbar row, shown.
    template<class Button> Button *place(Button *button, int x = 380, int y = 300)
    {
        button->setParent(mainWindow.get());
        button->move(x, y);
        button->show();
        settle();
        return button;
    }

    QString settingsFile() const { return settingsDir.filePath(QStringLiteral("settings.ini")); }

    // What the settings file holds under the key, read by a reader of its own; invalid when absent.
    QVariant storedValue(const char *key)
    {
        settings->sync();
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QLatin1String(key));
    }

    void makeProject()
    {
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        photo.clipType = Enums::PhotoClip;
        photo.uuid = QUuid::createUuid().toString();
        photo.file = QFileInfo(QStringLiteral("/media/photo.jpg"));
        photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 480));
        silence.clipType = Enums::AudioClip;
        silence.uuid = MediaItemsUuids::SilenceItem;
        sound.clipType = Enums::AudioClip;
        sound.uuid = QUuid::createUuid().toString();
        sound.file = QFileInfo(QStringLiteral("/media/sound.mp3"));
        sound.properties.insert(PropertyKeys::Duration, QVariant::fromValue(ms(20000)));
        doc->libraryModel()->mergeItems({photo, silence, sound});
        videoTrack = doc->mainVideoTrack(true);
        audioTrack = doc->mainAudioTrack(true);
    }

    DocClipPtr addPhoto(Time position, Time duration)
    {
        return doc->clip(doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, position, duration));
    }

    DocClipPtr addAudio(const MediaLibraryItem &item, Time position, Time duration)
    {
        return doc->clip(doc->createClip(Enums::AudioClip, audioTrack, item.uuid, position, duration));
    }

    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<Document> doc;
    MediaLibraryItem photo;
    MediaLibraryItem silence;
    MediaLibraryItem sound;
    QString videoTrack;
    QString audioTrack;
    CountingPlayer player;
};

} // namespace poptest
