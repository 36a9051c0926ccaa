#pragma once

namespace CAnimationIcon {

// Creates the switch, check box and radio icons, lets the current palette configure them and registers
// them in the icon repository under "ToggleIcon1", "CheckBoxIcon1" and "RadioIcon1". Called once, when
// the system tools register the icons; a second call registers nothing new.
void registerIcons();

} // namespace CAnimationIcon
