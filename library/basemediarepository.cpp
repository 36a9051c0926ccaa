#include "library/basemediarepository.h"

#include "foundation/fileutils.h"
#include "library/mediaitemsuuids.h"
#include "uilib/capplicaiton.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
constexpr QLatin1String UuidsKey("uuids");
constexpr QLatin1String UuidKey("uuid");
} // namespace

BaseMediaRepository::BaseMediaRepository(QObject *parent)
    : QObject(parent)
{
}

BaseMediaRepository::~BaseMediaRepository() = default;

void BaseMediaRepository::updateFavorites(const QVector<MediaLibraryItem> &items)
{
    Q_UNUSED(items)
}

QString BaseMediaRepository::favoritesFilePath(const QString &name)
{
    return CApplicaiton::appDataPath(QStringLiteral("/favorites")) + QLatin1Char('/') + name + QLatin1String(".json");
}

QStringList BaseMediaRepository::favoriteUuids(const QVector<MediaLibraryItem> &items)
{
    QStringList uuids;
    for (const MediaLibraryItem &item : items) {
        if (item.folders.contains(MediaItemsUuids::FavoritesFolder))
            uuids << item.uuid;
    }
    return uuids;
}

QStringList BaseMediaRepository::loadFavorites(const QString &name) const
{
    QFile file(favoritesFilePath(name));
    if (!file.exists() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(file.readAll()).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    QStringList uuids;
    const QJsonArray entries = doc.object().value(UuidsKey).toArray();
    for (const QJsonValue &entry : entries)
        uuids << entry.toObject().value(UuidKey).toString();
    return uuids;
}

bool BaseMediaRepository::saveFavorites(const QStringList &uuids, const QString &name)
{
    QJsonArray entries;
    for (const QString &uuid : uuids)
        entries.append(QJsonObject{{UuidKey, uuid}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{UuidsKey, entries}}).toJson(QJsonDocument::Indented);

    // Written beside the old file and renamed over it, so a crash or a full disk never leaves the user
    // with half a favourites list. An empty list still writes a file holding an empty "uuids" array.
    // Unbuffered: a buffered write of a short list reports success before anything reaches the disk,
    // and a flush that then stops short at a full disk still lets the commit go through.
    const QString path = favoritesFilePath(name);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning("Favourites not saved to %s: %s", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    return true;
}
