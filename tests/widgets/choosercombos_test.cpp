// The aspect-ratio button and the audio-device combo as a user opens and clicks them, on the offscreen
// platform under the editor's theme. The device combo lists the sinks and sources of a real sound
// server of the case's own (a PulseAudio daemon on null sinks), compared with what pactl reports,
// and writes its choice to a real settings file.
#include "widgets/aspectratiobutton.h"
#include "widgets/audiodevicescombo.h"

#include "document/settingsprovider.h"
#include "tests/support/privatepulseserver.h"
#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/capplicaiton.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The item buttons of a combo's menu, top to bottom.
QList<CButton *> comboMenuButtons(CComboBase &combo)
{
    QList<CButton *> buttons;
    QBoxLayout *layout = combo.menu()->itemLayout();
    for (int i = 0; i < layout->count(); ++i) {
        // A layout item that holds no widget, such as a stretch, gives a null widget(). The cast
        // turns that, and a widget of another class, into null, so both are left out.
        if (auto *button = qobject_cast<CButton *>(layout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

// Texts keep the menu's order. Callers count on the default item standing first: deviceTexts()
// drops index 0 and takes the rest as devices.
QStringList comboMenuTexts(CComboBase &combo)
{
    QStringList texts;
    for (CButton *button : comboMenuButtons(combo))
        texts.append(button->text());
    return texts;
}

// Opens the combo's menu and clicks the item showing the text, as a user does.
void pickComboItem(CComboBase &combo, const QString &text)
{
    kvtest::userClick(&combo);
    QApplication::processEvents();
    // A fatal assertion leaves only this helper, not the test that called it. After a failure here
    // the caller still runs its next lines, so the first failure reported is the one to read.
    ASSERT_TRUE(combo.menu()->isVisible());
    for (CButton *button : comboMenuButtons(combo)) {
        if (button->text() == text) {
            kvtest::userClick(button);
            QApplication::processEvents();
            // Returning at once keeps the loop away from buttons the click may have affected and
            // skips the FAIL() below, which is reached only when no text matched exactly.
            return;
        }
    }
    FAIL() << "no item " << text.toStdString();
}

// Gives each test a fresh settings file in a temporary directory, a provider installed in the
// application, and a host window for combos that are to be clicked. GoogleTest builds a new
// fixture for every test, so a stored choice never carries over to the next one.
class ChooserCombos : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsFile(), QSettings::IniFormat);
        // The application gets a bare pointer while the fixture keeps ownership, so TearDown() has
        // to take it back before the provider is destroyed. The cast is not checked: the running
        // application must be a CApplicaiton.
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        host = std::make_unique<QWidget>();
        host->setGeometry(100, 100, 420, 200);
    }

    void TearDown() override
    {
        // The order matters. Destroying the host first also destroys the combos that place() gave
        // it, while the settings are still installed; then the application lets go of the
        // provider, and only then is the provider deleted.
        host.reset();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
        settings.reset();
        ThemeTest::TearDown();
    }

    QString settingsFile() const { return settingsDir.filePath(QStringLiteral("settings.ini")); }

    // What the settings file holds under the key, read by a reader of its own.
    QString storedValue(const char *key)
    {
        // Changes may still be held in memory, so they are written out before the second reader
        // opens the file.
        settings->sync();
        QSettings file(settingsFile(), QSettings::IniFormat);
        return file.value(QLatin1String(key)).toString();
    }

    // Hands the combo to the host, which deletes it in TearDown(), so the combo must come from
    // new. A combo placed later gets the same rectangle and lies above the earlier one.
    void place(CComboBase *combo)
    {
        combo->setParent(host.get());
        combo->setGeometry(10, 10, 300, 30);
        // setParent() hides a widget, so it has to be shown again explicitly.
        combo->show();
        host->show();
        QApplication::processEvents();
    }

    // Declared before the provider and the host, so it is destroyed after them and the directory
    // outlives whatever uses the file in it.
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<QWidget> host;
};

// A sound server of the case's own, so that sinks can come and go.
class AudioDevicesComboWithServer : public ChooserCombos
{
protected:
    void SetUp() override
    {
        ChooserCombos::SetUp();
        // Without a daemon the test is skipped, unless the environment promises one: then a failed
        // start is an error, so that a broken setup can't pass as a row of skips.
        if (!server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
    }

    // Name and description of each sink or source, as pactl lists them (monitors left out).
    QList<QPair<QString, QString>> listedByPactl(const char *kind)
    {
        QList<QPair<QString, QString>> devices;
        const QList<QByteArray> lines = server.pactl({QStringLiteral("list"), QLatin1String(kind)}).split('\n');
        // Carried from one line to the next: pactl prints a device's name before its description,
        // so a description belongs to the last name seen. "Name: kv_mic" followed by "Description:
        // KvMic" gives the pair (kv_mic, KvMic); 6 and 13 are the lengths of the two prefixes.
        QString name;
        for (const QByteArray &raw : lines) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("Name: ")))
                name = line.mid(6);
            else if (line.startsWith(QLatin1String("Description: ")) && !name.endsWith(QLatin1String(".monitor")))
                devices.append({name, line.mid(13)});
        }
        return devices;
    }

    // Returns the module index that pactl prints, trimmed of its newline so it can be passed back
    // to unload-module. The description is inserted unquoted, so it must be a single word.
    QByteArray loadNullSink(const QString &name, const QString &description)
    {
        return server
            .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                    QStringLiteral("sink_name=") + name,
                    QStringLiteral("sink_properties=device.description=") + description})
            .trimmed();
    }

    // Unlike the null sink, this module takes the description as an argument of its own rather
    // than inside a property list.
    QByteArray loadNullSource(const QString &name, const QString &description)
    {
        return server
            .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                    QStringLiteral("source_name=") + name, QStringLiteral("description=") + description})
            .trimmed();
    }

    // The combo's items apart from the default one, as (id shown, text) found by making each current.
    static QStringList deviceTexts(CComboBase &combo) { return comboMenuTexts(combo).mid(1); }

    kvtest::PrivatePulseServer server;
};

} // namespace

