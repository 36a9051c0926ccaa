/*
 * Checks how a TextAnimation turns a text position and a time into a weight. The unit at that
 * position (a glyph, a word or the whole text) takes a share of the range 0 to 1, and the weight
 * tells how that share lies against a window running from start to end, shifted by offset. Easing
 * and amount then shape the result. These four values are keyframe tracks read at the given time;
 * where a test sets only defaultValue, they are constant. weight() also keeps the shuffled order
 * in step with seed and unitCount.
 */
#include "titles/textanimation.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

// Leaves the other fields at their defaults: glyph units, range weight, linear easing, amount 1
// and the natural order.
TextAnimation glyphAnimation(int unitCount, float start, float end)
{
    TextAnimation animation;
    animation.unitCount = unitCount;
    animation.start.defaultValue = start;
    animation.end.defaultValue = end;
    return animation;
}

} // namespace

TEST(TextAnimation, DefaultsMatchTheUntouchedPreset)
{
    TextAnimation animation;
    EXPECT_FLOAT_EQ(animation.start.valueAt(0), 0.0f);
    EXPECT_FLOAT_EQ(animation.end.valueAt(0), 1.0f);
    EXPECT_FLOAT_EQ(animation.offset.valueAt(0), 0.0f);
    EXPECT_FLOAT_EQ(animation.amount.valueAt(0), 1.0f);
    EXPECT_FLOAT_EQ(animation.offset.minimum, -1.0f);
    EXPECT_FLOAT_EQ(animation.amount.minimum, -1.0f);
    EXPECT_EQ(animation.weightMode, TextAnimation::WeightRange);
    EXPECT_EQ(animation.unitType, TextAnimation::UnitGlyph);
    EXPECT_EQ(animation.opacityMode, TextAnimation::OpacityAdd);
    EXPECT_EQ(animation.seed, -1);
    EXPECT_EQ(animation.easing.type(), QEasingCurve::Linear);
    EXPECT_TRUE(animation.tracks.isEmpty());
}

TEST(TextAnimation, RangeWeightIsTheShareOfTheUnitInsideTheWindow)
{
    const struct
    {
        int unitCount;
        float start, end, offset;
        int unit;
        float weight;
    } cases[] = {
        {100, 0.07f, 0.15f, 0.0f, 10, 1.0f}, // [0.10, 0.11] inside
        {100, 0.15f, 0.07f, 0.0f, 10, 1.0f}, // swapped ends give the same window
        {100, 0.15f, 0.07f, 0.0f, 5, 0.0f},  // [0.05, 0.06] before it
        {100, 0.15f, 0.07f, 0.0f, 20, 0.0f}, // after it
        {4, 0.0f, 0.125f, 0.0f, 0, 0.5f},    // half of [0, 0.25] inside
        {4, 0.5f, 0.625f, 0.0f, 2, 0.5f},    // half of [0.5, 0.75]
        {4, 0.0f, 0.125f, 0.5f, 2, 0.5f},    // the same window shifted by the offset
        {4, 0.0f, 1.0f, 0.0f, 3, 1.0f},      // the full window takes every unit
        {4, 0.0f, 1.0f, -1.0f, 3, 0.0f},     // shifted out entirely
    };
    // Unit u of n covers [u/n, (u+1)/n], and its weight is the part inside the window divided by
    // the unit's length: 0.125 / 0.25 = 0.5 for the first unit of four in a window up to 0.125.
    for (const auto &c : cases) {
        TextAnimation animation = glyphAnimation(c.unitCount, c.start, c.end);
        animation.offset.defaultValue = c.offset;
        EXPECT_NEAR(animation.weight(c.unit, 0), c.weight, 1e-5)
            << c.start << ".." << c.end << " offset " << c.offset << " unit " << c.unit;
    }
}

