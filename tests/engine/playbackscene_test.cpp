/*
 * Builds small projects through the document's own edits, puts a playbackscene at one moment of
 * each and compares the clips it lists with expected names. SceneProject owns the document and its
 * library items and maps the short names used by the cases to clip uuids and back, because uuids
 * are random and differ on each run. A table of SceneCase rows feeds one parameterised test: the
 * row builds the project, the scene gets document, position and modes, then a picture or a sound
 * rebuild runs and the lists are compared as joined strings. A separate test covers caching, where
 * reading the layers recomputes only after something changed. Preset library items live in the
 * process-wide document host and are shared by the projects, while everything else belongs to one
 * project.
 */
#include "engine/playbackscene.h"

#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>

namespace PK = PropertyKeys;

namespace {

// Rounds to the nearest tick instead of truncating, so a decimal second that a double holds
// slightly too low does not land one tick early. The case at 9.9999999 s relies on a fine tick:
// with 5 million ticks per second or fewer it would round to 10 s and fall on the next clip.
Time at(double seconds)
{
    return Time(std::llround(seconds * Time::TicksPerSecond));
}

// Items share one file path, so the fresh uuid is what tells them apart and what clips are created
// from.
MediaLibraryItem libraryItem(Enums::ClipType type, Time duration = Time(), bool withAudio = false)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(QStringLiteral("/media/item.mp4"));
    // An invalid or zero duration leaves the key out, so that an item without a length of its own
    // does not claim a length of zero.
    if (duration.isValid() && !duration.isZero())
        item.properties.insert(PK::Duration, QVariant::fromValue(duration));
    // The sound item is built with the default false as well, yet the cases expect its clips to be
    // heard; the flag decides audibility for the video items.
    item.properties.insert(PK::HasAudioSubtrack, withAudio);
    return item;
}

// One preset item per kind in the host's preset libraries, made once per process.
const MediaLibraryItem &presetItem(Enums::ClipType type)
{
    // The returned reference points into this hash, and a later call with a new type may rehash
    // it. Callers therefore use the uuid within the same expression and do not keep the reference.
    static QHash<int, MediaLibraryItem> items;
    // The host's model outlives each project, so the item is merged on the first request for its
    // type; merging on each call would pile up presets from case to case.
    if (!items.contains(type)) {
        MediaLibraryItem item = libraryItem(type);
        IDocumentHost::instance()->modelByClipType(type)->mergeItems({item});
        items.insert(type, item);
    }
    return items[type];
}

// A project built through the document's own edits, whose clips the cases name ("v", "pip" ...).
class SceneProject
{
public:
    SceneProject()
        : doc(DocType::Pro, 16.0 / 9.0)
        , video(libraryItem(Enums::VideoClip, at(10), true))
        , silentVideo(libraryItem(Enums::VideoClip, at(10), false))
        , sound(libraryItem(Enums::AudioClip, at(20)))
        , photo(libraryItem(Enums::PhotoClip))
    {
        // The items have to be in the library before the first clip is made, since createClip is
        // given their uuids.
        doc.libraryModel()->mergeItems({video, silentVideo, sound, photo});
        mainTrack = doc.mainVideoTrack(false);
    }

    // Creates a track the first time its name is used and returns the same one afterwards, so
    // clips given the same track name share a track. An unlisted name gets an empty uuid, which is
    // remembered like the others.
    QString track(const QString &name)
    {
        if (!m_tracks.contains(name)) {
            QString uuid;
            if (name == "effects")
                uuid = doc.effectTrackAbove(mainTrack);
            else if (name == "titles")
                uuid = doc.textTrackAbove(mainTrack);
            else if (name == "transitions")
                uuid = doc.transitionsTrackAbove(mainTrack);
            else if (name == "audio")
                uuid = doc.addTrack(Enums::AudioTrack, QString());
            else if (name == "upper")
                uuid = doc.addTrack(Enums::VideoTrack, QString());
            else if (name == "muted")
                uuid = doc.addTrackWithProperties(Enums::VideoTrack, 0, {{PK::Muted, true}});
            else if (name == "subtrackMuted")
                uuid = doc.addTrackWithProperties(Enums::VideoTrack, 0, {{PK::SubtrackMuted, true}});
            m_tracks.insert(name, uuid);
        }
        return m_tracks.value(name);
    }

