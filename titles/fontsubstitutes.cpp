#include "titles/fontsubstitutes.h"

#include "uilib/style/cuifont.h"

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
        // Open Sans's semibold face is a family of its own in the font database.
        {QStringLiteral("Segoe UI Semibold"), QStringLiteral("Open Sans Semibold"), QString()},
        {QStringLiteral("Segoe UI Mono"), QStringLiteral("DejaVu Sans Mono"), QString()},
        // The user interface's own family: Wine's Tahoma-compatible font, registered by the UI library,
        // so that a title in Tahoma looks like the buttons beside it.
        {QStringLiteral("Tahoma"), QStringLiteral("Tahoma"), QString()},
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
        const QString uiFamily = CUiFont::family(); // registers the UI's Tahoma
        QStringList registered;
        for (const Entry &entry : table()) {
            if (!entry.resourcePath.isEmpty() && !registered.contains(entry.resourcePath)) {
                if (QFontDatabase::addApplicationFont(entry.resourcePath) < 0)
                    qWarning() << "FontSubstitutes: cannot load" << entry.resourcePath;
                registered << entry.resourcePath;
            }
            if (entry.family != entry.freeFamily)
                QFont::insertSubstitution(entry.family, entry.freeFamily);
        }
        // Without Wine's fonts the UI and the titles still draw the same family.
        if (!QFontDatabase().families().contains(uiFamily, Qt::CaseInsensitive))
            QFont::insertSubstitution(uiFamily, QStringLiteral("DejaVu Sans"));
    });
}
