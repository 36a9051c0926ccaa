// effectBuilder fills the 144-byte clipProperties1 block the preset shaders read; these tests
// check every field at the byte offset the shaders declare, independently of the C++ struct.

#include "render/colorsettings.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/transform.h"

#include <QColor>
#include <QRectF>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using MediaItemsUuids::Effects::Properties::Data::ColorSettings;
using MediaItemsUuids::Effects::Properties::Data::Transform;

// The block as the shaders see it: 144 bytes, each field written at its std140 offset.
class ExpectedBlock
{
public:
    // Starting from 144 zero bytes, a test writes just the fields it expects to differ from zero;
    // a stray write into any other field or into padding then fails the byte comparison.
    ExpectedBlock() { m_bytes.fill(0, 144); }
    // Copying the bytes avoids casting a char buffer to float. There is no bounds check here, so
    // offset + 4 must stay within the 144 bytes.
    void setFloat(int offset, float v) { std::memcpy(m_bytes.data() + offset, &v, 4); }
    void setUint(int offset, std::uint32_t v) { std::memcpy(m_bytes.data() + offset, &v, 4); }
    // The values go in back to back, four bytes apart: setFloats(32, {a, b, c, d}) fills offsets
    // 32, 36, 40 and 44.
    void setFloats(int offset, std::initializer_list<float> values)
    {
        for (float v : values) {
            setFloat(offset, v);
            offset += 4;
        }
    }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Takes a deep copy of the bytes the effect hands to the shader, with the size the effect itself
// reports, so a raw parameter block comes out at its own length instead of 144.
QByteArray blockBytes(const effectBuilder &e)
{
    return QByteArray(static_cast<const char *>(e.constantBlock()), e.constantBlockSize());
}

// Offsets of the fields, as the shaders' uniform block lays them out.
enum Offset {
    TxSize = 0,
    Aux = 8,
    PosProp5 = 16,
    PosProp6 = 20,
    Direction = 24,
    Progress = 28,
    UColor = 32,
    UColor2 = 48,
    Area = 64,
    BlendMode = 80,
    Dummy1 = 84,
    Dummy2 = 88,
    Dummy3 = 92,
    GradientParam = 96,
    TransformField = 112,
    ColorSettingsField = 128
};

// A size mismatch ends this function before the loop could index past the shorter array. ASSERT_EQ
// returns from here only, so the calling test carries on with its remaining checks.
void compareBytes(const QByteArray &actual, const QByteArray &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(quint8(actual[i]), quint8(expected[i])) << "byte " << i;
}

} // namespace

TEST(effectBuilder, EmptyHashGivesDefaults)
{
    effectBuilder e(QStringLiteral("{592EFF77-C7EE-42E4-89BA-4F77789A367F}"));
    e.setProperties({}, 0, 0.375f);

    ExpectedBlock expected;
    expected.setFloat(Progress, 0.375f);
    // Both colours default to opaque black, with alpha last, and not to all zeros.
    expected.setFloats(UColor, {0, 0, 0, 1});
    expected.setFloats(UColor2, {0, 0, 0, 1});
    // The default area is the whole picture, given as two corners, (0, 0) and (1, 1).
    expected.setFloats(Area, {0, 0, 1, 1});
    // The order is x offset, y offset, scale, angle, so the default neither moves, scales nor
    // turns.
    expected.setFloats(TransformField, {0, 0, 1, 0});
    compareBytes(blockBytes(e), expected.bytes());
    EXPECT_EQ(e.name(), "effects builder");
}

