/*
 * Breaks a title into lines once, at construction, and later hands its glyphs to a renderer.
 * layOut() places the lines from y = 0 downwards and derives m_top, the shift that aligns the
 * block in the box; draw() applies that shift through the layout's position. setDrawingEffect()
 * keeps m_effects sorted and free of overlaps, and both draw() and drawingEffect() rely on that.
 * The ranges own references to their collections, which are given back when a range is replaced or
 * the layout is destroyed.
 */
#include "titles/textlayout.h"

#include "titles/animatedtextrenderer.h"
#include "titles/textanimationcollection.h"
#include "titles/textglyphrun.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextOption>

#include <algorithm>

namespace {

// Fonts are sized in pixels; a paint device of exactly 96 dots per inch makes one point 4/3 pixel
// whatever the screen reports (the offscreen platform and real screens differ).
QPaintDevice *layoutDevice()
{
    // A static image, so the returned pointer stays valid for the layouts and metrics that use it;
    // callers do not own it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780); // 96 dots per inch once rounded
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

// Qt mirrors leading and trailing for right-to-left text. Unknown values fall back to leading.
Qt::Alignment horizontalAlignment(int alignment)
{
    switch (alignment) {
    case TextFormat::AlignmentTrailing:
        return Qt::AlignTrailing;
    case TextFormat::AlignmentCenter:
        return Qt::AlignHCenter;
    case TextFormat::AlignmentJustified:
        return Qt::AlignJustify;
    default:
        return Qt::AlignLeading;
    }
}

} // namespace

TextLayout::TextLayout(const QString &text, const TextFormat &format, float maxWidth, float maxHeight)
    : m_text(text)
    , m_format(format)
    , m_maxWidth(std::max(0.0f, maxWidth))
    , m_maxHeight(std::max(0.0f, maxHeight))
{
    layOut();
}

TextLayout::~TextLayout()
{
    for (const EffectRange &range : m_effects)
        range.effect->release();
}

void TextLayout::layOut()
{
    // Paragraph breaks become line separators so that one layout holds every line.
    QString laidOut = m_text;
    // Must come before the loop: otherwise "\r\n" would turn into two separators and add an empty
    // line.
    laidOut.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    for (QChar &c : laidOut) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator)
            c = QChar::LineSeparator;
    }
    m_layout = std::make_unique<QTextLayout>(laidOut, m_format.font(), layoutDevice());
    QTextOption option(horizontalAlignment(m_format.textAlignment()));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    // Qt otherwise drops most layout data at endLayout(), and draw() asks for the glyphs again on
    // each call.
    m_layout->setCacheEnabled(true);

    const bool uniform = m_format.lineSpacingMethod() == TextFormat::LineSpacingUniform;
    const QFontMetricsF metrics(m_format.font(), layoutDevice());
    qreal y = 0.0;
    m_layout->beginLayout();
    for (;;) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        // Setting the width is what fills the line with text, so ascent and height may be read
        // only after it.
        line.setLineWidth(m_maxWidth);
        if (uniform) {
            // The baseline sits `baseline` below the line's top; the next line starts one spacing on.
            line.setPosition(QPointF(0.0, y + m_format.baseline() - line.ascent()));
            y += m_format.lineSpacing();
        } else {
            line.setPosition(QPointF(0.0, y));
            // A line made taller by a fallback font pushes the next one down, while a lower line
            // still takes the font's own spacing.
            y += std::max(line.height() + line.leading(), metrics.lineSpacing());
        }
    }
    m_layout->endLayout();

    m_height = float(y);
    // For a box 100 high, a block of 60 starts at 40 (far) or 20 (centre). A block of 120 starts
    // at -20 or -10, so it overflows at the top as well when centred.
    switch (m_format.paragraphAlignment()) {
    case TextFormat::ParagraphFar:
        m_top = m_maxHeight - m_height;
        break;
    case TextFormat::ParagraphCenter:
        m_top = (m_maxHeight - m_height) * 0.5f;
        break;
    default:
        m_top = 0.0f;
        break;
    }
}

int TextLayout::lineCount() const
{
    return m_layout->lineCount();
}

HRESULT TextLayout::setDrawingEffect(TextAnimationCollection *effect, int start, int length)
{
    if (start < 0 || length < 0)
        return E_INVALIDARG;
    // Adding in 64 bits keeps a huge length, meant as "to the end", from overflowing before it is
    // cut to the text.
    const int end = int(std::min<qint64>(qint64(start) + length, m_text.size()));
    if (start >= end)
        return S_OK;

    QVector<EffectRange> next;
    // Ranges do not overlap, so at most one can be split in two by the new range: one entry more,
    // plus the new one.
    next.reserve(m_effects.size() + 2);
    for (const EffectRange &range : qAsConst(m_effects)) {
        if (range.end <= start || range.start >= end) {
            next.append(range);
            continue;
        }
        // The parts of an older range outside the new one keep their collection.
        if (range.start < start) {
            range.effect->addRef();
            next.append({range.start, start, range.effect});
        }
        if (range.end > end) {
            range.effect->addRef();
            next.append({end, range.end, range.effect});
        }
        // Released after the remaining parts have taken their references, so the count cannot
        // reach zero in between. Setting [3, 6) inside [0, 10) leaves [0, 3) and [6, 10) with the
        // old collection: two references added, one dropped.
        range.effect->release();
    }
    // A null effect just clears the range.
    if (effect) {
        effect->addRef();
        next.append({start, end, effect});
    }
    std::sort(next.begin(), next.end(), [](const EffectRange &a, const EffectRange &b) { return a.start < b.start; });
    m_effects = next;
    return S_OK;
}

// The pointer is borrowed: no reference is added for the caller.
TextAnimationCollection *TextLayout::drawingEffect(int position) const
{
    for (const EffectRange &range : m_effects) {
        if (position >= range.start && position < range.end)
            return range.effect;
    }
    return nullptr;
}

HRESULT TextLayout::draw(TextDrawingContext *context, AnimatedTextRenderer *renderer, float originX, float originY)
{
    if (!renderer)
        return E_POINTER;
    // Moves the layout for this call, because fromLayout() adds its position to each run's origin.
    // It is set back at the end, since lines() promises the origin (0, 0).
    m_layout->setPosition(QPointF(originX, originY + m_top));

    // The text in pieces of one drawing effect each, the gaps between ranges without one.
    struct Piece
    {
        int start;
        int end;
        TextAnimationCollection *effect;
    };
    // A text of 10 characters with one effect on [2, 5) gives the pieces [0, 2), [2, 5) and [5,
    // 10). Splitting first means that no run crosses an effect's border.
    QVector<Piece> pieces;
    int position = 0;
    for (const EffectRange &range : qAsConst(m_effects)) {
        if (range.start > position)
            pieces.append({position, range.start, nullptr});
        pieces.append({range.start, range.end, range.effect});
        position = range.end;
    }
    if (position < m_text.size())
        pieces.append({position, int(m_text.size()), nullptr});

    HRESULT result = S_OK;
    for (const Piece &piece : qAsConst(pieces)) {
        const QVector<TextGlyphRun> runs = TextGlyphRun::fromLayout(*m_layout, piece.start, piece.end - piece.start);
        for (const TextGlyphRun &run : runs) {
            const HRESULT hr = renderer->drawGlyphRun(context, float(run.baselineOrigin.x()),
                                                      float(run.baselineOrigin.y()), run, piece.effect);
            // A failed run does not stop the others; only the first error is kept.
            if (FAILED(hr) && SUCCEEDED(result))
                result = hr;
        }
    }
    m_layout->setPosition(QPointF());
    return result;
}
