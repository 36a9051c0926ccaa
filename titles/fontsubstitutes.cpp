#include "titles/fontsubstitutes.h"

#include <QFont>
#include <QFontDatabase>
#include <mutex>

const QVector<FontSubstitutes::Entry> &FontSubstitutes::table()
{
    static const QVector<Entry> entries = {
        // Metric-compatible clones: the same advance widths, so saved titles wrap at the same words.
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QString()},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QString()},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"), QString()},
        {QStringLiteral("Calibri"), QStringLiteral("Carlito"), QString()},
        {QStringLiteral("Cambria"), QStringLiteral("Caladea"), QString()},
        // The closest free designs.
        {QStringLiteral("Segoe UI"), QStringLiteral("Open Sans"), QString()},
        {QStringLiteral("Segoe UI Semibold"), QStringLiteral("Open Sans"), QString()},
        {QStringLiteral("Segoe UI Mono"), QStringLiteral("DejaVu Sans Mono"), QString()},
        {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QString()},
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QString()},
        {QStringLiteral("Trebuchet MS"), QStringLiteral("Cabin"), QString()},
        {QStringLiteral("Georgia"), QStringLiteral("Noto Serif"), QString()},
        {QStringLiteral("Constantia"), QStringLiteral("Caladea"), QString()},
        {QStringLiteral("Sitka Display"), QStringLiteral("Noto Serif"), QString()},
        {QStringLiteral("Garamond"), QStringLiteral("EB Garamond"), QString()},
        {QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"), QString()},
        {QStringLiteral("Impact"), QStringLiteral("Oswald"),
         QStringLiteral(":/customFonts/fonts/Oswald/static/Oswald-Bold.ttf")},
        // Resource fonts we may not ship: look-alikes under the file names the presets use.
        {QStringLiteral("Big Noodle Titling"), QStringLiteral("Bebas Neue"),
         QStringLiteral(":/customFonts/fonts/BigNoodleTitling.ttf")},
        {QStringLiteral("BigNoodleTitling"), QStringLiteral("Bebas Neue"),
         QStringLiteral(":/customFonts/fonts/BigNoodleTitling.ttf")},
        {QStringLiteral("Six Caps"), QStringLiteral("League Gothic"),
         QStringLiteral(":/customFonts/fonts/Six_Caps/SixCaps-Regular.ttf")},
    };
    return entries;
}

QString FontSubstitutes::freeFamily(const QString &family)
{
    for (const Entry &entry : table()) {
        if (entry.family.compare(family, Qt::CaseInsensitive) == 0)
            return entry.freeFamily;
    }
    return family;
}

void FontSubstitutes::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList registered;
        for (const Entry &entry : table()) {
            if (!entry.resourcePath.isEmpty() && !registered.contains(entry.resourcePath)) {
                if (QFontDatabase::addApplicationFont(entry.resourcePath) < 0)
                    qWarning() << "FontSubstitutes: cannot load" << entry.resourcePath;
                registered << entry.resourcePath;
            }
            QFont::insertSubstitution(entry.family, entry.freeFamily);
        }
    });
}
