#include "widgets/progressdialog.h"

#include "uilib/csystemtools.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/metroprogressbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

namespace {

QPointer<ProgressDialog> &sharedInstance()
{
    static QPointer<ProgressDialog> dialog;
    return dialog;
}

const char *const PauseText = "Приостановить";
const char *const ResumeText = "Запустить";
const char *const CancelText = "Отменить";

constexpr int BarStyle = 1052;
constexpr int ButtonStyle = 1001;
constexpr int SpacingAboveBar = 17;

// Hands a call made on another thread to the dialog's thread (queued, in order) and tells whether it
// did; on the dialog's own thread the caller goes on and acts at once.
template<typename Call> bool postedToGuiThread(QObject *dialog, Call call)
{
    if (QThread::currentThread() == dialog->thread())
        return false;
    QMetaObject::invokeMethod(dialog, call, Qt::QueuedConnection);
    return true;
}

// Runs a query on the dialog's thread and waits for the answer.
template<typename T, typename Query> T askGuiThread(QObject *dialog, Query query)
{
    T answer{};
    QMetaObject::invokeMethod(dialog, query, Qt::BlockingQueuedConnection, &answer);
    return answer;
}

} // namespace

ProgressDialog *ProgressDialog::instance()
{
    QPointer<ProgressDialog> &dialog = sharedInstance();
    if (!dialog)
        dialog = new ProgressDialog(CSystemTools::instance().mainWindow());
    return dialog;
}

void ProgressDialog::releaseInstance()
{
    delete sharedInstance().data();
}

ProgressDialog::ProgressDialog(QWidget *parent)
    : CDialog(parent, Default, true)
{
    QWidget *content = contentPanel();
    auto *column = qobject_cast<QVBoxLayout *>(content->layout());
    if (!column) {
        column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    column->addStretch();
    column->addSpacing(SpacingAboveBar);
    m_bar = new MetroProgressBar(BarStyle, content);
    m_bar->setTextVisible(false);
    column->addWidget(m_bar);
    column->addStretch();

    m_pauseButton = new CButton(ButtonStyle, this);
    m_cancelButton = new CButton(ButtonStyle, this);
    addButton(PauseButton, m_pauseButton);
    addButton(CancelButton, m_cancelButton);

    m_finishTimer.setSingleShot(true);
    // A coarse timer may fire 5 % early, and the window promises its minimum time on screen.
    m_finishTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_finishTimer, &QTimer::timeout, this, [this] { finishProgress(0); });

    retranslateUi();
    reset();
    applyStyle();

    connect(this, &CWidgetBase::showed, this, [this] { m_bar->setTaskbarProgressEnabled(true); });
    connect(this, &CWidgetBase::hided, this, [this] {
        m_bar->setTaskbarProgressEnabled(false);
        restoreWaitCursor();
    });
}

ProgressDialog::~ProgressDialog()
{
    restoreWaitCursor();
}

bool ProgressDialog::onGuiThread() const
{
    return QThread::currentThread() == thread();
}

void ProgressDialog::reset()
{
    if (postedToGuiThread(this, [this] { reset(); }))
        return;
    // A delayed finish of the task before must not close the window of the next one.
    m_finishTimer.stop();
    restoreWaitCursor();
    m_canceled = false;
    m_paused = false;
    m_idle = true;
    m_closing = false;
    m_pauseButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    m_bar->setEnabled(true);
    m_bar->setValue(0);
    m_bar->setRange(0, 0);
    m_bar->setState(CProgressBar::Indeterminate);
    m_bar->update();
    updatePauseText();
}

int ProgressDialog::minimum()
{
    if (!onGuiThread())
        return askGuiThread<int>(this, [this] { return minimum(); });
    return m_bar->minimum();
}

void ProgressDialog::setMinimum(int min)
{
    if (postedToGuiThread(this, [this, min] { setMinimum(min); }))
        return;
    m_bar->setState(min == m_bar->maximum() ? CProgressBar::Indeterminate : CProgressBar::Normal);
    m_bar->setMinimum(min);
}

int ProgressDialog::maximum()
{
    if (!onGuiThread())
        return askGuiThread<int>(this, [this] { return maximum(); });
    return m_bar->maximum();
}

void ProgressDialog::setMaximum(int max)
{
    if (postedToGuiThread(this, [this, max] { setMaximum(max); }))
        return;
    m_bar->setState(max == m_bar->minimum() ? CProgressBar::Indeterminate : CProgressBar::Normal);
    m_bar->setMaximum(max);
}

void ProgressDialog::setRange(int min, int max)
{
    if (postedToGuiThread(this, [this, min, max] { setRange(min, max); }))
        return;
    m_bar->setState(min == max ? CProgressBar::Indeterminate : CProgressBar::Normal);
    m_bar->setRange(min, max);
}

void ProgressDialog::setMessage(const QString &value)
{
    // The window has no message line; the call is kept for the jobs that send one.
    Q_UNUSED(value)
}