TEST_F(AudioDevicesComboWithServer, ListsTheSinksByDescriptionAfterTheDefaultAndSeesSinksComeAndGo)
{
    AudioDevicesCombo first(true, false, QSizePolicy::Preferred, 1);
    first.retranslate();
    const QList<QPair<QString, QString>> sinks = listedByPactl("sinks");
    // The later checks build on exactly one sink at the start, and first() needs a list that is
    // not empty.
    ASSERT_EQ(sinks.size(), 1);
    EXPECT_EQ(comboMenuTexts(first),
              QStringList({QStringLiteral("Аудио устройство по умолчанию"), sinks.first().second}));
    first.setCurrentDataSilently(sinks.first().first);
    EXPECT_EQ(first.text(), sinks.first().second) << "the sink's name is the item's id";

    const QByteArray module = loadNullSink(QStringLiteral("kv_added"), QStringLiteral("KvAddedSink"));
    ASSERT_FALSE(module.isEmpty());
    AudioDevicesCombo afterAdding(true, false, QSizePolicy::Preferred, 1);
    // In the order of the sinks' names, whatever order the server lists them in.
    QList<QPair<QString, QString>> byName = listedByPactl("sinks");
    // Pairs compare by their first member, the name, so kv_added sorts before kv_case_sink and
    // KvAddedSink is expected ahead of KvCaseSink.
    std::sort(byName.begin(), byName.end());
    QStringList expected;
    for (const auto &sink : byName)
        expected.append(sink.second);
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(deviceTexts(afterAdding), expected);
    EXPECT_EQ(comboMenuTexts(afterAdding).first(), QStringLiteral("default")) << "not yet retranslated";
    EXPECT_EQ(deviceTexts(first).size(), 1) << "a combo reads the devices once, when made";

    // Tests for null, not for empty, because a successful unload prints nothing.
    ASSERT_FALSE(server.pactl({QStringLiteral("unload-module"), QString::fromLatin1(module)}).isNull());
    AudioDevicesCombo afterRemoving(true, false, QSizePolicy::Preferred, 1);
    EXPECT_EQ(deviceTexts(afterRemoving), QStringList({QStringLiteral("KvCaseSink")}));
}

