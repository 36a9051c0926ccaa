#include "widgets/audiodevicescombo.h"

#include "document/settingsprovider.h"
#include "platform/audio/audioendpoints.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int MinimumComboWidth = 100;

} // namespace

AudioDevicesCombo::AudioDevicesCombo(bool renderMode, bool noAutoSave, QSizePolicy::Policy horizontalPolicy,
                                     int displayMode, QWidget *parent)
    : CComboBase(horizontalPolicy, displayMode, parent)
    , m_renderMode(renderMode)
{
    addItem(defaultDeviceId(), QString());
    QHash<QString, QString> endpoints;
    enumerateAudioEndpoints(endpoints, renderMode ? AudioRender : AudioCapture);
    // In the order of their ids, the same on every start (a hash's order changes from run to run).
    QStringList ids = endpoints.keys();
    std::sort(ids.begin(), ids.end());
    for (const QString &id : ids)
        addItem(id, endpoints.value(id));
    const QString stored = storedDeviceId();
    // Ids are compared exactly: a stored id of a device that is gone selects nothing, and the
    // setting keeps it until the user picks another item.
    if (stored == defaultDeviceId() || endpoints.contains(stored))
        setCurrentDataSilently(stored);
    if (!noAutoSave)
        connect(this, &CComboBase::itemClicked, this, &AudioDevicesCombo::saveSelection);
    setMinimumWidth(MinimumComboWidth);
}

AudioDevicesCombo::~AudioDevicesCombo() = default;

QString AudioDevicesCombo::storedDeviceId() const
{
    const SettingsProvider *settings = settingsProvider();
    if (!settings)
        return defaultDeviceId();
    return m_renderMode ? settings->audioRenderDevice() : settings->audioCaptureDevice();
}

void AudioDevicesCombo::saveSelection()
{
    const QString id = currentData().toString();
    SettingsProvider *settings = settingsProvider();
    if (id.isEmpty() || !settings)
        return;
    if (m_renderMode)
        settings->setAudioRenderDevice(id);
    else
        settings->setAudioCaptureDevice(id);
}

void AudioDevicesCombo::retranslate()
{
    setItemText(defaultDeviceId(), m_renderMode ? QStringLiteral("Аудио устройство по умолчанию")
                                                : QStringLiteral("Устройство записи по умолчанию"));
}
