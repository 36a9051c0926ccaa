#pragma once

#include <QString>

#include <memory>

class IAudioReader;

// The reader a clip's sound is decoded with: an opened reader that found an audio stream, or null,
// and the clip stays silent. FFmpeg decodes every format the editor meets, AAC included, so one reader
// serves all files.
std::unique_ptr<IAudioReader> createAudioReader(const QString &path);
