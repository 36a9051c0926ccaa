#pragma once
// How long a media file really plays: from its media time 0 (mediaTimeOrigin) to the end of its
// last whole frame of picture or sound, as demuxed packets tell it, not as the header claims.
//
// - A header may claim more than the file holds: a download cut short keeps the length of the whole
//   file. The end is found where whole packets stop.
// - A live recording (WebM written as it streams) may claim no length at all: the file is read
//   through to its last packet.
// - The encoder's delay before the sound and its padding after it (an MP3's LAME header, an AAC
//   priming, Opus's pre-skip) are not played: the span starts at media time 0, which lies past the
//   delay, and the padding the demuxer marks on the last packets is taken off their end.
// - A program stream leaves the display time off some reference pictures, its last one among them:
//   such a picture shows after the B-pictures that follow it in the file.
// - Streams that begin late (a transport stream at 1.4 s, a camera's program stream at 0.54 s)
//   count from media time 0, not from the file's 0.
//
// Only packets are read, nothing is decoded. Stateless; safe on any thread, on a context of its own.

#include <cstdint>

struct AVFormatContext;

struct MediaPlaySpan
{
    static constexpr std::int64_t None = -1;
    // Media times (100-ns ticks from the origin) at which the picture and the sound end; None for a
    // stream not asked for or of which no whole packet could be read.
    std::int64_t videoEnd = None;
    std::int64_t audioEnd = None;

    bool found() const { return videoEnd != None || audioEnd != None; }
    // The later of the two ends: how long the file plays.
    std::int64_t end() const { return videoEnd > audioEnd ? videoEnd : audioEnd; }
};

// Reads the ends of the video stream and the audio stream of these indices (-1: none); the
// context's read position is left anywhere.
MediaPlaySpan measurePlaySpan(AVFormatContext *context, int videoStream, int audioStream);
