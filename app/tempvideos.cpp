/*
 * Keeps one folder of stream copies in step with the current project. An update first drops the
 * copies if the record names another project, then gathers the library's "mts" files by path,
 * remuxes those without a usable copy one after another, and records the project last.
 */
#include "app/tempvideos.h"

#include "engine/import/ffmpegremuxer.h"
#include "library/medialibrarymodel.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <QTimer>
#include <QUuid>

namespace {

const QString CurrentFileName = QStringLiteral(".current");

} // namespace

TempVideos::TempVideos(const QString &folder)
    : m_folder(folder)
{
}

QString TempVideos::copyName(const QString &itemUuid)
{
    // Parsing makes spellings of one uuid equal: with or without braces, in either case, they give
    // the same file name.
    const QUuid uuid(itemUuid);
    if (uuid.isNull())
        return QString();
    return uuid.toString() + QStringLiteral(".mp4");
}

void TempVideos::update(const QString &documentUuid, const QAbstractItemModel *library,
                        const std::function<void()> &remuxStarting)
{
    if (!QDir().mkpath(m_folder) || !QFileInfo(m_folder).isDir())
        return;

    // Without the null test, a missing record and a documentUuid that does not parse would compare
    // equal, both being null, and the old copies would stay.
    const QUuid recorded(recordedDocumentUuid());
    if (recorded.isNull() || recorded != QUuid(documentUuid))
        removeCopies();

    // A file listed twice is copied once, under the uuid of its last row.
    QMap<QString, QString> uuidByPath;
    for (int row = 0; library && row < library->rowCount(); ++row) {
        const QModelIndex index = library->index(row, 0);
        const QFileInfo file(index.data(MediaLibraryModel::FilePathRole).toString());
        if (file.exists() && file.suffix().compare(QLatin1String("mts"), Qt::CaseInsensitive) == 0)
            uuidByPath.insert(file.absoluteFilePath(), index.data(MediaLibraryModel::UuidRole).toString());
    }

    for (auto it = uuidByPath.cbegin(); it != uuidByPath.cend(); ++it) {
        const QString name = copyName(it.value());
        if (name.isEmpty())
            continue;
        const QFileInfo target(m_folder + QLatin1Char('/') + name);
        // A copy of 4096 bytes is made again, one of 4097 is kept.
        if (target.exists() && target.size() > IncompleteCopyBytes)
            continue;
        if (remuxStarting)
            remuxStarting();
        remux(it.key(), target.filePath());
    }

    // Written after the copies: if the process ends while a new project's copies are being made,
    // the record does not name that project yet, and its next update starts by removing them.
    writeCurrent(documentUuid);
}

QString TempVideos::recordedDocumentUuid() const
{
    QFile file(m_folder + QLatin1Char('/') + CurrentFileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QTextStream(&file).readLine();
}

void TempVideos::removeCopies()
{
    const QDir folder(m_folder);
    // The record survives this, since ".current" does not match the pattern.
    const QStringList copies = folder.entryList({QStringLiteral("*.mp4")}, QDir::Files | QDir::Hidden);
    for (const QString &copy : copies)
        QFile::remove(folder.filePath(copy));
}

void TempVideos::writeCurrent(const QString &documentUuid)
{
    QFile file(m_folder + QLatin1Char('/') + CurrentFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream(&file) << documentUuid;
}

void TempVideos::remux(const QString &source, const QString &target)
{
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setInterval(RemuxTimeoutMs);
    auto *remuxer = new ffmpegremuxer(source, target);
    QObject::connect(remuxer, &ffmpegremuxer::done, &loop, &QEventLoop::quit);
    QObject::connect(remuxer, &ffmpegremuxer::failed, &loop, &QEventLoop::quit);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start();
    remuxer->run();
    // Whichever comes first of done, failed and the 20-second timeout ends the wait. The outcome
    // is not reported; the next update judges the copy by its size.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A copy still running is ended and its partial output removed.
    remuxer->disconnect();
    delete remuxer;
}
