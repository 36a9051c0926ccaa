/*
 * Turns a hash of effect settings into a constant block and draws the effect the shader id names.
 * The settings come first, through setProperties() or setRawParameters(); apply() then adds the
 * target's size and compares the id with those of five effects that have classes of their own. A
 * match is drawn by a helper object kept between frames, which takes its time or progress, if it
 * needs one, from the block. Any other id goes to the base class with the raw values, a block of
 * zeros or the full block.
 */
#include "render/effectbuilder.h"

#include "platform/gpu/gputexture.h"
#include "render/colorbokeh.h"
#include "render/colorsettings.h"
#include "render/crosszoom.h"
#include "render/effectkeys.h"
#include "render/gaussianblur.h"
#include "render/oldmovie.h"
#include "render/shadercache.h"
#include "render/snowflakes.h"
#include "render/transform.h"

#include <QRectF>

namespace {

using MediaItemsUuids::Effects::Properties::Data::ColorSettings;
using MediaItemsUuids::Effects::Properties::Data::Transform;

// Writes red, green, blue and alpha as fractions, so opaque red becomes 1, 0, 0, 1; a missing key
// leaves opaque black.
void writeColor(float (&out)[4], const QVariantHash &properties, const QString &key)
{
    QColor color(0, 0, 0, 255);
    auto it = properties.constFind(key);
    if (it != properties.constEnd())
        color = effectBuilder::variantToColor(it.value());
    // An invalid colour reads as opaque black, the same as the default.
    out[0] = float(color.redF());
    out[1] = float(color.greenF());
    out[2] = float(color.blueF());
    out[3] = float(color.alphaF());
}

// A missing key yields an invalid QVariant, which converts to 0; floatValue() relies on the same
// rule.
std::uint32_t unsignedValue(const QVariantHash &properties, const QString &key)
{
    return properties.value(key).toUInt();
}

float floatValue(const QVariantHash &properties, const QString &key)
{
    return properties.value(key).toFloat();
}

// Accepts a value stored as T or as anything QVariant can convert to T; a missing or unconvertible
// value gives a default-constructed T.
template<typename T> T metatypeValue(const QVariantHash &properties, const QString &key)
{
    auto it = properties.constFind(key);
    if (it == properties.constEnd())
        return T();
    const QVariant &value = it.value();
    if (value.userType() == qMetaTypeId<T>())
        return value.value<T>();
    // convert() changes the variant in place, so it works on a copy and the caller's hash stays as
    // it was.
    QVariant converted = value;
    if (converted.convert(qMetaTypeId<T>()))
        return converted.value<T>();
    return T();
}

// Shaders that read a 16-byte block of their own (lens distortion: amount; directional blur: angle,
// amount and offsets) instead of clipProperties1. Their presets hand them the block as the raw
// parameter. Without one (a clip stored without its values) clipProperties1 would reach them, whose
// first floats are the target's size: a lens distortion of the frame's width, a blur of its height
// in pixels, which leaves the frame mostly transparent. Zeros draw the picture as it is.
const char *const kOwnBlockShaders[] = {"{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}",
                                        "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}"};
// Has static storage because constantBlock() returns its address, which the base class keeps after
// the call.
const float kZeroOwnBlock[4] = {0.0f, 0.0f, 0.0f, 0.0f};

} // namespace

effectBuilder::effectBuilder()
    : effectBuilder(QString())
{
}

effectBuilder::effectBuilder(const QString &shaderId)
    : dxeffect(QStringLiteral("effects builder"), shaderId)
{
    setConstantBlock(&m_block, sizeof(m_block));
}

