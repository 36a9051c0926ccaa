#pragma once

#include "titles/textglow.h"
#include "titles/textrender.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QMap>
#include <QPen>
#include <QSet>
#include <QString>
#include <memory>

// The look of every Qt-drawn text preset (font, fill, outline, box, glow, scale, capitals), keyed
// by the preset's id, and the placement of each text position. create() turns a clip's text
// properties into a configured TextRender. The tables are filled once by the constructor and only
// read afterwards, so one factory may serve a render thread for its whole life.
// Threads: construct it where CApplicaiton::applicationFont may run (the GUI thread, or before any
// other thread uses fonts): the constructor registers the resource fonts. create() is then safe on
// any one thread at a time.
class TextRenderFactory
{
public:
    TextRenderFactory();

    // A TextRender for the clip's text, its "TextPreset", the output size, its "TextPosition", its
    // "TextSize" and its "FontFamily" (empty: the preset's font). A user family replaces the preset's
    // font with its weight and spacing.
    std::unique_ptr<TextRender> create(const QString &text, const QString &presetId, const QSize &outputSize,
                                       int position, float textSize, const QString &fontFamily) const;

    // Qt alignment flags of a text position (centred for unknown positions).
    int alignmentOf(int position) const;

private:
    void fillAlignments();
    void fillFonts();
    void fillColours();

    QMap<int, int> m_alignments;
    QMap<QString, TextGlow> m_glows;
    QMap<QString, QFont> m_fonts;
    QMap<QString, QColor> m_backgroundColors;
    QMap<QString, QPen> m_pens;
    QMap<QString, QColor> m_textColors;
    QMap<QString, QLinearGradient> m_gradients;
    QMap<QString, double> m_textScales;
    QSet<QString> m_upperCasePresets;
};