TEST(effectBuilder, EveryFieldLandsAtItsOffset)
{
    QVariantHash h;
    h.insert(EffectKeys::direction(), 6);
    h.insert(EffectKeys::color(), QStringLiteral("#4fd9ccbc")); // #AARRGGBB
    h.insert(EffectKeys::color2(), QColor(255, 0, 51, 102));
    h.insert(EffectKeys::area(), QRectF(0.1, 0.2, 0.5, 0.5));
    h.insert(EffectKeys::blendMode(), 13);
    h.insert(EffectKeys::parameter1(), 180);
    // A number given as text is converted too: "4" has to arrive as the unsigned integer 4.
    h.insert(EffectKeys::parameter2(), QStringLiteral("4"));
    h.insert(EffectKeys::timeMs(), qint64(123456));
    h.insert(EffectKeys::gradientAngle(), 30.5);
    h.insert(EffectKeys::gradientFrom(), 0.25);
    h.insert(EffectKeys::gradientTo(), 0.75);
    Transform transform;
    transform.angle = 2.0f;
    transform.offset = QPointF(3.0, 4.0);
    transform.scale = 5.0f;
    h.insert(EffectKeys::transform(), QVariant::fromValue(transform));
    ColorSettings colors;
    colors.c0 = 1.0f; // brightness
    colors.c1 = 2.0f; // contrast
    colors.c2 = 3.0f; // saturation
    colors.c3 = 4.0f; // hue
    h.insert(EffectKeys::colorSettings(), QVariant::fromValue(colors));

    effectBuilder e(QStringLiteral("{12945A11-8730-425A-BFE1-79ACA40E4432}"));
    e.setProperties(h, 1, 0.8f);
    e.setTargetSize(1920, 1080);

    ExpectedBlock expected;
    expected.setFloats(TxSize, {1920.0f, 1080.0f});
    expected.setFloats(Aux, {0.0f, 2.0f / 1080.0f}); // pass 1 runs down
    expected.setUint(Direction, 6);
    expected.setFloat(Progress, 0.8f);
    // The string leads with alpha but the block ends with it, so 4f moves from first place to
    // last.
    expected.setFloats(UColor, {0xd9 / 255.0f, 0xcc / 255.0f, 0xbc / 255.0f, 0x4f / 255.0f});
    // 51 / 255 = 0.2 and 102 / 255 = 0.4.
    expected.setFloats(UColor2, {1.0f, 0.0f, 0.2f, 0.4f});
    // The rectangle's width and height become its far corner: 0.1 + 0.5 = 0.6 and 0.2 + 0.5 = 0.7.
    expected.setFloats(Area, {0.1f, 0.2f, 0.6f, 0.7f});
    expected.setUint(BlendMode, 13);
    expected.setUint(Dummy1, 180);
    expected.setUint(Dummy2, 4);
    expected.setUint(Dummy3, 123456);
    expected.setFloats(GradientParam, {30.5f, 0.25f, 0.75f, 0.0f});
    // The offset (3, 4) comes first, then the scale 5, and the angle 2 goes last although it is
    // set first above.
    expected.setFloats(TransformField, {3.0f, 4.0f, 5.0f, 2.0f});
    // Each pair is swapped on the way in: the block holds c1, c0, c3, c2, that is contrast,
    // brightness, hue, saturation. Distinct values are needed for a wrong order to show.
    expected.setFloats(ColorSettingsField, {2.0f, 1.0f, 4.0f, 3.0f});
    compareBytes(blockBytes(e), expected.bytes());
}

TEST(effectBuilder, PassDirectionAndProgressKey)
{
    effectBuilder e(QStringLiteral("{E4677BB5-3E0D-479D-B218-58FA172CEA71}"));
    // A "progress" entry in the hash overrides the progress argument, so 0.25 is kept and 0.8 is
    // ignored.
    e.setProperties({{QStringLiteral("progress"), 0.25f}}, 0, 0.8f);
    e.setTargetSize(1920, 1080);
    EXPECT_EQ(e.block().progress, 0.25f);
    EXPECT_EQ(e.block().aux[0], 2.0f / 1920.0f);
    EXPECT_EQ(e.block().aux[1], 0.0f);

    // The same object goes from pass 0 to pass 1, so the horizontal step left by the first half
    // must return to zero. Progress is also accepted as text.
    e.setProperties({{QStringLiteral("progress"), QStringLiteral("0.5")}}, 1, 0.8f);
    e.setTargetSize(1920, 1080);
    EXPECT_EQ(e.block().progress, 0.5f);
    EXPECT_EQ(e.block().aux[0], 0.0f);
    EXPECT_EQ(e.block().aux[1], 2.0f / 1080.0f);
}