void ProgressDialog::setPauseButtonVisible(bool visible)
{
    if (postedToGuiThread(this, [this, visible] { setPauseButtonVisible(visible); }))
        return;
    if (m_pauseButton->isVisibleTo(this) == visible)
        return;
    m_pauseButton->setVisible(visible);
    applyStyle();
}

void ProgressDialog::setCancelButtonEnabled(bool canCancel)
{
    if (postedToGuiThread(this, [this, canCancel] { setCancelButtonEnabled(canCancel); }))
        return;
    // A cancel already pressed is not taken back: the button stays disabled until reset.
    if (m_cancelButton->isEnabled())
        m_cancelButton->setEnabled(canCancel);
}

void ProgressDialog::startProgress()
{
    if (postedToGuiThread(this, [this] { startProgress(); }))
        return;
    m_finishTimer.stop();
    m_idle = false;
    // A task that takes over the window of the last one while it closes gets its buttons back.
    if (m_closing && !m_canceled) {
        m_pauseButton->setEnabled(true);
        m_cancelButton->setEnabled(true);
    }
    m_closing = false;
    showDialog(CenteredOnParent);
}

int ProgressDialog::value()
{
    if (!onGuiThread())
        return askGuiThread<int>(this, [this] { return value(); });
    return m_bar->value();
}

void ProgressDialog::setValue(int val)
{
    if (postedToGuiThread(this, [this, val] { setValue(val); }))
        return;
    m_bar->setState(CProgressBar::Normal);
    m_bar->setValue(val);
}

void ProgressDialog::finishProgress(int msecDelay)
{
    if (postedToGuiThread(this, [this, msecDelay] { finishProgress(msecDelay); }))
        return;
    if (msecDelay > 0) {
        // The job is over and the window only stays for the user to see its end: a cancel or a pause
        // pressed now would reach nothing but the next job, which may find the window still up.
        m_idle = true;
        m_closing = true;
        m_pauseButton->setEnabled(false);
        m_cancelButton->setEnabled(false);
        m_finishTimer.start(msecDelay);
        return;
    }
    m_finishTimer.stop();
    m_idle = true;
    close();
}

void ProgressDialog::finishProgress()
{
    finishProgress(0);
}

bool ProgressDialog::wasCanceled()
{
    if (!onGuiThread())
        return askGuiThread<bool>(this, [this] { return wasCanceled(); });
    return m_canceled;
}

bool ProgressDialog::wasPaused()
{
    if (!onGuiThread())
        return askGuiThread<bool>(this, [this] { return wasPaused(); });
    return m_paused;
}

bool ProgressDialog::threadSafeIsVisible()
{
    if (!onGuiThread())
        return askGuiThread<bool>(this, [this] { return threadSafeIsVisible(); });
    // A window that only waits out its delayed finish shows no job any more: the next job does not
    // take it, or a cancel pressed in it, for its own.
    return isVisible() && !m_closing;
}

void ProgressDialog::threadSafeSetWindowTitle(const QString &value)
{
    if (postedToGuiThread(this, [this, value] { threadSafeSetWindowTitle(value); }))
        return;
    // The title bar follows the window title (see event()).
    setWindowTitle(value);
}

CProgressBar::State ProgressDialog::barState() const
{
    return m_bar->state();
}

int ProgressDialog::pendingFinishMs() const
{
    return m_finishTimer.isActive() ? m_finishTimer.remainingTime() : -1;
}

void ProgressDialog::done(int result)
{
    switch (result) {
    case CancelButton:
        cancel();
        break;
    case PauseButton:
        togglePause();
        break;
    default:
        CDialog::done(result);
        break;
    }
}

void ProgressDialog::cancel()
{
    if (m_canceled)
        return;
    if (!m_waitCursorSet) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_waitCursorSet = true;
    }
    m_canceled = true;
    m_cancelButton->setEnabled(false);
    m_pauseButton->setEnabled(false);
    m_bar->setState(CProgressBar::Indeterminate);
    Q_EMIT cancelClicked();
}

void ProgressDialog::togglePause()
{
    if (m_paused) {
        m_paused = false;
        Q_EMIT resumeClicked();
    } else {
        m_paused = true;
        m_bar->setState(CProgressBar::Paused);
        Q_EMIT pauseClicked();
    }
    m_bar->setEnabled(!m_paused);
    updatePauseText();
}

void ProgressDialog::restoreWaitCursor()
{
    if (!m_waitCursorSet)
        return;
    m_waitCursorSet = false;
    QApplication::restoreOverrideCursor();
}

void ProgressDialog::updatePauseText()
{
    m_pauseButton->setText(QString::fromUtf8(m_paused ? ResumeText : PauseText));
}

void ProgressDialog::retranslateUi()
{
    CDialog::retranslateUi();
    updatePauseText();
    m_cancelButton->setText(QString::fromUtf8(CancelText));
}

bool ProgressDialog::event(QEvent *event)
{
    // Callers that set the window title directly see it in the title bar too.
    if (event->type() == QEvent::WindowTitleChange)
        setTitle(windowTitle());
    return CDialog::event(event);
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!m_idle)
        cancel();
    // A running job keeps the window until it calls finishProgress.
    if (m_idle)
        event->accept();
    else
        event->ignore();
}
