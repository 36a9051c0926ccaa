#include "titles/textformat.h"

TextFormat::TextFormat(const QString &family, FontCollection collection, float sizePixels)
    : m_family(family)
    , m_collection(collection)
    , m_sizePixels(sizePixels)
{
}

QFont TextFormat::font() const
{
    QFont font(m_family);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setStretch(QFont::Unstretched);
    // Points at 96 dots per inch: the layout's paint device has exactly that resolution, so the
    // font gets the fractional pixel size (QFont::setPixelSize would round it).
    font.setPointSizeF(qMax(0.01, double(m_sizePixels) * 0.75));
    // Glyph outlines at their designed shapes, not snapped to the pixel grid: animated clusters
    // scale and rotate, and hinted shapes would jump between frames.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

HRESULT TextFormat::setTextAlignment(int alignment)
{
    if (alignment < AlignmentLeading || alignment > AlignmentJustified)
        return E_INVALIDARG;
    m_textAlignment = alignment;
    return S_OK;
}

HRESULT TextFormat::setParagraphAlignment(int alignment)
{
    if (alignment < ParagraphNear || alignment > ParagraphCenter)
        return E_INVALIDARG;
    m_paragraphAlignment = alignment;
    return S_OK;
}

HRESULT TextFormat::setLineSpacing(int method, float lineSpacing, float baseline)
{
    if (method < LineSpacingDefault || method > LineSpacingUniform || lineSpacing < 0.0f || baseline < 0.0f)
        return E_INVALIDARG;
    m_lineSpacingMethod = method;
    m_lineSpacing = lineSpacing;
    m_baseline = baseline;
    return S_OK;
}
