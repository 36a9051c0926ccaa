#pragma once

#include "foundation/time.h"
#include "uilib/popup/cwindowmenu.h"

#include <QPointer>
#include <QVector>

class CDoubleSpin;
class DurationPopupButton;

// The popup that sets a scene's length: five one-click lengths of 1 to 5 seconds, a box in seconds
// with one decimal, and an item that gives every scene the box's length. It never edits the
// document: whatever hides it commits the chosen length through the button that opened it (Escape
// chooses nothing), and apply to all sends the length with an empty clip uuid. One popup serves
// every button; the button is held by a guarded pointer.
class DurationPopup : public CWindowMenu
{
    Q_OBJECT

public:
    // The one popup, made on first use as a child of the main window.
    static DurationPopup *instance();
    ~DurationPopup() override;

    // Checks the preset of the scene's length, loads the box and shows the popup above the button.
    void showFor(DurationPopupButton *button);

    void retranslateUi() override;

private:
    explicit DurationPopup(QWidget *parent);

    void onPresetToggled(int seconds, bool checked);
    void onSpinValueChanged(double seconds);
    void cancel();
    void commit();
    void applyToAll();
    Time spinDuration() const;

    QPointer<DurationPopupButton> m_button;
    int m_anchorOffset = 0;
    Time m_openedDuration = Time::fromMsecs(0);
    // Zero: nothing chosen.
    Time m_chosenDuration = Time::fromMsecs(0);
    QVector<CButton *> m_presets;
    CDoubleSpin *m_spin = nullptr;
    CButton *m_applyAllButton = nullptr;
};
