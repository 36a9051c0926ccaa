#pragma once

#include "document/docclip.h"
#include "document/doctrack.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/propertyfunctions.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "storage/documentserializer.h"
#include "storage/effectrepository.h"
#include "storage/projectjsoncodec.h"
#include "storage/textpresetsrepository.h"
#include "storage/transitionsrepository.h"
#include "tests/support/syntheticproject.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/testpaths.h"

#include <algorithm>
#include <memory>

// Shared by the project file reader and writer tests: the fixture projects, the application's preset
// libraries filled as at start-up, and a text form of a whole project that two loads can be compared by.
namespace kvtest {

inline QString fixturePath(const QString &name)
{
    return testFixturesDir() + "/projects/" + name;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

inline QByteArray toBytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The application fills its preset libraries at start-up; the tests do the same once per process, in
// the libraries of the registered document host (the application, or the test main's preset host).
inline void fillPresetLibraries()
{
    IDocumentHost *app = IDocumentHost::instance();
    ASSERT_NE(app, nullptr);
    MediaLibraryModel *texts = app->modelByClipType(Enums::TextClip);
    if (texts->rowCount() == 0) {
        TextPresetsRepository repository(false);
        texts->setRepository(&repository);
    }
    MediaLibraryModel *effects = app->modelByClipType(Enums::EffectClip);
    if (effects->rowCount() == 0) {
        EffectRepository repository;
        effects->setRepository(&repository);
    }
    MediaLibraryModel *transitions = app->modelByClipType(Enums::TransitionClip);
    if (transitions->rowCount() == 0) {
        TransitionsRepository repository;
        transitions->setRepository(&repository);
    }
}

inline QString compactJson(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// One line per track (in order), clip (by uuid) and stored library item, with every property in
// the file's own encoding; two projects are the same model when their texts are equal.
inline QString timelineText(Document *doc)
{
    QStringList lines;
    const QStringList tracks = doc->trackUuids();
    for (const QString &track : tracks) {
        lines << QStringLiteral("track %1 %2 %3 %4")
                     .arg(doc->trackIndex(track))
                     .arg(track, trackTypeToString(doc->trackType(track)))
                     .arg(compactJson(ProjectJsonCodec::propertiesToJson(
                         [&] {
                             QHash<QString, QVariant> properties;
                             for (const QString &key :
                                  {QStringLiteral("Muted"), QStringLiteral("SubtrackMuted"), QStringLiteral("IsPiP"),
                                   QStringLiteral("IsVoiceover"), QStringLiteral("IsSubtitle")})
                                 properties.insert(key, doc->trackProperty(track, key));
                             return properties;
                         }(),
                         false)));
    }
    QList<DocClipPtr> clips = doc->clips();
    std::sort(clips.begin(), clips.end(),
              [](const DocClipPtr &a, const DocClipPtr &b) { return a->uuid() < b->uuid(); });
    for (const DocClipPtr &clip : clips) {
        lines << QStringLiteral("clip %1 %2 %3 on %4 %5")
                     .arg(clip->uuid(), clipTypeToString(clip->type()), clip->libUuid(), doc->trackOfClip(clip->uuid()))
                     .arg(compactJson(ProjectJsonCodec::propertiesToJson(clip->properties(), false)));
    }
    return lines.join(QLatin1Char('\n'));
}

inline QString libraryText(Document *doc)
{
    QStringList lines;
    MediaLibraryModel *model = doc->libraryModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const MediaLibraryItem item = model->item(model->index(row, 0));
        if (item.folders.contains(MediaItemsUuids::ColorSamplesFolder) ||
            item.folders.contains(MediaItemsUuids::HiddenFolder))
            continue;
        lines << compactJson(ProjectJsonCodec::libraryItemToJson(item)) + (item.isUsed ? " used" : " unused") +
                     (item.fileMissing ? " missing" : "");
    }
    // Items the model already held keep their rows when a library part is merged again.
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

inline QString metaText(Document *doc)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7x%8 %9")
               .arg(int(doc->docType()))
               .arg(doc->uuid(), doc->title())
               .arg(doc->createdTime().toMSecsSinceEpoch())
               .arg(doc->modifiedTime().toMSecsSinceEpoch())
               .arg(doc->lastExportedPath())
               .arg(doc->size().width())
               .arg(doc->size().height())
               .arg(doc->aspectRatio(), 0, 'g', 17) +
           QStringLiteral(" %1 %2").arg(doc->graphicalDuration().ticks()).arg(doc->totalDuration().ticks());
}

inline QString projectText(Document *doc)
{
    return metaText(doc) + QLatin1Char('\n') + libraryText(doc) + QLatin1Char('\n') + timelineText(doc);
}

// A document read whole from a file, or null with the reason as a test failure.
inline std::unique_ptr<Document> loadProject(const QString &path, bool renew = false,
                                             DocumentSerializer *serializer = nullptr)
{
    DocumentSerializer local;
    DocumentSerializer &reader = serializer ? *serializer : local;
    reader.setRenewUuids(renew);
    std::unique_ptr<Document> doc(reader.loadMeta(path, nullptr));
    EXPECT_TRUE(doc) << reader.errorText().toStdString();
    if (!doc)
        return nullptr;
    EXPECT_TRUE(reader.load(doc.get(), path)) << reader.errorText().toStdString();
    return doc;
}

// A Pro project of clipCount video clips end to end on one track, each with a title above it,
// over a library of itemCount video items, in the current layout.
inline QJsonObject generatedProject(int clipCount, int itemCount)
{
    return SyntheticProject(clipCount, itemCount).withTitles().toJson();
}

} // namespace kvtest
