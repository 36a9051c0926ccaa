#pragma once

#include "uilib/widgets/cbutton.h"

// A button that shows the chosen font family and, when clicked, opens the application's one menu of
// the system's font families (GlobalFamiliesMenu), borrowed while it is open. It tells whether the
// chosen family has real bold and italic faces, so that a text editor can offer its bold and italic
// switches only where the font has them.
class FontsCombo : public CButton
{
    Q_OBJECT

public:
    FontsCombo(int styleType, QWidget *parent = nullptr);
    ~FontsCombo() override;

    QString family() const { return m_family; }
    void setFamily(const QString &name);
    bool hasBold() const { return m_hasBold; }
    bool hasItalic() const { return m_hasItalic; }

signals:
    void familyChanged(const QString &value);
    void hasBoldChanged(bool value);
    void hasItalicChanged(bool value);

private:
    void onToggled(bool checked);

    QString m_family;
    bool m_hasBold = false;
    bool m_hasItalic = false;
};
