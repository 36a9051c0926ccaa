#pragma once

#include "titles/presetlayer.h"
#include "titles/textglow.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QVector>

// Everything that makes one built-in text preset of the Qt text path look the way it does, in one
// row: how its letters are drawn (font, fill, outline, box, glow, size, capitals), whether the clip's
// own text colour replaces the fill, and the shader layers drawn behind the text, on it and over it.
// A default-constructed look is the plain title that every preset without a row gets.
//
// The table is built on first use and never changes afterwards, so any thread may read it. Fonts are
// named here, not loaded: TextRenderFactory turns them into QFonts where fonts may be registered.
struct TextPresetLook
{
    // The preset's "uid" as its preset file spells it; looked up exactly, case included.
    QString id;

    // A family of the system, used when fontFile is empty.
    QString fontFamily = QStringLiteral("Segoe UI");
    // A font file in the resources' font folder; its family replaces fontFamily.
    QString fontFile;
    bool bold = false;
    // Percent of the font's own spacing; 0 leaves the font's spacing untouched.
    int letterSpacing = 0;

    // The letters' fill: this colour when valid, else a vertical gradient from gradientTop to
    // gradientBottom when those are valid, else white.
    QColor textColor;
    QColor gradientTop;
    QColor gradientBottom;
    // The letters' outline; a width of 0 draws none.
    QColor outlineColor;
    int outlineWidth = 0;
    // The box behind the lines.
    QColor boxColor = QColor(Qt::transparent);
    TextGlow glow;
    // Multiplies the clip's own text size.
    double textScale = 1.0;
    // The text is shown in capitals.
    bool capitals = false;
    // The clip's "TextColor" replaces the fill (for the other presets it is ignored, even when set).
    bool takesClipTextColor = false;

    // The shader layers: on the frame before the text goes on it, on the text picture, and on the
    // frame once the text is on it.
    QList<PresetLayer> backgroundLayers;
    QList<PresetLayer> textLayers;
    QList<PresetLayer> overlayLayers;

    // The row of the preset, or null when it has none (the animated presets, unknown ids).
    static const TextPresetLook *find(const QString &presetId);
    // The row of the preset, or the plain look when it has none.
    static const TextPresetLook &of(const QString &presetId);
    // Every row, in the table's order.
    static const QVector<TextPresetLook> &all();
};
