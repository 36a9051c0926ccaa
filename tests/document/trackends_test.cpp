// The latest end of every track as edits record clip ends: checked after every step against the
// plain definition (the largest end among the clips the track holds now, never before zero).

#include "document/trackends.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <random>

namespace {

Time secs(qint64 seconds)
{
    return Time(seconds * Time::TicksPerSecond);
}

// The ends know a clip by its object: one object per name, alive for the whole test program.
TrackEnds::ClipKey clipNamed(const QString &name)
{
    static std::map<QString, char> objects;
    return &objects[name];
}

// What the ends are by definition: every clip's track and end, the latest found by looking at all.
class Reference
{
public:
    void set(const QString &clip, const QString &track, Time end) { m_clips[clip] = {track, end}; }
    void remove(const QString &clip) { m_clips.erase(clip); }
    Time end(const QString &track) const
    {
        Time latest;
        for (const auto &entry : m_clips) {
            if (entry.second.first == track)
                latest = std::max(latest, entry.second.second);
        }
        return latest;
    }

private:
    std::map<QString, std::pair<QString, Time>> m_clips;
};

struct Step
{
    enum Kind { Set, Remove } kind;
    const char *clip;
    const char *track;
    qint64 endSecs;
};

struct Case
{
    const char *name;
    std::vector<Step> steps;
};

void PrintTo(const Case &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class TrackEndsCases : public ::testing::TestWithParam<Case>
{
};

TEST_P(TrackEndsCases, EveryTrackEndsWhereItsLatestClipEnds)
{
    TrackEnds ends;
    Reference reference;
    const QStringList tracks{"main", "audio", "none"};
    int index = 0;
    for (const Step &step : GetParam().steps) {
        if (step.kind == Step::Set) {
            ends.set(clipNamed(step.clip), step.track, secs(step.endSecs));
            reference.set(step.clip, step.track, secs(step.endSecs));
        } else {
            ends.remove(clipNamed(step.clip));
            reference.remove(step.clip);
        }
        for (const QString &track : tracks)
            ASSERT_EQ(ends.end(track), reference.end(track)) << "step " << index << ", track " << qPrintable(track);
        ++index;
    }
}

const Step::Kind S = Step::Set;
const Step::Kind R = Step::Remove;

INSTANTIATE_TEST_SUITE_P(Steps, TrackEndsCases,
                         ::testing::Values(Case{"LatestClipMovesEarlierAndBack",
                                                {{S, "a", "main", 5},
                                                 {S, "b", "main", 10},
                                                 {S, "b", "main", 3},
                                                 {S, "b", "main", 12},
                                                 {S, "b", "main", 5}}},
                                           Case{"TwoClipsShareTheLatestEnd",
                                                {{S, "a", "main", 10},
                                                 {S, "b", "main", 10},
                                                 {S, "c", "main", 4},
                                                 {S, "a", "main", 2},
                                                 {S, "b", "main", 1}}},
                                           Case{"RemovingTheLatestClipFallsBackToTheNext",
                                                {{S, "a", "main", 4},
                                                 {S, "b", "main", 9},
                                                 {S, "c", "main", 7},
                                                 {R, "b", "", 0},
                                                 {R, "c", "", 0},
                                                 {R, "a", "", 0},
                                                 {R, "a", "", 0}}},
                                           Case{"AClipChangesTrack",
                                                {{S, "a", "main", 6},
                                                 {S, "b", "main", 3},
                                                 {S, "a", "audio", 6},
                                                 {S, "b", "audio", 8},
                                                 {S, "a", "main", 1}}},
                                           Case{"EndsBeforeZeroCountAsZero",
                                                {{S, "a", "main", -4}, {S, "b", "main", -1}, {S, "b", "main", 2}}},
                                           Case{"AFreedSlotIsTakenByTheNextClipAdded",
                                                {{S, "a", "main", 5},
                                                 {S, "b", "main", 9},
                                                 {S, "c", "main", 7},
                                                 {R, "b", "", 0},
                                                 {S, "c", "main", 3},
                                                 {S, "a", "main", 2},
                                                 {S, "c", "main", 12},
                                                 {S, "b", "main", 1},
                                                 {S, "c", "audio", 4},
                                                 {S, "b", "main", 6}}},
                                           Case{"AnEmptiedTrackIsUsedAgain",
                                                {{S, "a", "audio", 5}, {R, "a", "", 0}, {S, "b", "audio", 2}}},
                                           // A run of ends on a track that goes and comes back between
                                           // two of them: the second run's track is the new one.
                                           Case{"ARunOnATrackMadeAgain",
                                                {{S, "a", "audio", 5},
                                                 {S, "b", "audio", 7},
                                                 {R, "a", "", 0},
                                                 {R, "b", "", 0},
                                                 {S, "a", "audio", 3},
                                                 {S, "b", "audio", 4},
                                                 {S, "a", "audio", 6}}}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Ripples as the editor makes them (every clip after a point moves later, the last first, or earlier,
// the first first, then back), moves of one clip, clips changing track, removals and re-insertions,
// on tracks that grow past several thousand clips; compared after every step.
TEST(TrackEnds, RandomRipplesAndMovesKeepEveryTrackEndExact)
{
    std::mt19937 random(20261216);
    TrackEnds ends;
    Reference reference;
    const QStringList tracks{"t0", "t1", "t2"};
    std::map<QString, std::pair<QString, Time>> clips;
    auto set = [&](const QString &clip, const QString &track, Time end) {
        ends.set(clipNamed(clip), track, end);
        reference.set(clip, track, end);
        clips[clip] = {track, end};
    };
    auto check = [&](int step) {
        for (const QString &track : tracks)
            ASSERT_EQ(ends.end(track), reference.end(track)) << "step " << step << ", track " << qPrintable(track);
    };
    for (int i = 0; i < 3000; ++i)
        set(QStringLiteral("c%1").arg(i), tracks.at(i % 5 == 0 ? 1 : 0), secs(5 * (i + 1)));
    check(-1);
    for (int step = 0; step < 400; ++step) {
        const int kind = std::uniform_int_distribution<int>(0, 4)(random);
        const QString track = tracks.at(std::uniform_int_distribution<int>(0, 2)(random));
        if (kind <= 1) {
            // A ripple of the track's clips ending after a point, later or earlier.
            const qint64 from = std::uniform_int_distribution<qint64>(0, 16000)(random);
            const qint64 delta = std::uniform_int_distribution<qint64>(1, 30)(random) * (kind == 0 ? 1 : -1);
            std::vector<std::pair<Time, QString>> run;
            for (const auto &clip : clips) {
                if (clip.second.first == track && clip.second.second >= secs(from))
                    run.push_back({clip.second.second, clip.first});
            }
            std::sort(run.begin(), run.end());
            if (delta > 0)
                std::reverse(run.begin(), run.end());
            for (const auto &entry : run)
                set(entry.second, track, entry.first + secs(delta));
        } else if (kind == 2) {
            auto clip = clips.begin();
            std::advance(clip, std::uniform_int_distribution<size_t>(0, clips.size() - 1)(random));
            set(clip->first, track, secs(std::uniform_int_distribution<qint64>(-10, 17000)(random)));
        } else if (kind == 3 && !clips.empty()) {
            auto clip = clips.begin();
            std::advance(clip, std::uniform_int_distribution<size_t>(0, clips.size() - 1)(random));
            const QString uuid = clip->first;
            clips.erase(clip);
            ends.remove(clipNamed(uuid));
            reference.remove(uuid);
        } else {
            set(QStringLiteral("n%1").arg(step), track, secs(std::uniform_int_distribution<qint64>(0, 17000)(random)));
        }
        check(step);
    }
}

// Clips whose objects lie side by side (sixteen to a home of the placements' table, so runs of
// entries are long and wrap round its end): half of them leave in a seeded order, then every clip
// left is moved to end at 1 s and removed. A clip not found again after others of its run left would
// be recorded a second time, its old end kept: the track would end later than 1 s, or after all
// removals later than zero.
TEST(TrackEnds, ClipsAreFoundAgainAfterOthersBesideThemLeave)
{
    constexpr int Count = 6000;
    std::vector<char> objects(Count);
    std::vector<int> order(Count);
    for (int i = 0; i < Count; ++i)
        order[size_t(i)] = i;
    std::mt19937 random(20261218);
    std::shuffle(order.begin(), order.end(), random);
    const QStringList tracks{"main", "audio"};
    const auto trackOf = [&](int clip) { return tracks.at(clip % 7 == 0 ? 1 : 0); };

    TrackEnds ends;
    for (int clip = 0; clip < Count; ++clip)
        ends.set(&objects[size_t(clip)], trackOf(clip), secs(clip + 1));
    // The last clip, 5999 = 7 x 857, stands on "audio"; the one before it on "main".
    ASSERT_EQ(ends.end("main"), secs(5999));
    ASSERT_EQ(ends.end("audio"), secs(6000));
    for (int step = 0; step < Count / 2; ++step)
        ends.remove(&objects[size_t(order[size_t(step)])]);
    for (int step = Count / 2; step < Count; ++step) {
        const int clip = order[size_t(step)];
        ends.set(&objects[size_t(clip)], trackOf(clip), secs(1));
    }
    EXPECT_EQ(ends.end("main"), secs(1));
    EXPECT_EQ(ends.end("audio"), secs(1));
    for (int step = Count / 2; step < Count; ++step)
        ends.remove(&objects[size_t(order[size_t(step)])]);
    EXPECT_EQ(ends.end("main"), Time());
    EXPECT_EQ(ends.end("audio"), Time());
}

} // namespace
