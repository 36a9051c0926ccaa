#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

// Asks the maker's update service for the number of the newest version: one HTTPS GET of its
// "check.php" with the running version, the product id and two digests that name this computer
// without revealing its identifier. A reply that is exactly a version newer than the running one is
// announced with newVersionAvalible; every reply ends with finished(). Without an update host or a
// salt nothing is sent. GUI thread only.
class ProductUpdateChecker : public QObject
{
    Q_OBJECT

public:
    // Replies longer than this are not a version number and are cut off.
    static constexpr int maximumReplyBytes = 256;

    ProductUpdateChecker(const QString &machineId, const QString &productId, const QString &newFeaturesUrl,
                         const QString &downloadUrl, QObject *parent = nullptr);
    ~ProductUpdateChecker() override;

    // The service's host and the digests' salt; the product's build settings unless a caller sets
    // others (a test's own server).
    void setUpdateHost(const QString &host);
    void setSalt(const QString &salt);

    // MD5 of the UTF-8 bytes of the machine id followed by the salt, as 32 lower-case hex digits.
    static QString machineDigest(const QString &machineId, const QString &salt);
    // MD5 of the product id, the machine digest and the salt, as 32 lower-case hex digits.
    static QString requestDigest(const QString &productId, const QString &machineDigest, const QString &salt);
    // The query's address; invalid without a host or a salt.
    QUrl queryUrl() const;

    // Sends one query; a query still under way is given up first. The time-out gives up this one.
    void check(int timeoutMs);

signals:
    void finished();
    void newVersionAvalible(const QString &newVerion, const QString &newFeaturesUrl, const QString &downloadUrl);
    void error(const QString &errorString);

private slots:
    void onReplyFinished();
    void onTimeout();

private:
    class Private;
    std::unique_ptr<Private> d;
};