TEST(TextAnimation, CentreWeightIsTheUnitCentreInsideTheWindow)
{
    TextAnimation animation = glyphAnimation(4, 0.0f, 1.0f);
    // The weight is (centre - start) / (end - start), held to 0..1, with the centre of unit u at
    // (u + 0.5) / 4: unit 0 gives 0.125.
    animation.weightMode = TextAnimation::WeightCentre;
    EXPECT_NEAR(animation.weight(0, 0), 0.125f, 1e-6);
    EXPECT_NEAR(animation.weight(1, 0), 0.375f, 1e-6);
    EXPECT_NEAR(animation.weight(3, 0), 0.875f, 1e-6);

    // Barcode's sweep: window [0, 0.35] shifted by -0.35 puts every centre past its end.
    animation.end.defaultValue = 0.35f;
    animation.offset.defaultValue = -0.35f;
    EXPECT_FLOAT_EQ(animation.weight(0, 0), 1.0f);
    // Shifted right of the units: clamped to 0.
    animation.offset.defaultValue = 1.0f;
    EXPECT_FLOAT_EQ(animation.weight(3, 0), 0.0f);
    // Halfway: unit 1 centre 0.375 in [0.2, 0.55] gives 0.5.
    animation.offset.defaultValue = 0.2f;
    EXPECT_NEAR(animation.weight(1, 0), 0.5f, 1e-5);

    animation.weightMode = 7;
    EXPECT_FLOAT_EQ(animation.weight(1, 0), 0.0f);
}

TEST(TextAnimation, AmountMultipliesAndEasingShapesTheWeight)
{
    TextAnimation animation = glyphAnimation(4, 0.0f, 0.125f);
    // Half of unit 0 lies inside, so the weight is 0.5 * -0.63 = -0.315; a negative amount is not
    // clamped away.
    animation.amount.defaultValue = -0.63f;
    EXPECT_NEAR(animation.weight(0, 0), -0.315f, 1e-6);

    animation.amount.defaultValue = 1.0f;
    animation.easing = QEasingCurve(QEasingCurve::InBack);
    EXPECT_NEAR(animation.weight(0, 0), QEasingCurve(QEasingCurve::InBack).valueForProgress(0.5), 1e-6);
    EXPECT_LT(animation.weight(0, 0), 0.0f); // InBack dips below zero before rising
}

TEST(TextAnimation, WindowFollowsItsKeyframesOverTime)
{
    // Adventure: the window start runs 0 -> 1 over the first 600 thousandths.
    TextAnimation animation = glyphAnimation(6, 0.0f, 1.0f);
    animation.start.setKey(0, 0.0f);
    animation.start.setKey(600, 1.0f);
    EXPECT_FLOAT_EQ(animation.weight(0, 0), 1.0f);
    EXPECT_NEAR(animation.weight(0, 50), 0.5f, 1e-5); // start 1/12, unit [0, 1/6]
    // At 100 the start has reached 1/6, the end of unit 0, while unit 5 at [5/6, 1] is still fully
    // inside. At 600 start and end meet at 1 and nothing is left of the window.
    EXPECT_FLOAT_EQ(animation.weight(0, 100), 0.0f);
    EXPECT_FLOAT_EQ(animation.weight(5, 100), 1.0f);
    EXPECT_FLOAT_EQ(animation.weight(5, 600), 0.0f);
}

TEST(TextAnimation, ShuffledOrderOfSeedFourWithSixItems)
{
    EXPECT_EQ(TextAnimation::makeShuffledOrder(4, 6), (QVector<int>{2, 0, 1, 5, 3, 4}));
}

TEST(TextAnimation, ShuffledOrderIsAPermutationAndRepeatsForTheSameSeed)
{
    // Sorting an order must give 0, 1, 2 and so on, which proves that no index is missing or
    // doubled; count 0 gives an empty order.
    for (int count : {0, 1, 2, 7, 30, 257}) {
        QVector<int> order = TextAnimation::makeShuffledOrder(0, count);
        EXPECT_EQ(order, TextAnimation::makeShuffledOrder(0, count));
        std::sort(order.begin(), order.end());
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(order.at(i), i);
    }
    QVector<int> natural(30);
    std::iota(natural.begin(), natural.end(), 0);
    EXPECT_NE(TextAnimation::makeShuffledOrder(0, 30), natural); // seed 0 shuffles
    EXPECT_NE(TextAnimation::makeShuffledOrder(0, 30), TextAnimation::makeShuffledOrder(15, 30));
}

