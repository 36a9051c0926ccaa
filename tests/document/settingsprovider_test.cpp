/*
 * Checks, through real INI files, how SettingsProvider reads, writes and announces its values. A
 * table describes keys by name, default, second value and typed accessors wrapped as QVariant
 * functions, so one loop can drive getters and setters of different types. The fixture gives a
 * test its own temporary folder; the test starts with no file or writes raw INI text first, then
 * opens a provider on it. QSettings buffers writes, so a test looking for written values destroys
 * or syncs the provider before reading the file. Two tests also need the process-wide application
 * object to be a CApplicaiton.
 */
#include "document/settingsprovider.h"
#include "uilib/capplicaiton.h"

#include <QFile>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Getter = std::function<QVariant(const SettingsProvider &)>;
using Setter = std::function<void(SettingsProvider &, const QVariant &)>;

struct KeyCase
{
    // Serves three uses: the label of a failure, the stem of the "Changed" signal's name and the
    // key searched for in the INI text.
    const char *key;
    QVariant defaultValue;
    // Must differ from defaultValue where there is a setter: setting an equal value emits nothing,
    // and the test demands exactly one signal.
    QVariant otherValue;
    Getter get;
    Setter set;                   // empty for read-only keys
    bool storedAsVariant = false; // enums travel in QSettings' "@Variant(...)" notation
};

// T is what the getter returns and becomes the QVariant's type, so the table's expected values
// have to be built with that same type.
template<typename T> Getter getter(T (SettingsProvider::*get)() const)
{
    return [get](const SettingsProvider &p) { return QVariant::fromValue((p.*get)()); };
}

// T is named by the caller and A is deduced from the setter, so a setter may take its argument by
// value or by const reference while the QVariant is still unpacked as a plain T.
template<typename T, typename A> Setter setter(void (SettingsProvider::*set)(A))
{
    return [set](SettingsProvider &p, const QVariant &v) { (p.*set)(v.value<T>()); };
}

// The key text is the getter's own name, and the setter is "set" plus the capitalised name:
// lastDocNumber and LastDocNumber give "lastDocNumber", lastDocNumber() and setLastDocNumber(). A
// key whose accessors are named otherwise needs a KeyCase written out by hand.
#define KV_KEY(name, Name, Type, def, other, variant)                                                                  \
    KeyCase                                                                                                            \
    {                                                                                                                  \
#name, QVariant::fromValue < Type>(def), QVariant::fromValue < Type>(other),                                   \
            getter < Type>(&SettingsProvider::name), setter < Type>(&SettingsProvider::set##Name), variant             \
    }

const std::vector<KeyCase> &keyCases()
{
    static const QString desktop = CSettingsStorage::defaultDesktopPath();
    // Built once, on the first call. The second photo duration, 6000000000, is above the 32-bit
    // limit of 4294967295, so a value cut to 32 bits on its way would not compare equal.
    static const std::vector<KeyCase> cases = {
        KeyCase{"autosaveInterval",
                QVariant::fromValue(UiEnums::Every_5_mins),
                {},
                getter<UiEnums::AutosaveInterval>(&SettingsProvider::autosaveInterval),
                {},
                true},
        KV_KEY(useSoftDecoder, UseSoftDecoder, bool, false, true, false),
        KV_KEY(useHardwareEncoder, UseHardwareEncoder, bool, true, false, false),
        KV_KEY(exportDirPath, ExportDirPath, QString, desktop, QStringLiteral("/tmp/out"), false),
        KV_KEY(exportExtension, ExportExtension, QString, QStringLiteral("mp4"), QStringLiteral("webm"), false),
        KV_KEY(exportWatermarkPath, ExportWatermarkPath, QString, QString(), QStringLiteral("/tmp/w.png"), false),
        KV_KEY(exportWatermarkAlign, ExportWatermarkAlign, ClipProperties::PositionEnum,
               ClipProperties::Position_RightBottom, ClipProperties::Position_LeftTop, true),
        KV_KEY(exportWatermarkOpacity, ExportWatermarkOpacity, int, 100, 40, false),
        KV_KEY(importProjectFilePath, ImportProjectFilePath, QString, desktop, QStringLiteral("/tmp/p.kvp"), false),
        KV_KEY(importProjectDirPath, ImportProjectDirPath, QString, desktop, QStringLiteral("/tmp/in"), false),
        KV_KEY(aspectRatioV2, AspectRatioV2, double, 16.0 / 9.0, 0.5625, false),
        KV_KEY(defPhotoDurationMsec, DefPhotoDurationMsec, qint64, 3000, 6000000000LL, false),
        KV_KEY(defCropPreset, DefCropPreset, CropLogic::CropPreset, CropLogic::BlurredBars, CropLogic::RemoveBlackBars,
               true),
        KV_KEY(lastDocNumber, LastDocNumber, int, 0, 7, false),
        KV_KEY(lastOpenedDocUuid, LastOpenedDocUuid, QString, QString(),
               QStringLiteral("{5f0c2f4e-8a51-4b2c-9f1e-2a8d6c1b7e33}"), false),
        KV_KEY(audioRenderDevice, AudioRenderDevice, QString, QStringLiteral("default"), QStringLiteral("sink1"),
               false),
        KV_KEY(audioCaptureDevice, AudioCaptureDevice, QString, QStringLiteral("default"), QStringLiteral("mic"),
               false),
        KV_KEY(previewQuality, PreviewQuality, UiEnums::PreviewQuality, UiEnums::Normal, UiEnums::Lowest, true),
        KV_KEY(decoderEngine, DecoderEngine, UiEnums::DecoderEngine, UiEnums::Dx9, UiEnums::Dx11, true),
    };
    return cases;
}

// Finds the signal by name at run time and returns it in the form QSignalSpy takes as a string:
// the SIGNAL() macro's code "2" followed by the full signature. Empty when the object has no such
// signal.
QByteArray changeSignal(const QObject &object, const char *key)
{
    const QByteArray name = QByteArray(key) + "Changed";
    const QMetaObject *meta = object.metaObject();
    // Counting from 0 takes in inherited methods too, so a signal declared in a base class is
    // found.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name)
            return QByteArray("2") + method.methodSignature();
    }
    return {};
}

