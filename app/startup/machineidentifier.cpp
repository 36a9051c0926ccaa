/*
 * Prefers the id Qt reports and, where that is empty, returns the host name's SHA-1 as 40 hex
 * digits.
 */
#include "app/startup/machineidentifier.h"

#include <QCryptographicHash>
#include <QSysInfo>

QString machineIdentifier()
{
    const QByteArray machineId = QSysInfo::machineUniqueId();
    if (!machineId.isEmpty())
        return QString::fromLatin1(machineId);
    return QString::fromLatin1(
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Sha1).toHex());
}
