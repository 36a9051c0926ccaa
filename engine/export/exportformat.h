#pragma once
// The formats an export can write, one row each: the file name's ending that chooses it, the
// container and codecs the file holds (as FFmpeg names them), whether it carries a picture, and the
// writer that makes it with that row's defaults. A new format is one more row (and its writer, when
// none of the existing ones can make it); the export loop does not change.

#include "engine/export/iexportwriter.h"

#include <QSize>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

// What every writer is made with: the export's settings at start.
struct ExportWriterSettings
{
    QString outputPath;
    QSize outputSize;
    int frameRate = 30;
    // The quality index of the export dialog, 0 to 3.
    int quality = 0;
    bool useHardwareEncoder = false;
    // Of the interleaved signed 16-bit stereo the export mixes.
    int sampleRate = 48000;
};

struct ExportFormat
{
    using WriterFactory = std::function<std::unique_ptr<IExportWriter>(const ExportWriterSettings &)>;

    const char *suffix;
    // FFmpeg's names: the muxer, the video encoder (null for sound alone), the audio encoder.
    const char *container;
    const char *videoCodec;
    const char *audioCodec;
    // The breadcrumb left when the writer cannot begin; null for none.
    const char *beginFailureCrumb;
    WriterFactory makeWriter;

    bool hasPicture() const { return videoCodec != nullptr; }

    // The row whose suffix ends the path (case-insensitive); null for a type no row writes.
    static const ExportFormat *forPath(const QString &path);
    static const QVector<ExportFormat> &all();
};
