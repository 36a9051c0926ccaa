#pragma once

#include "uilib/popup/cwindowmenu.h"

#include <QPointer>

class AudioSilencePopupButton;
class CSpinBox;
class QFormLayout;
class QLabel;

// The popup in which the user types how long the silence before an audio clip lasts, in minutes,
// seconds and milliseconds. Every change of a box is sent at once as the silence helper request
// (the timeline applies it as one edit in progress); hiding the popup after a change sends the
// helper once more without a value, which ends that edit. One popup serves every button; it holds
// the button that opened it by a guarded pointer, so a button that goes away is simply ignored.
class AudioSilencePopup : public CWindowMenu
{
    Q_OBJECT

public:
    // The longest silence the boxes can show: 60:59.999.
    static constexpr qint64 kLongestShownMsecs = (60 * 60 + 59) * 1000 + 999;

    // The one popup, made on first use as a child of the main window.
    static AudioSilencePopup *instance();

    // Loads the boxes from the button's silence and shows the popup below the button.
    void showFor(AudioSilencePopupButton *button);

    void retranslateUi() override;
    ~AudioSilencePopup() override;

private:
    explicit AudioSilencePopup(QWidget *parent);

    CSpinBox *addRow(QLabel *&label, int maximum, int step);
    void onValueChanged();
    void onHidden();

    QPointer<AudioSilencePopupButton> m_button;
    int m_offsetX = 0;
    QFormLayout *m_form = nullptr;
    QLabel *m_minutesLabel = nullptr;
    QLabel *m_secondsLabel = nullptr;
    QLabel *m_millisecondsLabel = nullptr;
    CSpinBox *m_minutesSpin = nullptr;
    CSpinBox *m_secondsSpin = nullptr;
    CSpinBox *m_millisecondsSpin = nullptr;
    // A value was sent since the popup opened.
    bool m_changed = false;
};