TEST(TextAnimation, SeedDecidesWhichUnitTakesWhichSlotOfTheWindow)
{
    // The window is exactly the first of six slots. The order is indexed by unit and holds the
    // slot: order[1] is 0, so unit 1 gets the full weight, while order[0] is 2 and unit 0 gets
    // none.
    TextAnimation animation = glyphAnimation(6, 0.0f, 1.0f / 6.0f);
    animation.seed = 4; // order 2, 0, 1, 5, 3, 4: unit 1 sits in slot 0
    EXPECT_FLOAT_EQ(animation.weight(1, 0), 1.0f);
    EXPECT_FLOAT_EQ(animation.weight(0, 0), 0.0f);
    EXPECT_EQ(animation.order, (QVector<int>{2, 0, 1, 5, 3, 4}));
    // The same seed keeps the order frame after frame.
    EXPECT_FLOAT_EQ(animation.weight(1, 500), 1.0f);
    EXPECT_EQ(animation.order, (QVector<int>{2, 0, 1, 5, 3, 4}));
    // A new unit count reshuffles; -1 returns to the natural order.
    animation.unitCount = 7;
    // Called for its side effect: the order is rebuilt inside weight(), not when unitCount is
    // assigned.
    animation.weight(0, 0);
    EXPECT_EQ(animation.order.size(), 7);
    animation.seed = -1;
    animation.unitCount = 6;
    EXPECT_FLOAT_EQ(animation.weight(0, 0), 1.0f);
    EXPECT_TRUE(animation.order.isEmpty());
}

TEST(TextAnimation, WordStartsSkipSpacesAndCombiningMarks)
{
    EXPECT_EQ(TextAnimation::findWordStarts(""), (QVector<int>{0}));
    // The last entry is the text length, which closes the last word: "three" runs from 9 to 14.
    EXPECT_EQ(TextAnimation::findWordStarts("one two  three"), (QVector<int>{0, 4, 9, 14}));
    EXPECT_EQ(TextAnimation::findWordStarts("  a\tb\n"), (QVector<int>{2, 4, 6}));
    // A combining acute accent after a space does not start a word of its own.
    EXPECT_EQ(TextAnimation::findWordStarts(QString::fromUtf8("e\xcc\x81 \xcc\x81x")), (QVector<int>{0, 4, 5}));
}

TEST(TextAnimation, WordUnitsTakeTheirWordsShareOfTheWindow)
{
    // Barcode: words appear in reading order while the window start runs 0 -> 1 over 500.
    TextAnimation animation;
    // For word units weight() takes a character position and finds the word around it: position 5
    // belongs to the second of three words, which covers [1/3, 2/3].
    animation.unitType = TextAnimation::UnitWord;
    animation.wordStarts = TextAnimation::findWordStarts("one two three"); // 0, 4, 8, 13
    animation.start.setKey(0, 0.0f);
    animation.start.setKey(500, 1.0f);
    const struct
    {
        int position;
        int time;
        float weight;
    } cases[] = {
        {0, 0, 1.0f},    {2, 0, 1.0f},   {5, 0, 1.0f},   {12, 0, 1.0f},
        {0, 250, 0.0f},  {5, 250, 0.5f}, {9, 250, 1.0f}, // start 0.5: word 2 is [1/3, 2/3]
        {12, 500, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(animation.weight(c.position, c.time), c.weight, 1e-5) << c.position << " at " << c.time;

    animation.wordStarts = {5};
    EXPECT_FLOAT_EQ(animation.weight(3, 0), 1.0f); // fewer than two entries: [0, 1]
}

TEST(TextAnimation, WholeTextAndUncountedGlyphUnitsSpanTheWholeWindow)
{
    TextAnimation animation = glyphAnimation(0, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(animation.weight(3, 0), 0.5f); // no unit count: [0, 1]
    animation.unitType = TextAnimation::UnitWholeText;
    // Whole text ignores the count: as glyph 9 of 10 the unit would be [0.9, 1] and get 0, but the
    // whole text spans [0, 1], half of it inside.
    animation.unitCount = 10;
    EXPECT_FLOAT_EQ(animation.weight(9, 0), 0.5f);
}
