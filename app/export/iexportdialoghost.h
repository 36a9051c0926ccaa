#pragma once

#include <QString>

class playercore;

// What the export dialog asks of the shell around it: the preview to freeze while an export runs,
// the taskbar's progress, the width rule of message boxes, the alert when the export ends in the
// background, and the computer's power-off. The shell's object answers; ExportDialogHost is the
// plain answer with the launcher's progress, logind's power-off and no preview.
class IExportDialogHost
{
public:
    virtual ~IExportDialogHost() = default;

    // The preview's engine side, which stops composing while an export runs; null for none.
    virtual playercore *previewCore() const = 0;

    virtual void setTaskbarProgressVisible(bool visible) = 0;
    // Percent, 0 to 100.
    virtual void setTaskbarProgress(int percent) = 0;
    virtual void setTaskbarProgressPaused(bool paused) = 0;

    // Whether question boxes get the theme's minimum width.
    virtual void setMessageBoxMinimumWidth(bool on) = 0;
    // Draws the user's attention when no window of the program is active.
    virtual void alertIfInactive(const QString &text) = 0;

    // Asks the system to power the computer off; false when it refused or could not be asked.
    virtual bool powerOff() = 0;
};
