#pragma once

#include "uilib/windows/cwindow.h"

class QBoxLayout;
class QWindow;

// The library's modal dialog: a CWindow with a title bar, a content panel and a right-aligned row of
// buttons, each registered under a small index. exec() shows the dialog, runs a local event loop until
// a button, Return (with a default button), Escape, closing or hiding ends it, and returns the index
// of the button that ended it (0 when cancelled). A dialog whose parent window is hidden or minimised
// waits until that window is shown again. The window system knows the dialog as its parent's
// (OwnedDialog), and while it is modal, activating a window it blocks brings it back on top with the
// keyboard. GUI thread only.
class CDialog : public CWindow
{
public:
    CDialog(int styleType, int options, QWidget *parent = nullptr, int shadowType = Default, bool skipStyle = false);
    explicit CDialog(QWidget *parent = nullptr, int shadowType = Default, bool skipStyle = false);
    CDialog(int options, QWidget *parent, int shadowType = Default, bool skipStyle = false);
    ~CDialog() override;

    // Returns the button, or null when the button panel holds no box layout. insertFirst puts it at the
    // left end of the row, apart from the others.
    QWidget *addButton(int index, QWidget *button, bool isDefault = false, bool insertFirst = false);
    QWidget *button(int index) const;
    QWidget *defaultButton() const;
    QWidget *contentPanel() const;
    QWidget *buttonPanel() const;
    QBoxLayout *buttonLayout() const;
    // True while a deferred show waits for the parent window to be shown.
    bool isShowPending() const;

    virtual int exec(ShowStrategy strategy = CenteredOnParent);
    virtual void showDialog(ShowStrategy strategy);
    virtual void done(int result);

    void setVisible(bool visible) override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Private;
    void buildTree();
    void dropPendingShow();
    void showDeferred();
    void comeBackOverBlockedWindow(QWindow *focused);

    Private *p = nullptr;
};