    // A 10 s video clip (with sound unless silent) at start seconds, trimmed by the seconds given.
    void videoClip(const QString &name, double start, const QString &trackName = QString(), double leftTrim = 0,
                   double rightTrim = 0)
    {
        // An empty track name means the main video track.
        const QString trackUuid = trackName.isEmpty() ? mainTrack : track(trackName);
        Document::PropertyHash properties;
        // Trims cut into the item's 10 s and leave the start where it is: start 5 with trims 2 and
        // 3 gives 10 - 2 - 3 = 5 s, so the clip lies at 5-10 s and shows media 2-7 s. An untrimmed
        // clip passes no properties, and neither kind gives a length.
        if (leftTrim > 0 || rightTrim > 0) {
            properties.insert(PK::ClipPos, QVariant::fromValue(at(start)));
            properties.insert(PK::LeftTrimSize, QVariant::fromValue(at(leftTrim)));
            properties.insert(PK::RightTrimSize, QVariant::fromValue(at(rightTrim)));
        }
        name_(name, doc.createClip(Enums::VideoClip, trackUuid, video.uuid, at(start), Time(), properties));
    }
    void silentVideoClip(const QString &name, double start)
    {
        name_(name, doc.createClip(Enums::VideoClip, mainTrack, silentVideo.uuid, at(start), Time()));
    }
    void photoClip(const QString &name, double start, double length, const QString &trackName = QString())
    {
        const QString trackUuid = trackName.isEmpty() ? mainTrack : track(trackName);
        name_(name, doc.createClip(Enums::PhotoClip, trackUuid, photo.uuid, at(start), at(length)));
    }
    // Sound clips are 3 s long although their item lasts 20 s, so one started at 4 s covers 4-7 s.
    // A library uuid may be given to use another item, such as the built-in silence.
    void soundClip(const QString &name, double start, const QString &libUuid = QString())
    {
        name_(name, doc.createClip(Enums::AudioClip, track("audio"), libUuid.isEmpty() ? sound.uuid : libUuid,
                                   at(start), at(3)));
    }
    void presetClip(const QString &name, Enums::ClipType type, double start, double length)
    {
        // The type chooses the track, and whatever is neither an effect nor a text goes to the
        // transitions track; a new kind of preset needs its own branch here.
        const QString trackName = type == Enums::EffectClip ? "effects"
                                  : type == Enums::TextClip ? "titles"
                                                            : "transitions";
        name_(name, doc.createClip(type, track(trackName), presetItem(type).uuid, at(start), at(length)));
    }

    void set(const QString &name, const QString &key, const QVariant &value)
    {
        doc.setClipProperty(uuid(name), key, value, Enums::DontMerge);
    }
    // The attached clips must have been created and named before: a name not yet known resolves to
    // an empty uuid, which would go into the list unnoticed.
    void attach(const QString &name, const QString &key, const QStringList &names)
    {
        QStringList uuids;
        for (const QString &attached : names)
            uuids.append(uuid(attached));
        set(name, key, uuids);
    }
    // The edge is the property key, PK::LeftTransition or PK::RightTransition. The partner must
    // already exist, or the info would carry an empty uuid for the overlapped clip.
    void transition(const QString &name, const QString &edge, double seconds, const QString &partner)
    {
        TransitionInfo info;
        info.dur = at(seconds);
        info.overlappedClip = uuid(partner);
        info.libUuid = presetItem(Enums::TransitionClip).uuid;
        set(name, edge, QVariant::fromValue(info));
    }

    QString uuid(const QString &name) const { return m_uuids.value(name); }
    // An empty uuid stays empty, so an expected "" means that there is no clip. A uuid the project
    // never named becomes "?", which makes an unexpected clip show up as a mismatch instead of
    // vanishing.
    QString name(const QString &uuid) const { return uuid.isEmpty() ? QString() : m_names.value(uuid, "?"); }

