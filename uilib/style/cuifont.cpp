/*
 * Builds fonts of one fixed family; font() goes through family(), which registers the font files
 * first, so callers need no setup step.
 */
#include "uilib/style/cuifont.h"

#include <QFile>
#include <QFontDatabase>

namespace {

const char *const kFontFiles[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

void registerFontFiles()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the loop, so files missing on the first call are not looked for again.
    registered = true;
    for (const char *file : kFontFiles) {
        if (QFile::exists(QLatin1String(file)))
            QFontDatabase::addApplicationFont(QLatin1String(file));
    }
}

} // namespace

QString CUiFont::family()
{
    registerFontFiles();
    return QStringLiteral("Tahoma");
}

QFont CUiFont::font(int pixelSize, int weight)
{
    QFont font(family());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}
