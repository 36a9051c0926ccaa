/*
 * Gives typed access to preferences kept under string keys in the storage base class. A getter
 * passes its key and a default to readValue; a setter wraps the value in a QVariant for writeValue
 * and emits its change signal only when that call returns true. Each key is spelled out separately
 * in its getter and its setter, and the two must stay identical, or the getter would not see what
 * the setter stored. The free function at the end finds the provider through the running
 * application object.
 */
#include "document/settingsprovider.h"

#include "uilib/capplicaiton.h"

SettingsProvider::SettingsProvider(const QString &fileName, QSettings::Format format, QObject *parent)
    : CSettingsStorage(fileName, format, parent)
{
    // Blocks this object's signals until the constructor returns; the blocker's destructor then
    // restores the earlier state.
    const QSignalBlocker blocker(this);
    // The qualified call names the base version directly, so no override takes part while the
    // object is still being built.
    CSettingsStorage::load();
}

void SettingsProvider::load()
{
    // Unlike in the constructor, no blocker is held here, so a signal raised during a later load
    // reaches its listeners.
    CSettingsStorage::load();
}

void SettingsProvider::store()
{
    CSettingsStorage::store();
}

UiEnums::AutosaveInterval SettingsProvider::autosaveInterval() const
{
    // The enumerator is converted to the getter's own return type, so the default and the result
    // share one type.
    return readValue(QStringLiteral("autosaveInterval"), UiEnums::AutosaveInterval(UiEnums::Every_5_mins));
}

bool SettingsProvider::useSoftDecoder() const
{
    return readValue(QStringLiteral("useSoftDecoder"), bool(false));
}

void SettingsProvider::setUseSoftDecoder(bool value)
{
    // The signal comes after writeValue has returned, so a directly connected slot that reads the
    // setting back does so after the write.
    if (writeValue(QStringLiteral("useSoftDecoder"), QVariant::fromValue(value)))
        emit useSoftDecoderChanged(value);
}

bool SettingsProvider::useHardwareEncoder() const
{
    return readValue(QStringLiteral("useHardwareEncoder"), bool(true));
}

void SettingsProvider::setUseHardwareEncoder(bool value)
{
    if (writeValue(QStringLiteral("useHardwareEncoder"), QVariant::fromValue(value)))
        emit useHardwareEncoderChanged(value);
}

QString SettingsProvider::exportDirPath() const
{
    // The default is an ordinary argument, so defaultDesktopPath() runs on every call, even when a
    // path is stored.
    return readValue(QStringLiteral("exportDirPath"), QString(defaultDesktopPath()));
}

void SettingsProvider::setExportDirPath(const QString &value)
{
    if (writeValue(QStringLiteral("exportDirPath"), QVariant::fromValue(value)))
        emit exportDirPathChanged(value);
}

QString SettingsProvider::exportExtension() const
{
    // The default has no leading dot: code that joins it to a file name has to add one, and stored
    // values should keep the same form.
    return readValue(QStringLiteral("exportExtension"), QString(QStringLiteral("mp4")));
}

void SettingsProvider::setExportExtension(const QString &value)
{
    if (writeValue(QStringLiteral("exportExtension"), QVariant::fromValue(value)))
        emit exportExtensionChanged(value);
}

QString SettingsProvider::exportWatermarkPath() const
{
    return readValue(QStringLiteral("exportWatermarkPath"), QString(QString()));
}

void SettingsProvider::setExportWatermarkPath(const QString &value)
{
    if (writeValue(QStringLiteral("exportWatermarkPath"), QVariant::fromValue(value)))
        emit exportWatermarkPathChanged(value);
}

ClipProperties::PositionEnum SettingsProvider::exportWatermarkAlign() const
{
    return readValue(QStringLiteral("exportWatermarkAlign"),
                     ClipProperties::PositionEnum(ClipProperties::Position_RightBottom));
}

void SettingsProvider::setExportWatermarkAlign(ClipProperties::PositionEnum value)
{
    // QVariant::fromValue needs the enum to be known to Qt's meta-type system; a new enum setting
    // has to be declared there before this pattern compiles.
    if (writeValue(QStringLiteral("exportWatermarkAlign"), QVariant::fromValue(value)))
        emit exportWatermarkAlignChanged(value);
}

int SettingsProvider::exportWatermarkOpacity() const
{
    return readValue(QStringLiteral("exportWatermarkOpacity"), int(100));
}

void SettingsProvider::setExportWatermarkOpacity(int value)
{
    // The number is passed on as given, with no clamping here, so the caller keeps it in range.
    if (writeValue(QStringLiteral("exportWatermarkOpacity"), QVariant::fromValue(value)))
        emit exportWatermarkOpacityChanged(value);
}

QString SettingsProvider::importProjectFilePath() const
{
    return readValue(QStringLiteral("importProjectFilePath"), QString(defaultDesktopPath()));
}

void SettingsProvider::setImportProjectFilePath(const QString &value)
{
    if (writeValue(QStringLiteral("importProjectFilePath"), QVariant::fromValue(value)))
        emit importProjectFilePathChanged(value);
}

