#pragma once

#include "document/docclip.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "timeline/cliporderqueries.h"
#include "timeline/simpletimelineeditor.h"
#include "widgets/themeinstaller.h"

#include <QCoreApplication>

#include <QDebug>
#include <QMap>
#include <QSet>
#include <QUndoStack>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// A project whose main video track holds photo scenes laid out as the timeline lays them out, an
// editor and its clip-order queries bound to it, and transition items of known default durations in
// the application's transition library.
namespace kvtest {

inline Time ms(qint64 msecs)
{
    return Time::fromMsecs(msecs);
}

// Transition items of the tests; the first has no duration property (the theme's 1000 ms applies).
const QString PlainTransition = QStringLiteral("{c3f0a3d6-0000-4000-8000-000000000001}");
const QString LongTransition = QStringLiteral("{c3f0a3d6-0000-4000-8000-000000000002}");  // 2 s
const QString OtherTransition = QStringLiteral("{c3f0a3d6-0000-4000-8000-000000000003}"); // 0.8 s

inline MediaLibraryItem transitionItem(const QString &uuid, qint64 durationTicks, const QString &marker)
{
    MediaLibraryItem item;
    item.clipType = Enums::TransitionClip;
    item.uuid = uuid;
    if (durationTicks > 0)
        item.properties.insert(SimpleTimelineEditor::TransitionDurationProperty, durationTicks);
    item.properties.insert(QStringLiteral("marker"), marker);
    return item;
}

inline void installTransitionItems()
{
    // The editor's theme answers the default transition duration (1000 ms), as it does for the user.
    static const bool themed = (ThemeInstaller::install(QCoreApplication::instance()), true);
    Q_UNUSED(themed);
    MediaLibraryModel *model = IDocumentHost::instance()->modelByClipType(Enums::TransitionClip);
    ASSERT_NE(model, nullptr);
    model->mergeItems({transitionItem(PlainTransition, 0, QStringLiteral("plain")),
                       transitionItem(LongTransition, 20000000, QStringLiteral("long")),
                       transitionItem(OtherTransition, 8000000, QStringLiteral("other")),
                       transitionItem(SimpleTimelineEditor::RandomTransitionUuid, 0, QStringLiteral("random")),
                       transitionItem(SimpleTimelineEditor::NoTransitionUuid, 0, QStringLiteral("none"))});
}

using PropertySnapshot = QMap<QString, QMap<QString, QVariant>>;

// The clips and properties in which two snapshots differ, readable in a failure message.
inline std::string snapshotDifference(const PropertySnapshot &now, const PropertySnapshot &expected)
{
    QString text;
    {
        QDebug out(&text);
        QSet<QString> uuids;
        for (const QString &uuid : now.keys() + expected.keys())
            uuids.insert(uuid);
        for (const QString &uuid : qAsConst(uuids)) {
            if (!now.contains(uuid) || !expected.contains(uuid)) {
                out << "\n" << uuid << (now.contains(uuid) ? "is extra" : "is missing");
                continue;
            }
            const auto &a = now[uuid];
            const auto &b = expected[uuid];
            QSet<QString> keys;
            for (const QString &key : a.keys() + b.keys())
                keys.insert(key);
            for (const QString &key : qAsConst(keys)) {
                if (!(a.value(key) == b.value(key)) || !(b.value(key) == a.value(key)))
                    out << "\n" << uuid << key << "is" << a.value(key) << "expected" << b.value(key);
            }
        }
    } // QDebug writes the text when it goes
    return text.toStdString();
}

class TimelineFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installTransitionItems();
        doc = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        photo.clipType = Enums::PhotoClip;
        photo.uuid = QUuid::createUuid().toString();
        photo.file = QFileInfo(QStringLiteral("/media/photo.jpg"));
        photo.properties.insert(PropertyKeys::ImageSize, QSize(640, 480));
        silence.clipType = Enums::AudioClip;
        silence.uuid = ClipOrderQueries::SilenceItemUuid;
        sound.clipType = Enums::AudioClip;
        sound.uuid = QUuid::createUuid().toString();
        sound.file = QFileInfo(QStringLiteral("/media/sound.mp3"));
        sound.properties.insert(PropertyKeys::Duration, QVariant::fromValue(ms(20000)));
        doc->libraryModel()->mergeItems({photo, silence, sound});
        videoTrack = doc->mainVideoTrack(true);
        queries.setDocument(doc.get());
        editor.setClipOrder(&queries);
        editor.setDocument(doc.get());
    }

    // Photo scenes of the given lengths in an unbroken run from 0, without transitions.
    QStringList addScenes(std::initializer_list<qint64> msecs)
    {
        QStringList uuids;
        Time pos = queries.trackEnd(videoTrack);
        for (qint64 length : msecs) {
            uuids.append(doc->createClip(Enums::PhotoClip, videoTrack, photo.uuid, pos, ms(length)));
            pos += ms(length);
        }
        return uuids;
    }

    DocClipPtr clip(const QString &uuid) const { return doc->clip(uuid); }
    Time pos(const QString &uuid) const { return doc->clip(uuid)->clipPos(); }
    TransitionInfo edge(const QString &uuid, QLatin1String key) const
    {
        return doc->clipProperty(uuid, key).value<TransitionInfo>();
    }

    // Empty when the track is one run from 0 whose neighbours overlap by exactly the transition that
    // both of their edges name; otherwise what is wrong first.
    std::string layoutFault(const QString &track) const
    {
        const QStringList order = doc->clipsOfTrackByPos(track);
        if (!order.isEmpty() && pos(order.first()) != ms(0))
            return "the first clip starts at " + std::to_string(pos(order.first()).toMsecs()) + " ms";
        for (int i = 0; i + 1 < order.size(); ++i) {
            const TransitionInfo a = edge(order[i], PropertyKeys::RightTransition);
            const TransitionInfo b = edge(order[i + 1], PropertyKeys::LeftTransition);
            const std::string where = "edge " + std::to_string(i) + ": ";
            if (pos(order[i + 1]) != clip(order[i])->clipEnd() - a.dur)
                return where + "starts at " + std::to_string(pos(order[i + 1]).toMsecs()) + " ms, the left ends at " +
                       std::to_string(clip(order[i])->clipEnd().toMsecs()) + " ms, overlap " +
                       std::to_string(a.dur.toMsecs());
            if (a.dur != b.dur || a.libUuid != b.libUuid)
                return where + "the two sides differ";
            if (a.dur.isZero())
                continue;
            const DocClipPtr transition = clip(a.libUuid);
            if (!transition || transition->clipPos() != pos(order[i + 1]) || transition->clipDuration() != a.dur ||
                a.overlappedClip != order[i + 1] || b.overlappedClip != order[i])
                return where + "the transition clip does not match";
        }
        return {};
    }

    // The kind of transition on the right edge of a clip, empty without one.
    QString kindAfter(const QString &uuid) const
    {
        const DocClipPtr transition = queries.rightTransitionClip(clip(uuid));
        return transition ? transition->libUuid() : QString();
    }

    PropertySnapshot snapshot() const
    {
        PropertySnapshot all;
        for (const DocClipPtr &each : doc->clips()) {
            QMap<QString, QVariant> properties;
            const auto hash = each->properties();
            // An unset property reads as invalid whether the clip never held it or an undo wrote an
            // invalid value back: both read the same to every reader of the clip.
            for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
                if (it.value().isValid())
                    properties.insert(it.key(), it.value());
            }
            properties.insert(QStringLiteral("#track"), doc->trackOfClip(each->uuid()));
            all.insert(each->uuid(), properties);
        }
        return all;
    }

    std::unique_ptr<Document> doc;
    MediaLibraryItem photo;
    MediaLibraryItem silence;
    MediaLibraryItem sound;
    QString videoTrack;
    ClipOrderQueries queries;
    SimpleTimelineEditor editor;
};

} // namespace kvtest