    // Names sorted and joined by spaces (sets), or joined in order with "-" for null entries.
    QString sortedNames(QStringList uuids) const
    {
        QStringList names;
        for (const QString &uuid : uuids)
            names.append(name(uuid));
        // Sorting happens after the translation into names; sorting the random uuids would give a
        // different order on each run.
        names.sort();
        return names.join(' ');
    }
    QString orderedNames(const QVector<DocClipPtr> &clips) const
    {
        QStringList names;
        for (const DocClipPtr &clip : clips)
            names.append(clip ? name(clip->uuid()) : QStringLiteral("-"));
        return names.join(' ');
    }

    Document doc;
    MediaLibraryItem video;
    MediaLibraryItem silentVideo;
    MediaLibraryItem sound;
    MediaLibraryItem photo;
    QString mainTrack;

private:
    // Records a clip in both directions. The assertion returns from this function alone, so the
    // build goes on after a failure, and the test looks for the fatal failure once the build is
    // done.
    void name_(const QString &name, const QString &uuid)
    {
        ASSERT_FALSE(uuid.isEmpty()) << name.toStdString();
        m_uuids.insert(name, uuid);
        m_names.insert(uuid, name);
    }

    QHash<QString, QString> m_tracks;
    QHash<QString, QString> m_uuids;
    QHash<QString, QString> m_names;
};

// Picture applies focus, trim and crop through the setters and calls rebuild; the two sound kinds
// call rebuildAudio and differ in its last argument.
enum class Rebuild { Picture, Sound, SoundFullRange };

