/*
 * Takes a video export from its options to its result in one window with three pages. startExport
 * stores the choices, sets up the encoder, shows the progress page and asks the preview to freeze;
 * the encoder starts on the preview's answer. From then on the encoder's signals drive the window:
 * updateControls for the buttons, onProgress for the ring and the taskbar, onExportCompleted for
 * the countdown or the result page. The stack's page index decides what a button or a close means.
 * A frozen preview has to be released on the ways out, so several handlers call unfreezePreview.
 */
#include "app/export/exportdialog.h"

#include "app/export/exportdialogprivate.h"
#include "app/export/iexportdialoghost.h"
#include "app/export/labeledcombo.h"
#include "app/export/labeledfilenameselector.h"
#include "app/export/labeledfolderselector.h"
#include "app/export/progressindicator.h"
#include "app/export/shutdowncountdown.h"
#include "document/docclip.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/settingsprovider.h"
#include "engine/export/mediaencoder.h"
#include "engine/playercore.h"
#include "library/medialibrarymodel.h"
#include "properties/propertyeditor.h"
#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgetbase.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cstack.h"
#include "widgets/progressdialog.h"
#include "widgets/verticalscrollarea.h"
#include "widgets/watermarkselector.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>

#include <cmath>

namespace {

constexpr int AccentedButtonStyle = 1000;
constexpr int ButtonStyle = 1001;
constexpr int CheckBoxStyle = 15;
constexpr int ResultLabelStyle = 1022;
constexpr int ProgressSpacing = 40;
constexpr int ResultSpacing = 17;
constexpr int ButtonPairSpacing = 10;
constexpr int ButtonBlockSpacing = 19;
constexpr int AnimationDurationMetric = 17;
constexpr qint64 TicksPerMinute = 600000000LL;
// The preview answers a freeze between two of its frames; one that has not answered by then is stuck,
// and the export does not start over a GPU it may still be using.
constexpr int PreviewAnswerMs = 10000;
// An error is reported just before the export thread ends; the dialog closes once it has.
constexpr int ThreadEndWaitMs = 2000;

int animationDuration()
{
    const Cpalette *theme = Cpalette::current();
    return theme ? theme->metric(AnimationDurationMetric) : 0;
}

} // namespace

ExportDialog::Private::Private(ExportDialog *dialog, IExportDialogHost *shellHost, mediaencoder *exportEncoder)
    : q(dialog)
    , host(shellHost)
    , encoder(exportEncoder)
    , settings(settingsProvider())
    , previewAnswerTimer(new QTimer(this))
{
    // An active timer doubles as the mark that an answer is awaited (isWaitingForPreview), so it
    // has to be single-shot: a repeating one would still count as waiting after it fired.
    previewAnswerTimer->setSingleShot(true);
    previewAnswerTimer->setInterval(PreviewAnswerMs);
    connect(previewAnswerTimer, &QTimer::timeout, this, [this] { onPreviewSilent(); });
}

ExportDialog::ExportDialog(const QString &name, QWidget *parent, IExportDialogHost *host, mediaencoder *encoder)
    : CDialog(Resizable | MinimizeButton, parent, Default, true)
    , d(new Private(this, host, encoder ? encoder : mediaencoder::instance()))
{
    d->takeProjectMediaPaths();
    QVBoxLayout *content = ensureVBoxLayout(contentPanel(), QMargins(), 0);
    d->stack = new CStack(contentPanel());
    content->addWidget(d->stack);
    d->createButtons();
    // The options scroll where the screen is lower than they are (a laptop's at 150 %): the dialog
    // then keeps inside the screen with its buttons in reach.
    auto *optionsArea = new VerticalScrollArea(contentPanel());
    optionsArea->setWidget(d->createOptionsPage(name));
    d->optionsPage = optionsArea;
    d->progressPage = d->createProgressPage();
    d->resultPage = d->createResultPage();
    // The order of these calls is the numbering of the pages: currentPage returns the bare stack
    // index, and the switches compare it with the page constants.
    d->stack->addWidget(d->optionsPage);
    d->stack->addWidget(d->progressPage);
    d->stack->addWidget(d->resultPage);
    d->stack->setCurrentWidget(d->optionsPage);
    setMinimizeButtonVisible(false);
    retranslateUi();
    applyStyle();
}

