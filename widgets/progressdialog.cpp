#include "widgets/progressdialog.h"

#include "uilib/csystemtools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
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
    : QDialog(parent)
{
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addSpacing(17);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pauseButton = new QPushButton(this);
    m_cancelButton = new QPushButton(this);
    m_pauseButton->setAutoDefault(false);
    m_cancelButton->setAutoDefault(false);
    buttons->addWidget(m_pauseButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);

    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressDialog::onCancelPressed);
    connect(m_pauseButton, &QPushButton::clicked, this, &ProgressDialog::onPausePressed);
    retranslate();
    reset();
}

ProgressDialog::~ProgressDialog()
{
    if (m_waitCursorSet)
        QApplication::restoreOverrideCursor();
}

bool ProgressDialog::onGuiThread() const
{
    return QThread::currentThread() == thread();
}

void ProgressDialog::reset()
{
    if (postedToGuiThread(this, [this] { reset(); }))
        return;
    m_canceled = false;
    m_paused = false;
    m_idle = true;
    m_pauseButton->setEnabled(true);
    m_cancelButton->setEnabled(true);
    m_bar->setEnabled(true);
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    setBarState(BarState::Indeterminate);
    m_pauseButton->setText(QString::fromUtf8(PauseText));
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
    setBarState(min == m_bar->maximum() ? BarState::Indeterminate : BarState::Normal);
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
    setBarState(max == m_bar->minimum() ? BarState::Indeterminate : BarState::Normal);
    m_bar->setMaximum(max);
}

void ProgressDialog::setRange(int min, int max)
{
    if (postedToGuiThread(this, [this, min, max] { setRange(min, max); }))
        return;
    setBarState(min == max ? BarState::Indeterminate : BarState::Normal);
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
    if (m_pauseButton->isVisibleTo(this) != visible)
        m_pauseButton->setVisible(visible);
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
    m_idle = false;
    show();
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
    setBarState(BarState::Normal);
    m_bar->setValue(val);
}

void ProgressDialog::finishProgress(int msecDelay)
{
    if (postedToGuiThread(this, [this, msecDelay] { finishProgress(msecDelay); }))
        return;
    if (msecDelay > 0) {
        QTimer::singleShot(msecDelay, this, [this] { finishProgress(0); });
        return;
    }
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
    return isVisible();
}

void ProgressDialog::threadSafeSetWindowTitle(const QString &value)
{
    if (postedToGuiThread(this, [this, value] { threadSafeSetWindowTitle(value); }))
        return;
    setWindowTitle(value);
}

void ProgressDialog::onCancelPressed()
{
    if (m_canceled)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_waitCursorSet = true;
    m_canceled = true;
    m_cancelButton->setEnabled(false);
    m_pauseButton->setEnabled(false);
    setBarState(BarState::Indeterminate);
    Q_EMIT cancelClicked();
}

void ProgressDialog::onPausePressed()
{
    if (m_paused) {
        m_paused = false;
        Q_EMIT resumeClicked();
    } else {
        m_paused = true;
        setBarState(BarState::Paused);
        Q_EMIT pauseClicked();
    }
    m_bar->setEnabled(!m_paused);
    m_pauseButton->setText(QString::fromUtf8(m_paused ? ResumeText : PauseText));
}

void ProgressDialog::setBarState(BarState state)
{
    m_barState = state;
}

void ProgressDialog::retranslate()
{
    m_pauseButton->setText(QString::fromUtf8(m_paused ? ResumeText : PauseText));
    m_cancelButton->setText(QString::fromUtf8(CancelText));
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    if (!m_idle)
        onCancelPressed();
    // A running job keeps the window until it calls finishProgress.
    if (m_idle)
        event->accept();
    else
        event->ignore();
}

void ProgressDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
}

void ProgressDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (m_waitCursorSet) {
        QApplication::restoreOverrideCursor();
        m_waitCursorSet = false;
    }
}
