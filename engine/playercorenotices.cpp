/*
 * Puts up the message boxes that say the program runs without sound. Two of the notices go through
 * the application's quiet-moment timer, and their callbacks capture nothing, so they can outlive
 * this object. A device error gets a single-shot child timer of its own instead. The object name
 * of that timer marks a notice not shown yet, and the pending count finds the timers by it.
 */
#include "engine/playercorenotices.h"

#include "uilib/csystemtools.h"

#include <QTimer>

namespace {

const char *const DeviceErrorTimerName = "deviceErrorNotice";

void showNotice(const QString &text, const QString &title)
{
    // The answer changes nothing: the program goes on silent whatever the user presses.
    CSystemTools::instance().messageBox(text, title, playercorenotices::NoticeIconKind);
}

} // namespace

playercorenotices::playercorenotices(QObject *parent)
    : QObject(parent)
{
}

QString playercorenotices::managerNoticeText()
{
    return QStringLiteral("System audio manager init error. Application will use silent mode.");
}

QString playercorenotices::missingDeviceNoticeText()
{
    return QStringLiteral("Не удаётся найти ранее выбранное аудиоустройство.\nПриложение будет работать в "
                          "бесшумном режиме.");
}

QString playercorenotices::missingDeviceNoticeTitle()
{
    return QStringLiteral("Kelvaron Видео Редактор");
}

QString playercorenotices::deviceErrorNoticeText()
{
    return QStringLiteral("Sound device error. Application will use silent mode.");
}

void playercorenotices::raiseManagerNotice()
{
    CSystemTools::instance().startNotAnnoyingMessageTimer(QString(), QuietMomentIntervalMs,
                                                          [] { showNotice(managerNoticeText(), QString()); });
}

void playercorenotices::raiseMissingDeviceNotice()
{
    CSystemTools::instance().startNotAnnoyingMessageTimer(
        QString(), QuietMomentIntervalMs, [] { showNotice(missingDeviceNoticeText(), missingDeviceNoticeTitle()); });
}

void playercorenotices::raiseDeviceErrorNotice()
{
    // One timer per failure, so that repeated failures are each told.
    auto *timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(DeviceErrorTimerName));
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(DeviceErrorDelayMs);
    // The timer gives up its name before the box opens, so a count taken while the box is up no
    // longer includes this notice. It is deleted later rather than at once because it is still
    // emitting its signal here.
    connect(timer, &QTimer::timeout, this, [timer] {
        timer->deleteLater();
        timer->setObjectName(QString());
        showNotice(deviceErrorNoticeText(), QString());
    });
    timer->start();
}

int playercorenotices::pendingDeviceErrorNotices() const
{
    int pending = 0;
    // Three failures within the delay leave three timers of the same name, and the count is 3.
    for (const QTimer *timer :
         findChildren<QTimer *>(QString::fromLatin1(DeviceErrorTimerName), Qt::FindDirectChildrenOnly))
        pending += timer->isActive() ? 1 : 0;
    return pending;
}