TEST(effectBuilder, BlendModeIsKeptUntilGivenAgain)
{
    effectBuilder e(QStringLiteral("{12945A11-8730-425A-BFE1-79ACA40E4432}"));
    e.setProperties({{EffectKeys::blendMode(), 3}}, 0, 0.0f);
    // An empty hash must leave the 3 from the previous call alone, which only shows when one
    // object is reused.
    e.setProperties({}, 0, 0.0f);
    EXPECT_EQ(e.block().blendmode, 3u);
    e.setProperties({{EffectKeys::blendMode(), 9}}, 0, 0.0f);
    EXPECT_EQ(e.block().blendmode, 9u);
}

TEST(effectBuilder, UnconvertibleValuesGiveZerosOrDefaults)
{
    QVariantHash h;
    h.insert(EffectKeys::parameter1(), QStringLiteral("not a number"));
    h.insert(EffectKeys::color(), QStringLiteral("no colour"));
    h.insert(EffectKeys::transform(), QStringLiteral("no transform"));
    h.insert(EffectKeys::colorSettings(), 17);
    effectBuilder e(QStringLiteral("{592EFF77-C7EE-42E4-89BA-4F77789A367F}"));
    e.setProperties(h, 0, 0.0f);
    const clipProperties1 &b = e.block();
    EXPECT_EQ(b.dummy1, 0u);
    // Text that is no colour falls back to the opaque black default, while the unusable number
    // above becomes 0.
    EXPECT_EQ(QVector<float>(b.ucolor, b.ucolor + 4), QVector<float>({0, 0, 0, 1}));
    EXPECT_EQ(QVector<float>(b.transform, b.transform + 4), QVector<float>({0, 0, 1, 0}));
    EXPECT_EQ(QVector<float>(b.color_settings, b.color_settings + 4), QVector<float>({0, 0, 0, 0}));
}

TEST(effectBuilder, RawParameterBecomesThePaddedBlockForGood)
{
    effectBuilder e(QStringLiteral("{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}"));
    e.setProperties({{EffectKeys::rawParameter(), 0.8}, {EffectKeys::parameter1(), 5}}, 0, 0.5f);
    ASSERT_TRUE(e.usesRawParameters());
    ExpectedBlock expected;
    // One float takes 4 bytes and the block is padded to 16, so the expected bytes are 0.8f
    // followed by twelve zeros.
    QByteArray sixteen = expected.bytes().left(16);
    const float amount = 0.8f;
    std::memcpy(sixteen.data(), &amount, 4);
    compareBytes(blockBytes(e), sixteen);
    // Nothing else was written.
    EXPECT_EQ(e.block().dummy1, 0u);

    // Later properties without the raw key fill clipProperties1, but the raw block is still drawn.
    e.setProperties({{EffectKeys::parameter1(), 5}}, 0, 0.5f);
    EXPECT_EQ(e.block().dummy1, 5u);
    EXPECT_EQ(e.constantBlockSize(), 16);

    // Five floats are 20 bytes, which round up to the next multiple of 16, 32.
    e.setRawParameters({1.0f, 2.0f, 3.0f, 4.0f, 5.0f});
    EXPECT_EQ(e.constantBlockSize(), 32);
}

TEST(effectBuilder, VariantToColor)
{
    EXPECT_EQ(effectBuilder::variantToColor(QColor(Qt::red)), QColor(Qt::red));
    // The string's leading 00 is alpha, which QColor's constructor takes last. The result is fully
    // transparent yet still a valid colour, unlike the number below.
    EXPECT_EQ(effectBuilder::variantToColor(QStringLiteral("#0057ba00")), QColor(0x57, 0xba, 0x00, 0x00));
    EXPECT_FALSE(effectBuilder::variantToColor(QVariant(3.5)).isValid());
}
