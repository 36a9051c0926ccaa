/*
 * Paints an animated title at one moment of its progress. draw() wraps the view in a bitmap, and
 * the first draw builds the format, the layout and, through the subclass's buildTimeline, the
 * animation records. Every draw then turns those records into drawing effects on ranges of the
 * layout, makes the brushes and hands everything to the textdevicecontext. Text, alignments and
 * margins therefore have to be in place before the first draw.
 */
#include "titles/texteffect.h"

#include "titles/adventure.h"
#include "titles/barcode.h"
#include "titles/blurtext.h"
#include "titles/earthquake.h"
#include "titles/strobe.h"
#include "titles/summer.h"
#include "titles/textanimationcollection.h"
#include "titles/textbitmap.h"
#include "titles/textdevicecontext.h"
#include "titles/textdrawingcontext.h"
#include "titles/textformat.h"
#include "titles/textlayout.h"
#include "titles/vacation.h"

#include <map>

// The one offset serves both axes, so the shadow falls diagonally; 0 on both axes means no shadow.
texteffect::texteffect(const QString &fontFamily, float fontSize, float shadowOffset)
    : effect(QString(), QString())
    , m_shadowOffsetX(shadowOffset)
    , m_shadowOffsetY(shadowOffset)
    , m_fontSize(fontSize)
    , m_fontFamily(fontFamily)
{
}

// Defined here because the header only declares TextFormat and TextLayout, and unique_ptr needs
// the complete types to delete them.
texteffect::~texteffect() = default;