class SettingsFixture : public ::testing::Test
{
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("settings.ini")); }
    std::unique_ptr<SettingsProvider> open() const
    {
        return std::make_unique<SettingsProvider>(path(), QSettings::IniFormat);
    }
    // A file that cannot be opened reads as empty, so a check that some text is absent also passes
    // before the file exists.
    QByteArray fileText() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Replaces the whole file, and has to run before open() for the provider to start from this
    // text. A failed ASSERT here leaves only this helper; the calling test goes on.
    void writeRaw(const QByteArray &text) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsFixture, EveryKeyReadsItsDefaultAndWritesOnlyChangesWithOneSignal)
{
    auto settings = open();
    for (const KeyCase &c : keyCases()) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.get(*settings), c.defaultValue);
        const QByteArray signal = changeSignal(*settings, c.key);
        // Stands before the setter check, so a read-only key must have its change signal as well.
        ASSERT_FALSE(signal.isEmpty());
        if (!c.set)
            continue;
        QSignalSpy spy(settings.get(), signal.constData());
        c.set(*settings, c.otherValue);
        // Has to be an ASSERT: the next line reads the first recorded emission, which must exist.
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0), c.otherValue);
        EXPECT_EQ(c.get(*settings), c.otherValue);
        c.set(*settings, c.otherValue);
        EXPECT_EQ(spy.count(), 1) << "an unchanged value is not written again";
    }
    // Destroying the provider writes its pending changes out; the text read next would otherwise
    // not be sure to hold them.
    settings.reset();

    const QByteArray text = fileText();
    auto reread = open();
    for (const KeyCase &c : keyCases()) {
        SCOPED_TRACE(c.key);
        if (!c.set)
            continue;
        EXPECT_EQ(c.get(*reread), c.otherValue) << "round trip through the file";
        const int at = text.indexOf(QByteArray("\n") + c.key + "=");
        ASSERT_GE(at, 0);
        // The text from the match on starts with the newline, so part 0 of the split is empty and
        // part 1 is the key's line: "\nlastDocNumber=7\n" gives "lastDocNumber=7", which is not
        // the variant form.
        const bool variantForm = text.mid(at).split('\n').value(1).startsWith(QByteArray(c.key) + "=@Variant(");
        EXPECT_EQ(variantForm, c.storedAsVariant);
    }
}

TEST_F(SettingsFixture, EnumsAreStoredAsTheirRegisteredTypeAndA32BitValue)
{
    {
        auto settings = open();
        settings->setDefCropPreset(CropLogic::RemoveBlackBars);
        settings->setPreviewQuality(UiEnums::Low);
    }
    // The byte before each name is its length with the NUL: "CropLogic::CropPreset" is 21 + 1 = 22
    // = 0x16, "UiEnums::PreviewQuality" 23 + 1 = 24 = 0x18. C is a hex digit and so is escaped as
    // \x43; U is not and stays as it is.
    const QByteArray text = fileText();
    // QDataStream of a QVariant: user type id, null flag, type name with its NUL, then the qint32. The
    // INI escaping also escapes a letter that would otherwise extend the "\x16" before it.
    EXPECT_TRUE(
        text.contains("defCropPreset=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x16\\x43ropLogic::CropPreset\\0\\0\\0\\0\\x2)"))
        << text.constData();
    EXPECT_TRUE(
        text.contains("previewQuality=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x18UiEnums::PreviewQuality\\0\\0\\0\\0\\x1)"))
        << text.constData();
}

