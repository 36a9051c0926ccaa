#pragma once
// Which part of the X screen shows a process's own windows: the top-level windows whose _NET_WM_PID
// is the process's id (or whose child window's is, inside a window manager's frame), minus what other
// programs' windows above them cover. A crash report's screenshot keeps that part and blacks out the
// rest, so that it never carries another program's window.

#include <QRegion>

class OwnWindowsMask
{
public:
    // The region in root-window coordinates; empty without an X display or without such a window.
    static QRegion ofProcess(qint64 processId);
};
