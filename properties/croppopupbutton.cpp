/*
 * Shows one crop preset as an icon and a tool tip, and on a click hands itself to the shared
 * CropPopup. The button does not change its preset when the user chooses: the popup emits this
 * button's signals, and the new state arrives through setCropPreset. The static name and icon
 * lookups serve the popup's items too, so both show the same wording and pictures.
 */
#include "properties/croppopupbutton.h"

#include "properties/croppopup.h"

namespace {

constexpr int kButtonStyle = 1063;

} // namespace

CropPopupButton::CropPopupButton(QWidget *parent)
    : CButton(kButtonStyle, parent)
{
    // Set directly, because setCropPreset returns early for values equal to the member defaults
    // and would leave the button without an icon.
    setIcon(presetIcon(m_preset, m_orientation));
    updateToolTip();
    connect(this, &CButton::clicked, this, &CropPopupButton::open);
}

CropPopupButton::~CropPopupButton() = default;

QString CropPopupButton::presetName(CropLogic::CropPreset preset)
{
    switch (preset) {
    case CropLogic::BlackBars:
        return QStringLiteral("Чёрные поля");
    case CropLogic::BlurredBars:
        return QStringLiteral("Размытые поля");
    case CropLogic::RemoveBlackBars:
        return QStringLiteral("Обрезать чёрные поля");
    case CropLogic::Custom:
        return QStringLiteral("Произвольное кадрирование");
    default:
        return QString();
    }
}

QString CropPopupButton::presetIcon(CropLogic::CropPreset preset, int orientation)
{
    const bool horizontalBars = orientation == 1;
    switch (preset) {
    case CropLogic::BlackBars:
        return horizontalBars ? QStringLiteral(":/svg/crop-preset-blackbars-horz.svg")
                              : QStringLiteral(":/svg/crop-preset-blackbars-vert.svg");
    case CropLogic::BlurredBars:
        return horizontalBars ? QStringLiteral(":/svg/crop-preset-blurredbars-horz.svg")
                              : QStringLiteral(":/svg/crop-preset-blurredbars-vert.svg");
    // This preset and the custom one have a single picture each, whatever the orientation.
    case CropLogic::RemoveBlackBars:
        return QStringLiteral(":/svg/crop-preset-removebars.svg");
    case CropLogic::Custom:
        return QStringLiteral(":/svg/crop-preset-custom.svg");
    default:
        return QString();
    }
}

void CropPopupButton::setCropPreset(CropLogic::CropPreset preset, int orientation)
{
    if (preset == m_preset && orientation == m_orientation)
        return;
    m_preset = preset;
    m_orientation = orientation;
    const QString icon = presetIcon(preset, orientation);
    // A value that is no preset has no picture, so the old icon is removed instead of staying on
    // as a false state.
    if (icon.isEmpty())
        setIconObject(nullptr);
    else
        setIcon(icon);
    update();
    updateToolTip();
}

void CropPopupButton::updateToolTip()
{
    setToolTip(QStringLiteral("Текущий размер: %1").arg(presetName(m_preset)));
}

void CropPopupButton::open()
{
    CropPopup *popup = CropPopup::instance();
    // The popup is shared and may still show the bars of another tile, so it takes this button's
    // orientation before it opens.
    popup->setOrientation(m_orientation);
    popup->showFor(this);
}
