#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvtest {

// A real window manager (openbox) on the X server the test runs on, for the cases whose outcome is
// the window manager's to show: focus moving between programs, window states such as the urgency
// a program asks for. When another window manager already runs, that one serves and none is
// started. The one started here ends with the object.
class X11WindowManager
{
public:
    X11WindowManager();
    ~X11WindowManager();
    X11WindowManager(const X11WindowManager &) = delete;
    X11WindowManager &operator=(const X11WindowManager &) = delete;

    // A window manager has announced itself on the root window (the check window of the desktop
    // standard). Empty when it has; else why not.
    QString failure() const { return m_failure; }

    // What the xprop program reads with these arguments (empty when it cannot run).
    static QString xprop(const QStringList &arguments);
    // The atoms of a window's _NET_WM_STATE, as the window manager keeps them.
    static QStringList netWmState(quint64 window);
    // The urgency bit of a window's WM_HINTS (the ICCCM flag a program sets for itself).
    static bool hasUrgencyHint(quint64 window);

private:
    static bool isAnnounced();

    QProcess m_process;
    QString m_failure;
};

} // namespace kvtest
