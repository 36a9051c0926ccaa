#pragma once

#include "document/clipproperties.h"
#include "document/croplogic.h"
#include "document/uienums.h"
#include "uilib/csettingsstorage.h"

#include <QColor>
#include <QPointF>

// The application's single settings object: one typed accessor per preference key, each getter
// reading with the key's default and each setter storing only a changed value and then emitting the
// key's change signal. Holds no data of its own. GUI thread only.
class SettingsProvider : public CSettingsStorage
{
    Q_OBJECT

public:
    // Loading the cached flags never emits: whoever connects later asks for the values.
    SettingsProvider(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);

    void load() override;
    void store() override;

    UiEnums::AutosaveInterval autosaveInterval() const;
    bool useSoftDecoder() const;
    void setUseSoftDecoder(bool value);
    bool useHardwareEncoder() const;
    void setUseHardwareEncoder(bool value);
    QString exportDirPath() const;
    void setExportDirPath(const QString &value);
    QString exportExtension() const;
    void setExportExtension(const QString &value);
    QString exportWatermarkPath() const;
    void setExportWatermarkPath(const QString &value);
    ClipProperties::PositionEnum exportWatermarkAlign() const;
    void setExportWatermarkAlign(ClipProperties::PositionEnum value);
    int exportWatermarkOpacity() const;
    void setExportWatermarkOpacity(int value);
    QString importProjectFilePath() const;
    void setImportProjectFilePath(const QString &value);
    QString importProjectDirPath() const;
    void setImportProjectDirPath(const QString &value);
    double aspectRatioV2() const;
    void setAspectRatioV2(double value);
    qint64 defPhotoDurationMsec() const;
    void setDefPhotoDurationMsec(qint64 value);
    CropLogic::CropPreset defCropPreset() const;
    void setDefCropPreset(CropLogic::CropPreset value);
    int lastDocNumber() const;
    void setLastDocNumber(int value);
    QString lastOpenedDocUuid() const;
    void setLastOpenedDocUuid(const QString &value);
    QString audioRenderDevice() const;
    void setAudioRenderDevice(const QString &value);
    QString audioCaptureDevice() const;
    void setAudioCaptureDevice(const QString &value);
    UiEnums::PreviewQuality previewQuality() const;
    void setPreviewQuality(UiEnums::PreviewQuality value);
    UiEnums::DecoderEngine decoderEngine() const;
    void setDecoderEngine(UiEnums::DecoderEngine value);

signals:
    void autosaveIntervalChanged(UiEnums::AutosaveInterval value);
    void useSoftDecoderChanged(bool value);
    void useHardwareEncoderChanged(bool value);
    void exportDirPathChanged(const QString &value);
    void exportExtensionChanged(const QString &value);
    void exportWatermarkPathChanged(const QString &value);
    void exportWatermarkAlignChanged(ClipProperties::PositionEnum value);
    void exportWatermarkOpacityChanged(int value);
    void importProjectFilePathChanged(const QString &value);
    void importProjectDirPathChanged(const QString &value);
    void aspectRatioV2Changed(double value);
    void defPhotoDurationMsecChanged(qint64 value);
    void defCropPresetChanged(CropLogic::CropPreset value);
    void lastDocNumberChanged(int value);
    void lastOpenedDocUuidChanged(const QString &value);
    void audioRenderDeviceChanged(const QString &value);
    void audioCaptureDeviceChanged(const QString &value);
    void previewQualityChanged(UiEnums::PreviewQuality value);
    void decoderEngineChanged(UiEnums::DecoderEngine value);
    // Declared for the pages that listen to them; no key is stored for these and nothing emits them.
    void sendStatsChanged(bool value);
    void playerVolumeChanged(int value);
    void playerMutedChanged(bool value);
    void lastPipGeometryCenterChanged(const QPointF &value);
    void lastPipGeometryMinScaleChanged(double value);
    void subtitlesFontFamilyChanged(const QString &value);
    void subtitlesFontSizeChanged(double value);
    void subtitlesTextColorChanged(const QColor &value);
    void subtitlesBackColorChanged(const QColor &value);
    void subtitlesAlignmentChanged(ClipProperties::PositionEnum value);
};

// The application's settings object as a SettingsProvider; null when the application holds none or
// holds another settings class.
SettingsProvider *settingsProvider();
