#include "tests/support/x11windowmanager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kvtest {

namespace {

constexpr int StartLimitMs = 20000;

} // namespace

X11WindowManager::X11WindowManager()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_failure = QStringLiteral("needs the xcb platform (scripts/test.sh runs it under xvfb-run)");
        return;
    }
    if (isAnnounced())
        return;
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (openbox.isEmpty()) {
        m_failure = QStringLiteral("openbox is missing (scripts/setup.sh installs it)");
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(openbox, {QStringLiteral("--sm-disable")});
    if (!m_process.waitForStarted(StartLimitMs)) {
        m_failure = QStringLiteral("openbox did not start: ") + m_process.errorString();
        return;
    }
    // Ready once it has put its check window on the root window; each look asks the X server.
    QDeadlineTimer deadline(StartLimitMs);
    while (!isAnnounced()) {
        if (deadline.hasExpired() || m_process.state() != QProcess::Running) {
            m_failure = QStringLiteral("openbox did not announce itself on the root window");
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

X11WindowManager::~X11WindowManager()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

bool X11WindowManager::isAnnounced()
{
    // "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x200007". A window manager that has ended may
    // leave the property behind on the root window: the check window itself must still exist and name
    // itself the same way.
    const QString root = xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("window id # (0x[0-9a-fA-F]+)")).match(root);
    if (!match.hasMatch())
        return false;
    const QString id = match.captured(1);
    return xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains(id);
}

QString X11WindowManager::xprop(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList X11WindowManager::netWmState(quint64 window)
{
    // "_NET_WM_STATE(ATOM) = _NET_WM_STATE_FOCUSED, _NET_WM_STATE_DEMANDS_ATTENTION"
    const QString text = xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    const int equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return {};
    QStringList atoms = text.mid(equals + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &atom : atoms)
        atom = atom.trimmed();
    return atoms;
}

bool X11WindowManager::hasUrgencyHint(quint64 window)
{
    // xprop spells the ICCCM urgency bit of WM_HINTS as "urgency hint bit set".
    return xprop({QStringLiteral("-id"), QString::number(window), QStringLiteral("WM_HINTS")})
        .contains(QStringLiteral("urgency"), Qt::CaseInsensitive);
}

} // namespace kvtest