HRESULT effectBuilder::apply(dxengine *engine, gpu::Texture *const *inputs, int inputCount, gpu::Texture *target,
                             bool clear, const QRectF &destination)
{
    if (!target)
        return E_INVALIDARG;
    // Must come before the branches and after setProperties(), since the pass number stored there
    // decides which axis aux describes.
    setTargetSize(target->width(), target->height());

    if (m_id == gaussianBlur::shaderId()) {
        // Kept between frames with its half-size targets; a new one for a new frame size or engine.
        if (!m_blur || m_blurTargetSize != target->size() || m_blurEngine != engine) {
            m_blur = std::make_shared<gaussianBlur>();
            m_blur->setStrength(1.0f);
            m_blurTargetSize = target->size();
            m_blurEngine = engine;
        }
        m_blur->setBottomUp(m_bottomUp);
        return m_blur->apply(engine, inputs, inputCount, target, clear, destination);
    }

    // Resource names are compared rather than ids, so differently written ids that lead to the
    // same shader resource still match.
    if (shadercache::resourceName(m_id) == shadercache::resourceName(snowflakes::shaderId())) {
        if (!m_snowflakes)
            m_snowflakes = std::make_shared<snowflakes>();
        // setProperties() stores the time in milliseconds in dummy3; colorBokeh below reads it
        // from there too.
        m_snowflakes->setTimeMs(m_block.dummy3);
        m_snowflakes->setBottomUp(m_bottomUp);
        return m_snowflakes->apply(engine, inputs, inputCount, target, clear, destination);
    }

    if (shadercache::resourceName(m_id) == shadercache::resourceName(oldMovie::shaderId())) {
        if (!m_oldMovie)
            m_oldMovie = std::make_shared<oldMovie>();
        m_oldMovie->setFrameProgress(m_block.progress);
        m_oldMovie->setBottomUp(m_bottomUp);
        return m_oldMovie->apply(engine, inputs, inputCount, target, clear, destination);
    }

    if (shadercache::resourceName(m_id) == shadercache::resourceName(crossZoom::shaderId())) {
        if (!m_crossZoom)
            m_crossZoom = std::make_shared<crossZoom>();
        // Passed on without the [0, 1] check of setProgress(), because the cross zoom accepts
        // values outside that range.
        m_crossZoom->setTransitionProgress(m_block.progress);
        m_crossZoom->setBottomUp(m_bottomUp);
        return m_crossZoom->apply(engine, inputs, inputCount, target, clear, destination);
    }

    if (shadercache::resourceName(m_id) == shadercache::resourceName(colorBokeh::shaderId())) {
        if (!m_colorBokeh)
            m_colorBokeh = std::make_shared<colorBokeh>();
        m_colorBokeh->setTimeMs(m_block.dummy3);
        m_colorBokeh->setBottomUp(m_bottomUp);
        return m_colorBokeh->apply(engine, inputs, inputCount, target, clear, destination);
    }

    // Chosen again at each draw: the id may have changed, and new raw values may have moved the
    // vector's storage, which would leave the base class with an old address.
    setConstantBlock(constantBlock(), constantBlockSize());
    return dxeffect::apply(engine, inputs, inputCount, target, clear, destination);
}

void effectBuilder::setProperties(const QVariantHash &properties, int pass, float progress)
{
    m_pass = pass;
    m_targetWidth = 1;
    m_targetHeight = 1;

    auto raw = properties.constFind(EffectKeys::rawParameter());
    if (raw != properties.constEnd()) {
        // A raw parameter replaces all the other settings: 0.5 is padded to the block 0.5, 0, 0, 0
        // and no further key is read.
        setRawParameters({raw.value().toFloat()});
        return;
    }

    clipProperties1 &b = m_block;
    // Read as signed and then cast, so a direction of -1 wraps to 4294967295.
    b.direction = std::uint32_t(properties.value(EffectKeys::direction()).toInt());
    b.progress = progress;
    writeColor(b.ucolor, properties, EffectKeys::color());

    QRectF area(0.0, 0.0, 1.0, 1.0);
    if (properties.contains(EffectKeys::area()))
        area = properties.value(EffectKeys::area()).toRectF();
    // The block holds edges, not a size: a rectangle at 0.25, 0.5 that is 0.5 wide and 0.25 high
    // is stored as 0.25, 0.5, 0.75, 0.75.
    b.area[0] = float(area.left());
    b.area[1] = float(area.top());
    b.area[2] = float(area.right());
    b.area[3] = float(area.bottom());

    // The blend mode has no default: a mode set once stays until another is given.
    if (properties.contains(EffectKeys::blendMode()))
        b.blendmode = unsignedValue(properties, EffectKeys::blendMode());

    writeColor(b.ucolor2, properties, EffectKeys::color2());
    b.dummy1 = unsignedValue(properties, EffectKeys::parameter1());
    b.dummy2 = unsignedValue(properties, EffectKeys::parameter2());
    b.dummy3 = unsignedValue(properties, EffectKeys::timeMs());

    b.gradient_param[0] = floatValue(properties, EffectKeys::gradientAngle());
    b.gradient_param[1] = floatValue(properties, EffectKeys::gradientFrom());
    b.gradient_param[2] = floatValue(properties, EffectKeys::gradientTo());
    b.gradient_param[3] = 0.0f;

    const Transform transform = metatypeValue<Transform>(properties, EffectKeys::transform());
    b.transform[0] = float(transform.offset.x());
    b.transform[1] = float(transform.offset.y());
    b.transform[2] = transform.scale;
    b.transform[3] = transform.angle;

    const ColorSettings colors = metatypeValue<ColorSettings>(properties, EffectKeys::colorSettings());
    // The slots do not follow the numbers in the field names: c1 comes before c0 and c3 before c2,
    // so a plain copy in numeric order would swap the values in each pair.
    b.color_settings[0] = colors.c1;
    b.color_settings[1] = colors.c0;
    b.color_settings[2] = colors.c3;
    b.color_settings[3] = colors.c2;

    // Read last so that it overrides the argument: a call with 0.3 and a stored "progress" of 0.8
    // draws at 0.8.
    auto progressValue = properties.constFind(QStringLiteral("progress"));
    if (progressValue != properties.constEnd())
        b.progress = progressValue.value().toFloat();
}

