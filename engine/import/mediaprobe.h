#pragma once
// What a media file holds, read with FFmpeg: its streams, their kinds and codec names.
// Stateless; safe on any thread.

#include "platform/base/hresult.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;

// streamCount: the streams, attached pictures (cover art) left out. hasAudio and hasVideo are only
// ever set, never cleared (the caller starts them false), and the kinds are read only when hasVideo
// is given. duration, in 100-nanosecond units, is 0 when the file does not say (a still image).
// Fails with HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file, E_FAIL when FFmpeg cannot
// read it.
HRESULT probeMediaStreams(const QString &path, std::uint32_t *streamCount, bool *hasAudio, bool *hasVideo,
                          std::int64_t *duration);

// FFmpeg's names of the codecs of the video streams (attached pictures left out) or of the audio
// streams, in stream order, joined by ";". Empty when there are none or the file cannot be read.
QString mediaCodecNames(const QString &path, bool video);

// The same for a file already open (null gives the empty string).
QString mediaCodecNames(const AVFormatContext *context, bool video);