quint32 texteffect::seedOf(const QString &clipUuid)
{
    // The multiplication wraps modulo 2^32, which unsigned arithmetic guarantees. An empty uuid
    // returns this starting value.
    quint32 hash = 2166136261u;
    for (const char byte : clipUuid.toUtf8()) {
        // char may be signed: byte 0xC3 would then be -61 and flip the upper 24 bits as well,
        // giving other seeds on other platforms. The cast prevents that.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    return hash;
}

// Ids are compared exactly, case included, and a new animated preset needs its own branch here.
std::unique_ptr<texteffect> texteffect::create(const QString &presetId)
{
    if (presetId == QLatin1String(barcode::PresetId))
        return std::make_unique<barcode>();
    if (presetId == QLatin1String(adventure::PresetId))
        return std::make_unique<adventure>();
    if (presetId == QLatin1String(strobe::PresetId))
        return std::make_unique<strobe>();
    if (presetId == QLatin1String(earthquake::PresetId))
        return std::make_unique<earthquake>();
    if (presetId == QLatin1String(blurtext::PresetId))
        return std::make_unique<blurtext>();
    if (presetId == QLatin1String(summer::PresetId))
        return std::make_unique<summer>();
    if (presetId == QLatin1String(vacation::PresetId))
        return std::make_unique<vacation>();
    return nullptr;
}

void texteffect::setColor(const QColor &color)
{
    m_color = color;
    // The brush is only dropped here; draw() makes it again from m_color.
    m_brush = QBrush(Qt::NoBrush);
}

void texteffect::setText(const QString &text)
{
    if (text != m_text)
        m_text = text;
}

void texteffect::setTextAlignment(int alignment)
{
    if (alignment == m_textAlignment)
        return;
    m_textAlignment = alignment;
    if (m_textFormat)
        m_textFormat->setTextAlignment(alignment);
}

void texteffect::setParagraphAlignment(int alignment)
{
    if (alignment == m_paragraphAlignment)
        return;
    m_paragraphAlignment = alignment;
    if (m_textFormat)
        m_textFormat->setParagraphAlignment(alignment);
}

// The base adds no records, so its text is drawn without drawing effects. prepareLayout calls this
// once the layout exists, so an override may consult m_textLayout.
void texteffect::buildTimeline()
{
}

void texteffect::addAnimation(const TextAnimationRecord &record)
{
    m_animations.append(record);
}

void texteffect::clearAnimations()
{
    m_animations.clear();
}

TextAnimationRecord texteffect::wholeTextRecord(const TextAnimation &animation) const
{
    TextAnimationRecord record;
    record.rangeStart = 0;
    // QString counts UTF-16 units: "Hello" gives a range of 5 and 5 units, while an emoji stored
    // as a surrogate pair counts as two.
    record.rangeLength = int(m_text.size());
    record.animation = animation;
    record.animation.unitCount = int(m_text.size());
    return record;
}

HRESULT texteffect::prepareLayout(textdevicecontext *context)
{
    // Format and layout are checked separately, so when only the layout fails, the next draw keeps
    // the format and tries the layout again.
    if (!m_textFormat) {
        std::unique_ptr<TextFormat> format;
        HRESULT hr = context->createTextFormat(m_fontFamily, m_fontSize, format);
        if (FAILED(hr))
            return hr;
        format->setTextAlignment(m_textAlignment);
        format->setParagraphAlignment(m_paragraphAlignment);
        // Gidugu's own line height is far larger than its letters; its lines are set closer.
        if (m_fontFamily == QLatin1String("Gidugu"))
            format->setLineSpacing(TextFormat::LineSpacingUniform, 130.0f * context->scale(),
                                   100.0f * context->scale());
        m_textFormat = std::move(format);
    }
    if (!m_textLayout) {
        // The size comes from the selected draw target, so setDrawTarget must come before this. A
        // 1920 x 1080 surface with margins of 20 gives a box of 1880 x 1040.
        QSizeF size;
        context->deviceContextSize(size);
        std::unique_ptr<TextLayout> layout;
        const HRESULT hr = context->createTextLayout(m_text, *m_textFormat, float(size.width()) - 2.0f * m_marginX,
                                                     float(size.height()) - 2.0f * m_marginY, layout);
        if (FAILED(hr))
            return hr;
        m_textLayout = std::move(layout);
        // Emptying the list first keeps records added earlier from being joined by a second set
        // from buildTimeline.
        clearAnimations();
        buildTimeline();
    }
    return S_OK;
}

HRESULT texteffect::attachAnimations()
{
    // Every position where a record starts or ends opens a segment; each segment is drawn with
    // the animations of every record covering it, in record order.
    std::map<int, QVector<TextAnimation *>> segments;
    // The segments hold pointers into m_animations, so no record may be added or removed until
    // both loops are done.
    for (TextAnimationRecord &record : m_animations) {
        const int start = record.rangeStart;
        const int end = record.rangeStart + record.rangeLength;
        // emplace leaves an existing entry alone. Records over 0 to 3 and 3 to 5 give the keys 0,
        // 3 and 5, with the first animation under 0 and the second under 3. A record of length 0
        // adds a key but no animation.
        segments.emplace(start, QVector<TextAnimation *>());
        segments.emplace(end, QVector<TextAnimation *>());
        for (auto it = segments.find(start); it != segments.end() && it->first < end; ++it)
            it->second.append(&record.animation);
    }
    for (auto it = segments.begin(); it != segments.end(); ++it) {
        auto next = std::next(it);
        // The last key only closes the segment before it. With no records the loop does not run at
        // all.
        if (next == segments.end())
            break;
        TextAnimationCollection *collection = nullptr;
        HRESULT hr = createTextAnimationCollection(&collection);
        if (FAILED(hr))
            return hr;
        for (TextAnimation *animation : it->second)
            collection->add(animation);
        hr = m_textLayout->setDrawingEffect(collection, it->first, next->first - it->first);
        // This method's own reference is dropped before hr is checked, so the early return does
        // not leak the collection.
        collection->release();
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT texteffect::draw(textdevicecontext *context, gpu::Texture *view, float progress, bool clear)
{
    if (!context)
        return E_POINTER;
    std::shared_ptr<TextBitmap> bitmap;
    HRESULT hr = context->createBitmapFromView(view, bitmap);
    if (FAILED(hr))
        return hr;
    // clearTarget and the size used by prepareLayout both refer to the selected target, so it is
    // set before either.
    context->setDrawTarget(bitmap);
    hr = context->clearTarget();
    // From here a failure skips the remaining steps instead of returning, so that the draw target
    // is still reset at the end.
    if (SUCCEEDED(hr))
        hr = prepareLayout(context);
    if (SUCCEEDED(hr))
        hr = attachAnimations();
    if (SUCCEEDED(hr)) {
        hr = context->createSolidColorBrush(m_color, m_brush);
        if (SUCCEEDED(hr) && (m_shadowOffsetX != 0.0f || m_shadowOffsetY != 0.0f))
            hr = context->createSolidColorBrush(QColor::fromRgbF(0.0, 0.0, 0.0, 0.5), m_shadowBrush);
    }
    if (SUCCEEDED(hr)) {
        TextDrawingContext drawing;
        drawing.text = m_text;
        drawing.progress = progress;
        drawing.brush = m_brush;
        if (m_shadowBrush.style() != Qt::NoBrush) {
            drawing.shadowBrush = m_shadowBrush;
            // The offset is scaled like the font size: 4 at scale 0.5 moves the shadow by 2
            // pixels.
            drawing.shadowOffsetX = m_shadowOffsetX * context->scale();
            drawing.shadowOffsetY = m_shadowOffsetY * context->scale();
        }
        hr = context->drawTextLayout(&drawing, m_textLayout.get(), m_marginX, m_marginY, clear);
    }
    // The device keeps no hold on the view once the draw is over.
    context->setDrawTarget(nullptr);
    return hr;
}
