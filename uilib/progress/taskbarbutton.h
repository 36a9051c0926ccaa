#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class TaskbarProgress;

// The launcher entry of the window a progress bar lives in. Linux launchers show one entry per
// application (named by its desktop file), so the window only decides whether there is one.
class TaskbarButton : public QObject
{
    Q_OBJECT

public:
    explicit TaskbarButton(QObject *parent = nullptr);
    ~TaskbarButton() override;

    void setWindow(QWindow *window);
    QWindow *window() const { return m_window; }
    // Made on first use, owned by the button.
    TaskbarProgress *progress();

    // "application://" and the application's desktop file name.
    static QString applicationUri();

private:
    QPointer<QWindow> m_window;
    QPointer<TaskbarProgress> m_progress;
};
