/*
 * Builds the three animated icons and offers each to the icon repository once the palette has
 * styled it.
 */
#include "uilib/icons/canimationicon.h"

#include "uilib/ciconrepo.h"
#include "uilib/icons/canimationcheckboxicon.h"
#include "uilib/icons/canimationradioicon.h"
#include "uilib/icons/canimationtoggleicon.h"
#include "uilib/style/cpalette.h"

namespace {

void registerOne(CIcon *icon, const char *name)
{
    icon->setName(QString::fromLatin1(name));
    Cpalette::current()->applyToggleIcons(icon);
    // A refused icon still belongs to this function, so it is deleted here.
    if (!CIconRepo::instance().registerIcon(icon))
        delete icon;
}

} // namespace

void CAnimationIcon::registerIcons()
{
    registerOne(new ToggleIcon, "ToggleIcon1");
    registerOne(new CheckBoxIcon, "CheckBoxIcon1");
    registerOne(new RadioIcon, "RadioIcon1");
}
