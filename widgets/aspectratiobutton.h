#pragma once

#include "uilib/popup/ccombobase.h"

// Chooses a project's aspect ratio among 16:9, 4:3, 9:16, 3:4 and 1:1. Only a click on an item is
// reported; showing the current ratio is silent.
class AspectRatioButton : public CComboBase
{
    Q_OBJECT

public:
    // displayMode: the combo's menu width mode.
    AspectRatioButton(int styleType, int itemStyleType, QSizePolicy::Policy horizontalPolicy, int displayMode);
    ~AspectRatioButton() override;

    // Makes the item of that ratio current without a signal.
    void setCurrentRatio(double ratio);
    void retranslate();

signals:
    void aspectRatioClicked(double ratio);
};
