#pragma once

#include "titles/textrender.h"

#include <QFont>
#include <QHash>
#include <QMap>
#include <QString>
#include <memory>

// Turns a clip's text properties into a configured TextRender: the look of the preset comes from
// its TextPresetLook row, the alignment from the text position. The fonts of the rows are made once
// by the constructor and only read afterwards, so one factory may serve a render thread for its
// whole life.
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
    void loadFonts();
    QFont presetFont(const QString &presetId) const;

    QMap<int, int> m_alignments;
    // The font of every row of the look table, by preset id, and the plain look's for the others.
    QHash<QString, QFont> m_fonts;
    QFont m_plainFont;
};
