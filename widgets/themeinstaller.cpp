/*
 * Prepares the fonts and a configured, registered style before making that style current.
 */
#include "widgets/themeinstaller.h"

#include "titles/fontsubstitutes.h"
#include "uilib/style/cstyle.h"
#include "widgets/kvstyle.h"

KvStyle *ThemeInstaller::install(QObject *owner, std::function<bool()> dialogFlag)
{
    // Comes first because setCurrentStyle below sets the application font.
    FontSubstitutes::install();
    auto *style = new KvStyle(owner);
    style->setDialogFlagSource(std::move(dialogFlag));
    CStyle *registry = CStyle::instance();
    registry->registerStyle(style);
    registry->setCurrentStyle(style->styleId());
    return style;
}
