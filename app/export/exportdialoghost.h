#pragma once

#include "app/export/iexportdialoghost.h"

#include <QDBusConnection>
#include <QPointer>

class TaskbarProgress;

// The export dialog's shell answers without a main window: the launcher entry's progress, logind's
// power-off on the given system bus, and no preview to freeze. GUI thread only.
class ExportDialogHost : public IExportDialogHost
{
public:
    explicit ExportDialogHost(const QDBusConnection &systemBus = QDBusConnection::systemBus());
    ~ExportDialogHost() override;

    playercore *previewCore() const override { return m_previewCore; }
    void setPreviewCore(playercore *core) { m_previewCore = core; }

    void setTaskbarProgressVisible(bool visible) override;
    void setTaskbarProgress(int percent) override;
    void setTaskbarProgressPaused(bool paused) override;
    void setMessageBoxMinimumWidth(bool on) override { m_messageBoxMinimumWidth = on; }
    void alertIfInactive(const QString &text) override;
    bool powerOff() override;

    bool messageBoxMinimumWidth() const { return m_messageBoxMinimumWidth; }
    TaskbarProgress *taskbarProgress() const { return m_taskbar; }

private:
    QDBusConnection m_systemBus;
    playercore *m_previewCore = nullptr;
    TaskbarProgress *m_taskbar = nullptr;
    bool m_messageBoxMinimumWidth = true;
};
