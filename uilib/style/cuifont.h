#pragma once

#include <QFont>
#include <QString>

// The one font family of the user interface, chosen here for the whole program. The family is
// "Tahoma"; on Linux the metric-compatible Tahoma of Wine's font package (fonts-wine) provides it,
// registered with the font database on first use. Without that package the font database
// substitutes its default sans-serif font.
class CUiFont
{
public:
    static QString family();
    // A font of the family at that pixel size and weight.
    static QFont font(int pixelSize, int weight = QFont::Normal);
};
