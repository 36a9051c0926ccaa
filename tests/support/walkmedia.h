#pragma once
// A new user's files for the walks through the editor, made by the ffmpeg program: the flashing video
// and its beeps (the music) of flashbeep.h, a phone clip recorded upright (its picture stored on its
// side with a rotation), a video of two frame rates, and a photo.
#include <QString>
#include <QStringList>

namespace walkmedia {

constexpr int FlashSeconds = 4;

// Writes flash.mp4, beep.wav, phone.mp4, vfr.mp4 and photo.png into the folder.
bool write(const QString &folder);
// The files' paths in the order of the film: the three videos, the photo, then the music.
QStringList files(const QString &folder);

} // namespace walkmedia
