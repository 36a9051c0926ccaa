/*
 * Turns a moment and a unit's index into the strength with which an animation acts on that unit.
 * weight() reads the window from the tracks, brings the shuffled order up to date, gets the unit's
 * place between 0 and 1 from unitInterval() and compares the two. unitCount, or wordStarts for
 * words, has to be filled beforehand, otherwise the unit counts as spanning the whole 0 to 1.
 */
#include "titles/textanimation.h"

#include "titles/mt19937.h"

#include <QChar>

TextAnimation::TextAnimation()
    : start(0.0f, 1.0f, 0.0f)
    , end(0.0f, 1.0f, 1.0f)
    , offset(-1.0f, 1.0f, 0.0f)
    , amount(-1.0f, 1.0f, 1.0f)
{
}

QVector<int> TextAnimation::makeShuffledOrder(int seed, int count)
{
    QVector<int> result(qMax(count, 0));
    for (int i = 0; i < result.size(); ++i)
        result[i] = i;
    Mt19937 generator{uint32_t(seed)};
    constexpr uint32_t Top = 4294967295u;
    for (int p = 1; p < result.size(); ++p) {
        // With p = 2 the bound is 3, which divides 4294967295 evenly, so just x = 4294967295 is
        // redrawn; with p = 1 no draw is rejected.
        const uint32_t bound = uint32_t(p) + 1u;
        uint32_t x = generator.next();
        // Reject the incomplete last bucket so every r is equally likely.
        while (!(x / bound < Top / bound || Top % bound == uint32_t(p)))
            x = generator.next();
        const int r = int(x % bound);
        if (r != p)
            std::swap(result[p], result[r]);
    }
    return result;
}

QVector<int> TextAnimation::findWordStarts(const QString &text)
{
    // "ab cd" gives 0, 3, 5, so n entries mean n - 1 words. Empty text gives a lone 0, which
    // unitInterval() treats as having no words.
    QVector<int> starts;
    bool insideWord = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            insideWord = false;
        } else if (!c.isMark() && !insideWord) {
            starts.append(i);
            insideWord = true;
        }
    }
    starts.append(text.size());
    return starts;
}

void TextAnimation::updateOrder()
{
    // A changed count triggers the rebuild, a changed seed does not: order has to be cleared when
    // one seed replaces another at the same count.
    if (seed != -1 && unitCount > 0 && unitCount != order.size())
        order = makeShuffledOrder(seed, unitCount);
    else if (seed == -1 && !order.isEmpty())
        order.clear();
}

void TextAnimation::unitInterval(int unitIndex, int orderedIndex, double *low, double *high) const
{
    *low = 0.0;
    *high = 1.0;
    if (unitType == UnitGlyph || unitType == UnitCluster) {
        // Without a unit count the units cannot be placed: the whole window applies to each.
        if (unitCount <= 0)
            return;
        *low = double(orderedIndex) / unitCount;
        *high = double(orderedIndex + 1) / unitCount;
    } else if (unitType == UnitWord) {
        const int n = wordStarts.size();
        if (n < 2)
            return;
        // Words are found by the unit's own index, not the shuffled one: word order is not shuffled.
        int o = n - 1;
        // Finds the first word start beyond the unit. With starts 0, 3, 5, unit 1 stops at o = 1
        // and gets 0 to 0.5, while unit 4 finds none, keeps o = 2 and gets 0.5 to 1. Units before
        // the first word share its interval.
        for (int j = 0; j <= n - 2; ++j) {
            if (wordStarts.at(j) > unitIndex) {
                o = j;
                break;
            }
        }
        *high = double(o == 0 ? o + 1 : o) / (n - 1);
        *low = double(o > 0 ? o - 1 : o) / (n - 1);
    }
}

float TextAnimation::weight(int unitIndex, int time)
{
    const float s = start.valueAt(time);
    const float e = end.valueAt(time);
    const float f = offset.valueAt(time);
    const double lo = qMin(s, e);
    const double hi = qMax(s, e);

    updateOrder();
    const int k = (!order.isEmpty() && unitIndex >= 0 && unitIndex < order.size()) ? order.at(unitIndex) : unitIndex;
    double a = 0.0;
    double b = 1.0;
    unitInterval(unitIndex, k, &a, &b);

    double w = 0.0;
    // A glyph at 0.3 to 0.4 under a window of 0 to 0.35 gets 0.5.
    if (weightMode == WeightRange) {
        // The share of the unit's interval inside the shifted window.
        if (b != a)
            w = (qMin(b, hi + f) - qMax(lo + f, a)) / (b - a);
    } else if (weightMode == WeightCentre) {
        // Where the unit's centre sits inside the window.
        if (hi != lo)
            w = ((a + b) / 2.0 - (lo + f)) / (hi - lo);
        else
            w = (a + b) / 2.0 >= lo + f ? 1.0 : 0.0;
    }
    // A unit clear of the window gives a negative share, and in WeightCentre a centre beyond the
    // upper edge gives more than 1, so it keeps full weight.
    w = qBound(0.0, w, 1.0);
    // Comes after the bound, so a negative amount can make the weight negative.
    w *= amount.valueAt(time);
    if (easing.type() != QEasingCurve::Linear)
        return float(easing.valueForProgress(w));
    return float(w);
}
