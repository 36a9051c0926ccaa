// The theme's answers by id, against the values its tables give: the dark theme (Style) and the one
// the editor runs with (KvStyle), and the library palette's answer wherever neither has its own.
#include "tests/widgets/themetesting.h"

#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "widgets/kvstyle.h"
#include "widgets/style.h"

#include <QEasingCurve>

using namespace themetest;

namespace {

// A row holds one id with the answer expected from a plain Style and the one expected from
// KvStyle. Where the two columns differ, the running theme has its own value: in {3, 2, 1} a Style
// answers 2 and a KvStyle 1. A change to a metric in Style has to be made in both columns unless
// KvStyle overrides it.
struct MetricRow
{
    int id;
    int style;
    int kv;
};

// Library roles the themes answer, the ones that follow them through the library's "as role n"
// answers, and roles neither answers (the library's values).
const MetricRow kLibraryMetrics[] = {
    {0, 0, 0},    {1, 48, 48},  {2, 2, 2},      {3, 2, 1},      {4, 48, 48},    {5, 2, 2},      {6, 1, 1},
    {7, 0, 0},    {8, 48, 48},  {9, 2, 2},      {10, 3, 3},     {11, 150, 150}, {12, 200, 200}, {13, 1, 0},
    {14, 48, 48}, {15, 2, 2},   {16, 150, 150}, {17, 150, 150}, {18, 8, 8},     {19, 0, 6},     {20, 8, 8},
    {21, 8, 8},   {22, 2, 1},   {23, 0, 6},     {24, 1, 1},     {25, 32, 32},   {26, 24, 24},   {27, 32, 32},
    {28, 0, 0},   {29, 12, 12}, {30, 1, 1},     {31, 8, 8},     {32, 1, 1},     {33, 16, 16},   {34, 14, 14},
    {35, 14, 14}, {36, 0, 0},
};

// Ids of the application's own range, in the same column order as the library table. Some of them
// feed other answers: the 11 of id 1010 comes back as margins 1005 in kMargins, so the two tables
// have to change together. The last row, 5000, lies far beyond the run from 1000 to 1069 and pins
// 0 as the answer for such an id.
const MetricRow kApplicationMetrics[] = {
    {1000, 0, 6},         {1001, 5, 5},     {1002, 4, 4},       {1003, 6, 6},       {1004, 0, 8},
    {1005, 0, 6},         {1006, 3, 3},     {1007, 5, 5},       {1008, 12, 12},     {1009, 20, 20},
    {1010, 11, 11},       {1011, 8, 8},     {1012, 8, 8},       {1013, 500, 500},   {1014, 6, 1},
    {1015, 20, 24},       {1016, 0, 8},     {1017, 10, 10},     {1018, 500, 500},   {1019, 50, 50},
    {1020, 35, 35},       {1021, 49, 49},   {1022, 1400, 1400}, {1023, 6, 6},       {1024, 2, 2},
    {1025, 16, 16},       {1026, 4, 4},     {1027, 5, 5},       {1028, 1, 1},       {1029, 50, 50},
    {1030, 35, 35},       {1031, 15, 15},   {1032, 48, 48},     {1033, 5000, 5000}, {1034, 100, 100},
    {1035, 1000, 1000},   {1036, 100, 100}, {1037, 14, 14},     {1038, 23, 23},     {1039, 16, 16},
    {1040, 8, 8},         {1041, 8, 8},     {1042, 7, 7},       {1043, 778, 778},   {1044, 13, 13},
    {1045, 10000, 10000}, {1046, 400, 400}, {1047, 14, 14},     {1048, 2, 2},       {1049, 7, 7},
    {1050, 20, 20},       {1051, 1, 1},     {1052, 1000, 1000}, {1053, 1000, 1000}, {1054, 500, 500},
    {1055, 0, 0},         {1056, 2, 1},     {1057, 22, 22},     {1058, 10, 6},      {1059, 6, 6},
    {1060, 43, 43},       {1061, 750, 750}, {1062, 2000, 2000}, {1063, 2, 1},       {1064, 12, 12},
    {1065, 12, 12},       {1066, 16, 16},   {1067, 24, 24},     {1068, 16, 16},     {1069, 0, 0},
    {5000, 0, 0},
};

// Like MetricRow, but each answer is a width followed by a height.
struct SizeRow
{
    int id;
    QSize style;
    QSize kv;
};

// The comparison is exact, so a zero size is a real expectation here: a default-constructed QSize
// is (-1, -1) and would not match {0, 0}. The negative height of 1011 is likewise compared as it
// stands. Rows 1004, 1007, 1012 and 1013 are the ones where the running theme departs from the
// plain dark one.
const SizeRow kSizes[] = {
    {0, {79, 32}, {79, 32}},        {1, {0, 0}, {0, 0}},
    {1000, {25, 25}, {25, 25}},     {1001, {231, 231}, {231, 231}},
    {1002, {137, 81}, {137, 81}},   {1003, {196, 196}, {196, 196}},
    {1004, {112, 112}, {128, 128}}, {1005, {179, 179}, {179, 179}},
    {1006, {168, 26}, {168, 26}},   {1007, {168, 236}, {180, 220}},
    {1008, {20, 20}, {20, 20}},     {1009, {32, 32}, {32, 32}},
    {1010, {20, 0}, {20, 0}},       {1011, {0, -41}, {0, -41}},
    {1012, {48, 48}, {32, 32}},     {1013, {0, 0}, {18, 18}},
    {1014, {0, 0}, {0, 0}},
};

// One answer is enough because the test compares it with both themes. The four numbers run left,
// top, right, bottom as in QMargins, so {10, 0, 0, 8} for 1006 means 10 on the left and 8 at the
// bottom.
struct MarginsRow
{
    int id;
    QMargins margins;
};

// Both themes answer the same; 1005 is metric 1010 (11) on every side; 0, 1, 2, 4, 7 are the
// library's, as are ids neither answers.
const MarginsRow kMargins[] = {
    {0, {16, 16, 16, 16}},    {1, {16, 8, 8, 16}},     {2, {4, 4, 4, 4}},        {3, {0, 0, 0, 0}},
    {4, {16, 4, 16, 4}},      {6, {11, 4, 11, 4}},     {7, {8, 0, 8, 0}},        {1000, {5, 5, 5, 5}},
    {1001, {6, 6, 6, 6}},     {1002, {8, 8, 8, 8}},    {1003, {8, 2, 8, 3}},     {1004, {8, 2, 8, 3}},
    {1005, {11, 11, 11, 11}}, {1006, {10, 0, 0, 8}},   {1007, {1, 1, 2, 2}},     {1008, {0, 0, 0, 0}},
    {1009, {0, 0, 0, 13}},    {1010, {16, 47, 16, 0}}, {1011, {22, 22, 8, 0}},   {1012, {18, 13, 13, 13}},
    {1013, {16, 16, 16, 8}},  {1014, {0, 0, 0, 0}},    {1015, {0, 0, 12, 8}},    {1016, {0, 8, 0, 8}},
    {1017, {10, 16, 10, 14}}, {1018, {26, 16, 0, 0}},  {1019, {0, 0, 6, 6}},     {1020, {5, 2, 5, 2}},
    {1021, {16, 8, 32, 8}},   {1022, {16, 7, 32, 0}},  {1023, {20, 20, 20, 20}}, {1024, {16, 40, 32, 9}},
    {1025, {0, 0, 0, 0}},
};

// The colours expected for one id, compared with QColor's own equality, which includes the alpha.
// A translucent white and the opaque grey it would give on the screen are therefore different
// answers.
struct ColorRow
{
    int id;
    QColor style;
    QColor kv;
};

// Built on each call because many entries are computed by helpers or by lighter(). Those entries
// repeat the calculation instead of giving its rounded result, so the comparison does not depend
// on how Qt rounds.
std::vector<ColorRow> colorRows()
{
    // The accent is the answer to colour 0 and the confirm colour the answer to 1000 and 1006. The
    // state sets tested further down are derived from the same values.
    const QColor styleAccent = hex("#FDD400");
    const QColor kvAccent = hex("#FFAF01");
    const QColor styleConfirm = hex("#0078D7");
    // Some rows depend on others. Colour 13 is colour 2 made lighter by 130 in both themes, so a
    // new value for 2 also changes 13. Colour 6 follows the same pattern in Style, with a factor
    // of 106, but is a fixed colour in KvStyle.
    return {
        {0, styleAccent, kvAccent},
        {1, whiteF(0.2), whiteF(0.2)},
        {2, hex("#292929"), hex("#171A1E")},
        {3, whiteF(0.12), whiteF(0.12)},
        {4, blackF(0.5), blackF(0.5)},
        // The library's: black at 128 on a dark theme.
        {5, black8(128), black8(128)},
        {6, hex("#292929").lighter(106), hex("#22262C")},
        {7, hex("#747575"), hex("#22262C")},
        // The library's "as role 4", "as role 3", "as role 10", "as role 11" reach the themes' 3 and 4.
        {8, blackF(0.5), blackF(0.5)},
        {9, QColor(Qt::white), QColor(Qt::white)},
        {10, whiteF(0.12), whiteF(0.12)},
        {11, blackF(0.5), blackF(0.5)},
        {12, hex("#979797"), hex("#979797")},
        {13, hex("#292929").lighter(130), hex("#171A1E").lighter(130)},
        {14, whiteF(0.12), whiteF(0.12)},
        {15, blackF(0.5), blackF(0.5)},
        {16, hex("#2C2B30"), hex("#2C2B30")},
        {17, hex("#F4F4F4"), hex("#F4F4F4")},
        {18, hex("#458BCF"), hex("#458BCF")},
        {19, hex("#FF373A"), hex("#FF373A")},
        {20, hex("#47AD74"), hex("#47AD74")},
        {21, hex("#555555"), hex("#616D7E")},
        {22, kNone, kNone},
        {1000, styleConfirm, hex("#00B56D")},
        {1001, hex("#555555"), hex("#616D7E")},
        {1002, hex("#0E0E0E"), hex("#0E0E0E")},
        {1003, hex("#0E0E0E"), hex("#0E0E0E")},
        {1004, hex("#0E0E0E"), hex("#0E0E0E")},
        {1005, hex("#7848A8"), hex("#CE44A2")},
        {1006, styleConfirm, hex("#00B56D")},
        {1007, QColor(Qt::black), QColor(Qt::black)},
        {1008, QColor(Qt::white), QColor(Qt::white)},
        {1009, hex("#E43939"), hex("#E43939")},
        {1010, QColor(Qt::black), QColor(Qt::black)},
        {1011, QColor(Qt::white), QColor(Qt::white)},
        {1012, QColor(Qt::white), QColor(Qt::white)},
        {1013, hex("#3C3C3C"),
         [] {
             // The running theme's accent at a tenth of full opacity. setAlphaF() changes the
             // colour in place and returns nothing, so the value has to be built in a lambda to
             // fit inside the initializer list.
             QColor c = hex("#FFAF01");
             c.setAlphaF(0.1);
             return c;
         }()},
        {1014, hex("#3C3C3C"), hex("#22262C")},
        {1015, hex("#7E7E7E"), hex("#616D7E")},
        {1016, hex("#5B5B5B"), hex("#333942")},
        {1017, hex("#7E7E7E"), hex("#616D7E")},
        {1018, hex("#5B5B5B"), hex("#333942")},
        {1019, QColor(22, 22, 22, 128), QColor(22, 22, 22, 128)},
        {1020, hex("#3C3C3C"), hex("#22262C")},
        {1021, hex("#1D1D1D"), hex("#101215")},
        {1022, QColor(Qt::white), QColor(Qt::white)},
        {1023, hex("#292929"), hex("#22262C")},
        {1024, hex("#292929"), hex("#171A1E")},
        {1025, QColor(22, 22, 22, 192), QColor(22, 22, 22, 192)},
        {1026, hex("#525252"), hex("#101215")},
        {1027, hex("#5B5B5B"), hex("#333942")},
        {1028, hex("#F4F4F4"), hex("#F4F4F4")},
        {1029, hex("#3C3C3C"), hex("#171A1E")},
        {1030, kNone, kNone},
    };
}

// An id with the complete animation expected for it: both curves, both durations and both end
// values are compared at once.
struct AnimationRow
{
    int id;
    AnimationParams params;
};

// Shortens the rows below, where most animations run from 0.0 to 1.0. The end values are QVariants
// because they need not be numbers: row 1004 goes from 1.0 to 0.7, while row 1008 goes from one
// colour to another.
AnimationParams eased(QEasingCurve::Type forward, int forwardMs, QEasingCurve::Type backward, int backwardMs,
                      QVariant start = 0.0, QVariant end = 1.0)
{
    return AnimationParams(forward, forwardMs, backward, backwardMs, start, end);
}

// The expected animations of the running theme. Forward and backward are given separately since
// they often differ in length: 1000 takes 200 ms one way and 500 ms the other.
std::vector<AnimationRow> animationRows()
{
    using E = QEasingCurve;
    // Rows 1009 and 1011 are easy to mistake for slips beside their neighbours: 1009 uses InExpo
    // in both directions, and 1011 has the usual two curves swapped. The last row, 1015, expects a
    // default-constructed value, not an animation of zero length written out by hand.
    return {
        {0, eased(E::OutCubic, 500, E::InCubic, 500)}, // the library's disabled fade
        {1000, eased(E::OutCubic, 200, E::InCubic, 500)},
        {1001, eased(E::OutCubic, 150, E::InCubic, 150)},
        {1002, eased(E::OutCubic, 150, E::InCubic, 500)},
        {1003, eased(E::OutCubic, 150, E::InCubic, 150)},
        {1004, eased(E::OutCubic, 200, E::InCubic, 200, 1.0, 0.7)},
        {1005, eased(E::OutCubic, 150, E::InCubic, 150)},
        {1006, eased(E::OutCubic, 150, E::InCubic, 150)},
        {1007, eased(E::OutCubic, 900, E::InCubic, 900)},
        {1008, eased(E::OutCubic, 200, E::Linear, 1000, QColor(Qt::transparent), QColor(255, 127, 127, 48))},
        {1009, eased(E::InExpo, 200, E::InExpo, 500)},
        {1010, eased(E::OutCubic, 200, E::InCubic, 200)},
        {1011, eased(E::InCubic, 200, E::OutCubic, 200)},
        {1012, eased(E::OutCubic, 200, E::InCubic, 500, 0.2, 1.0)},
        {1013, eased(E::OutCubic, 200, E::InCubic, 500)},
        {1014, eased(E::OutCubic, 200, E::InCubic, 900)},
        {1015, AnimationParams()},
    };
}

// The running theme's colour sets, with its accent #FFAF01, confirm colour #00B56D and face #333942.
std::vector<std::pair<int, CStateColors>> kvColorSets()
{
    // These three repeat KvStyle's answers to colours 0, 1000 and 1018 in colorRows(). If one
    // changes there, it has to change here too.
    const QColor accent = hex("#FFAF01");
    const QColor confirm = hex("#00B56D");
    const QColor face = hex("#333942");
    // The accent is light: the pressed overlay on it is the light theme's black at 46.
    const QColor pressedOnAccent = black8(46);
    // White overlays for controls without a face of their own, about 12 % (30 of 255) and 24 % (60
    // of 255). Lightening is what makes a state visible on a dark background; the accent above
    // needs a black overlay instead.
    const QColor hoverOnClear = white8(30);
    const QColor pressedOnClear = white8(60);
    // Named because ids 5 and 6 must both give this set. The same holds for set0 (ids 0 and 2) and
    // set1004 (ids 3 and 1004).
    const CStateColors set5 =
        set8(whiteF(0.3), whiteF(0.3), kClear, whiteF(0.3), whiteF(0.6), kClear, kClear, whiteF(0.3));
    const CStateColors set1001 =
        set8(whiteF(0.3), whiteF(0.3), whiteF(0.2), whiteF(0.3), whiteF(0.2), kClear, blackF(0.1), whiteF(0.3));
    // Differs from set1001 in the first argument alone, 0.5 against 0.3. The first argument of
    // set8 is the Normal state, which is why the test of the plain Style can turn its set 1001
    // into 1000 by setting Normal.
    const CStateColors set1000 =
        set8(whiteF(0.5), whiteF(0.3), whiteF(0.2), whiteF(0.3), whiteF(0.2), kClear, blackF(0.1), whiteF(0.3));
    // darker(130) divides the accent's HSV value by 1.3, from 255 to about 196. lighter(130)
    // cannot raise a value that is already 255, so Qt takes the excess from the saturation and the
    // result is a paler orange.
    const CStateColors set1004 = set8(QColor(Qt::white), accent, accent.darker(130), kNone, accent, accent.lighter(130),
                                      accent.darker(130), kNone);
    const CStateColors set0 = set8(kClear, accent, pressedOnAccent, kNone, pressedOnAccent, kClear, kClear, kNone);
    // 1002 and 1003 start from the same accent and go opposite ways in their second colour, darker
    // and lighter; 1006 and 1007 do the same with the confirm colour and gentler steps. The
    // confirm colour has room to brighten: its HSV value is 181, and lighter(120) takes it to
    // about 217.
    return {
        {0, set0},
        {1, set8(kClear, hoverOnClear, pressedOnClear, kNone, pressedOnClear, pressedOnClear, pressedOnClear, kNone)},
        // The library's "as role 0" and "as role 5" reach the theme's sets.
        {2, set0},
        {3, set1004},
        {4, set8(kClear, whiteF(0.08), kClear, whiteF(0.08), whiteF(0.04), kClear, kClear, whiteF(0.08))},
        {5, set5},
        {6, set5},
        // The library's own: overlays on the dark theme.
        {7, set8(kClear, hoverOnClear, pressedOnClear, kNone, kClear, hoverOnClear, pressedOnClear, kNone)},
        {9, CStateColors(hex("#F4F4F4"))},
        {1000, set1000},
        {1001, set1001},
        {1002, repeated(accent, accent.darker(130), accent.darker(160))},
        {1003, repeated(accent, accent.lighter(130), accent.darker(130))},
        {1004, set1004},
        {1005, set8(whiteF(0.5), accent, accent.darker(130), kNone, accent, kClear, kClear, kNone)},
        {1006, repeated(confirm, confirm.darker(120), confirm.darker(140))},
        {1007, repeated(confirm, confirm.lighter(120), confirm.darker(140))},
        {1008, set8(QColor(Qt::white), confirm, confirm.darker(120), kNone, confirm, confirm.lighter(120),
                    confirm.darker(120), kNone)},
        {1009, set8(kClear, blackF(0.2), blackF(0.2), blackF(0.02), blackF(0.2), kClear, kClear, blackF(0.02))},
        {1010, set8(blackF(0.3), blackF(0.3), kClear, blackF(0.2), blackF(0.6), kClear, kClear, blackF(0.2))},
        {1011, set8(kClear, hex("#C6AD2E"), accent, kNone, kClear, hex("#C6AD2E"), accent, kNone)},
        {1012, repeated(face, face, face.darker(130))},
        {1013, CStateColors(kNone)},
    };
}

} // namespace

