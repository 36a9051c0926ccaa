#pragma once

#include "document/croplogic.h"
#include "uilib/widgets/cbutton.h"

// The round button of a picture tile that shows how its clip fits the project's frame (black bars,
// blurred bars, bars cut away, or a crop of the user's own) and opens the crop preset popup. The
// tile that owns it sets the preset and the bars' orientation, and applies what the button reports.
class CropPopupButton : public CButton
{
    Q_OBJECT

public:
    explicit CropPopupButton(QWidget *parent = nullptr);
    ~CropPopupButton() override;

    // orientation 1 shows bars above and below the picture, any other value bars at its sides.
    void setCropPreset(CropLogic::CropPreset preset, int orientation);
    CropLogic::CropPreset cropPreset() const { return m_preset; }
    int orientation() const { return m_orientation; }
    void updateToolTip();

    // What the user reads for a preset; empty for values that are no preset.
    static QString presetName(CropLogic::CropPreset preset);
    // The picture of a preset at an orientation; empty for values that are no preset.
    static QString presetIcon(CropLogic::CropPreset preset, int orientation);

signals:
    void presetClicked(CropLogic::CropPreset clickedPreset);
    void applyToAllClicked(CropLogic::CropPreset currPreset);

private:
    void open();

    CropLogic::CropPreset m_preset = CropLogic::Custom;
    int m_orientation = 1;
};
