#pragma once

#include "document/clipproperties.h"

#include <QWidget>

class CButton;
class CWidgetText;

// Quarter turns and mirroring of a picture: two rotate buttons and two checkable flip buttons. A
// turn is seen on screen after the flips, so with exactly one flip on the stored angle turns the
// other way. Every change, by a button or by setValue, is reported.
class RotateFlipEditor : public QWidget
{
    Q_OBJECT

public:
    explicit RotateFlipEditor(QWidget *parent = nullptr);
    ~RotateFlipEditor() override;

    ClipProperties::RotateFlipStruct value() const;
    void setValue(const ClipProperties::RotateFlipStruct &value);
    void retranslate();

    CButton *rotateLeftButton() const { return m_rotateLeft; }
    CButton *rotateRightButton() const { return m_rotateRight; }
    CButton *flipHorizontallyButton() const { return m_flipHorizontally; }
    CButton *flipVerticallyButton() const { return m_flipVertically; }

signals:
    void valueChanged();

private:
    void onButton(CButton *button);

    int m_angle = 0;
    bool m_hFlip = false;
    bool m_vFlip = false;
    CWidgetText *m_rotateLabel = nullptr;
    CWidgetText *m_flipLabel = nullptr;
    CButton *m_rotateRight = nullptr;
    CButton *m_rotateLeft = nullptr;
    CButton *m_flipHorizontally = nullptr;
    CButton *m_flipVertically = nullptr;
};