void effectBuilder::setShaderAndProperties(const QString &shaderId, const QVariantHash &properties, int pass,
                                           float progress)
{
    m_id = shaderId;
    setProperties(properties, pass, progress);
}

void effectBuilder::setRawParameters(const QList<float> &values)
{
    // Five values are padded to eight floats, or 32 bytes. An empty list stays empty, and its size
    // of 0 makes the base class skip the upload.
    m_rawParameters = QVector<float>(values.begin(), values.end());
    // Constant blocks are whole multiples of 16 bytes.
    while (m_rawParameters.size() % 4 != 0)
        m_rawParameters.append(0.0f);
    m_raw = true;
}

// Takes a QColor as it is and otherwise tries QVariant's conversion, which reads a string such as
// "#ff0000". On failure the result is an invalid colour, so callers must allow for one.
QColor effectBuilder::variantToColor(const QVariant &value)
{
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    QVariant converted = value;
    if (converted.convert(QMetaType::QColor))
        return converted.value<QColor>();
    return QColor();
}

void effectBuilder::setTargetSize(int width, int height)
{
    m_targetWidth = width;
    m_targetHeight = height;
    m_block.txsize[0] = float(width);
    m_block.txsize[1] = float(height);
    // aux is a step of two pixels in texture coordinates, along x on even passes and along y on
    // odd ones. For 1920x1080 that is about 0.00104, 0 or 0, 0.00185. Width and height must not be
    // zero.
    if (m_pass % 2 == 0) {
        m_block.aux[0] = 2.0f / float(width);
        m_block.aux[1] = 0.0f;
    } else {
        m_block.aux[0] = 0.0f;
        m_block.aux[1] = 2.0f / float(height);
    }
}

bool effectBuilder::readsOwnBlock() const
{
    const QString resource = shadercache::resourceName(m_id);
    for (const char *id : kOwnBlockShaders) {
        if (resource == shadercache::resourceName(QLatin1String(id)))
            return true;
    }
    return false;
}

const void *effectBuilder::constantBlock() const
{
    // Raw values are tested first, so that a preset's own block wins over the zeros.
    if (m_raw)
        return m_rawParameters.constData();
    if (readsOwnBlock())
        return kZeroOwnBlock;
    return &m_block;
}

// Must test the same cases in the same order as constantBlock(): a size from another case, such as
// the full block's with the 16 bytes of zeros, would make the upload read past the end.
int effectBuilder::constantBlockSize() const
{
    if (m_raw)
        return int(m_rawParameters.size() * sizeof(float));
    if (readsOwnBlock())
        return int(sizeof(kZeroOwnBlock));
    return int(sizeof(clipProperties1));
}

// Returns the full block even when raw values or zeros are what gets uploaded.
const clipProperties1 &effectBuilder::block() const
{
    return m_block;
}

bool effectBuilder::usesRawParameters() const
{
    return m_raw;
}
