/*
 * Opens the file and gives the reader up unless opening succeeded and an audio stream was found.
 */
#include "engine/audio/createaudioreader.h"

#include "engine/audio/ffreaderaudio.h"

std::unique_ptr<IAudioReader> createAudioReader(const QString &path)
{
    auto reader = std::make_unique<ffreaderaudio>();
    if (reader->open(path) >= 0 && reader->hasAudio() && reader->isOpened())
        return reader;
    reader->close();
    return nullptr;
}