ExportDialog::~ExportDialog()
{
    // A dialog destroyed during the wait would otherwise leave the preview frozen. This must come
    // before the delete, since the wait's timer belongs to Private.
    d->abandonWaitForPreview();
    delete d;
}

QString ExportDialog::exportedFilePath()
{
    return mediaencoder::instance()->outputPath();
}

// Collects the files the project uses, from clips and library alike, in a form that can be
// compared: links and dots resolved, lower case. An existing /media/a/../Clip.MP4 is kept as
// /media/clip.mp4; a file that does not exist has an empty canonical path and is left out. A path
// to look up has to be brought into the same form.
void ExportDialog::Private::takeProjectMediaPaths()
{
    IDocumentHost *documents = IDocumentHost::instance();
    Document *document = documents ? documents->currentDocument() : nullptr;
    if (!document)
        return;
    QStringList paths;
    for (const DocClipPtr &clip : document->clips()) {
        if (clip && !clip->filePath().isEmpty())
            paths << clip->filePath();
    }
    if (MediaLibraryModel *library = document->libraryModel()) {
        const QSet<QString> libraryPaths = library->filePathSet();
        for (const QString &path : libraryPaths)
            paths << path;
    }
    for (const QString &path : qAsConst(paths)) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty())
            projectMediaPaths.insert(canonical.toLower());
    }
}

// addButton gives the base dialog the button under its index; afterwards the buttons are taken out
// of its row and put back as one block. removeWidget changes the layout alone, so they stay
// children of the dialog.
void ExportDialog::Private::createButtons()
{
    for (int index : {CancelButton, ActionButton, OpenFolderButton}) {
        buttons[index] = new CButton(index == ActionButton ? AccentedButtonStyle : ButtonStyle, q);
        q->addButton(index, buttons[index]);
    }
    // The row takes the buttons one beside the other; these stand two in a row and one below.
    QBoxLayout *row = q->buttonLayout();
    auto *block = new QVBoxLayout;
    block->setSpacing(ButtonBlockSpacing);
    auto *pair = new QHBoxLayout;
    pair->setSpacing(ButtonPairSpacing);
    for (int index : {CancelButton, ActionButton}) {
        if (row)
            row->removeWidget(buttons[index]);
        pair->addWidget(buttons[index]);
    }
    if (row)
        row->removeWidget(buttons[OpenFolderButton]);
    block->addLayout(pair);
    block->addWidget(buttons[OpenFolderButton]);
    if (row)
        row->addLayout(block);
    buttons[OpenFolderButton]->hide();
}

