#include "app/startup/quitsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The socket pair of the one QuitSignals: the handler writes into [0], the notifier reads [1].
int signalSockets[2] = {-1, -1};
struct sigaction earlierActions[2];

void onQuitSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    // A full socket (thousands of signals unread) drops the byte: one is enough to quit.
    [[maybe_unused]] const ssize_t written = ::send(signalSockets[0], &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    errno = savedErrno;
}

} // namespace

QList<int> QuitSignals::handledSignals()
{
    return {SIGTERM, SIGHUP};
}

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent)
    , m_onSignal(std::move(onSignal))
{
    if (signalSockets[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSockets) != 0) {
        signalSockets[0] = signalSockets[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the quit itself happens on the event loop.
    action.sa_flags = SA_RESTART;
    const QList<int> numbers = handledSignals();
    m_installed = true;
    for (int i = 0; i < numbers.size(); ++i)
        m_installed = ::sigaction(numbers.at(i), &action, &earlierActions[i]) == 0 && m_installed;
}

QuitSignals::~QuitSignals()
{
    if (!m_notifier)
        return;
    const QList<int> numbers = handledSignals();
    for (int i = 0; i < numbers.size(); ++i)
        ::sigaction(numbers.at(i), &earlierActions[i], nullptr);
    delete m_notifier;
    ::close(signalSockets[0]);
    ::close(signalSockets[1]);
    signalSockets[0] = signalSockets[1] = -1;
}

void QuitSignals::readSignals()
{
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = ::recv(signalSockets[1], numbers, sizeof numbers, MSG_DONTWAIT);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i)
            m_onSignal(numbers[i]);
    }
}
