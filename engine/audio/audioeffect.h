#pragma once

#include "engine/audio/audioformat.h"

#include <QObject>
#include <QString>

#include <cstdint>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;

// One clip's FFmpeg audio filter graph between its reader and the mixer: a buffer source named "in",
// the clip's filter chain given as text, and a buffer sink named "out" that accepts only the mixing
// format. FFmpeg's format negotiation (libswresample) converts whatever the reader delivers (rate,
// channel layout, sample format) into that format; the text places the clip's sound in time and
// applies its volume, tempo and fades.
//
// Timestamps count input sample frames at the input rate, starting at the start offset: a fade
// written for the clip's own time line then lands where it should when playing starts inside the
// clip.
//
// Order of use: setStartOffset, setInputFormat, setOutputFormat, configure, then any sequence of
// push, available and pull. A graph is configured once; the mixer makes a new one when the clip's
// properties change. Used by the mixing thread only; no locks, no signals.
class audioeffect : public QObject
{
    Q_OBJECT
public:
    explicit audioeffect(QObject *parent = nullptr);
    ~audioeffect() override;

    void setInputFormat(const audioformat &format);
    void setOutputFormat(const audioformat &format);
    void setStartOffset(std::int64_t sampleFrames);

    // Builds the graph; negative (an FFmpeg error code) on failure. Numbers in the text are read the
    // same whatever the process's numeric locale.
    int configure(const QString &filterText);
    bool isConfigured() const { return m_configured; }
    QString filterText() const { return m_filterText; }

    // Feeds frameCount interleaved sample frames in the input format (the block is copied as needed,
    // not kept). Returns the sample frames that became available to pull, or a negative code when
    // none did (the graph may want more input first). At most one output block is fetched per push.
    int push(const void *samples, int frameCount);
    // Sample frames that can be pulled now.
    int available() const;
    // Copies up to maxFrames sample frames of the output format to destination; returns the count.
    int pull(void *destination, int maxFrames);
    // Forgets the output block being taken (after a seek of the reader).
    void discardOutput();

private:
    int buildGraph();
    void releaseGraph();

    int m_readPosition = -1; // next frame of the held output block; -1 when none is held
    bool m_configured = false;
    audioformat m_inputFormat;
    audioformat m_outputFormat;
    std::int64_t m_nextInputTimestamp = 0;
    QString m_filterText;
    AVFilterContext *m_sink = nullptr;
    AVFilterContext *m_source = nullptr;
    AVFilterGraph *m_graph = nullptr;
    AVFrame *m_inputFrame = nullptr;
    AVFrame *m_outputFrame = nullptr;
};