TEST_F(SettingsFixture, FirstRunIsTrueUntilTheSettingsAreDestroyed)
{
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    auto settings = open();
    EXPECT_TRUE(application->firstRun());
    EXPECT_FALSE(fileText().contains("FirstRun"));
    settings.reset();
    EXPECT_TRUE(fileText().contains("FirstRun=false"));
    settings = open();
    EXPECT_FALSE(application->firstRun());
    // The flag sits on the application object, which outlives this test. EXPECT does not stop the
    // test, so the flag is left false even when the check above fails.
    application->setFirstRun(false);
}

// A @Rect has no conversion to int or bool, so the defaults 100 and true come back. Text does
// convert to a number in principle but fails for "nonsense", which gives zero: defCropPreset reads
// BlackBars although its default is BlurredBars.
TEST_F(SettingsFixture, UnconvertibleValuesGiveTheDefaultAndFailedConversionsZero)
{
    writeRaw("[General]\n"
             "defCropPreset=nonsense\n"
             "lastDocNumber=nonsense\n"
             "exportWatermarkOpacity=@Rect(1 2 3 4)\n"
             "useHardwareEncoder=@Rect(1 2 3 4)\n"
             "previewQuality=0\n"
             "defPhotoDurationMsec=1500\n");
    auto settings = open();
    EXPECT_EQ(settings->defCropPreset(), CropLogic::BlackBars);
    EXPECT_EQ(settings->lastDocNumber(), 0);
    EXPECT_EQ(settings->exportWatermarkOpacity(), 100);
    EXPECT_TRUE(settings->useHardwareEncoder());
    EXPECT_EQ(settings->previewQuality(), UiEnums::Lowest);
    EXPECT_EQ(settings->defPhotoDurationMsec(), 1500);
}

TEST_F(SettingsFixture, CachedFlagsLoadSilentlyAndAreStoredOnRequest)
{
    writeRaw("[General]\nupdateCheckerEnabled=false\nregisterAsDefaultApp=false\n");
    auto settings = open();
    EXPECT_FALSE(settings->updateCheckerEnabled());
    EXPECT_FALSE(settings->registerAsDefaultApp());
    // Attached after opening, so it counts only what the second load() and the setter emit.
    QSignalSpy spy(settings.get(), &CSettingsStorage::updateCheckerEnabledChanged);
    settings->load();
    EXPECT_EQ(spy.count(), 0);
    settings->setUpdateCheckerEnabled(true);
    EXPECT_EQ(spy.count(), 1);
    // store() hands over the cached flags and sync() then writes the file; the provider is still
    // alive, so no destructor has done it.
    settings->store();
    settings->sync();
    EXPECT_TRUE(fileText().contains("updateCheckerEnabled=true"));
    EXPECT_TRUE(fileText().contains("registerAsDefaultApp=false"));
}

TEST_F(SettingsFixture, StorageKeysReadDefaultsAndSignalChanges)
{
    auto settings = open();
    EXPECT_EQ(settings->updateCheckerShowedVersion(), QString());
    EXPECT_EQ(settings->lastOpenFilePath(), CSettingsStorage::defaultDesktopPath());
    EXPECT_TRUE(settings->showFirstStartWizard());
    EXPECT_EQ(settings->lastScreen(), 0);
    QSignalSpy style(settings.get(), &CSettingsStorage::lastStyleIdChanged);
    QSignalSpy screen(settings.get(), &CSettingsStorage::lastScreenChanged);
    settings->setLastStyleId(QStringLiteral("dark"));
    settings->setLastStyleId(QStringLiteral("dark"));
    settings->setLastScreen(2);
    settings->setShowFirstStartWizard(false);
    EXPECT_EQ(style.count(), 1);
    EXPECT_EQ(screen.count(), 1);
    EXPECT_EQ(settings->lastScreen(), 2);
    EXPECT_FALSE(settings->showFirstStartWizard());
    // Read by its raw key, which checks the name the setter stores under.
    EXPECT_EQ(settings->value(QStringLiteral("lastStyleId")).toString(), QStringLiteral("dark"));
}

TEST_F(SettingsFixture, TheApplicationHandsOutOnlyASettingsProvider)
{
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    {
        auto settings = open();
        application->setSettings(settings.get());
        EXPECT_EQ(settingsProvider(), settings.get());
        QSettings plain(path(), QSettings::IniFormat);
        application->setSettings(&plain);
        EXPECT_EQ(settingsProvider(), nullptr);
        // The provider is registered again so that the object destroyed at the end of the block is
        // the one the application holds; the checks after it expect the pointer to be cleared.
        application->setSettings(settings.get());
    }
    EXPECT_EQ(application->settings(), nullptr);
    EXPECT_EQ(settingsProvider(), nullptr);
    EXPECT_TRUE(CApplicaiton::dataFilePath(QStringLiteral("settings.ini"))
                    .endsWith(QStringLiteral("/Kelvaron Video Editor/settings.ini")));
}
