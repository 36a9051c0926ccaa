#pragma once

#include "uilib/windows/cdialog.h"

class CButton;
class CComboBase;
class CWidgetText;
class FileNameLineEdit;
class FolderLineEdit;
class IExportDialogHost;
class ProgressIndicator;
class PropertyEditor;
class ShutdownCountdown;
class WatermarkSelector;
class mediaencoder;

// The window through which the user exports the current project to a media file: the options page
// (name, folder, format, size, quality, frame rate, watermark, length), the progress page (the ring
// and the power-off check box) and the result page (a text and "Открыть папку"). The export job
// drives the progress page through its signals; when it completes the dialog shows the result page
// or, when asked, counts fifteen seconds down and powers the computer off.
//
// exec returns 3 when "Открыть папку" closed the dialog, 0 when anything else did. The shell's
// answers (preview, taskbar, message-box width, alert, power-off) come through the host, which must
// outlive the dialog. GUI thread only; the job's signals reach the dialog queued.
class ExportDialog : public CDialog
{
public:
    enum Page { OptionsPage = 0, ProgressPage = 1, ResultPage = 2 };
    enum ButtonIndex { CancelButton = 0, ActionButton = 1, OpenFolderButton = 3 };

    // name: the project's title, the start of the file name. Without an encoder the process-wide one.
    ExportDialog(const QString &name, QWidget *parent, IExportDialogHost *host, mediaencoder *encoder = nullptr);
    ~ExportDialog() override;

    // The process-wide encoder's output path: the file the last export wrote.
    static QString exportedFilePath();

    void done(int index) override;
    void retranslateUi() override;

    // The full path of the file the options describe, with "/" between folder and name.
    QString outputFilePath() const;
    int currentPage() const;

    // The rows and parts, for the shell's tests and the pictures of the dialog.
    FileNameLineEdit *fileNameEdit() const;
    FolderLineEdit *folderEdit() const;
    CComboBase *formatCombo() const;
    CComboBase *resolutionCombo() const;
    CComboBase *qualityCombo() const;
    CComboBase *frameRateCombo() const;
    CComboBase *durationCombo() const;
    WatermarkSelector *watermarkSelector() const;
    QWidget *watermarkSettings() const;
    PropertyEditor *watermarkPositionEditor() const;
    PropertyEditor *watermarkOpacityEditor() const;
    ProgressIndicator *progressRing() const;
    CButton *shutdownCheck() const;
    CWidgetText *resultLabel() const;
    CButton *dialogButton(int index) const;
    // Null until a power-off countdown started.
    ShutdownCountdown *countdown() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    class Private;
    friend class Private;
    Private *d = nullptr;
};
