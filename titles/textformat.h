#pragma once

#include "platform/base/hresult.h"

#include <QFont>
#include <QString>

// The character and paragraph settings a title is laid out with: the resolved font at its pixel
// size, the horizontal alignment of each line in the layout box, the vertical alignment of the
// block of lines in that box, and the line spacing. A layout copies them when it is made, so a
// later change only reaches layouts made afterwards.
class TextFormat
{
public:
    // Horizontal alignment of each line (values shared with the preset tables).
    enum TextAlignment { AlignmentLeading = 0, AlignmentTrailing = 1, AlignmentCenter = 2, AlignmentJustified = 3 };
    // Vertical alignment of the block of lines.
    enum ParagraphAlignment { ParagraphNear = 0, ParagraphFar = 1, ParagraphCenter = 2 };
    // Default: each line as high as its font asks; Uniform: every line `lineSpacing` high with its
    // baseline `baseline` below the line's top.
    enum LineSpacingMethod { LineSpacingDefault = 0, LineSpacingUniform = 1 };
    enum FontCollection { SystemFonts = 0, ResourceFonts = 1 };

    TextFormat(const QString &family, FontCollection collection, float sizePixels);

    QString family() const { return m_family; }
    FontCollection collection() const { return m_collection; }
    float sizePixels() const { return m_sizePixels; }
    // The font at the pixel size, for a paint device of 96 dots per inch (see TextLayout).
    QFont font() const;

    HRESULT setTextAlignment(int alignment);
    HRESULT setParagraphAlignment(int alignment);
    HRESULT setLineSpacing(int method, float lineSpacing, float baseline);
    int textAlignment() const { return m_textAlignment; }
    int paragraphAlignment() const { return m_paragraphAlignment; }
    int lineSpacingMethod() const { return m_lineSpacingMethod; }
    float lineSpacing() const { return m_lineSpacing; }
    float baseline() const { return m_baseline; }

private:
    QString m_family;
    FontCollection m_collection = SystemFonts;
    float m_sizePixels = 0.0f;
    int m_textAlignment = AlignmentLeading;
    int m_paragraphAlignment = ParagraphNear;
    int m_lineSpacingMethod = LineSpacingDefault;
    float m_lineSpacing = 0.0f;
    float m_baseline = 0.0f;
};