TEST_F(AudioDevicesComboWithServer, CaptureModeListsTheInputsWithoutTheMonitorsOfOutputs)
{
    // The source is loaded before the combo is made, since the combo reads its devices on
    // construction.
    ASSERT_FALSE(loadNullSource(QStringLiteral("kv_mic"), QStringLiteral("KvMic")).isEmpty());
    AudioDevicesCombo capture(false, false, QSizePolicy::Preferred, 1);
    capture.retranslate();
    QStringList expected = {QStringLiteral("Устройство записи по умолчанию")};
    for (const auto &source : listedByPactl("sources"))
        expected.append(source.second);
    EXPECT_EQ(comboMenuTexts(capture), expected);
    EXPECT_TRUE(comboMenuTexts(capture).contains(QStringLiteral("KvMic")));
    // The two are the default item and KvMic.
    EXPECT_EQ(comboMenuTexts(capture).size(), 2) << "the null sink's monitor is no microphone";
}

TEST_F(AudioDevicesComboWithServer, StoresAClickedChoiceOnlyWhenItChanges)
{
    // Stored before the combo is made, so the combo can start on it, and before the spy exists, so
    // this change is not counted.
    settings->setAudioRenderDevice(kvtest::PrivatePulseServer::sinkName());
    auto *combo = new AudioDevicesCombo(true, false, QSizePolicy::Preferred, 1);
    combo->retranslate();
    place(combo);
    EXPECT_EQ(combo->text(), QStringLiteral("KvCaseSink")) << "the stored device is current";
    QSignalSpy changed(settings.get(), &SettingsProvider::audioRenderDeviceChanged);

    pickComboItem(*combo, QStringLiteral("KvCaseSink"));
    EXPECT_EQ(changed.count(), 0) << "the current item again changes nothing";
    pickComboItem(*combo, QStringLiteral("Аудио устройство по умолчанию"));
    // Fatal, because first() on an empty spy would be invalid.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("default"));
    EXPECT_EQ(storedValue("audioRenderDevice"), QStringLiteral("default"));
    pickComboItem(*combo, QStringLiteral("KvCaseSink"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storedValue("audioRenderDevice"), kvtest::PrivatePulseServer::sinkName());

    // The owner stores the choice of a combo without auto-save.
    auto *manual = new AudioDevicesCombo(true, true, QSizePolicy::Preferred, 1);
    manual->retranslate();
    place(manual);
    pickComboItem(*manual, QStringLiteral("Аудио устройство по умолчанию"));
    // Still 2: the click changed what the combo shows, but nothing reached the settings until
    // saveSelection().
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storedValue("audioRenderDevice"), kvtest::PrivatePulseServer::sinkName());
    manual->saveSelection();
    EXPECT_EQ(storedValue("audioRenderDevice"), QStringLiteral("default"));
}

