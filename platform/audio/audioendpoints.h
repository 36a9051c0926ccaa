#pragma once
// The sound server's outputs (sinks) and inputs (sources), by name. Stateless; safe on any thread.

#include "platform/base/hresult.h"

#include <QHash>
#include <QString>

enum AudioDataFlow { AudioRender = 0, AudioCapture = 1 };

// Empties endpoints, then fills it from endpoint name to description: sinks for AudioRender,
// sources for AudioCapture (the monitors of sinks left out). No server answering (none running,
// or none within a few seconds) gives an empty table and S_OK: the editor then runs silent.
HRESULT enumerateAudioEndpoints(QHash<QString, QString> &endpoints, int dataFlow);
HRESULT enumerateAudioRenderEndpoints(QHash<QString, QString> &endpoints);