// One position of one project. Expected values are clip names; "a|b" accepts either of two (the
// track's clip list has no order); a null expectation is not checked.
struct SceneCase
{
    const char *name;
    std::function<void(SceneProject &)> build;
    double seconds;
    Rebuild rebuild;
    const char *focus; // empty: no focus
    // Trim and crop are read for picture rebuilds; the sound rows fill them in just to keep the
    // columns aligned.
    bool trim;
    bool crop;
    // Unlike the lists below, this one is compared in each case, so sound rows must state it too.
    // An empty string expects no primary clip.
    const char *primary;
    const char *overlapped;
    const char *active;     // sorted names of the active clips
    const char *layers;     // composition order, "-" for the null entry that closes a group
    const char *mainLayers; // the same with mainOnly
    const char *videoClips; // sorted names of activeVideoClips
    const char *audible;    // sorted names of the audible clips
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in its
// messages instead of the raw bytes of the struct.
void PrintTo(const SceneCase &c, std::ostream *os)
{
    *os << c.name;
}

// Each alternative is a whole joined list, not a single name: "l1|l2" accepts "l1" or "l2" but
// rejects "l1 l2", which is how a case demands exactly one of two clips. An empty expectation
// splits into one empty choice and so matches an empty list alone.
bool matches(const char *expected, const std::string &actual)
{
    const QStringList choices = QString::fromUtf8(expected).split('|');
    return choices.contains(QString::fromStdString(actual));
}

// Video p (5-15 s) on the main track, partners q (0-10 s) and r (14-24 s) on the track above.
void transitionPartners(SceneProject &project)
{
    // The 1 s transitions run at 5-6 s and 14-15 s. Partner q itself lasts until 10 s, so at 6 s
    // it is still expected among the video clips but no longer among the active clips or layers:
    // the transition brings it into the picture, not its own range.
    project.videoClip("p", 5);
    project.videoClip("q", 0, "upper");
    project.videoClip("r", 14, "upper");
    project.transition("p", PK::LeftTransition, 1, "q");
    project.transition("p", PK::RightTransition, 1, "r");
}

// Video p (0-10 s) with a motion preset, a filter, a picture-in-picture clip and a title attached,
// a subtitle and a transition over it.
void attachedClips(SceneProject &project)
{
    // All clips are created before the first attach, which looks them up by name. The subtitle is
    // created before the transition but expected after it in the layers, so the result cannot
    // simply follow the order of creation.
    project.videoClip("p", 0);
    project.presetClip("mo", Enums::EffectClip, 0, 10);
    project.presetClip("fx", Enums::EffectClip, 0, 10);
    project.videoClip("pip", 0, "upper");
    project.presetClip("title", Enums::TextClip, 0, 10);
    project.presetClip("sub", Enums::TextClip, 0, 10);
    project.set("sub", PK::Subtitle, true);
    project.presetClip("tr", Enums::TransitionClip, 0, 10);
    project.attach("p", PK::MotionEffects, {"mo"});
    project.attach("p", PK::VideoEffects, {"fx"});
    project.attach("p", PK::LinkedClips, {"pip"});
    project.attach("p", PK::TextEffects, {"title"});
}

void subtitleOverVideo(SceneProject &project)
{
    // The subtitle and the title share the range 8-10 s and neither is attached to the video, so
    // the differences between them come from the Subtitle property. With 0.2 s on both sides the
    // subtitle counts from 7.8 s up to, but not including, 10.2 s; the cases probe 7.85, 10.15 and
    // 10.2.
    project.videoClip("v", 5);
    project.presetClip("sub", Enums::TextClip, 8, 2);
    project.set("sub", PK::Subtitle, true);
    project.presetClip("title", Enums::TextClip, 8, 2);
}

const SceneCase sceneCases[] = {
    // Picture.
    {"the later of two adjacent clips owns their boundary",
     [](SceneProject &p) {
         // The clips cover 0-10 s and 10-20 s; a range includes its start and excludes its end, so
         // 10 s belongs to b alone.
         p.videoClip("a", 0);
         p.videoClip("b", 10);
     },
     10, Rebuild::Picture, "", false, false, "b", "", "b", "b", "b", "b", nullptr},
    {"the earlier clip just before the boundary",
     [](SceneProject &p) {
         p.videoClip("a", 0);
         p.videoClip("b", 10);
     },
     9.9999999, Rebuild::Picture, "", false, false, "a", "", "a", "a", "a", "a", nullptr},
    {"overlapping clips without transition: one carries the picture",
     [](SceneProject &p) {
         // Both ranges, 0-10 s and 5-15 s, hold 7 s: the list of video clips names both, while the
         // picture is carried by one.
         p.videoClip("a", 0);
         p.videoClip("b", 5);
     },
     7, Rebuild::Picture, "", false, false, "a|b", "", "a|b", "a|b", "a|b", "a b", nullptr},
    {"a subtitle stays 0.2 s past its end",
     subtitleOverVideo, 10.15, Rebuild::Picture, "", false, false, "v", "", "sub v", "v sub", "v", "v", nullptr},
    {"a subtitle leaves at 0.2 s past its end",
     subtitleOverVideo, 10.2, Rebuild::Picture, "", false, false, "v", "", "v", "v", "v", "v", nullptr},
    {"a subtitle comes 0.2 s early, a title does not",
     subtitleOverVideo, 7.85, Rebuild::Picture, "", false, false, "v", "", "sub v", "v sub", "v", "v", nullptr},
    {"a title ends at its end",
     subtitleOverVideo, 10, Rebuild::Picture, "", false, false, "v", "", "sub v", "v sub", "v", "v", nullptr},
    {"a title is active inside its range, drawn only through its clip",
     subtitleOverVideo, 9, Rebuild::Picture, "", false, false, "v", "", "sub title v", "v sub", "v", "v", nullptr},
    {"left transition in progress", transitionPartners, 5.25, Rebuild::Picture, "", false, false, "p", "q", "p q",
     "p q", "p q", "p q", nullptr},
    // Its first frame shows the clip before it whole, through the transition at progress 0: without
    // that clip the frame would show this one whole, one frame ahead of the transition.
    {"left transition at its first frame", transitionPartners, 5, Rebuild::Picture, "", false, false, "p", "q", "p q",
     "p q", "p q", "p q", nullptr},
    {"left transition over at its end", transitionPartners, 6, Rebuild::Picture, "", false, false, "p", "", "p", "p",
     "p", "p q", nullptr},
    {"right transition in progress", transitionPartners, 14.5, Rebuild::Picture, "", false, false, "p", "r", "p r",
     "p r", "p r", "p r", nullptr},
    {"right transition wins over a left one in progress",
     [](SceneProject &p) {
         // The clip is as long as each of its transitions, so at 7.5 s both are half way through,
         // and q and r both cover that moment. The result therefore depends on precedence and not
         // on which transition is running.
         p.videoClip("p", 7, QString(), 0, 9); // 7-8 s
         p.videoClip("q", 0, "upper");
         p.videoClip("r", 0, "upper");
         p.transition("p", PK::LeftTransition, 1, "q");
         p.transition("p", PK::RightTransition, 1, "r");
     },
     7.5, Rebuild::Picture, "", false, false, "p", "r", "p r", "p r", "p r", "p q r", nullptr},
    {"with a focus no partner is looked for and other pictures stay out",
     [](SceneProject &p) {
         // At 5.25 s the left transition is running and would bring in q if there were no focus.
         // The photo covers the moment as well but stays out, while the unattached effect remains
         // active without becoming a layer.
         transitionPartners(p);
         p.photoClip("photo", 0, 10, "upper");
         p.presetClip("fx", Enums::EffectClip, 0, 10);
     },
     5.25, Rebuild::Picture, "p", false, false, "p", "", "fx p", "p", "p", "p q", nullptr},
    {"trim mode shows the focused clip over its untrimmed media",
     [](SceneProject &p) {
         p.videoClip("f", 5, QString(), 2, 3); // shows media 2-7 s at 5-10 s; media spans 3-13 s
         p.presetClip("fx", Enums::EffectClip, 0, 10);
         // The effect covers 0-10 s and so the tested 4 s, which lies before the clip's trimmed
         // start; attaching it shows that the focused clip's effects are drawn over the trimmed
         // part too.
         p.attach("f", PK::VideoEffects, {"fx"});
     },
     4, Rebuild::Picture, "f", true, false, "f", "", "f fx", "f fx", "f", "f", nullptr},
    {"outside trim mode the trimmed part is not shown",
     [](SceneProject &p) { p.videoClip("f", 5, QString(), 2, 3); }, 4, Rebuild::Picture, "f", false, false, "", "",
     "", "", "", "", nullptr},
    {"attached clips in composition order", attachedClips, 5, Rebuild::Picture, "", false, false, "p", "",
     "fx mo p pip sub title tr", "p mo fx pip - title tr sub", "p tr", "p pip", nullptr},
    {"crop mode adds no attachments through the clip", attachedClips, 5, Rebuild::Picture, "p", false, true, "p", "",
     "fx mo p sub title tr", "p mo fx - title tr sub", "p tr", "p", nullptr},
    {"a muted track shows nothing",
     [](SceneProject &p) { p.videoClip("m", 0, "muted"); }, 5, Rebuild::Picture, "", false, false, "", "", "", "", "",
     "", nullptr},

    // Sound.
    {"video and audio clips are heard",
     [](SceneProject &p) {
         p.videoClip("v", 0);
         p.soundClip("a", 4);
     },
     5, Rebuild::Sound, "", false, false, "v", nullptr, "a v", nullptr, nullptr, nullptr, "a v"},
    {"a muted track is not heard",
     [](SceneProject &p) { p.videoClip("m", 0, "muted"); }, 5, Rebuild::Sound, "", false, false, "", nullptr, "",
     nullptr, nullptr, nullptr, ""},
    {"a video without sound leads but is not heard",
     [](SceneProject &p) { p.silentVideoClip("s", 0); }, 5, Rebuild::Sound, "", false, false, "s", nullptr, "s",
     nullptr, nullptr, nullptr, ""},
    {"a muted sound track keeps its picture",
     [](SceneProject &p) { p.videoClip("v", 0, "subtrackMuted"); }, 5, Rebuild::Sound, "", false, false, "v",
     nullptr, "v", nullptr, nullptr, nullptr, ""},
    {"detached audio is never heard from the video",
     [](SceneProject &p) {
         p.videoClip("v", 0);
         // The clip still leads as primary; what the property removes is its entry among the
         // audible clips.
         p.set("v", PK::DetachedAudio, true);
     },
     5, Rebuild::Sound, "", false, false, "v", nullptr, "v", nullptr, nullptr, nullptr, ""},
    {"reversed clips are never heard",
     [](SceneProject &p) {
         // Here the clip drops out of the sound rebuild altogether: it is neither primary nor
         // active, unlike a video with detached audio.
         p.videoClip("v", 0);
         p.set("v", PK::Reverse, true);
     },
     5, Rebuild::Sound, "", false, false, "", nullptr, "", nullptr, nullptr, nullptr, ""},
    // Only a video scene plays backwards: a sound carries no "Reverse", and an entry given to it
    // anyway (a project saved with one) leaves it playing forwards.
    {"a sound given Reverse is heard forwards",
     [](SceneProject &p) {
         p.soundClip("a", 4);
         p.set("a", PK::Reverse, true);
     },
     5, Rebuild::Sound, "", false, false, "", nullptr, nullptr, nullptr, nullptr, nullptr, "a"},
    {"a looped sound plays everywhere and silences its track",
     [](SceneProject &p) {
         // The looped clip itself covers 0-3 s, so at 7 s it is heard because of Loop. The other
         // sound, at 6-9 s, does cover the moment and is silenced.
         p.soundClip("loop", 0);
         p.set("loop", PK::Loop, true);
         p.soundClip("a", 6);
     },
     7, Rebuild::Sound, "", false, false, "", nullptr, nullptr, nullptr, nullptr, nullptr, "loop"},
    {"of two looped sounds one is heard",
     [](SceneProject &p) {
         // At 30 s both sounds, 0-3 s and 10-13 s, are long over. Looping keeps both active, but
         // one is mixed.
         p.soundClip("l1", 0);
         p.set("l1", PK::Loop, true);
         p.soundClip("l2", 10);
         p.set("l2", PK::Loop, true);
     },
     30, Rebuild::Sound, "", false, false, "", nullptr, "l1 l2", nullptr, nullptr, nullptr, "l1|l2"},
    {"the built-in silence is never mixed",
     [](SceneProject &p) { p.soundClip("silence", 4, MediaItemsUuids::SilenceItem); }, 5, Rebuild::Sound, "", false,
     false, "", nullptr, "", nullptr, nullptr, nullptr, ""},
    {"the earliest-starting video of the main track leads the sound",
     [](SceneProject &p) {
         // The later clip is created first, so taking the first one created would give the wrong
         // leader. Both cover 5 s and both are heard.
         p.videoClip("late", 3);
         p.videoClip("early", 0);
     },
     5, Rebuild::Sound, "", false, false, "early", nullptr, "early late", nullptr, nullptr, nullptr, "early late"},
    {"a focus hears the focused clip alone",
     [](SceneProject &p) {
         p.videoClip("v", 0);
         p.soundClip("a", 4);
     },
     5, Rebuild::Sound, "a", false, false, "", nullptr, "a", nullptr, nullptr, nullptr, "a"},
    {"full range hears the focused clip in its trimmed part",
     [](SceneProject &p) { p.videoClip("f", 5, QString(), 2, 3); }, 4, Rebuild::SoundFullRange, "f", false, false,
     "f", nullptr, "f", nullptr, nullptr, nullptr, "f"},
};

class PlaybackSceneCase : public ::testing::TestWithParam<SceneCase>
{
};

TEST_P(PlaybackSceneCase, ListsWhatTakesPart)
{
    const SceneCase &c = GetParam();
    SceneProject project;
    c.build(project);
    // A clip that could not be created leaves its name without a uuid, and the comparisons below
    // would then only add misleading failures.
    if (::testing::Test::HasFatalFailure())
        return;

    playbackscene scene;
    // The document goes in before the position, because handing the scene another document moves
    // it back to 0.
    scene.setDocument(&project.doc);
    scene.setPosition(at(c.seconds));
    const QString focus = project.uuid(QString::fromUtf8(c.focus));
    if (c.rebuild == Rebuild::Picture) {
        scene.setFocusClipUuid(focus);
        scene.setTrimMode(c.trim);
        scene.setCropMode(c.crop);
        scene.rebuild();
    } else {
        // The document and the focus are arguments here, not settings, while the position is the
        // one set above.
        scene.rebuildAudio(&project.doc, focus, c.rebuild == Rebuild::SoundFullRange);
    }

    // Expectations rather than assertions, so that one run reports all the lists that differ; the
    // predicate form prints both strings on failure.
    EXPECT_PRED2(matches, c.primary, project.name(scene.primaryClip()).toStdString());
    if (c.overlapped) {
        EXPECT_PRED2(matches, c.overlapped, project.name(scene.overlappedClip()).toStdString());
    }
    if (c.active) {
        // The clip uuids are the keys of the active clips, whereas for the audible clips further
        // down they are the values.
        EXPECT_PRED2(matches, c.active, project.sortedNames(scene.activeClips().keys()).toStdString());
    }
    if (c.layers) {
        EXPECT_PRED2(matches, c.layers, project.orderedNames(scene.layers(false)).toStdString());
    }
    if (c.mainLayers) {
        EXPECT_PRED2(matches, c.mainLayers, project.orderedNames(scene.layers(true)).toStdString());
    }
    if (c.videoClips) {
        QStringList uuids;
        for (const DocClipPtr &clip : scene.activeVideoClips())
            uuids.append(clip->uuid());
        EXPECT_PRED2(matches, c.videoClips, project.sortedNames(uuids).toStdString());
    }
    if (c.audible) {
        EXPECT_PRED2(matches, c.audible, project.sortedNames(scene.audibleClips().values()).toStdString());
    }

    // The stated invariants of a picture rebuild.
    if (c.rebuild == Rebuild::Picture) {
        // Effects and texts are listed apart as well, and whatever stands there must also be an
        // active clip.
        for (const QString &uuid : scene.effectClipUuids() + scene.textClipUuids()) {
            EXPECT_TRUE(scene.activeClips().contains(uuid));
        }
        if (!scene.focusClipUuid().isEmpty()) {
            EXPECT_TRUE(scene.overlappedClip().isEmpty());
        }
        EXPECT_EQ(scene.documentDuration(), project.doc.graphicalDuration());
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, PlaybackSceneCase, ::testing::ValuesIn(sceneCases),
                         [](const ::testing::TestParamInfo<SceneCase> &info) {
                             std::string name = info.param.name;
                             // Test names may hold just letters, digits and underscores and must
                             // be unique, so two case names must not differ in punctuation alone.
                             // The cast matters because isalnum is undefined for negative char
                             // values.
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(uchar(c)); }, '_');
                             return name;
                         });

