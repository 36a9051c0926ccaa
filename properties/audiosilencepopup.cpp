/*
 * Shows three number boxes for the length of a silence and turns edits into property requests on
 * the button that opened the popup. showFor() remembers the button and splits its duration over
 * the boxes; onValueChanged() puts them together again and sends the total; onHidden() closes the
 * edit, unchecks the button and forgets it. Requests are emitted from the button's own signal, so
 * its listeners receive them as if they came from there.
 */
#include "properties/audiosilencepopup.h"

#include "foundation/propertykeys.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/iplayerpause.h"
#include "uilib/csystemtools.h"
#include "uilib/edits/cspinbox.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kSpinStyle = 1035;
constexpr qint64 kMsecsPerSecond = 1000;
constexpr qint64 kMsecsPerMinute = 60 * kMsecsPerSecond;

} // namespace

AudioSilencePopup *AudioSilencePopup::instance()
{
    // Held by a guarded pointer: the main window owns the popup and may go first.
    static QPointer<AudioSilencePopup> popup;
    if (!popup)
        popup = new AudioSilencePopup(CSystemTools::instance().mainWindow());
    return popup;
}

AudioSilencePopup::AudioSilencePopup(QWidget *parent)
    : CWindowMenu(Qt::Vertical, parent)
{
    // On a low screen the popup takes the room beside its button and scrolls the rest; the items move
    // into the scrolled part before there are any.
    enableScrolling(ScrollVertical, kThemedScrollView);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    itemLayout()->addLayout(m_form);
    // Minutes go up to 60 and the other boxes stop just short of the next unit, which together
    // gives kLongestShownMsecs. The arrows move milliseconds by 33 and the others by 1.
    m_minutesSpin = addRow(m_minutesLabel, 60, 1);
    m_secondsSpin = addRow(m_secondsLabel, 59, 1);
    m_millisecondsSpin = addRow(m_millisecondsLabel, 999, 33);

    IPlayerPause::pauseWhenShown(this);
    connect(this, &CWidgetBase::hided, this, &AudioSilencePopup::onHidden);

    setCloseOnItemClick(false);
    setMinimumWidth(0);
    // Without a palette the offset stays 0 and the form keeps its default margins and spacing.
    if (Cpalette *palette = Cpalette::current()) {
        m_offsetX = palette->metric(1011);
        m_form->setContentsMargins(palette->margins(1005));
        m_form->setHorizontalSpacing(palette->metric(1012));
        m_form->setVerticalSpacing(palette->metric(1012));
    }
    // Comes after the addRow() calls, since it writes to the three labels they create.
    retranslateUi();
}

AudioSilencePopup::~AudioSilencePopup() = default;

// Creates the label into the caller's member through the reference and returns the box. Enter in a
// box hides the popup, so it ends the edit the same way as closing it does.
CSpinBox *AudioSilencePopup::addRow(QLabel *&label, int maximum, int step)
{
    label = new QLabel(this);
    // The text of the popup's content, as its boxes and items write it.
    if (Cpalette *palette = Cpalette::current())
        setWidgetTextColor(label, palette->color(16));
    auto *spin = new CSpinBox(kSpinStyle, this);
    spin->setRange(0, maximum);
    spin->setSingleStep(step);
    m_form->addRow(label, spin);
    connect(spin, &CSpinBox::enterPressed, this, &QWidget::hide);
    connect(spin, &CSpinBox::intValueChanged, this, &AudioSilencePopup::onValueChanged);
    return spin;
}

void AudioSilencePopup::retranslateUi()
{
    CWindowMenu::retranslateUi();
    m_minutesLabel->setText(QStringLiteral("Минуты:"));
    m_secondsLabel->setText(QStringLiteral("Секунды:"));
    m_millisecondsLabel->setText(QStringLiteral("Миллисекунды:"));
}

void AudioSilencePopup::showFor(AudioSilencePopupButton *button)
{
    // Stored before the null check, so a call with null also drops the previous button, and the
    // handlers then do nothing.
    m_button = button;
    if (!m_button)
        return;
    // Minutes run past 59 (up to 60:59.999), so the boxes are whole minutes, not a time of day.
    const qint64 msecs = qBound<qint64>(0, m_button->currentSilenceDuration().toMsecs(), kLongestShownMsecs);
    // For example, 125033 ms gives 125033 / 60000 = 2 minutes, the remaining 5033 / 1000 = 5
    // seconds, and 33 milliseconds. The bound above keeps the minutes within their box: 3659999
    // gives 60, 59 and 999.
    m_minutesSpin->setValueSilently(int(msecs / kMsecsPerMinute));
    m_secondsSpin->setValueSilently(int(msecs % kMsecsPerMinute / kMsecsPerSecond));
    m_millisecondsSpin->setValueSilently(int(msecs % kMsecsPerSecond));
    // Cleared after the boxes are filled, so that loading them cannot count as a change by the
    // user.
    m_changed = false;
    m_secondsSpin->edit()->deselect();
    m_millisecondsSpin->edit()->deselect();
    showNextTo(globalRect(m_button), 8, 4, true, QPoint(m_offsetX, 0));
    m_minutesSpin->setFocus(Qt::PopupFocusReason);
    m_minutesSpin->selectAll();
}

void AudioSilencePopup::onValueChanged()
{
    if (!m_button)
        return;
    m_changed = true;
    // The inverse of the split in showFor(): 2, 5 and 33 give (120 + 5) * 1000 + 33 = 125033.
    const qint64 msecs =
        (qint64(m_minutesSpin->value()) * 60 + m_secondsSpin->value()) * kMsecsPerSecond + m_millisecondsSpin->value();
    emit m_button->changeClipPropertyRequest(m_button->clip() ? m_button->clip()->uuid() : QString(),
                                             PropertyKeys::AudioSilenceDurationHelper,
                                             QVariant::fromValue(Time::fromMsecs(msecs)));
}

void AudioSilencePopup::onHidden()
{
    if (!m_button)
        return;
    // The popup opens when the button becomes checked; left checked, the next click would uncheck
    // it and open nothing.
    m_button->setChecked(false);
    // Opening and closing without an edit sends no request. The flag is cleared before the emit,
    // so a listener that leads back here does not cause a second closing request.
    if (m_changed) {
        m_changed = false;
        emit m_button->changeClipPropertyRequest(m_button->clip() ? m_button->clip()->uuid() : QString(),
                                                 PropertyKeys::AudioSilenceDurationHelper, QVariant());
    }
    // Last, because the lines above still use the button.
    m_button.clear();
}