QString SettingsProvider::importProjectDirPath() const
{
    // Has a key of its own, apart from importProjectFilePath: storing one path leaves the other as
    // it was, though both start from the same default.
    return readValue(QStringLiteral("importProjectDirPath"), QString(defaultDesktopPath()));
}

void SettingsProvider::setImportProjectDirPath(const QString &value)
{
    if (writeValue(QStringLiteral("importProjectDirPath"), QVariant::fromValue(value)))
        emit importProjectDirPathChanged(value);
}

double SettingsProvider::aspectRatioV2() const
{
    // The division must be in floating point: 16.0 / 9.0 gives about 1.778, while 16 / 9 in
    // integers would give 1.
    return readValue(QStringLiteral("aspectRatioV2"), double(16.0 / 9.0));
}

void SettingsProvider::setAspectRatioV2(double value)
{
    if (writeValue(QStringLiteral("aspectRatioV2"), QVariant::fromValue(value)))
        emit aspectRatioV2Changed(value);
}

qint64 SettingsProvider::defPhotoDurationMsec() const
{
    // The value is in milliseconds, so the default of 3000 is three seconds. The qint64 type is
    // kept through getter, setter and signal, so nothing is narrowed on the way.
    return readValue(QStringLiteral("defPhotoDurationMsec"), qint64(3000));
}

void SettingsProvider::setDefPhotoDurationMsec(qint64 value)
{
    if (writeValue(QStringLiteral("defPhotoDurationMsec"), QVariant::fromValue(value)))
        emit defPhotoDurationMsecChanged(value);
}

CropLogic::CropPreset SettingsProvider::defCropPreset() const
{
    return readValue(QStringLiteral("defCropPreset"), CropLogic::CropPreset(CropLogic::BlurredBars));
}

void SettingsProvider::setDefCropPreset(CropLogic::CropPreset value)
{
    if (writeValue(QStringLiteral("defCropPreset"), QVariant::fromValue(value)))
        emit defCropPresetChanged(value);
}

int SettingsProvider::lastDocNumber() const
{
    // Reading does not advance the number; a caller that uses up a number stores the new one
    // through setLastDocNumber().
    return readValue(QStringLiteral("lastDocNumber"), int(0));
}

void SettingsProvider::setLastDocNumber(int value)
{
    if (writeValue(QStringLiteral("lastDocNumber"), QVariant::fromValue(value)))
        emit lastDocNumberChanged(value);
}

QString SettingsProvider::lastOpenedDocUuid() const
{
    return readValue(QStringLiteral("lastOpenedDocUuid"), QString(QString()));
}

void SettingsProvider::setLastOpenedDocUuid(const QString &value)
{
    if (writeValue(QStringLiteral("lastOpenedDocUuid"), QVariant::fromValue(value)))
        emit lastOpenedDocUuidChanged(value);
}

QString SettingsProvider::audioRenderDevice() const
{
    // The default is the literal word "default", not the name of a device looked up here, so code
    // that opens the device has to understand that word. The capture setting follows the same
    // convention under its own key.
    return readValue(QStringLiteral("audioRenderDevice"), QString(QStringLiteral("default")));
}

void SettingsProvider::setAudioRenderDevice(const QString &value)
{
    if (writeValue(QStringLiteral("audioRenderDevice"), QVariant::fromValue(value)))
        emit audioRenderDeviceChanged(value);
}

QString SettingsProvider::audioCaptureDevice() const
{
    return readValue(QStringLiteral("audioCaptureDevice"), QString(QStringLiteral("default")));
}

void SettingsProvider::setAudioCaptureDevice(const QString &value)
{
    if (writeValue(QStringLiteral("audioCaptureDevice"), QVariant::fromValue(value)))
        emit audioCaptureDeviceChanged(value);
}

UiEnums::PreviewQuality SettingsProvider::previewQuality() const
{
    return readValue(QStringLiteral("previewQuality"), UiEnums::PreviewQuality(UiEnums::Normal));
}

void SettingsProvider::setPreviewQuality(UiEnums::PreviewQuality value)
{
    if (writeValue(QStringLiteral("previewQuality"), QVariant::fromValue(value)))
        emit previewQualityChanged(value);
}

UiEnums::DecoderEngine SettingsProvider::decoderEngine() const
{
    return readValue(QStringLiteral("decoderEngine"), UiEnums::DecoderEngine(UiEnums::Dx9));
}

void SettingsProvider::setDecoderEngine(UiEnums::DecoderEngine value)
{
    if (writeValue(QStringLiteral("decoderEngine"), QVariant::fromValue(value)))
        emit decoderEngineChanged(value);
}

SettingsProvider *settingsProvider()
{
    // instance() is null before the application object exists, and qobject_cast passes null
    // through, so an early call returns null instead of failing. Nothing is cached: each call asks
    // the application again, and callers check the result.
    const auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    return application ? qobject_cast<SettingsProvider *>(application->settings()) : nullptr;
}
