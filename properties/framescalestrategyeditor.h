#pragma once

#include "foundation/enums.h"

#include <QWidget>

class CButton;

// The choice between fitting the picture into the frame and cropping it: two option buttons, one
// always checked. Only the user's choice is reported.
class FrameScaleStrategyEditor : public QWidget
{
    Q_OBJECT

public:
    explicit FrameScaleStrategyEditor(QWidget *parent = nullptr);
    ~FrameScaleStrategyEditor() override;

    Enums::FrameScaleStrategy value() const;
    // Silent: no valueChanged.
    void setValue(Enums::FrameScaleStrategy value);
    void retranslate();

    CButton *fitButton() const { return m_fit; }
    CButton *cropButton() const { return m_crop; }

signals:
    void valueChanged();

private:
    void onToggled(CButton *button, bool checked);

    CButton *m_fit = nullptr;
    CButton *m_crop = nullptr;
};
