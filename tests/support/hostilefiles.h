#pragma once

#include <QByteArray>
#include <QString>

// Damaged and crafted media files, made from healthy ones the tests make or written by hand: the
// shapes a careless or hostile file takes.
namespace kvtest {

// A PNG of width x height black pixels of one bit each, written row by row and never held whole: a
// picture of 30000 x 30000 takes about 110 KB on disk and 3.6 GB decoded.
bool writeBlackPng(const QString &path, int width, int height);

// A YUV4MPEG2 video that declares frames of width x height and holds one frame marker and a few
// bytes: a header of any size costs nothing to write.
bool writeDeclaredY4m(const QString &path, int width, int height);

// An MP4 whose index (its "moov" box, in front) is kept and whose frames are gone: the file ends where
// its "mdat" box begins. Empty when the source has no such box.
QByteArray mp4WithoutFrames(const QByteArray &mp4);

// The same MP4 index over the body of another file: its frames point at bytes of another format.
QByteArray mp4HeaderOverBody(const QByteArray &mp4, const QByteArray &otherFile);

// The MP4 with the sequence parameters in its "avcC" box overwritten (all but the NAL header byte):
// the decoder opens, and no picture can be decoded without them. Empty when there is no avcC.
QByteArray mp4WithBrokenAvcC(const QByteArray &mp4);

// The WebP (an animated one, with its extended header "VP8X") declaring a canvas of width x height:
// each frame is decoded into the whole canvas, whatever the size of the frame itself. Empty when the
// file has no extended header.
QByteArray webpWithCanvas(const QByteArray &webp, int width, int height);

QByteArray readWholeFile(const QString &path);
// The process's peak resident memory so far, in kilobytes: a decode that was not meant to happen
// shows as growth.
long peakMemoryKb();
bool writeWholeFile(const QString &path, const QByteArray &data);

} // namespace kvtest
