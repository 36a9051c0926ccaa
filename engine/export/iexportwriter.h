#pragma once

#include "engine/export/decodedframe.h"

#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// What the export loop needs of a file writer, whatever the format: begin, pictures, sound, finish,
// and the rename over the chosen name once the file is whole. Every call returns false on a failure
// that leaves the file unusable; the export ends there (no call is ever retried), and fileError()
// tells what the file system said, when it said anything.
//
// A writer writes a temporary beside the output path (exporttarget) and removes it when it goes
// uncommitted, so a failed or cancelled export never leaves a broken file under the chosen name.
//
// Threads: made, used and destroyed on the export thread.
class IExportWriter
{
public:
    virtual ~IExportWriter() = default;

    // Creates the temporary, opens the encoders and writes the header.
    virtual bool begin() = 0;
    // One composed picture (32-bit premultiplied ARGB at the output size) shown from this position
    // (100-ns ticks) on; pictures come in order, one per frame period.
    virtual bool writeVideo(const QImage &frame, qint64 positionTicks) = 0;
    // The same for a frame that needed no composing, made of its decoded pictures.
    virtual bool writeDecodedVideo(const DecodedFrame &frame, qint64 positionTicks) = 0;
    // Whole sample frames of interleaved signed 16-bit stereo at the export's sample rate.
    virtual bool writeAudio(const std::uint8_t *samples, int sampleFrames) = 0;
    // Drains the encoders, writes the trailer or index and closes the file.
    virtual bool finish() = 0;
    // After a successful finish: the file takes the output path, replacing what was there.
    virtual bool commit() = 0;
    // The errno of the first failure the file system reported; 0 when none did.
    virtual int fileError() const = 0;
    // What made begin() fail when the file system said nothing: the codec, the frame size and the
    // encoding library's own message ("Кодек libx264, размер кадра 1365x768: ..."); empty when unknown.
    virtual QString failureText() const { return QString(); }

    // Steady-clock nanoseconds spent converting and encoding pictures, for benchmarks; 0 where the
    // writer does not count them.
    virtual qint64 conversionNs() const { return 0; }
    virtual qint64 encodeNs() const { return 0; }
};
