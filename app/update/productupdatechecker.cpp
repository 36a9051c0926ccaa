#include "app/update/productupdatechecker.h"

#include "app/startup/productsettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVector>
#include <QVersionNumber>

namespace {

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// The version a reply names, normalised ("01.2" is 1.2); null unless the whole trimmed text is one:
// numbers of decimal digits joined by single dots. Read here rather than through the suffix index of
// QVersionNumber::fromString: Qt 5.15 declares that function pure although it writes the index, and an
// optimising GCC then takes the index as never written.
QVersionNumber versionOfReply(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    QVector<int> segments;
    for (const QStringRef &part : text.splitRef(QLatin1Char('.'))) {
        // Nine digits always fit an int.
        if (part.isEmpty() || part.size() > 9)
            return QVersionNumber();
        for (const QChar digit : part) {
            if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
                return QVersionNumber();
        }
        segments.append(part.toInt());
    }
    return QVersionNumber(segments);
}

} // namespace

class ProductUpdateChecker::Private
{
public:
    ProductUpdateChecker *q = nullptr;
    QPointer<QNetworkAccessManager> networkManager;
    QPointer<QNetworkReply> reply;
    QTimer timeoutTimer;
    QString machineId;
    QString productId;
    QString newFeaturesUrl;
    QString downloadUrl;
    QString updateHost = ProductSettings::updateHost();
    QString salt = ProductSettings::digestSalt();
};

ProductUpdateChecker::ProductUpdateChecker(const QString &machineId, const QString &productId,
                                           const QString &newFeaturesUrl, const QString &downloadUrl, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->machineId = machineId;
    d->productId = productId;
    d->newFeaturesUrl = newFeaturesUrl;
    d->downloadUrl = downloadUrl;
    d->timeoutTimer.setSingleShot(true);
    connect(&d->timeoutTimer, &QTimer::timeout, this, &ProductUpdateChecker::onTimeout);
}

ProductUpdateChecker::~ProductUpdateChecker()
{
    if (d->reply)
        d->reply->disconnect(this);
}

void ProductUpdateChecker::setUpdateHost(const QString &host)
{
    d->updateHost = host;
}

void ProductUpdateChecker::setSalt(const QString &salt)
{
    d->salt = salt;
}

QString ProductUpdateChecker::machineDigest(const QString &machineId, const QString &salt)
{
    return md5Hex(machineId + salt);
}

QString ProductUpdateChecker::requestDigest(const QString &productId, const QString &machineDigest, const QString &salt)
{
    return md5Hex(productId + machineDigest + salt);
}

QUrl ProductUpdateChecker::queryUrl() const
{
    if (d->updateHost.isEmpty() || d->salt.isEmpty())
        return QUrl();
    // Always HTTPS: the host is a name (with a port at most), never a scheme or a path of its own.
    QUrl url(QStringLiteral("https://") + d->updateHost + QStringLiteral("/check.php"));
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.path() != QLatin1String("/check.php"))
        return QUrl();
    const QString mid = machineDigest(d->machineId, d->salt);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("kvs"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("pid"), d->productId);
    query.addQueryItem(QStringLiteral("mid"), mid);
    query.addQueryItem(QStringLiteral("h"), requestDigest(d->productId, mid, d->salt));
    query.addQueryItem(QStringLiteral("ver"), QCoreApplication::applicationVersion());
    url.setQuery(query);
    return url;
}

void ProductUpdateChecker::check(int timeoutMs)
{
    const QUrl url = queryUrl();
    if (!url.isValid())
        return;
    if (d->reply) {
        // The earlier query is given up: its end is reported as any failed one.
        d->reply->abort();
    }
    if (!d->networkManager)
        d->networkManager = new QNetworkAccessManager(this);
    QNetworkReply *reply = d->networkManager->get(QNetworkRequest(url));
    d->reply = reply;
    // A version number is a few bytes: a longer answer is not one, and is not taken in whole.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maximumReplyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &ProductUpdateChecker::onReplyFinished);
    d->timeoutTimer.start(timeoutMs);
}

void ProductUpdateChecker::onReplyFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    if (reply == d->reply) {
        d->timeoutTimer.stop();
        d->reply.clear();
    }
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->read(maximumReplyBytes + 1);
        const QVersionNumber offered = body.size() <= maximumReplyBytes ? versionOfReply(body) : QVersionNumber();
        const QVersionNumber running = QVersionNumber::fromString(QCoreApplication::applicationVersion());
        if (!offered.isNull() && QVersionNumber::compare(offered, running) > 0)
            emit newVersionAvalible(offered.toString(), d->newFeaturesUrl, d->downloadUrl);
    }
    reply->deleteLater();
    emit finished();
}

void ProductUpdateChecker::onTimeout()
{
    if (d->reply)
        d->reply->abort();
}