// The ids matter beyond this test, because CStyle::setCurrentStyle() is given a theme by such a
// string. KvStyle leaves its name empty while Style gives its id as its name, so the id is the one
// to rely on.
TEST(ThemeValues, IdentityOfTheThemes)
{
    // The themes are plain local objects and the test installs none of them: the questions go
    // straight to the object.
    Cpalette base;
    Style style;
    KvStyle kv;
    EXPECT_EQ(base.styleId(), QStringLiteral("Cpalette"));
    EXPECT_EQ(style.styleId(), QStringLiteral("__Style"));
    EXPECT_EQ(style.styleName(), QStringLiteral("__Style"));
    EXPECT_EQ(kv.styleId(), QStringLiteral("KvStyle"));
    EXPECT_TRUE(kv.styleName().isEmpty());
    // The casts give the braced list a single element type; a Style pointer beside a KvStyle
    // pointer would not let the compiler deduce one.
    for (const Cpalette *theme : {static_cast<Cpalette *>(&style), static_cast<Cpalette *>(&kv)}) {
        EXPECT_TRUE(theme->styleTitle().isEmpty());
        EXPECT_TRUE(theme->isDark());
    }
    EXPECT_FALSE(base.isDark());
}

// Checks both tables against both themes. EXPECT rather than ASSERT lets the loop go on after a
// mismatch, and the id in the message tells which row failed.
TEST(ThemeValues, MetricsOfEveryIdFallBackToTheLibrary)
{
    Style style;
    KvStyle kv;
    for (const MetricRow &row : kLibraryMetrics) {
        EXPECT_EQ(style.metric(row.id), row.style) << "metric " << row.id;
        EXPECT_EQ(kv.metric(row.id), row.kv) << "metric " << row.id;
    }
    for (const MetricRow &row : kApplicationMetrics) {
        EXPECT_EQ(style.metric(row.id), row.style) << "metric " << row.id;
        EXPECT_EQ(kv.metric(row.id), row.kv) << "metric " << row.id;
    }
}

