/*
 * Sets up a fresh Document for each test, with four media items in its library and a main video
 * track to put clips on. SetUp calls makeDocument with the Pro type, and a test may call it again
 * to work on another type. The add helpers use whatever document and track the last makeDocument
 * call left in the fixture, and they return what createClip gives back.
 */
#pragma once

#include "document/docclip.h"
#include "document/document.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>

// A project with a few items in its own library, for the document's edit tests.
namespace kvtest {

// The product is cut towards zero, so a part of a tick is dropped.
inline Time secs(double s)
{
    return Time(static_cast<qint64>(s * Time::TicksPerSecond));
}

inline QVariant tv(Time t)
{
    return QVariant::fromValue(t);
}

inline MediaLibraryItem mediaItem(Enums::ClipType type, Time duration, QSize size, const QString &path)
{
    MediaLibraryItem item;
    item.clipType = type;
    // A new uuid on each call keeps two items apart even when they share a path.
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    // A zero duration leaves the key out instead of storing zero, so the photo below has no
    // Duration property.
    if (!duration.isZero())
        item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(duration));
    // A default QSize is -1 by -1 and therefore invalid, which is how the audio item ends up
    // without ImageSize.
    if (size.isValid())
        item.properties.insert(PropertyKeys::ImageSize, size);
    return item;
}

class DocumentFixture : public ::testing::Test
{
protected:
    void SetUp() override { makeDocument(DocType::Pro); }

    void makeDocument(DocType type)
    {
        // Assigning here destroys an earlier document, so raw pointers to it must not be kept
        // across a second call.
        doc = std::make_unique<Document>(type, 16.0 / 9.0);
        video = mediaItem(Enums::VideoClip, secs(10), QSize(1920, 1080), QStringLiteral("/media/landscape.mp4"));
        portrait = mediaItem(Enums::VideoClip, secs(10), QSize(1080, 1920), QStringLiteral("/media/portrait.mp4"));
        photo = mediaItem(Enums::PhotoClip, Time(), QSize(640, 480), QStringLiteral("/media/photo.jpg"));
        audio = mediaItem(Enums::AudioClip, secs(20), QSize(), QStringLiteral("/media/sound.mp3"));
        doc->libraryModel()->mergeItems({video, portrait, photo, audio});
        videoTrack = doc->mainVideoTrack(false);
    }

    QString addVideo(Time pos, const MediaLibraryItem *item = nullptr)
    {
        // Only the uuid goes to createClip, so a passed item has to be in the library already.
        return doc->createClip(Enums::VideoClip, videoTrack, (item ? *item : video).uuid, pos, Time());
    }

    QString addPhoto(Time pos, Time duration)
    {
        return doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, pos, duration);
    }

    std::unique_ptr<Document> doc;
    MediaLibraryItem video;
    MediaLibraryItem portrait;
    MediaLibraryItem photo;
    MediaLibraryItem audio;
    QString videoTrack;
};

} // namespace kvtest