QWidget *ExportDialog::Private::createProgressPage()
{
    auto *page = new CWidgetBase(q->contentPanel());
    QVBoxLayout *column = ensureVBoxLayout(page, QMargins(), ProgressSpacing);
    progressRing = new ProgressIndicator(host, page);
    shutdownCheck = new CButton(CheckBoxStyle, page);
    shutdownCheck->setCheckable(true);
    column->addStretch();
    column->addWidget(progressRing, 0, Qt::AlignHCenter);
    column->addWidget(shutdownCheck, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget *ExportDialog::Private::createResultPage()
{
    auto *page = new CWidgetBase(q->contentPanel());
    QVBoxLayout *column = ensureVBoxLayout(page, QMargins(), ResultSpacing);
    resultLabel = new CWidgetText(ResultLabelStyle, page);
    resultLabel->setWordWrap(true);
    column->addWidget(resultLabel);
    column->addStretch();
    return page;
}

void ExportDialog::Private::setDialogTitle(const QString &title)
{
    q->setWindowTitle(title);
    q->setTitle(title);
}

// Sets more than the language: the title and the buttons follow from the current page, so
// showOptionsPage and showResultPage switch the page first and then call this.
void ExportDialog::retranslateUi()
{
    CDialog::retranslateUi();
    switch (currentPage()) {
    case OptionsPage:
        d->setDialogTitle(QStringLiteral("Экспорт видео"));
        break;
    case ProgressPage:
        d->setDialogTitle(QString());
        break;
    default:
        d->setDialogTitle(d->isMp3() ? QStringLiteral("Аудиофайл готов!") : QStringLiteral("Видео готово!"));
        break;
    }
    d->retranslateOptions();
    ProgressIndicator *ring = d->progressRing;
    ring->timeLeftLabel = QStringLiteral("Осталось времени");
    ring->estimatingText = QStringLiteral("Идёт расчёт…");
    ring->pausedText = QStringLiteral("Приостановлено");
    ring->cancelingText = QStringLiteral("Отмена…");
    ring->fitPausedFont();
    ring->fitCancelingFont();
    ring->update();
    d->shutdownCheck->setText(QStringLiteral("Выключить компьютер после завершения"));
    d->resultLabel->setText(d->isMp3() ? QStringLiteral("Ваше новое аудио создано.")
                                       : QStringLiteral("Ваше новое видео готово и его можно загрузить."));
    d->buttons[OpenFolderButton]->setText(QStringLiteral("Открыть папку"));
    d->updateControls();
}

int ExportDialog::currentPage() const
{
    return d->stack->currentIndex();
}

QString ExportDialog::outputFilePath() const
{
    return d->outputFilePath();
}

// Derives the buttons from the page and the encoder's state instead of tracking them, so it can be
// called after any change. Handlers that disable buttons during a run rely on a later call to
// bring them back.
void ExportDialog::Private::updateControls()
{
    CButton *cancel = buttons[CancelButton];
    CButton *action = buttons[ActionButton];
    switch (q->currentPage()) {
    case OptionsPage:
        cancel->setText(QStringLiteral("Отмена"));
        action->setText(QStringLiteral("Экспортировать"));
        cancel->setEnabled(true);
        validate();
        break;
    case ProgressPage: {
        cancel->setText(QStringLiteral("Отмена"));
        const bool paused = encoder->isPaused();
        action->setText(paused ? QStringLiteral("Продолжить") : QStringLiteral("Приостановить"));
        setPaused(paused);
        const bool running = encoder->isRunning();
        // During the wait for the preview the encoder is not running yet, but Cancel must work;
        // pausing makes sense from the start of the run.
        cancel->setEnabled(running || isWaitingForPreview());
        action->setEnabled(running);
        break;
    }
    default:
        break;
    }
}

void ExportDialog::Private::setPaused(bool paused)
{
    if (progressRing->paused == paused)
        return;
    progressRing->paused = paused;
    if (host)
        host->setTaskbarProgressPaused(paused);
    progressRing->update();
}

void ExportDialog::Private::setCanceling(bool canceling)
{
    if (progressRing->canceling == canceling)
        return;
    progressRing->canceling = canceling;
    progressRing->update();
}

void ExportDialog::done(int index)
{
    switch (currentPage()) {
    case OptionsPage:
        if (index == ActionButton)
            d->startExport();
        else if (index == CancelButton)
            CDialog::done(index);
        break;
    case ProgressPage:
        if (d->isWaitingForPreview()) {
            // Nothing has started yet: the dialog goes without a question.
            if (index == CancelButton) {
                d->abandonWaitForPreview();
                CDialog::done(index);
            }
            return;
        }
        if (!d->encoder->isRunning())
            return;
        if (index == ActionButton) {
            // Both buttons stay off until the encoder has followed: a pause is confirmed by its
            // paused signal, a resume by the first progress report, for which resumePending is
            // set. Further presses cannot pile up meanwhile.
            d->buttons[CancelButton]->setEnabled(false);
            d->buttons[ActionButton]->setEnabled(false);
            if (d->encoder->isPaused()) {
                d->resumePending = true;
                d->encoder->start();
            } else {
                d->encoder->pause();
            }
        } else if (index == CancelButton) {
            CDialog::done(index);
        }
        break;
    default:
        CDialog::done(index);
        break;
    }
}

// Called at the start of an export, so the choices are remembered even if the export is then
// cancelled or fails. The size goes under a key made from the document's aspect ratio.
void ExportDialog::Private::storeChoices()
{
    if (!settings)
        return;
    settings->setExportDirPath(folderRow->editor->path());
    settings->setExportExtension(formatSuffix());
    settings->setValue(exportSizeKey(documentAspectRatio()), resolutionRow->editor->currentData().toSize());
    settings->setValue(QStringLiteral("ExportProfile"), qualityRow->editor->currentData().toInt());
    settings->setExportWatermarkPath(watermarkRow->editor->filePath());
    settings->setExportWatermarkAlign(ClipProperties::PositionEnum(watermarkPosition()));
    settings->setExportWatermarkOpacity(watermarkOpacity());
}

void ExportDialog::Private::configureEncoder()
{
    IDocumentHost *documents = IDocumentHost::instance();
    encoder->setDocument(documents ? documents->currentDocument() : nullptr);
    encoder->setOutputPath(outputFilePath());
    encoder->setOutputSize(resolutionRow->editor->currentData().toSize());
    encoder->setQuality(qualityRow->editor->currentData().toInt());
    encoder->setUseHardwareEncoder(settings && settings->useHardwareEncoder());
    // A tick is 100 ns: two minutes make 1,200,000,000 ticks. The 64-bit constant keeps the
    // product from overflowing, which a 32-bit one would at four minutes. Zero means no limit, as
    // startExport reads it.
    encoder->setDurationLimit(durationRow->editor->currentData().toInt() * TicksPerMinute);
    const int frameRate = frameRateRow->editor->currentData().toInt();
    if (frameRate == 30 || frameRate == 60)
        encoder->setFrameRate(float(frameRate));
    playercore *preview = host ? host->previewCore() : nullptr;
    const QSize previewSize = preview ? preview->frameSize() : QSize();
    // Ratio of output height to preview height: 1080 over 540 gives 2.0. The size is read back
    // from the encoder, so setOutputSize has to come first; an empty preview size gives 1.0 and
    // avoids a division by zero.
    encoder->setScale(previewSize.isEmpty() ? 1.0f : float(encoder->outputSize().height()) / previewSize.height());
    const QString watermark = watermarkRow->editor->filePath();
    if (!watermark.isEmpty() && !isMp3()) {
        encoder->setWatermarkPath(watermark);
        encoder->setWatermarkAlign(watermarkPosition());
        encoder->setWatermarkOpacity(watermarkOpacity());
    } else {
        // Cleared explicitly, because the encoder may still hold the watermark of an earlier
        // export.
        encoder->setWatermarkPath(QString());
    }
    const bool direct3d11 = settings && settings->decoderEngine() == UiEnums::Dx11;
    encoder->setRenderEngine(direct3d11 ? 11 : 9);
}

void ExportDialog::Private::startWhenPreviewFrozen()
{
    playercore *preview = host ? host->previewCore() : nullptr;
    if (!preview) {
        encoder->start();
        updateControls();
        return;
    }
    // The export shares the GPU with the preview: it starts on the preview's answer, and the dialog
    // turns its events meanwhile.
    previewFrozenConnection = connect(preview, &playercore::frozen, this, [this] { onPreviewFrozen(); });
    // The connection and the timer come before freeze: an answer given inside that call would
    // otherwise be missed, or be dropped by onPreviewFrozen, which ignores answers while the timer
    // is idle.
    previewAnswerTimer->start();
    preview->freeze();
    updateControls();
}

bool ExportDialog::Private::isWaitingForPreview() const
{
    return previewAnswerTimer->isActive();
}

// Ends the wait and says whether there was one. The state is read before the timer stops, because
// the running timer is that state. The result lets callers act once: a second call returns false.
bool ExportDialog::Private::stopWaitingForPreview()
{
    const bool waiting = isWaitingForPreview();
    previewAnswerTimer->stop();
    disconnect(previewFrozenConnection);
    return waiting;
}

// Can be called at any time: the preview is released when a wait was really ended, so done,
// closeEvent and the destructor may each call it in turn.
void ExportDialog::Private::abandonWaitForPreview()
{
    if (stopWaitingForPreview())
        unfreezePreview();
}

void ExportDialog::Private::onPreviewFrozen()
{
    // An answer that comes after the wait was given up starts nothing.
    if (!stopWaitingForPreview())
        return;
    encoder->start();
    updateControls();
}

void ExportDialog::Private::onPreviewSilent()
{
    // A single-shot timer is already inactive when it fires, so stopWaitingForPreview returns
    // false here and abandonWaitForPreview would not release the preview; it is released directly.
    stopWaitingForPreview();
    unfreezePreview();
    showOptionsPage();
    CSystemTools::instance().messageBox(
        QStringLiteral("Не удалось остановить предпросмотр, поэтому экспорт не начат. Попробуйте ещё раз."),
        QStringLiteral("Предупреждение!"), CSystemTools::DefaultIcon, QString(), QString(), QString(), QString(),
        nullptr, q);
}

void ExportDialog::Private::showOptionsPage()
{
    buttons[ActionButton]->setStyleType(AccentedButtonStyle);
    stack->setCurrentWidget(optionsPage);
    q->setMinimizeButtonVisible(false);
    q->retranslateUi();
}

void ExportDialog::Private::unfreezePreview()
{
    if (playercore *preview = host ? host->previewCore() : nullptr)
        preview->unfreeze();
}

void ExportDialog::Private::startExport()
{
    storeChoices();

    // The same dialog can start twice, after a preview that did not answer. Old connections go
    // first, or each encoder signal would be handled twice.
    for (const QMetaObject::Connection &connection : qAsConst(encoderConnections))
        disconnect(connection);
    encoderConnections.clear();
    // Queued handlers run from the event loop of the GUI thread, not inside the encoder's emit, so
    // they may close the dialog or open a box. The two unfreezePreview connections at the end use
    // the default type, which queues across threads and calls directly within one.
    const auto queued = Qt::QueuedConnection;
    encoderConnections << connect(
                              encoder, &mediaencoder::started, this, [this] { updateControls(); }, queued)
                       << connect(
                              encoder, &mediaencoder::paused, this, [this] { updateControls(); }, queued)
                       << connect(
                              encoder, &mediaencoder::completed, this, [this] { onExportCompleted(); }, queued)
                       << connect(
                              encoder, &mediaencoder::canceled, q, [this] { q->close(); }, queued)
                       << connect(
                              encoder, &mediaencoder::estimate, progressRing,
                              [this](qlonglong ms) { progressRing->setTimeLeft(ms); }, queued)
                       << connect(
                              encoder, &mediaencoder::currentTime, this, [this](qlonglong t) { onProgress(t); }, queued)
                       << connect(
                              encoder, &mediaencoder::error, this,
                              [this](const QString &message) { onExportError(message); }, queued)
                       << connect(encoder, &mediaencoder::completed, this, [this] { unfreezePreview(); })
                       << connect(encoder, &mediaencoder::canceled, this, [this] { unfreezePreview(); });

    // Comes before the length below is worked out, since durationLimit is read back from the
    // encoder.
    configureEncoder();
    setCanceling(false);
    IDocumentHost *documents = IDocumentHost::instance();
    Document *document = documents ? documents->currentDocument() : nullptr;
    qint64 length = document ? document->graphicalDuration().ticks() : 0;
    const qint64 limit = encoder->durationLimit();
    // The ring's total is the shorter of project and limit: five minutes under a limit of two give
    // 1,200,000,000 ticks. Without a document it is 0, which onProgress allows for.
    if (limit > 0 && limit < length)
        length = limit;
    progressRing->total = quint64(std::max<qint64>(0, length));
    setPaused(false);

    buttons[ActionButton]->setStyleType(ButtonStyle);
    stack->setCurrentWidget(progressPage);
    // The page has to be current by now, as updateControls goes by it. Neither the encoder nor the
    // wait has begun, so both buttons are off until startWhenPreviewFrozen refreshes them.
    updateControls();
    q->setMinimizeButtonVisible(true);
    setDialogTitle(QString());
    startWhenPreviewFrozen();
}

void ExportDialog::Private::onProgress(qlonglong time)
{
    const quint64 total = progressRing->total;
    // Reports are in ticks like the total: 300,000,000 of 1,200,000,000 gives 0.25 and 25 on the
    // taskbar. A report past the end is held at 1.0, and an empty project stays at 0 instead of
    // dividing by zero.
    double progress = total == 0 ? 0.0 : double(quint64(time)) / double(total);
    progress = std::min(progress, 1.0);
    if (progress != progressRing->progress) {
        if (host)
            host->setTaskbarProgress(int(std::lround(progress * 100.0)));
        progressRing->progress = progress;
        progressRing->update();
    }
    // The first report after a resume shows that the encoder runs again, so the buttons disabled
    // for the resume return.
    if (resumePending) {
        updateControls();
        resumePending = false;
    }
}

void ExportDialog::Private::onExportError(const QString &message)
{
    // The export has ended: its ring goes (and the taskbar's progress with it) before the box, which is
    // centred on the dialog and would stand over the ring's percentage.
    progressRing->hide();
    if (!message.isEmpty())
        CSystemTools::instance().messageBox(message, QStringLiteral("Предупреждение!"), CSystemTools::DefaultIcon,
                                            QString(), QString(), QString(), QString(), nullptr, q);
    // closeEvent turns a close into a question while the encoder runs, so its thread gets up to
    // 2000 ms to end first.
    encoder->waitUntilEnded(ThreadEndWaitMs);
    q->close();
    unfreezePreview();
}

void ExportDialog::Private::onExportCompleted()
{
    // The box is read when the export ends, so the user can change it during the run.
    if (shutdownCheck->isChecked())
        startCountdown();
    else
        showResultPage();
}

void ExportDialog::Private::startCountdown()
{
    // A countdown already running is kept; one that has ended is deleted and replaced.
    if (countdown && countdown->isRunning())
        return;
    delete countdown;
    IExportDialogHost *shell = host;
    countdown = new ShutdownCountdown(
        ProgressDialog::instance(), [shell] { return shell && shell->powerOff(); }, this);
    connect(countdown, &ShutdownCountdown::stopped, this, [this] {
        // Cleared before the second call: onExportCompleted reads the box, and a ticked one would
        // start the countdown again instead of showing the result.
        shutdownCheck->setChecked(false);
        onExportCompleted();
    });
    connect(countdown, &ShutdownCountdown::poweredOff, this, [] {
        QApplication::closeAllWindows();
        QCoreApplication::exit(0);
    });
    countdown->start();
}

void ExportDialog::Private::showResultPage()
{
    q->setMinimizeButtonVisible(false);
    stack->setCurrentWidget(resultPage);
    q->retranslateUi();
    // The stack measures every page, shown or not: the pages left behind give up their height.
    for (QWidget *page : {optionsPage, progressPage}) {
        // Nothing here gives these pages their height back, so the result page is the last one of
        // a dialog.
        page->setFixedHeight(0);
        page->setSizePolicy(page->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    }
    buttons[CancelButton]->hide();
    buttons[ActionButton]->hide();
    buttons[OpenFolderButton]->show();
    // The layouts above the stack keep its old measures until told.
    stack->updateGeometry();
    q->contentPanel()->updateGeometry();
    if (QLayout *layout = q->contentPanel()->layout())
        layout->invalidate();
    if (QLayout *layout = q->layout()) {
        layout->invalidate();
        layout->activate();
    }
    // Position and width stay; the height alone moves to the new hint, now that the layouts are
    // measured afresh.
    QRect target = q->geometry();
    target.setHeight(q->sizeHint().height());
    q->moveAnimated(target, q->isVisible(), animationDuration(), false);
    if (auto *mainWindow = qobject_cast<CWindow *>(CSystemTools::instance().mainWindow())) {
        mainWindow->setForceForeground(false);
        if (host)
            host->alertIfInactive(QStringLiteral("Видео создано!\nПосмотреть результат."));
    }
}

void ExportDialog::Private::askToCancel()
{
    if (host)
        host->setMessageBoxMinimumWidth(false);
    // The export rests while the question is open. wasPaused remembers a pause the user made, so
    // that a refusal does not resume it.
    const bool wasPaused = encoder->isPaused();
    if (!wasPaused)
        encoder->pause();
    const int answer = CSystemTools::instance().messageBox(
        QStringLiteral("Вы уверены, что хотите прервать экспорт проекта?"), QStringLiteral("Важно!"),
        CSystemTools::QuestionIcon, QStringLiteral("Нет"), QStringLiteral("Да"), QString(), QString(), nullptr, q);
    // 2 is the answer of the second button, "Да"; any other result keeps the export.
    if (answer == 2) {
        buttons[CancelButton]->setEnabled(false);
        buttons[ActionButton]->setEnabled(false);
        setCanceling(true);
        // An export that completes before the cancel reaches it must not go on to the countdown.
        shutdownCheck->setChecked(false);
        // The cancel below holds this thread for up to its wait: the user sees the cancelling state
        // painted first, without turning the event loop inside this handler.
        q->repaint();
        // A paused export thread waits on its pause event and sees the cancel only once resumed.
        encoder->start();
        encoder->cancel();
    } else if (!wasPaused) {
        resumePending = true;
        encoder->start();
    }
    if (host)
        host->setMessageBoxMinimumWidth(true);
}

// The window closes at once unless an export is running, releasing a preview it was waiting for.
// During a run the close is refused and becomes a question; after a yes, the window goes when the
// encoder's canceled signal calls close again.
void ExportDialog::closeEvent(QCloseEvent *event)
{
    if (currentPage() != ProgressPage || !d->encoder->isRunning()) {
        d->abandonWaitForPreview();
        CDialog::closeEvent(event);
        return;
    }
    event->ignore();
    d->askToCancel();
}

FileNameLineEdit *ExportDialog::fileNameEdit() const
{
    return d->fileNameRow->editor;
}

FolderLineEdit *ExportDialog::folderEdit() const
{
    return d->folderRow->editor;
}

CComboBase *ExportDialog::formatCombo() const
{
    return d->formatRow->editor;
}

CComboBase *ExportDialog::resolutionCombo() const
{
    return d->resolutionRow->editor;
}

CComboBase *ExportDialog::qualityCombo() const
{
    return d->qualityRow->editor;
}

CComboBase *ExportDialog::frameRateCombo() const
{
    return d->frameRateRow->editor;
}

CComboBase *ExportDialog::durationCombo() const
{
    return d->durationRow->editor;
}

WatermarkSelector *ExportDialog::watermarkSelector() const
{
    return d->watermarkRow->editor;
}

QWidget *ExportDialog::watermarkSettings() const
{
    return d->watermarkSettings;
}

PropertyEditor *ExportDialog::watermarkPositionEditor() const
{
    return d->watermarkPositionEditor;
}

PropertyEditor *ExportDialog::watermarkOpacityEditor() const
{
    return d->watermarkOpacityEditor;
}

ProgressIndicator *ExportDialog::progressRing() const
{
    return d->progressRing;
}

CButton *ExportDialog::shutdownCheck() const
{
    return d->shutdownCheck;
}

CWidgetText *ExportDialog::resultLabel() const
{
    return d->resultLabel;
}

CButton *ExportDialog::dialogButton(int index) const
{
    // Null for an index outside 0 to 3.
    return index >= 0 && index < 4 ? d->buttons[index] : nullptr;
}

ShutdownCountdown *ExportDialog::countdown() const
{
    // Null until a completed export starts the shutdown countdown.
    return d->countdown;
}
