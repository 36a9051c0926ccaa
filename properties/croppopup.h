#pragma once

#include "document/croplogic.h"
#include "uilib/popup/cwindowmenu.h"

#include <QMap>
#include <QPointer>

class CropPopupButton;

// The menu of the four ways a picture can fit the project's frame, and an item that applies the
// clip's way to every clip. It never edits the document: the button that opened it reports the
// choice, and every preset chosen here other than a custom crop becomes the default for new clips.
// One popup serves every tile's button.
class CropPopup : public CWindowMenu
{
    Q_OBJECT

public:
    // The one popup, made on first use as a child of the main window.
    static CropPopup *instance();
    ~CropPopup() override;

    // Re-icons the items when the orientation of the bars differs from the one they show.
    void setOrientation(int orientation);
    int orientation() const { return m_orientation; }
    // Checks the button's preset, names it in the apply-to-all item and shows the popup below the
    // button.
    void showFor(CropPopupButton *button);

    void retranslateUi() override;

private:
    explicit CropPopup(QWidget *parent);

    void onItemToggled(CropLogic::CropPreset preset, bool checked);
    void onApplyToAllClicked();
    static void storeDefault(CropLogic::CropPreset preset);

    QMap<CropLogic::CropPreset, CButton *> m_items;
    CButton *m_applyToAllItem = nullptr;
    QPointer<CropPopupButton> m_button;
    int m_orientation = 1;
    int m_offsetX = 0;
};