// Three kinds of answer that share the same pattern of asking both themes for the same id.
TEST(ThemeValues, OpacitiesSizesAndMargins)
{
    Style style;
    KvStyle kv;
    // Both themes share these values. EXPECT_DOUBLE_EQ allows for the last few bits of a
    // floating-point result, not for a visible difference.
    const std::pair<int, double> opacities[] = {{0, 0.6}, {1, 0.57}, {2, 0.0}, {1000, 0.3}, {1001, 0.0}};
    for (const auto &[id, value] : opacities) {
        EXPECT_DOUBLE_EQ(style.opacity(id), value) << "opacity " << id;
        EXPECT_DOUBLE_EQ(kv.opacity(id), value) << "opacity " << id;
    }
    for (const SizeRow &row : kSizes) {
        EXPECT_EQ(style.defaultSize(row.id), row.style) << "size " << row.id;
        EXPECT_EQ(kv.defaultSize(row.id), row.kv) << "size " << row.id;
    }
    for (const MarginsRow &row : kMargins) {
        EXPECT_EQ(style.margins(row.id), row.margins) << "margins " << row.id;
        EXPECT_EQ(kv.margins(row.id), row.margins) << "margins " << row.id;
    }
}

// A margins answer built from a metric follows a theme that changes the metric.
TEST(ThemeValues, DerivedAnswersAskTheMostDerivedTheme)
{
    // Overrides one metric and one colour and hands every other role on to KvStyle. The test then
    // asks for answers that are not overridden but are built from those two.
    class WideToolbar : public KvStyle
    {
    public:
        int metric(int role) const override { return role == 1010 ? 20 : KvStyle::metric(role); }
        QColor color(int role) const override { return role == 1000 ? QColor(Qt::red) : KvStyle::color(role); }
    };
    WideToolbar wide;
    // Normally 11 on each side, from metric 1010. It becomes 20 because margins() gets the number
    // through the virtual metric(); a number written into margins(), or a call qualified with a
    // class name, would still give 11.
    EXPECT_EQ(wide.margins(1005), QMargins(20, 20, 20, 20));
    // Colour 1006 is not overridden, yet it turns red because it is answered through role 1000.
    // The state set below follows by the same route, so a theme can change its confirm colour in
    // one place.
    EXPECT_EQ(wide.color(1006), QColor(Qt::red));
    EXPECT_EQ(wide.stateColors(1006).normal(), QColor(Qt::red));
}

