// The settings dialog on Qt's offscreen platform: what it offers (the sound server's sinks, the
// decoder engines the capability word allows) and what it writes: nothing but on "OK", and there
// only the keys the user changed, each with one change signal.

#include "app/dialogs/settingsdialog.h"

#include "engine/core.h"
#include "tests/app/dialogtesting.h"
#include "tests/support/privatepulseserver.h"
#include "uilib/windows/ctitlebar.h"
#include "widgets/audiodevicescombo.h"

#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using dialogtest::comboMenuTexts;
using dialogtest::pickComboItem;

namespace {

// A user's click; the button reports it on the next turn of the event loop.
void click(QWidget *button)
{
    kvtest::userClick(button);
    // Without this turn of the event loop the button's report would still be pending, and a test
    // would check the dialog before it had reacted.
    QApplication::processEvents();
}

// Every change signal of the keys the dialog writes, counted.
struct ChangeSpies
{
    // The spies count from construction on, so a test makes this after its own writes to the
    // settings and before it opens the dialog. Signals sent while the dialog is being built are
    // then counted too.
    explicit ChangeSpies(SettingsProvider &settings)
        : device(&settings, &SettingsProvider::audioRenderDeviceChanged)
        , quality(&settings, &SettingsProvider::previewQualityChanged)
        , engine(&settings, &SettingsProvider::decoderEngineChanged)
        , updates(&settings, &SettingsProvider::updateCheckerEnabledChanged)
        , softDecoder(&settings, &SettingsProvider::useSoftDecoderChanged)
        , hardwareEncoder(&settings, &SettingsProvider::useHardwareEncoderChanged)
    {
    }
    // "name=count" of each signal, so that a failure shows them all.
    QString counts() const
    {
        return QStringLiteral("device=%1 quality=%2 engine=%3 updates=%4 softDecoder=%5 hardwareEncoder=%6")
            .arg(device.count())
            .arg(quality.count())
            .arg(engine.count())
            .arg(updates.count())
            .arg(softDecoder.count())
            .arg(hardwareEncoder.count());
    }
    QSignalSpy device;
    QSignalSpy quality;
    QSignalSpy engine;
    QSignalSpy updates;
    QSignalSpy softDecoder;
    QSignalSpy hardwareEncoder;
};

// Compared with counts() as a whole string, so the names, their order and the spacing must stay
// the same in both.
const std::string NoChange = "device=0 quality=0 engine=0 updates=0 softDecoder=0 hardwareEncoder=0";
// These two words are handed to the dialog in place of the engine's own probe, so the engines
// offered do not depend on the machine that runs the tests.
constexpr std::uint32_t SoftwareOnly = core::Probed | core::SoftwareDecoding;
constexpr std::uint32_t WithVaApi = core::Probed | core::SoftwareDecoding | core::HardwareDecoding;
const QString Software = QStringLiteral("FFmpeg (программное)");
// This label goes with the stored value Dx11, and the software label with Dx9.
const QString VaApi = QStringLiteral("VA-API (аппаратное)");

class SettingsDialogTest : public dialogtest::DialogTest
{
protected:
    // A dialog as the user sees it; it deletes itself once closed.
    QPointer<SettingsDialog> open(std::uint32_t capabilities = WithVaApi)
    {
        // The dialog frees itself, so tests hold it through a QPointer, which turns null on
        // deletion. That is how they check that a closed dialog is really gone.
        QPointer<SettingsDialog> dialog = new SettingsDialog(nullptr, capabilities);
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // Turns every row away from what the settings hold, as a user would.
    static void changeEverything(SettingsDialog &dialog)
    {
        // A failed ASSERT here leaves only this helper, not the calling test. Starting from the
        // defaults, quality goes from Normal to Lowest, the engine from Dx9 to Dx11, and each box
        // is toggled. The audio device row is left alone, so its count stays 0 even after OK.
        ASSERT_TRUE(pickComboItem(*dialog.previewQualityCombo(), QStringLiteral("Минимальное")));
        ASSERT_TRUE(pickComboItem(*dialog.decoderEngineCombo(), VaApi));
        for (CButton *box :
             {dialog.updateCheckBox(), dialog.hardwareDecoderCheckBox(), dialog.hardwareEncoderCheckBox()})
            click(box);
    }

    // A processEvents() call made outside a running event loop does not deliver deferred deletes,
    // so they are sent explicitly. The null receiver means the pending deletes of all objects.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

} // namespace

TEST_F(SettingsDialogTest, OpensWithTheStoredValues)
{
    settings().setPreviewQuality(UiEnums::Low);
    settings().setDecoderEngine(UiEnums::Dx11);
    settings().setUseSoftDecoder(true);
    settings().setUpdateCheckerEnabled(false);
    QPointer<SettingsDialog> dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Настройки"));
    EXPECT_EQ(comboMenuTexts(*dialog->previewQualityCombo()),
              (QStringList{QStringLiteral("Минимальное"), QStringLiteral("Среднее"), QStringLiteral("Максимальное")}));
    EXPECT_EQ(dialog->previewQualityCombo()->text(), QStringLiteral("Среднее"));
    EXPECT_EQ(dialog->decoderEngineCombo()->text(), VaApi);
    EXPECT_FALSE(dialog->updateCheckBox()->isChecked());
    // The box is the inverse of its key: useSoftDecoder is true, so hardware decoding shows
    // unchecked.
    EXPECT_FALSE(dialog->hardwareDecoderCheckBox()->isChecked()) << "software decoding stored";
    EXPECT_TRUE(dialog->hardwareEncoderCheckBox()->isChecked()) << "the default";
    EXPECT_EQ(dialog->hardwareEncoderCheckBox()->text(), QStringLiteral("Использовать аппаратный кодировщик"));
    dialog->close();
    deleteClosed();
}

TEST_F(SettingsDialogTest, OkWithNothingChangedWritesAndSignalsNothing)
{
    // A settings file that holds none of the keys yet: the defaults shown must not be written back.
    ChangeSpies spies(settings());
    QPointer<SettingsDialog> dialog = open();
    click(dialog->dialogButton(SettingsDialog::OkButton));
    deleteClosed();
    EXPECT_TRUE(dialog.isNull()) << "the dialog deletes itself once closed";
    EXPECT_EQ(spies.counts().toStdString(), NoChange);
    // The getters would return the defaults whether or not a key was written, so the test asks for
    // the keys themselves.
    for (const char *key :
         {"previewQuality", "decoderEngine", "useSoftDecoder", "useHardwareEncoder", "audioRenderDevice"})
        EXPECT_FALSE(settings().contains(QLatin1String(key))) << key;
}

TEST_F(SettingsDialogTest, OkWritesEachChangedKeyWithOneSignal)
{
    ChangeSpies spies(settings());
    QPointer<SettingsDialog> dialog = open();
    changeEverything(*dialog);
    EXPECT_EQ(spies.counts().toStdString(), NoChange) << "nothing before OK";
    click(dialog->dialogButton(SettingsDialog::OkButton));
    deleteClosed();
    EXPECT_EQ(spies.counts().toStdString(), "device=0 quality=1 engine=1 updates=1 softDecoder=1 hardwareEncoder=1");
    EXPECT_EQ(settings().previewQuality(), UiEnums::Lowest);
    EXPECT_EQ(settings().decoderEngine(), UiEnums::Dx11);
    EXPECT_FALSE(settings().updateCheckerEnabled());
    // The hardware decoding box started checked because the key was false; unchecking it stores
    // true. The encoder box below has no such inversion.
    EXPECT_TRUE(settings().useSoftDecoder());
    EXPECT_FALSE(settings().useHardwareEncoder());

    // What was applied reads back from the file by another settings object.
    settings().sync();
    SettingsProvider reread(path("settings.ini"), QSettings::IniFormat);
    // The values expected here differ from the defaults (Normal, Dx9, false, true), so a key that
    // was never written would show up as a mismatch.
    EXPECT_EQ(reread.previewQuality(), UiEnums::Lowest);
    EXPECT_EQ(reread.decoderEngine(), UiEnums::Dx11);
    EXPECT_TRUE(reread.useSoftDecoder());
    EXPECT_FALSE(reread.useHardwareEncoder());
}

TEST_F(SettingsDialogTest, CancelTitleBarAndEscapeChangeNothing)
{
    // Each round must leave the defaults in place, because changeEverything() in the next round
    // toggles the boxes from whatever is stored.
    const struct
    {
        const char *name;
        std::function<void(SettingsDialog &)> close;
    } ways[] = {
        {"Отмена", [](SettingsDialog &d) { click(d.dialogButton(SettingsDialog::CancelButton)); }},
        {"title bar", [](SettingsDialog &d) { click(d.titleBar()->closeButton()); }},
        {"Escape",
         [](SettingsDialog &d) {
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             // The key goes straight to the dialog and is handled before sendEvent() returns, so
             // the result does not depend on which widget has the focus.
             QApplication::sendEvent(&d, &press);
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // New spies for each round, so one way of closing cannot add to the counts of the next.
        ChangeSpies spies(settings());
        QPointer<SettingsDialog> dialog = open();
        changeEverything(*dialog);
        way.close(*dialog);
        deleteClosed();
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(spies.counts().toStdString(), NoChange);
        EXPECT_EQ(settings().previewQuality(), UiEnums::Normal);
        EXPECT_EQ(settings().decoderEngine(), UiEnums::Dx9);
        EXPECT_TRUE(settings().updateCheckerEnabled());
        EXPECT_FALSE(settings().useSoftDecoder());
        EXPECT_TRUE(settings().useHardwareEncoder());
    }
}

TEST_F(SettingsDialogTest, DecoderEnginesAreThoseTheCapabilityWordAllows)
{
    // The second and third rows offer the same two engines and differ only in the stored value:
    // Dx9 shows the software label, Dx11 the VA-API one.
    const struct
    {
        std::uint32_t capabilities;
        UiEnums::DecoderEngine stored;
        QStringList offered;
        QString shown;
    } cases[] = {
        {SoftwareOnly, UiEnums::Dx9, {Software}, Software},
        {WithVaApi, UiEnums::Dx9, {Software, VaApi}, Software},
        {WithVaApi, UiEnums::Dx11, {Software, VaApi}, VaApi},
        // VA-API stored on a machine where it does not work: software is shown, and kept as stored.
        {SoftwareOnly, UiEnums::Dx11, {Software}, Software},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.capabilities << " stored " << c.stored);
        // Stored before the spy exists, so this write is not counted as one of the dialog's.
        settings().setDecoderEngine(c.stored);
        QSignalSpy engine(&settings(), &SettingsProvider::decoderEngineChanged);
        QPointer<SettingsDialog> dialog = open(c.capabilities);
        EXPECT_EQ(comboMenuTexts(*dialog->decoderEngineCombo()), c.offered);
        EXPECT_EQ(dialog->decoderEngineCombo()->text(), c.shown);
        click(dialog->dialogButton(SettingsDialog::OkButton));
        deleteClosed();
        // The last row is the strict case: the combo shows software while Dx11 is stored. A dialog
        // that wrote back what it shows would send a signal here and lose the user's choice.
        EXPECT_EQ(engine.count(), 0);
        EXPECT_EQ(settings().decoderEngine(), c.stored);
    }
}

TEST_F(SettingsDialogTest, TheEnginesOwnProbeAlwaysOffersSoftwareDecoding)
{
    // Here the dialog takes the word from the engine itself, and the test reads the same word to
    // know what to expect, so it holds with or without working VA-API.
    QPointer<SettingsDialog> dialog = open(SettingsDialog::EngineCapabilities);
    const std::uint32_t word = core::instance().capabilities();
    EXPECT_TRUE(word & core::Probed);
    const QStringList offered = comboMenuTexts(*dialog->decoderEngineCombo());
    EXPECT_EQ(offered.value(0), Software);
    // The masked word is a number whose set bit need not be 1, so it is made a bool before the
    // comparison with contains().
    EXPECT_EQ(offered.contains(VaApi), bool(word & core::HardwareDecoding));
    dialog->close();
    deleteClosed();
}

class SettingsDialogWithServer : public SettingsDialogTest
{
protected:
    void SetUp() override
    {
        SettingsDialogTest::SetUp();
        // Where a sound server is expected its absence is a failure, elsewhere the test is
        // skipped. Both macros return from SetUp(), and gtest then does not run the test body.
        if (!server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
        // A null sink needs no sound hardware. It has a name and a different description, so the
        // test can tell which one the dialog shows and which one it stores.
        server.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                      QStringLiteral("sink_name=kv_speakers"),
                      QStringLiteral("sink_properties=device.description=Колонки")});
    }

    // gtest builds a new fixture for each test, so each has its own server object, which lives
    // until the test is over.
    kvtest::PrivatePulseServer server;
};

TEST_F(SettingsDialogWithServer, ListsTheSinksAndStoresTheChosenOneOnOk)
{
    QSignalSpy device(&settings(), &SettingsProvider::audioRenderDeviceChanged);
    QPointer<SettingsDialog> dialog = open();
    const QStringList items = comboMenuTexts(*dialog->audioDeviceCombo());
    // value(0) gives an empty string for an empty list, so a missing menu fails the comparison
    // instead of ending the run.
    EXPECT_EQ(items.value(0), QStringLiteral("Аудио устройство по умолчанию"));
    EXPECT_TRUE(items.contains(QStringLiteral("Колонки"))) << items.join(", ").toStdString();
    ASSERT_TRUE(pickComboItem(*dialog->audioDeviceCombo(), QStringLiteral("Колонки")));
    EXPECT_EQ(device.count(), 0) << "a pick alone stores nothing";
    click(dialog->dialogButton(SettingsDialog::OkButton));
    deleteClosed();
    // An ASSERT, because first() below must not be called on an empty spy.
    ASSERT_EQ(device.count(), 1);
    // The user picks by description, but the signal and the stored key carry the sink's name.
    EXPECT_EQ(device.first().value(0).toString(), QStringLiteral("kv_speakers"));
    EXPECT_EQ(settings().audioRenderDevice(), QStringLiteral("kv_speakers"));
}
