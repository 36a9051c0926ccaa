/*
 * Lets the user choose a scene's length from presets or a number box and sends it as a property
 * request through the button that opened the popup. showFor binds the button and records the
 * clip's length; the presets and the box only write m_chosenDuration. Hiding the popup is what
 * commits: commit compares the choice with the recorded length, emits the request and clears the
 * state for the next button. A chosen length of zero means that nothing was chosen. Applying to
 * all scenes bypasses the choice and sends its own request.
 */
#include "properties/durationpopup.h"

#include "document/docclip.h"
#include "foundation/globalconstants.h"
#include "foundation/propertykeys.h"
#include "properties/durationpopupbutton.h"
#include "properties/iplayerpause.h"
#include "uilib/csystemtools.h"
#include "uilib/edits/cdoublespin.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"

#include <QBoxLayout>

#include <cmath>

namespace {

constexpr int kItemStyle = 16;
constexpr int kSpinStyle = 1035;
constexpr int kPresetCount = 5;

// Seconds in the box to a length; halves of a millisecond round away from zero.
Time durationOfSeconds(double seconds)
{
    return Time::fromMsecs(std::llround(seconds * 1000.0));
}

} // namespace

DurationPopup *DurationPopup::instance()
{
    // Held by a guarded pointer: the main window owns the popup and may go first.
    static QPointer<DurationPopup> popup;
    if (!popup)
        popup = new DurationPopup(CSystemTools::instance().mainWindow());
    return popup;
}

DurationPopup::DurationPopup(QWidget *parent)
    : CWindowMenu(Qt::Vertical, parent)
{
    // On a low screen the popup takes the room beside its button and scrolls the rest; the items move
    // into the scrolled part before there are any.
    enableScrolling(ScrollVertical, kThemedScrollView);
    for (int i = 1; i <= kPresetCount; ++i) {
        CButton *preset = addButton(kItemStyle, QString());
        preset->setCheckable(true);
        preset->setExclusive(true);
        m_presets.append(preset);
    }
    auto *spinRow = new QHBoxLayout;
    spinRow->setContentsMargins(6, 3, 6, 3);
    m_spin = new CDoubleSpin(kSpinStyle, this);
    m_spin->setSingleStep(0.5);
    m_spin->setDecimals(1);
    m_spin->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    // The limits are kept in milliseconds and the box counts in seconds.
    m_spin->setRange(Constants::MinPopupDuration.toMsecs() / 1000.0, Constants::MaxPopupDuration.toMsecs() / 1000.0);
    spinRow->addWidget(m_spin);
    itemLayout()->addLayout(spinRow);
    m_applyAllButton = addButton(kItemStyle, QString());

    for (int i = 0; i < kPresetCount; ++i)
        connect(m_presets.at(i), &CButton::toggled, this,
                [this, seconds = i + 1](bool checked) { onPresetToggled(seconds, checked); });
    connect(m_spin, &CDoubleSpin::doubleValueChanged, this, &DurationPopup::onSpinValueChanged);
    connect(m_spin, &CDoubleSpin::enterPressed, this, &QWidget::hide);
    connect(m_spin, &CDoubleSpin::escPressed, this, &DurationPopup::cancel);
    connect(m_applyAllButton, &CButton::clicked, this, &DurationPopup::applyToAll);
    IPlayerPause::pauseWhenShown(this);
    // Every way of closing ends in commit, so a handler has to set or clear the choice before it
    // calls hide.
    connect(this, &CWidgetBase::hided, this, &DurationPopup::commit);

    // The handlers close the popup themselves, once the choice is stored.
    setCloseOnItemClick(false);
    setMinimumWidth(0);
    border()->setWidth(0);
    if (Cpalette *palette = Cpalette::current())
        m_anchorOffset = palette->metric(1011);
    retranslateUi();
}

DurationPopup::~DurationPopup() = default;

void DurationPopup::retranslateUi()
{
    CWindowMenu::retranslateUi();
    for (int i = 0; i < m_presets.size(); ++i)
        m_presets.at(i)->setText(QStringLiteral("%1 сек").arg(i + 1));
}

void DurationPopup::showFor(DurationPopupButton *button)
{
    m_button = button;
    if (!m_button)
        return;
    m_chosenDuration = Time::fromMsecs(0);
    m_openedDuration = m_button->clip() ? m_button->clip()->clipDuration() : Time::fromMsecs(0);
    // A clip of 3000 ms ticks the third preset, one of 2500 ms none. If ticking runs
    // onPresetToggled, the choice equals the recorded length, and commit sees no change.
    for (int i = 0; i < m_presets.size(); ++i)
        m_presets.at(i)->setChecked(m_openedDuration == Time::fromMsecs(1000 * (i + 1)));
    // Filled silently so that opening is not taken for a choice: a clip of 2340 ms must not be cut
    // to the box's single decimal just because the popup was shown.
    m_spin->setValueSilently(m_openedDuration.toMsecs() / 1000.0);
    m_applyAllButton->setText(QStringLiteral("Применить ко всем сценам"));
    m_spin->selectAll();
    m_spin->setFocus(Qt::PopupFocusReason);
    showNextTo(globalRect(m_button), 1, 4, true, QPoint(m_anchorOffset, 0), 1);
}

void DurationPopup::onPresetToggled(int seconds, bool checked)
{
    // Unticking is no choice; it also happens when the box is edited and the presets are cleared.
    if (!checked)
        return;
    m_chosenDuration = Time::fromMsecs(1000 * seconds);
    hide();
}

void DurationPopup::onSpinValueChanged(double seconds)
{
    m_chosenDuration = durationOfSeconds(seconds);
    for (CButton *preset : qAsConst(m_presets))
        preset->setChecked(false);
}

void DurationPopup::cancel()
{
    // Zero makes the commit that follows hide send nothing, whatever was typed before.
    m_chosenDuration = Time::fromMsecs(0);
    hide();
}

void DurationPopup::commit()
{
    if (m_button)
        m_button->setChecked(false);
    // The uuid stays empty without a button or a clip, and the request is then held back, because
    // applyToAll uses an empty uuid to address all scenes.
    const QString uuid = m_button && m_button->clip() ? m_button->clip()->uuid() : QString();
    if (m_chosenDuration != m_openedDuration && !m_chosenDuration.isZero() && !uuid.isEmpty())
        emit m_button->changeClipPropertyRequest(uuid, PropertyKeys::ClipDuration,
                                                 QVariant::fromValue(m_chosenDuration));
    // Cleared after the request, so a further hide finds no button and no choice and sends
    // nothing.
    m_openedDuration = Time::fromMsecs(0);
    m_chosenDuration = Time::fromMsecs(0);
    m_button.clear();
}

void DurationPopup::applyToAll()
{
    if (!m_button) {
        hide();
        return;
    }
    // Drops a typed value, so that the commit run by hide does not send a request for the single
    // clip besides the one for all.
    m_chosenDuration = Time::fromMsecs(0);
    const Time duration = spinDuration();
    // commit clears m_button during hide, so a copy is needed for the request afterwards. It is a
    // guarded pointer too, as the button may be deleted in the meantime.
    const QPointer<DurationPopupButton> button = m_button;
    hide();
    if (button)
        emit button->changeClipPropertyRequest(QString(), PropertyKeys::ClipDuration, QVariant::fromValue(duration));
}

Time DurationPopup::spinDuration() const
{
    return durationOfSeconds(m_spin->value());
}