TEST_F(AudioDevicesComboWithServer, AStoredIdThatIsNotListedExactlySelectsNothingAndStays)
{
    // Each row stores an id that resembles a device or the default but equals no listed id. The
    // combo must neither fall back to the default item nor overwrite what is stored.
    const struct
    {
        bool render;
        const char *stored;
    } cases[] = {
        {true, "kv_gone_sink"},          // a device removed since
        {true, "Default"},               // only the letter case differs from the default item
        {true, "KV_CASE_SINK"},          // nor from a device's id
        {false, "kv_case_sink.monitor"}, // a monitor is never listed
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.render)
            settings->setAudioRenderDevice(QLatin1String(c.stored));
        else
            settings->setAudioCaptureDevice(QLatin1String(c.stored));
        AudioDevicesCombo combo(c.render, false, QSizePolicy::Preferred, 1);
        combo.retranslate();
        EXPECT_FALSE(combo.currentData().isValid());
        EXPECT_TRUE(combo.text().isEmpty());
        // Checked after construction and retranslate(), so neither step may have written a
        // replacement.
        EXPECT_EQ(storedValue(c.render ? "audioRenderDevice" : "audioCaptureDevice"), QLatin1String(c.stored));
    }
}

TEST_F(ChooserCombos, WithoutASoundServerOnlyTheDefaultIsListedAndCurrent)
{
    // The variable is changed only around the constructor, which is when devices are read, and put
    // back before any check can fail. An unset variable reads as null and a set but empty one does
    // not, so each is restored as it was.
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", "unix:/nonexistent/kv-no-such-server");
    AudioDevicesCombo combo(true, false, QSizePolicy::Preferred, 1);
    if (saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", saved);
    combo.retranslate();
    EXPECT_EQ(comboMenuTexts(combo), QStringList({QStringLiteral("Аудио устройство по умолчанию")}));
    EXPECT_EQ(combo.text(), QStringLiteral("Аудио устройство по умолчанию"));
    EXPECT_EQ(combo.minimumWidth(), 100);
}

TEST_F(ChooserCombos, AspectRatioButtonListsTheFiveRatiosWithSixteenByNineCurrent)
{
    AspectRatioButton button(18, 19, QSizePolicy::Preferred, 1);
    button.retranslate();
    EXPECT_EQ(comboMenuTexts(button),
              QStringList({QStringLiteral("16:9 (Горизонтальное)"), QStringLiteral("4:3 (Горизонтальное)"),
                           QStringLiteral("9:16 (Вертикальное)"), QStringLiteral("3:4 (Вертикальное)"),
                           QStringLiteral("1:1 (квадрат)")}));
    // No ratio has been set yet, so this is the button's own starting choice.
    EXPECT_EQ(button.text(), QStringLiteral("16:9 (Горизонтальное)"));
    EXPECT_EQ(button.parent(), nullptr);
}

TEST_F(ChooserCombos, AspectRatioButtonReportsOnlyAClickOnAnotherItem)
{
    auto *button = new AspectRatioButton(18, 19, QSizePolicy::Preferred, 1);
    button->retranslate();
    place(button);
    // The spy is in place before setCurrentRatio(), and events are processed after it, so a signal
    // sent late would be caught too.
    QSignalSpy clicked(button, &AspectRatioButton::aspectRatioClicked);

    button->setCurrentRatio(1.0);
    QApplication::processEvents();
    EXPECT_EQ(button->text(), QStringLiteral("1:1 (квадрат)"));
    EXPECT_EQ(clicked.count(), 0) << "showing a ratio is silent";

    pickComboItem(*button, QStringLiteral("4:3 (Горизонтальное)"));
    ASSERT_EQ(clicked.count(), 1);
    // Compared exactly, so the signal has to carry the full quotient; a rounded 1.333 would fail.
    // The 0.5625 below is 9 / 16, which a double holds exactly.
    EXPECT_EQ(clicked.first().first().toDouble(), 4.0 / 3.0);
    EXPECT_EQ(button->text(), QStringLiteral("4:3 (Горизонтальное)"));
    pickComboItem(*button, QStringLiteral("4:3 (Горизонтальное)"));
    EXPECT_EQ(clicked.count(), 1) << "the current item again reports nothing";
    pickComboItem(*button, QStringLiteral("9:16 (Вертикальное)"));
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(1).first().toDouble(), 0.5625);
}
