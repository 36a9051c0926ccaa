#pragma once

#include "uilib/windows/cwindow.h"

// The editor's window while its pages are not built: a resizable framed window with the title bar and
// the application's name, where the pages will go. The start-up shows it in place of the splash and
// a second start brings it up. GUI thread only.
class ShellWindow : public CWindow
{
    Q_OBJECT

public:
    explicit ShellWindow(QWidget *parent = nullptr);

    void retranslateUi() override;
    void placeDefault() override;
};
