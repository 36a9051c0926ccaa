#pragma once

#include "document/document.h"
#include "foundation/enums.h"
#include "library/medialibraryitem.h"

#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

// What a save of a project writes, taken from the document on its own thread in one go, so that the
// text can be made and written on any other thread while the user goes on editing: copies only, no
// pointer into the document. Made by DocumentSerializer::captureForSave.
struct ProjectSnapshot
{
    struct Clip
    {
        QString uuid;
        QString libUuid;
        Enums::ClipType type = Enums::UndefinedClip;
        QVector<QPair<QString, QVariant>> properties; // in the clip's own order
    };
    struct Track
    {
        QString uuid;
        Enums::TrackType type = Enums::UndefinedTrack;
        QHash<QString, QVariant> properties;
        QVector<Clip> clips; // by position
    };

    QString uuid;
    Document::SaveState state;
    Document::StoredFile storedFile;
    Document::Revisions revisions;
    // The parts as the file takes them; the library and the timeline only when taken.
    QJsonObject meta;
    bool partsTaken = false;
    QVector<MediaLibraryItem> library; // the items the file keeps, each with a file info of its own
    QVector<Track> tracks;             // in track order, those with clips only
    int clipCount = 0;
};

// What a written snapshot changes in its document, handed back to the document's thread.
struct ProjectSaveOutcome
{
    // The document's file is now at this path (set even when the write then failed).
    QString storagePath;
    // Written, and which parts: those count as saved unless changed since the capture.
    bool written = false;
    bool meta = false;
    bool library = false;
    bool timeline = false;
    bool wholeFile = false;
    Document::StoredFile storedFile;
};
