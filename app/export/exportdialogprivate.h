#pragma once

#include "app/export/exportdialog.h"

#include <QObject>
#include <QSet>
#include <QString>

class CStack;
class IExportDialogHost;
class LabeledCombo;
class LabeledFileNameSelector;
class LabeledFolderSelector;
class QTimer;
class SettingsProvider;
class ShutdownCountdown;
class WatermarkSelector;
template<typename T> class LabeledEditor;

// The export dialog's state and the handlers of its rows and of the export job's signals. The
// options page's part (its rows, their rules, the output path and its validation) lives in
// exportoptionspage.cpp. GUI thread only.
class ExportDialog::Private : public QObject
{
public:
    Private(ExportDialog *dialog, IExportDialogHost *host, mediaencoder *encoder);

    // Options page (exportoptionspage.cpp).
    QWidget *createOptionsPage(const QString &initialName);
    QString outputFilePath() const;
    void fillResolutions();
    void applyFormatRules();
    void updateWatermarkSettings();
    void validate();
    void onFormatChanged();
    void retranslateOptions();
    static QString exportSizeKey(double aspectRatio);
    double documentAspectRatio() const;
    QString formatSuffix() const;
    bool isMp3() const;
    int watermarkPosition() const;
    int watermarkOpacity() const;

    // Progress and result (exportdialog.cpp).
    QWidget *createProgressPage();
    QWidget *createResultPage();
    void createButtons();
    void takeProjectMediaPaths();
    void updateControls();
    void startExport();
    void storeChoices();
    void configureEncoder();
    // Freezes the host's preview and starts the encoder on its answer (at once without a preview).
    void startWhenPreviewFrozen();
    bool isWaitingForPreview() const;
    // False when it was not waiting.
    bool stopWaitingForPreview();
    // A cancel or close while waiting: nothing starts and the preview thaws.
    void abandonWaitForPreview();
    void onPreviewFrozen();
    // The preview never answered: back to the options with a message.
    void onPreviewSilent();
    void showOptionsPage();
    void onProgress(qlonglong time);
    void onExportError(const QString &message);
    void onExportCompleted();
    void showResultPage();
    void startCountdown();
    void unfreezePreview();
    void setPaused(bool paused);
    void setCanceling(bool canceling);
    void askToCancel();
    void setDialogTitle(const QString &title);

    ExportDialog *q = nullptr;
    IExportDialogHost *host = nullptr;
    mediaencoder *encoder = nullptr;
    bool resumePending = false;
    SettingsProvider *settings = nullptr;
    QSet<QString> projectMediaPaths;
    CStack *stack = nullptr;
    QWidget *optionsPage = nullptr;
    QWidget *progressPage = nullptr;
    QWidget *resultPage = nullptr;
    LabeledFileNameSelector *fileNameRow = nullptr;
    LabeledFolderSelector *folderRow = nullptr;
    LabeledCombo *formatRow = nullptr;
    LabeledCombo *resolutionRow = nullptr;
    LabeledCombo *qualityRow = nullptr;
    LabeledCombo *frameRateRow = nullptr;
    LabeledEditor<WatermarkSelector> *watermarkRow = nullptr;
    QWidget *watermarkSettings = nullptr;
    PropertyEditor *watermarkPositionEditor = nullptr;
    PropertyEditor *watermarkOpacityEditor = nullptr;
    LabeledCombo *durationRow = nullptr;
    ProgressIndicator *progressRing = nullptr;
    CButton *shutdownCheck = nullptr;
    CWidgetText *resultLabel = nullptr;
    CButton *buttons[4] = {nullptr, nullptr, nullptr, nullptr};
    ShutdownCountdown *countdown = nullptr;
    QList<QMetaObject::Connection> encoderConnections;
    // Running while the export waits for the preview's frozen notice.
    QTimer *previewAnswerTimer = nullptr;
    QMetaObject::Connection previewFrozenConnection;
};
