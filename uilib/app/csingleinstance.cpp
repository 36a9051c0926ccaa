#include "uilib/app/csingleinstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

namespace {

constexpr const char *kAck = "ack";

QString socketNameFor(QString id)
{
    QString prefix = id;
    if (id.isEmpty()) {
        id = QCoreApplication::applicationFilePath();
        prefix = id.section(QLatin1Char('/'), -1);
    }
    prefix.remove(QRegularExpression(QStringLiteral("[^a-zA-Z]")));
    prefix.truncate(6);
    const QByteArray bytes = id.toUtf8();
    const quint16 checksum = qChecksum(bytes.constData(), uint(bytes.size()));
    return QStringLiteral("qtsingleapp-") + prefix + QLatin1Char('-') + QString::number(checksum, 16) +
           QLatin1Char('-') + QString::number(::getuid(), 16);
}

} // namespace

CSingleInstance::CSingleInstance(const QString &appId, QObject *parent)
    : QObject(parent)
    , m_socketName(socketNameFor(appId))
{
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A lock is stale only when its process is gone, however long a first instance runs.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        becomePrimary();
}

CSingleInstance::~CSingleInstance() = default;

QString CSingleInstance::lockFilePath() const
{
    return runtimeFolder() + QLatin1Char('/') + m_socketName + QStringLiteral("-lockfile");
}

QString CSingleInstance::serverPath() const
{
    return runtimeFolder() + QLatin1Char('/') + m_socketName;
}

QString CSingleInstance::runtimeFolder()
{
    // The user's runtime folder is private to the user and emptied at log-out, so neither another
    // user nor a lock of an earlier session is ever found there.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).absolutePath();
}

void CSingleInstance::becomePrimary()
{
    m_primary = true;
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Holding the lock means no other instance listens: a socket file left by a killed one is stale.
    QLocalServer::removeServer(serverPath());
    m_server->listen(serverPath());
    connect(m_server.get(), &QLocalServer::newConnection, this, &CSingleInstance::readConnection);
}

void CSingleInstance::readConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QDataStream stream(socket);
            stream.startTransaction();
            QString message;
            stream >> message;
            if (!stream.commitTransaction())
                return; // the rest has not arrived yet
            socket->write(kAck);
            socket->flush();
            Q_EMIT messageReceived(message);
        });
    }
}

bool CSingleInstance::sendMessage(const QString &message, int timeoutMs)
{
    if (m_primary)
        return false;
    // The first instance may hold the lock a moment before it listens: try again until the time is up.
    QLocalSocket socket;
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        socket.connectToServer(serverPath());
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    stream << message;
    socket.write(payload);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < qint64(qstrlen(kAck))) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.read(qstrlen(kAck)) == kAck;
}
