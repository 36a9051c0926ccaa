/*
 * Draws transitions repeatedly and checks that no draw repeats the one before, first on bare
 * indices and then on uuids from the installed library. The last draw is remembered across the
 * static calls, so each test resets that memory before it starts.
 */
#include "tests/timeline/timelinefixture.h"

#include "timeline/transitionrandomizer.h"

#include <QSet>

using namespace kvtest;

namespace {

TEST(TransitionRandomizer, NeverDrawsTheSameIndexTwiceInARow)
{
    TransitionRandomizer::resetMemory();
    // With no candidates there is no index to give, so the result is -1.
    EXPECT_EQ(TransitionRandomizer::drawIndex(0), -1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TransitionRandomizer::drawIndex(1), 0) << "one candidate is drawn every time";
    TransitionRandomizer::resetMemory();
    const int first = TransitionRandomizer::drawIndex(2);
    // If first is 1, the following draws must be 0, 1, 0, 1, 0.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(TransitionRandomizer::drawIndex(2), (first + i) % 2) << "two candidates alternate";

    QSet<int> seen;
    int previous = TransitionRandomizer::drawIndex(5);
    for (int i = 0; i < 500; ++i) {
        const int index = TransitionRandomizer::drawIndex(5);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 5);
        ASSERT_NE(index, previous);
        seen.insert(index);
        previous = index;
    }
    // An even draw practically cannot miss one of five indices in 500 tries.
    EXPECT_EQ(seen.size(), 5);
}

TEST(TransitionRandomizer, DrawsAKindOfTheLibraryOtherThanNoneAndRandom)
{
    installTransitionItems();
    TransitionRandomizer::resetMemory();
    QString previous;
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString drawn = TransitionRandomizer::draw();
        ASSERT_FALSE(drawn.isEmpty());
        ASSERT_NE(drawn, SimpleTimelineEditor::NoTransitionUuid);
        ASSERT_NE(drawn, SimpleTimelineEditor::RandomTransitionUuid);
        ASSERT_NE(drawn, previous);
        seen.insert(drawn);
        previous = drawn;
    }
    // Every drawn kind is an item of the library the user picks from.
    const MediaLibraryModel *library = IDocumentHost::instance()->modelByClipType(Enums::TransitionClip);
    for (const QString &kind : qAsConst(seen))
        EXPECT_EQ(library->itemByUuid(kind).clipType, Enums::TransitionClip) << kind.toStdString();
    // Neighbouring draws differ, so 200 of them give at least two kinds.
    EXPECT_GE(seen.size(), 2);
}

} // namespace
