#pragma once

#include "uilib/style/cdrawable.h"

#include <QProgressBar>
#include <memory>

class TaskbarButton;
class TaskbarProgress;

// The library's progress bar: normal, indeterminate (Qt's busy look, the range kept aside until the
// bar returns to normal) and paused, optionally mirrored on the application's launcher entry.
class CProgressBar : public QProgressBar, public CDrawable
{
    Q_OBJECT

public:
    enum State { Normal = 0, Indeterminate = 1, Paused = 2 };
    Q_ENUM(State)

    CProgressBar(int styleType = -1, QWidget *parent = nullptr, bool skipStyle = false);
    ~CProgressBar() override;

    State state() const;
    void setState(State state);
    void setTaskbarProgressEnabled(bool enabled);
    bool isTaskbarProgressEnabled() const;
    TaskbarButton *taskbarButton() const;
    TaskbarProgress *taskbarProgress() const;

    void applyStyle() override;

private:
    class Private;
    void updateTaskbarValue();

    std::unique_ptr<Private> d;
};
