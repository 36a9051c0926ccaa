/*
 * Ties a checkable button to the shared families menu: checking opens the menu for this button,
 * unchecking closes it, and the menu reports the choice back through setFamily.
 */
#include "widgets/fontscombo.h"

#include "widgets/globalfamiliesmenu.h"

FontsCombo::FontsCombo(int styleType, QWidget *parent)
    : CButton(styleType, parent)
{
    setCheckable(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(this, &CButton::toggled, this, &FontsCombo::onToggled);
}

FontsCombo::~FontsCombo() = default;

void FontsCombo::onToggled(bool checked)
{
    GlobalFamiliesMenu *menu = GlobalFamiliesMenu::instance();
    if (!menu) {
        // Nothing to open: the button does not stay pressed.
        setChecked(false);
        return;
    }
    if (checked)
        menu->popupFor(this);
    else if (menu->owner() == this && menu->isVisible())
        menu->hideAnimated();
}

void FontsCombo::setFamily(const QString &name)
{
    // The menu sets the family on a click and again as it hides; the second call ends here.
    if (name == m_family)
        return;
    m_family = name;
    setText(name);
    emit familyChanged(name);
    GlobalFamiliesMenu *menu = GlobalFamiliesMenu::instance();
    // Asking for the menu may build it. With no menu, or a family it does not list, both flags
    // become false.
    const GlobalFamiliesMenu::FamilyInfo info = menu ? menu->familyInfo(name) : GlobalFamiliesMenu::FamilyInfo();
    if (info.hasBold != m_hasBold) {
        m_hasBold = info.hasBold;
        emit hasBoldChanged(m_hasBold);
    }
    if (info.hasItalic != m_hasItalic) {
        m_hasItalic = info.hasItalic;
        emit hasItalicChanged(m_hasItalic);
    }
}
