#pragma once

#include "uilib/widgets/cpanel.h"

#include <QPointer>

class CButton;
class CWidgetIcon;
class CWidgetText;
class QBoxLayout;
class QHBoxLayout;

// The caption strip of a CWindow: icon, a title centred over the whole bar, two free areas for the
// application's own controls left and right of the title, and the minimise, maximise, restore and
// close buttons. Dragging it moves the window (its window's platform integration treats it as the
// caption); its buttons stay clickable. It follows the window's state (maximise or restore button)
// and keeps the title in the middle of the bar whatever stands on either side. GUI thread only.
class CTitleBar : public CPanel
{
public:
    enum Button {
        MinimizeButton = 1,
        MaximizeButton = 2,
        CloseButton = 4,
    };

    explicit CTitleBar(QWidget *window);
    ~CTitleBar() override;

    void setButtons(int mask);
    int buttons() const;
    void retranslate();

    CWidgetIcon *iconWidget() const;
    CWidgetText *titleLabel() const;
    QBoxLayout *leftLayout() const;
    QWidget *leftArea() const;
    QWidget *rightArea() const;
    QBoxLayout *rightLayout() const;
    QWidget *leftSpacer() const;
    QWidget *rightSpacer() const;
    CButton *minimizeButton() const;
    CButton *maximizeButton() const;
    CButton *restoreButton() const;
    CButton *closeButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class Private;
    void updateButtons();
    void centreTitle();
    void minimizeWindow();

    Private *d = nullptr;
};
