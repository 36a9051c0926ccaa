#include "properties/croppopup.h"

#include "document/settingsprovider.h"
#include "properties/croppopupbutton.h"
#include "uilib/csystemtools.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"

namespace {

constexpr int kPresetItemStyle = 16;
constexpr int kApplyToAllItemStyle = 1012;
const CropLogic::CropPreset kPresets[] = {CropLogic::BlackBars, CropLogic::BlurredBars, CropLogic::RemoveBlackBars,
                                          CropLogic::Custom};

} // namespace

CropPopup *CropPopup::instance()
{
    // Held by a guarded pointer: the main window owns the popup and may go first.
    static QPointer<CropPopup> popup;
    if (!popup)
        popup = new CropPopup(CSystemTools::instance().mainWindow());
    return popup;
}

CropPopup::CropPopup(QWidget *parent)
    : CWindowMenu(Qt::Vertical, parent)
{
    // On a low screen the popup takes the room beside its button and scrolls the rest; the items move
    // into the scrolled part before there are any.
    enableScrolling(ScrollVertical, kThemedScrollView);
    for (CropLogic::CropPreset preset : kPresets) {
        CButton *item = addItem(CropPopupButton::presetIcon(preset, m_orientation), QString(), kPresetItemStyle);
        item->setCheckable(true);
        // A click on the checked custom item unchecks it, and that too is a choice.
        item->setExclusive(preset != CropLogic::Custom);
        m_items.insert(preset, item);
        connect(item, &CButton::toggled, this, [this, preset](bool checked) { onItemToggled(preset, checked); });
    }
    m_applyToAllItem = addItem(QStringLiteral(":/svg/crop-preset-applytoall.svg"), QString(), kApplyToAllItemStyle);
    connect(m_applyToAllItem, &CButton::clicked, this, &CropPopup::onApplyToAllClicked);
    if (Cpalette *palette = Cpalette::current())
        m_offsetX = palette->margins(1001).top();
    retranslateUi();
}

CropPopup::~CropPopup() = default;

void CropPopup::retranslateUi()
{
    CWindowMenu::retranslateUi();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setText(CropPopupButton::presetName(it.key()));
}

void CropPopup::setOrientation(int orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setIcon(CropPopupButton::presetIcon(it.key(), orientation));
}

void CropPopup::showFor(CropPopupButton *button)
{
    m_button = button;
    if (!m_button)
        return;
    const CropLogic::CropPreset current = m_button->cropPreset();
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        it.value()->setChecked(it.key() == current);
    if (current == CropLogic::Custom) {
        m_applyToAllItem->hide();
    } else {
        m_applyToAllItem->setText(QStringLiteral("Применить «%1» ко всем").arg(CropPopupButton::presetName(current)));
        m_applyToAllItem->show();
    }
    showNextTo(globalRect(m_button), 8, 1, true, QPoint(m_offsetX, 0));
}

void CropPopup::onItemToggled(CropLogic::CropPreset preset, bool checked)
{
    if (!checked && preset != CropLogic::Custom)
        return;
    hide();
    if (!m_button)
        return;
    emit m_button->presetClicked(preset);
    if (preset != CropLogic::Custom && preset != CropLogic::Invalid)
        storeDefault(preset);
}

void CropPopup::onApplyToAllClicked()
{
    if (!m_button)
        return;
    const CropLogic::CropPreset current = m_button->cropPreset();
    emit m_button->applyToAllClicked(current);
    if (current != CropLogic::Custom && current != CropLogic::Invalid)
        storeDefault(current);
}

void CropPopup::storeDefault(CropLogic::CropPreset preset)
{
    // The settings' own setter writes and announces the key only when the stored value differs.
    if (SettingsProvider *settings = settingsProvider())
        settings->setDefCropPreset(preset);
}
