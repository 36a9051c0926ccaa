#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running instance per user and application id. The first instance holds a lock file and listens
// on a local socket; a later one finds the lock held, hands its message (the files it was asked to
// open, say) to the first through the socket and is expected to exit.
//
// Names: the socket is "qtsingleapp-" + up to six letters of the id + "-" + a checksum of the id in hex
// + "-" + the user id in hex; the socket and the lock file (that name + "-lockfile") live in the user's
// runtime folder. A lock left by a killed instance is stale (its process is gone) and is taken over.
class CSingleInstance : public QObject
{
    Q_OBJECT

public:
    // An empty id stands for the application's executable path.
    explicit CSingleInstance(const QString &appId = QString(), QObject *parent = nullptr);
    ~CSingleInstance() override;

    // True when another instance holds the lock (this one is not the first).
    bool isRunning() const { return !m_primary; }
    // From a later instance: delivers the message to the first one and waits up to timeoutMs for its
    // acknowledgement. False when no first instance answered.
    bool sendMessage(const QString &message, int timeoutMs = 5000);

    QString socketName() const { return m_socketName; }
    QString lockFilePath() const;
    // The socket's path: the name in the runtime folder.
    QString serverPath() const;

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    static QString runtimeFolder();
    void becomePrimary();
    void readConnection();

    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    bool m_primary = false;
};
