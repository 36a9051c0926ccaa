#pragma once

#include "widgets/style.h"

// The theme the editor runs with: the dark theme in five shades of blue-grey with an amber accent and
// a green confirm colour, slightly larger library tiles, rounder buttons, and its own looks for a few
// buttons, the time slider's trim handles and the radio and toggle icons. Everything else it answers
// as Style does. The application makes one at start-up and makes it current by its id, "KvStyle".
class KvStyle : public Style
{
public:
    explicit KvStyle(QObject *parent = nullptr);
    ~KvStyle() override;

    QString styleId() const override;
    QString styleName() const override;
    int metric(int role) const override;
    QSize defaultSize(int role) const override;
    QColor color(int role) const override;

    void applyButton(CButtonDraw *button, int styleType, const QString &iconName) override;
    void applySlider(CSlider *slider, int styleType) override;
    void applyToggleIcons(CIcon *icon) override;
    void applyOverlay(ResizerOverlay *overlay, int styleType) override;

protected:
    void applyTrimHandle(CButton *handle, bool lower) override;
};
