#pragma once

#include "platform/base/hresult.h"
#include "titles/textformat.h"

#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QVector>

#include <memory>

class AnimatedTextRenderer;
class TextAnimationCollection;
struct TextDrawingContext;

// A title laid out in a box of a maximum size with the settings of a TextFormat: lines wrap at the
// box width (inside a word only when the word alone is wider), each line is aligned in the box
// width, and the block of lines is aligned in the box height, even when it overflows the box.
// Ranges of the text may carry a drawing effect (the animations of that range) that the renderer
// receives with the glyph runs of the range. Used by the drawing thread only.
class TextLayout
{
public:
    TextLayout(const QString &text, const TextFormat &format, float maxWidth, float maxHeight);
    ~TextLayout();
    TextLayout(const TextLayout &) = delete;
    TextLayout &operator=(const TextLayout &) = delete;

    QString text() const { return m_text; }
    float maxWidth() const { return m_maxWidth; }
    float maxHeight() const { return m_maxHeight; }
    const TextFormat &format() const { return m_format; }

    // Attaches the collection (one reference taken, or none for null) to [start, start + length),
    // replacing whatever covered those positions before.
    HRESULT setDrawingEffect(TextAnimationCollection *effect, int start, int length);
    // The collection covering the position, or null.
    TextAnimationCollection *drawingEffect(int position) const;

    // Hands every glyph run to the renderer, range by range, with the layout box's top left at
    // (originX, originY) in the painter's coordinates. Returns the first failure of the renderer.
    HRESULT draw(TextDrawingContext *context, AnimatedTextRenderer *renderer, float originX, float originY);

    // The laid-out lines at the origin (0, 0): for measurements.
    const QTextLayout &lines() const { return *m_layout; }
    int lineCount() const;
    // Top of the first line and bottom of the last one, relative to the box's top.
    float top() const { return m_top; }
    float height() const { return m_height; }

private:
    struct EffectRange
    {
        int start = 0;
        int end = 0;
        TextAnimationCollection *effect = nullptr;
    };

    void layOut();

    QString m_text;
    TextFormat m_format;
    float m_maxWidth = 0.0f;
    float m_maxHeight = 0.0f;
    float m_top = 0.0f;
    float m_height = 0.0f;
    std::unique_ptr<QTextLayout> m_layout;
    // Sorted by start, not overlapping; each holds one reference to its collection.
    QVector<EffectRange> m_effects;
};