TEST(ThemeValues, ColoursOfEveryId)
{
    Style style;
    KvStyle kv;
    for (const ColorRow &row : colorRows()) {
        EXPECT_EQ(style.color(row.id), row.style) << "colour " << row.id;
        EXPECT_EQ(kv.color(row.id), row.kv) << "colour " << row.id;
    }
}

// Compares whole sets, so one wrong state fails the id. The expected sets carry KvStyle's colours,
// which is why a plain Style has a test of its own.
TEST(ThemeValues, ColourSetsOfTheRunningTheme)
{
    KvStyle kv;
    for (const auto &[id, expected] : kvColorSets())
        EXPECT_EQ(kv.stateColors(id), expected) << "set " << id;
}

// A plain Style builds the same sets from its own colours.
TEST(ThemeValues, ColourSetsFollowTheThemesColours)
{
    Style style;
    const QColor accent = hex("#FDD400");
    const QColor confirm = hex("#0078D7");
    // The same steps as in kvColorSets(), 130 and 160 for the accent and 120 and 140 for the
    // confirm colour, applied to Style's yellow and blue. Fixed colours taken from KvStyle would
    // fail here.
    EXPECT_EQ(style.stateColors(1002), repeated(accent, accent.darker(130), accent.darker(160)));
    EXPECT_EQ(style.stateColors(1006), repeated(confirm, confirm.darker(120), confirm.darker(140)));
    // The face is Style's colour 1018, #5B5B5B, where KvStyle has #333942. Darkening by 130 takes
    // each channel from 91 to about 70.
    EXPECT_EQ(style.stateColors(1012), repeated(hex("#5B5B5B"), hex("#5B5B5B"), hex("#5B5B5B").darker(130)));
    EXPECT_EQ(style.stateColors(3), style.stateColors(1004));
    // A copy of the answer, so changing its Normal state leaves the theme alone. With that one
    // state at 0.5 it must equal set 1000 in all the others.
    CStateColors set1001 = style.stateColors(1001);
    set1001.set(CStateColors::Normal, whiteF(0.5));
    EXPECT_EQ(style.stateColors(1000), set1001);
}

