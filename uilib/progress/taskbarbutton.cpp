/*
 * Creates the launcher progress on the first progress() call and fixes its application URI then,
 * so the desktop file name must be set earlier.
 */
#include "uilib/progress/taskbarbutton.h"

#include "uilib/progress/taskbarprogress.h"

#include <QGuiApplication>
#include <QWindow>

TaskbarButton::TaskbarButton(QObject *parent)
    : QObject(parent)
{
}

TaskbarButton::~TaskbarButton() = default;

void TaskbarButton::setWindow(QWindow *window)
{
    m_window = window;
}

TaskbarProgress *TaskbarButton::progress()
{
    if (!m_progress)
        m_progress = new TaskbarProgress(applicationUri(), this);
    return m_progress;
}

QString TaskbarButton::applicationUri()
{
    QString name = QGuiApplication::desktopFileName();
    if (name.isEmpty())
        name = QStringLiteral("kelvaron-video-editor");
    if (!name.endsWith(QLatin1String(".desktop")))
        name += QLatin1String(".desktop");
    return QStringLiteral("application://") + name;
}
