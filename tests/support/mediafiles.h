#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small media files made by the tests themselves with the ffmpeg program, and facts read back from
// them with ffprobe.
namespace kvtest {

// Runs ffmpeg quietly with these arguments (overwriting outputs); true when it succeeded.
bool runFfmpeg(const QStringList &arguments);

// ffprobe's JSON answer for the file with these extra arguments ("-show_streams", ...).
QByteArray ffprobeJson(const QString &path, const QStringList &arguments);

// Writes a copy of a file with the first occurrence of a byte string replaced by another one of the
// same length, to make a file that names a codec no decoder knows. False when it does not occur.
bool writePatchedCopy(const QString &source, const QString &target, const QByteArray &from, const QByteArray &to);

} // namespace kvtest