// The arrow, animation and icon answers of the running theme. Only KvStyle is asked.
TEST(ThemeValues, ArrowsAnimationsAndIcons)
{
    KvStyle kv;
    const ArrowGeometry combo = kv.arrowGeometry(0);
    EXPECT_EQ(combo.size, QSize(14, 8));
    EXPECT_EQ(combo.margins, QMargins(0, 1, 1, 0));
    EXPECT_EQ(combo.direction, int(ArrowGeometry::Down));
    EXPECT_DOUBLE_EQ(combo.lineWidth, 2.0);
    const ArrowGeometry submenu = kv.arrowGeometry(1);
    EXPECT_EQ(submenu.size, QSize(5, 8));
    EXPECT_EQ(submenu.direction, int(ArrowGeometry::Right));
    EXPECT_DOUBLE_EQ(submenu.lineWidth, 0.0);
    EXPECT_EQ(kv.arrowGeometry(2).margins, QMargins(8, 4, 8, 2));
    // An id without an arrow gives a size of 0 by 0, not the invalid (-1, -1) of a default QSize.
    EXPECT_EQ(kv.arrowGeometry(9).size, QSize(0, 0));

    for (const AnimationRow &row : animationRows())
        EXPECT_EQ(kv.animationParams(row.id), row.params) << "animation " << row.id;

    EXPECT_EQ(kv.iconPath(4), QStringLiteral(":/svg/cross-12.svg"));
    // A box that tells of a failure shows a picture that says so.
    EXPECT_EQ(kv.iconPath(CSystemTools::ErrorIcon), QStringLiteral(":/svg/message-failure.svg"));
    // Ids 5 and 13 lead to pictures under the library's :/uilib prefix, unlike the two above,
    // which are under the application's :/svg.
    EXPECT_EQ(kv.iconPath(5), QStringLiteral(":/uilib/close-10.svg"));
    EXPECT_EQ(kv.iconPath(13), QStringLiteral(":/uilib/titlebar-close.svg"));
    // isNull() is stricter than isEmpty(): an empty but non-null string would fail.
    EXPECT_TRUE(kv.iconPath(14).isNull());
}

// The test before this one compares paths as text and would pass with a misspelt or unregistered
// resource. Loading the picture catches that.
TEST(ThemeValues, EveryIconTheThemeNamesIsAPicture)
{
    for (const char *path :
         {":/svg/cross-12.svg", ":/svg/cross-15.svg", ":/svg/burger.svg", ":/svg/modelfilter-search.svg",
          ":/svg/scrollbar-arrow-left.svg", ":/svg/scrollbar-arrow-right.svg", ":/svg/scrollbar-arrow-up.svg",
          ":/svg/scrollbar-arrow-down.svg", ":/svg/message-failure.svg"}) {
        // The image is null when the resource is absent or when Qt has no image plugin that can
        // read SVG, so a failure of all the paths at once points to the plugin or the resource
        // file, not to a single name.
        const QImage image(QString::fromLatin1(path));
        EXPECT_FALSE(image.isNull()) << path;
    }
}
