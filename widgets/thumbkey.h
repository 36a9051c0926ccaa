#pragma once

#include <QSize>
#include <QString>

#include <cstdint>

// What a tile asks the thumbnail cache for: the picture of one media file at one tile size, device
// pixel ratio, media position and orientation. Its string form is the key of the cache's memory
// caches and the request id the thumbnail generator answers with, so two tiles asking the same get
// one picture and one request.
//
// The string joins the fields with line feeds: owner id, path, kind, width, height, pixel ratio
// (two decimals), position (video only, "0" for other kinds), flip vertical, flip horizontal,
// rotation. A line feed or backslash inside the owner id or the path is written as "\n" or "\\", so
// a file whose name holds a line feed still reads back as itself.
struct ThumbKey
{
    // Library item or clip uuid, a colour's identity, or empty. Names the disk-cache file only when it
    // is a braced UUID.
    QString ownerId;
    // The media file, or "Generating" / "NoThumb" for the two placeholders.
    QString path;
    // Enums::ClipType: 2 video, 4 audio, 32 photo, 64 colour.
    int kind = 0;
    QSize size;
    double pixelRatio = 1.0;
    // Media position in Time ticks; only video keys keep it.
    std::int64_t position = 0;
    bool flipVertical = false;
    bool flipHorizontal = false;
    int rotation = 0;

    QString toString() const;
    static ThumbKey fromString(const QString &text);

    // Whether an owner id may name a file: exactly "{8-4-4-4-12}" in hexadecimal digits. Ids from
    // project files and packages come from outside; anything else could reach outside the cache
    // folder or widen the wildcard of the stale-file deletion.
    static bool isFileSafeOwnerId(const QString &ownerId);
};
