#pragma once

#include "engine/audio/audiosample.h"

// Where the audio renderer takes the mixed sound from, oldest buffer first: the mixer's queue, or a
// generator in tests and benchmarks. The renderer restamps each buffer it plays with the time
// written since the last start.
class IAudioBufferSource
{
public:
    virtual ~IAudioBufferSource() = default;
    // False when no buffer is ready. Called on the renderer's thread.
    virtual bool takeBuffer(audiosamplePtr &sample) = 0;
};