// Nothing here calls rebuild: the scene recomputes when its layers are read while it is dirty. The
// clips cover 0-10 s and 10-20 s.
TEST(PlaybackScene, RecomputesOnlyWhenASettingChangesOrOnReset)
{
    SceneProject project;
    project.videoClip("a", 0);
    project.videoClip("b", 10);

    playbackscene scene;
    EXPECT_TRUE(scene.isDirty());
    EXPECT_FALSE(scene.position().isValid());
    scene.setDocument(&project.doc);
    EXPECT_EQ(scene.position(), Time(0));
    EXPECT_EQ(project.orderedNames(scene.layers(false)), "a");
    EXPECT_FALSE(scene.isDirty());

    // Unchanged settings keep the result, even when the document changed meanwhile; the held clip
    // stays alive.
    scene.setPosition(Time(0));
    // Empty focus, trim off and crop off are the values a new scene starts with, so setting them
    // again must not mark it dirty.
    scene.setFocusClipUuid(QString());
    scene.setTrimMode(false);
    scene.setCropMode(false);
    scene.setDocument(&project.doc);
    EXPECT_FALSE(scene.isDirty());
    // The deletion does not reach the scene by itself, so the next read still gives the cached
    // clip. Callers that edit the document have to reset the scene to see the change.
    project.doc.deleteClip(project.uuid("a"));
    EXPECT_EQ(project.orderedNames(scene.layers(false)), "a");

    scene.reset();
    // Read before anything recomputes: -1 marks a duration that is not known, as opposed to an
    // empty document's 0.
    EXPECT_EQ(scene.documentDuration(), Time(-1));
    EXPECT_TRUE(scene.activeClips().isEmpty());
    EXPECT_EQ(project.orderedNames(scene.layers(false)), "");
    // No document is set again after the reset, so finding b at 12 s shows that the scene kept the
    // one it had.
    scene.setPosition(at(12));
    EXPECT_TRUE(scene.isDirty());
    EXPECT_EQ(project.orderedNames(scene.layers(false)), "b");

    // Another document starts at its beginning.
    SceneProject other;
    other.videoClip("c", 0);
    // The position was 12 s, past the end of c at 10 s, so c is found only if the change of
    // document moves it to 0. The names must be looked up in the second project, since the first
    // would answer "?".
    scene.setDocument(&other.doc);
    EXPECT_EQ(scene.position(), Time(0));
    EXPECT_EQ(other.orderedNames(scene.layers(false)), "c");
}

} // namespace
