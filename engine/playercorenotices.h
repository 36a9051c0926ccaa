#pragma once

#include <QObject>
#include <QString>

// The notices the preview raises when its sound cannot work: the picture goes on, paced by the
// renderer's clock, and the user is told once per failure that the program runs silent. Two wait
// for a quiet moment of the main window (a failure at start-up would otherwise interrupt the splash
// or a dialog); a failure to open a device is told a moment after it happened.
//
// GUI thread only. A pending device-error notice is a child timer of this object and goes with it;
// the quiet-moment notices belong to the application, and their callbacks hold nothing of ours.
class playercorenotices : public QObject
{
    Q_OBJECT

public:
    static constexpr int QuietMomentIntervalMs = 1000;
    static constexpr int DeviceErrorDelayMs = 300;
    // The message box kind without a picture.
    static constexpr int NoticeIconKind = 7;

    explicit playercorenotices(QObject *parent = nullptr);

    // The sound server's device watcher could not start.
    void raiseManagerNotice();
    // The output device of the settings is not among the devices there are.
    void raiseMissingDeviceNotice();
    // A session could not be opened on the chosen device.
    void raiseDeviceErrorNotice();

    // Device-error notices raised and not shown yet.
    int pendingDeviceErrorNotices() const;

    static QString managerNoticeText();
    static QString missingDeviceNoticeText();
    static QString missingDeviceNoticeTitle();
    static QString deviceErrorNoticeText();
};
