#pragma once

#include "uilib/windows/cdialog.h"

#include <cstdint>

class AudioDevicesCombo;
class CButton;
class CComboBase;

// The program's settings window: the sound output, the preview quality, the decoder engine and the
// switches for the update check, hardware decoding and hardware encoding. It reads the settings when
// it opens and writes them back only on "OK", each key only when it changed, so that only real
// changes reach the rest of the program through the settings' change signals. The dialog deletes
// itself once it has closed. GUI thread only.
class SettingsDialog : public CDialog
{
public:
    enum ButtonIndex { CancelButton = 0, OkButton = 1 };
    // Asks the media engine for its capability word (probing once when it has not yet).
    static constexpr std::uint32_t EngineCapabilities = 0xFFFFFFFFu;

    // capabilities: the media engine's capability word, which decides the decoder engines offered.
    explicit SettingsDialog(QWidget *parent, std::uint32_t capabilities = EngineCapabilities);
    ~SettingsDialog() override;

    void retranslateUi() override;
    void done(int index) override;

    // The rows, for the shell's tests and the pictures of the dialog.
    AudioDevicesCombo *audioDeviceCombo() const;
    CComboBase *previewQualityCombo() const;
    CComboBase *decoderEngineCombo() const;
    CButton *updateCheckBox() const;
    CButton *hardwareDecoderCheckBox() const;
    CButton *hardwareEncoderCheckBox() const;
    CButton *dialogButton(int index) const;

private:
    class Private;
    Private *d = nullptr;
};
