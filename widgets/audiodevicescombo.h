#pragma once

#include "uilib/popup/ccombobase.h"

// Chooses the sound output (render mode) or input of the system, or the system's default, and keeps
// the choice in the settings ("audioRenderDevice" / "audioCaptureDevice"). The devices are the sound
// server's sinks or sources, by name, shown by their descriptions; the list is read once, when the
// combo is made.
class AudioDevicesCombo : public CComboBase
{
    Q_OBJECT

public:
    // The data of the item that stands for the system's default device.
    static QString defaultDeviceId() { return QStringLiteral("default"); }

    // noAutoSave: a click does not store the choice; the owner does. displayMode: the menu width mode.
    AudioDevicesCombo(bool renderMode, bool noAutoSave, QSizePolicy::Policy horizontalPolicy, int displayMode,
                      QWidget *parent = nullptr);
    ~AudioDevicesCombo() override;

    // Stores the current item's id under the mode's key (written only when it differs).
    void saveSelection();
    void retranslate();

private:
    QString storedDeviceId() const;

    bool m_renderMode = true;
};
