/*
 * Counts down on the progress window with a one-second timer, then calls the power-off function
 * given to the constructor. The window's own value is the count, and the timer pointer doubles as
 * the running flag. A cancel click and a failed power-off both end in cancel(), which drops the
 * timer, undoes the width change and emits stopped().
 */
#include "app/export/shutdowncountdown.h"

#include "uilib/csystemtools.h"
#include "uilib/windows/cwindow.h"
#include "widgets/progressdialog.h"

#include <QTimer>

namespace {
constexpr int TickMs = 1000;
constexpr int ExtraWidth = 32;
constexpr int NoMaximumWidth = 16777215;
} // namespace

ShutdownCountdown::ShutdownCountdown(ProgressDialog *window, std::function<bool()> powerOff, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_powerOff(std::move(powerOff))
{
}

ShutdownCountdown::~ShutdownCountdown()
{
    if (m_cancelConnection)
        disconnect(m_cancelConnection);
}

QString ShutdownCountdown::titleFor(int secondsLeft)
{
    return QStringLiteral("Выключение ПК через %1 сек").arg(secondsLeft);
}

bool ShutdownCountdown::isRunning() const
{
    return m_timer != nullptr;
}

void ShutdownCountdown::start()
{
    if (!m_window || m_timer)
        return;
    m_window->reset();
    m_window->setPauseButtonVisible(false);
    m_window->setRange(0, Seconds);
    m_window->setValue(0);
    m_window->setWindowTitle(titleFor(Seconds));
    // Saved first, because setFixedWidth overwrites both the minimum and the maximum width.
    m_minimumWidth = m_window->minimumWidth();
    m_window->setFixedWidth(m_minimumWidth + ExtraWidth);

    m_timer = new QTimer(this);
    m_timer->setInterval(TickMs);
    connect(m_timer, &QTimer::timeout, this, &ShutdownCountdown::tick);
    m_cancelConnection = connect(m_window, &ProgressDialog::cancelClicked, this, [this] {
        if (!m_timer)
            return;
        m_window->finishProgress(0);
        cancel();
    });

    if (auto *mainWindow = qobject_cast<CWindow *>(CSystemTools::instance().mainWindow())) {
        mainWindow->setForceForeground(true);
        mainWindow->showWithStrategy(CWindow::NoChange);
    }
    m_window->startProgress();
    m_timer->start();
}

void ShutdownCountdown::tick()
{
    if (!m_timer || !m_window)
        return;
    const int value = m_window->value() + 1;
    // Ticks 1 to 15 give values 1 to 15 and titles from 14 down to 0; the next gives 16, above the
    // maximum, and falls through to the power-off.
    if (value <= m_window->maximum()) {
        m_window->setValue(value);
        m_window->setWindowTitle(titleFor(m_window->maximum() - value));
        return;
    }
    m_window->finishProgress(0);
    if (m_powerOff && m_powerOff()) {
        // Stopped but not deleted, so isRunning() stays true and another start() returns early.
        m_timer->stop();
        emit poweredOff();
        return;
    }
    cancel();
}

void ShutdownCountdown::cancel()
{
    delete m_timer;
    m_timer = nullptr;
    if (m_cancelConnection)
        disconnect(m_cancelConnection);
    restoreWindow();
    emit stopped();
}

void ShutdownCountdown::restoreWindow()
{
    if (!m_window)
        return;
    // Lifts the cap left by setFixedWidth; without this the window could not grow wider again.
    m_window->setMaximumWidth(NoMaximumWidth);
    m_window->setMinimumWidth(m_minimumWidth);
}
