#include "properties/durationpopupbutton.h"

#include "properties/durationpopup.h"

DurationPopupButton::DurationPopupButton(int styleType, const char *iconName, QWidget *parent)
    : CButton(styleType, QString(), parent)
{
    // The theme's style makes the button checkable and exclusive: a click on it while its popup is
    // open does not uncheck it.
    setIconByName(iconName);
    connect(this, &CButton::toggled, this, [this](bool checked) {
        if (checked)
            DurationPopup::instance()->showFor(this);
    });
}

DurationPopupButton::~DurationPopupButton() = default;

void DurationPopupButton::setClip(const DocClipPtr &clip)
{
    if (clip != m_clip)
        m_clip = clip;
}
