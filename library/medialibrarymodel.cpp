#include "library/medialibrarymodel.h"

#include "foundation/fileutils.h"
#include "foundation/iprogresswindow.h"
#include "foundation/propertykeys.h"
#include "foundation/time.h"
#include "foundation/timeformat.h"
#include "library/basemediarepository.h"
#include "library/imediaimporter.h"
#include "library/librarydragdata.h"
#include "library/mediafoldermodel.h"
#include "library/mediaitemsuuids.h"
#include "uilib/csystemtools.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QFutureWatcher>
#include <QHash>
#include <QPointer>
#include <QSize>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <atomic>
#include <memory>

namespace {

bool isMediaFile(Enums::ClipType type)
{
    return type == Enums::VideoClip || type == Enums::AudioClip || type == Enums::PhotoClip;
}

bool isPreset(Enums::ClipType type)
{
    return type == Enums::EffectClip || type == Enums::TextClip || type == Enums::TransitionClip;
}

QVariantList toVariantList(const QStringList &list)
{
    QVariantList result;
    result.reserve(list.size());
    for (const QString &s : list)
        result.append(s);
    return result;
}

// What the worker made of the files to prepare.
struct PreparedFiles
{
    QStringList errors;
    QStringList warnings;
    QVector<MediaLibraryItem> items;
};

// The progress window is shown only when adding takes longer than this.
constexpr int ProgressDelayMs = 500;
constexpr int ProgressCloseDelayMs = 100;

// Worker thread: probes the files one by one through the media importer. It never touches the model
// and speaks to the progress window only through its thread-safe calls, and only once the GUI thread
// has shown it for this task (`shown`): the window of a task before may still be closing, with that
// task's cancel in it.
PreparedFiles prepareFiles(const QStringList &paths, const QString &targetFolder, IProgressWindow *dialog,
                           IMediaImporter *importer, std::shared_ptr<const std::atomic_bool> shown)
{
    PreparedFiles result;
    for (int i = 0; i < paths.size(); ++i) {
        if (shown->load() && dialog->threadSafeIsVisible()) {
            // The files after a cancel are neither prepared nor reported.
            if (dialog->wasCanceled())
                break;
            dialog->threadSafeSetWindowTitle(
                QStringLiteral("Идёт импорт! Добавлено файлов: %1 из %2…").arg(i + 1).arg(paths.size()));
            dialog->setValue(i);
        }
        MediaLibraryItem item = newLibraryItem();
        QString error;
        QString warning;
        const bool usable = importer->importMedia(paths.at(i), item, error, warning);
        item.folders.append(targetFolder);
        if (targetFolder != MediaItemsUuids::UsersFolder)
            item.folders.append(MediaItemsUuids::UsersFolder);
        if (!error.isEmpty())
            result.errors.append(error);
        if (!warning.isEmpty())
            result.warnings.append(warning);
        if (usable)
            result.items.append(item);
    }
    return result;
}

// GUI thread: runs the preparation on the global pool and keeps the event loop turning until it is
// done. User input waits during the first half second; once the progress window is up, everything
// is processed so that its cancel button works.
PreparedFiles prepareOnWorker(const QStringList &paths, const QString &targetFolder)
{
    if (paths.isEmpty())
        return PreparedFiles();
    IMediaImporter *importer = IMediaImporter::instance();
    if (!importer) {
        qWarning("No media importer is registered: the files are not added.");
        return PreparedFiles();
    }
    IProgressWindow *dialog = IProgressWindow::instance();
    auto shownForTask = std::make_shared<std::atomic_bool>(false);
    QFuture<PreparedFiles> task =
        QtConcurrent::run(QThreadPool::globalInstance(), prepareFiles, paths, targetFolder, dialog, importer,
                          std::shared_ptr<const std::atomic_bool>(shownForTask));
    // The watcher's finished event and the timer wake the loop below; nothing else needs to.
    QFutureWatcher<PreparedFiles> watcher;
    watcher.setFuture(task);
    QTimer progressDue;
    progressDue.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    progressDue.setTimerType(Qt::PreciseTimer);
    progressDue.start(ProgressDelayMs);
    bool shown = false;
    while (!task.isFinished()) {
        const QEventLoop::ProcessEventsFlags flags = shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
        if (!shown && !progressDue.isActive() && !task.isFinished()) {
            dialog->reset();
            dialog->setPauseButtonVisible(false);
            dialog->setMaximum(paths.size());
            dialog->threadSafeSetWindowTitle(QStringLiteral("Подготовка файлов…"));
            dialog->startProgress();
            shown = true;
            shownForTask->store(true);
        }
    }
    if (shown)
        dialog->finishProgress(ProgressCloseDelayMs);
    return task.result();
}

void showFileListBox(const QString &text, const QStringList &files)
{
    if (files.isEmpty())
        return;
    CSystemTools::instance().messageBox(MediaLibraryModel::formatFileList(text, files), QString(), 7);
}

} // namespace

MediaLibraryModel::MediaLibraryModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_folderModel(new MediaFolderModel(this))
{
    // selectRequest may reach views through queued connections.
    qRegisterMetaType<QVector<QPersistentModelIndex>>("QVector<QPersistentModelIndex>");
}

MediaLibraryModel::~MediaLibraryModel() = default;

void MediaLibraryModel::setRepository(BaseMediaRepository *repository)
{
    if (!repository)
        return;
    m_folderModel->resetFolders(repository);
    // Callers use a fresh model, so no reset is announced for the items.
    closeGap();
    repository->loadItems(m_items);
    recountColorSamples();
}

QModelIndex MediaLibraryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || row < 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex MediaLibraryModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int MediaLibraryModel::rowCount(const QModelIndex &) const
{
    return m_items.size() - m_gapSize;
}

int MediaLibraryModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool MediaLibraryModel::isValidRow(const QModelIndex &index) const
{
    return index.isValid() && index.model() == this && index.row() >= 0 && index.row() < rowCount();
}

QVariant MediaLibraryModel::data(const QModelIndex &index, int role) const
{
    if (!isValidRow(index))
        return QVariant();
    const MediaLibraryItem &item = itemAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case TitleRole:
        return item.displayTitle();
    case Qt::DecorationRole: {
        const QString icon = item.properties.value(PropertyKeys::IconPath).toString();
        return icon.isEmpty() ? QVariant() : QVariant(icon);
    }
    case Qt::ToolTipRole:
        return toolTip(item);
    case UuidRole:
    case ItemUuidRole:
        return item.uuid;
    case ClipTypeRole:
        return static_cast<int>(item.clipType);
    case DurationRole:
        return item.properties.value(PropertyKeys::Duration);
    case FoldersRole:
        return toVariantList(item.folders);
    case FilePathRole:
        return item.file.absoluteFilePath();
    case FileMissingRole:
        return item.fileMissing;
    case IsUsedRole:
        return item.isUsed;
    case TimeAddedRole:
        return item.timeAdded;
    case ImageSizeRole:
        return item.properties.value(PropertyKeys::ImageSize, QSize());
    case RotationRole:
        return item.properties.value(PropertyKeys::Rotation, 0);
    case HasAudioRole:
        return item.properties.value(PropertyKeys::HasAudioSubtrack, false);
    case PropertiesRole:
        return QVariant(item.properties);
    case FavoriteRole:
        return item.folders.contains(MediaItemsUuids::FavoritesFolder);
    case BrushRole:
        return QVariant::fromValue(item.brush);
    case CanPlayRole:
        return item.canPlay;
    case CanPlaceOnTimelineRole:
        if (item.clipType == Enums::AudioClip && !m_audioPlacementAllowed)
            return false;
        return item.canPlaceOnTimeline;
    case CanRenameRole:
        return item.canRename;
    case CanRemoveRole:
        return item.canRemove;
    case CanShowInShellRole:
        return item.canShowInShell;
    case IsMediaFileRole:
        return isMediaFile(item.clipType);
    case IsPresetRole:
        return isPreset(item.clipType);
    case SourcePathRole:
        return item.aliasFilePath.isEmpty() ? item.file.absoluteFilePath() : item.aliasFilePath;
    case PreviewStartRole:
        return item.previewStart;
    case IsVideoRole:
        return item.clipType == Enums::VideoClip;
    case PreviewEnabledRole:
        return item.previewEnabled;
    case AppliedOrderRole:
        return item.appliedOrder;
    default:
        return QVariant();
    }
}

QString MediaLibraryModel::toolTip(const MediaLibraryItem &item) const
{
    if (!item.file.exists()) {
        const QString path = item.file.filePath().isEmpty() ? QString() : item.file.absoluteFilePath();
        if (!path.isEmpty())
            return QDir::toNativeSeparators(path);
        return item.clipType == Enums::ColorClip ? item.displayTitle() : QString();
    }
    if (item.file.filePath().startsWith(QLatin1String(":/")))
        return item.displayTitle();

    QString text = QDir::toNativeSeparators(item.file.absoluteFilePath());
    text += QStringLiteral("\nРазмер файла: ") + sizeText(item.file.size());
    const auto size = item.properties.constFind(PropertyKeys::ImageSize);
    if (size != item.properties.cend() && !size->toSize().isEmpty()) {
        const QSize s = size->toSize();
        text += QStringLiteral("\nРазрешение: %1×%2").arg(s.width()).arg(s.height());
    }
    const auto duration = item.properties.constFind(PropertyKeys::Duration);
    if (duration != item.properties.cend() && duration->isValid() && duration->value<Time>().isValid()) {
        const auto parts = formatTimeParts(duration->value<Time>());
        text += QStringLiteral("\nДлительность: ") + parts.first + QLatin1Char('.') + parts.second;
    }
    return text;
}

Qt::ItemFlags MediaLibraryModel::flags(const QModelIndex &index) const
{
    if (!isValidRow(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    const MediaLibraryItem &item = itemAt(index.row());
    if (item.canRename)
        result |= Qt::ItemIsEditable;
    if (item.clipType != Enums::UndefinedClip)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QStringList MediaLibraryModel::mimeTypes() const
{
    return libraryMimeTypes(LibraryItemListKind);
}

QMimeData *MediaLibraryModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    return libraryItemsMimeData(indexes);
}

bool MediaLibraryModel::canDropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) const
{
    return false;
}

bool MediaLibraryModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &)
{
    return false;
}

bool MediaLibraryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isValidRow(index))
        return false;
    MediaLibraryItem &item = itemAtRow(index.row());
    const QString uuid = item.uuid;
    const bool wasColorSample = isShownColorSample(item);
    if (!writeRole(item, value, role))
        return false;
    if (isShownColorSample(item) != wasColorSample)
        m_colorSampleCount += wasColorSample ? -1 : 1;

    // A receiver of the signals below may change the rows; dataChanged then goes to where the row is.
    const QPersistentModelIndex changed(index);
    if (role == IsUsedRole) {
        const bool unusedRemovedItem = !item.isUsed && item.folders.contains(MediaItemsUuids::RemovedFolder);
        emit isUsedChanged(uuid);
        if (unusedRemovedItem) {
            // Deferred so that the row does not vanish inside the call that marked it unused.
            QTimer::singleShot(0, this, [this, uuid] { dropRemovedItemIfUnused(uuid); });
        }
    } else if (role == FavoriteRole) {
        emit favoritesChanged();
    }

    QVector<int> roles{role};
    if (role == PreviewStartRole || role == PreviewEnabledRole)
        roles.append(Qt::DecorationRole);
    if (changed.isValid())
        emit dataChanged(changed, changed, roles);
    return true;
}

// Stores the value of a writable role; false when the role is read-only or nothing changes.
bool MediaLibraryModel::writeRole(MediaLibraryItem &item, const QVariant &value, int role)
{
    switch (role) {
    case Qt::EditRole:
    case TitleRole:
        if (!item.canRename || value.toString() == item.title)
            return false;
        item.title = value.toString();
        return true;
    case FilePathRole:
        item.file = QFileInfo(value.toString());
        return true;
    case IsUsedRole:
        if (value.toBool() == item.isUsed)
            return false;
        item.isUsed = value.toBool();
        return true;
    case TimeAddedRole:
        if (value.toDateTime() == item.timeAdded)
            return false;
        item.timeAdded = value.toDateTime();
        return true;
    case FavoriteRole: {
        const bool favorite = value.toBool();
        if (favorite == item.folders.contains(MediaItemsUuids::FavoritesFolder))
            return false;
        if (favorite)
            item.folders.append(MediaItemsUuids::FavoritesFolder);
        else
            item.folders.removeAll(MediaItemsUuids::FavoritesFolder);
        return true;
    }
    case CanPlaceOnTimelineRole:
        if (value.toBool() == item.canPlaceOnTimeline)
            return false;
        item.canPlaceOnTimeline = value.toBool();
        return true;
    case CanRemoveRole:
        if (value.toBool() == item.canRemove)
            return false;
        item.canRemove = value.toBool();
        return true;
    case PreviewStartRole:
        if (value.toLongLong() == item.previewStart)
            return false;
        item.previewStart = value.toLongLong();
        return true;
    case PreviewEnabledRole:
        if (value.toBool() == item.previewEnabled)
            return false;
        item.previewEnabled = value.toBool();
        return true;
    case AppliedOrderRole:
        if (value.toInt() == item.appliedOrder)
            return false;
        item.appliedOrder = value.toInt();
        return true;
    default:
        return false;
    }
}

void MediaLibraryModel::dropRemovedItemIfUnused(const QString &uuid)
{
    const int row = rowOf(uuid);
    if (row < 0)
        return;
    if (itemAt(row).isUsed)
        setItemFolder(MoveToFolder, uuid, MediaItemsUuids::RemovedFolder, false);
    else
        removeRow(row);
}

int MediaLibraryModel::rowOf(const QString &uuid) const
{
    // A project's reader looks up the item of every clip: with thousands of both, scanning each
    // time made opening a project grow with their product.
    const auto hint = m_rowHints.constFind(uuid);
    if (hint != m_rowHints.cend() && hint.value() < rowCount() && itemAt(hint.value()).uuid == uuid)
        return hint.value();
    for (int row = 0; row < rowCount(); ++row) {
        if (itemAt(row).uuid == uuid) {
            rebuildRowHints();
            return row;
        }
    }
    return -1;
}

void MediaLibraryModel::rebuildRowHints() const
{
    m_rowHints.clear();
    m_rowHints.reserve(rowCount());
    // The first row of a uuid wins, as the scan finds it.
    for (int row = rowCount() - 1; row >= 0; --row)
        m_rowHints.insert(itemAt(row).uuid, row);
}

void MediaLibraryModel::removeRow(int row)
{
    closeGap();
    beginRemoveRows(QModelIndex(), row, row);
    countColorSample(m_items.at(row), -1);
    m_items.remove(row);
    endRemoveRows();
}

void MediaLibraryModel::moveGapTo(int row)
{
    if (m_gapSize == 0) {
        m_gapStart = row;
        return;
    }
    for (int i = m_gapStart - 1; i >= row; --i)
        m_items[i + m_gapSize] = std::move(m_items[i]);
    for (int i = m_gapStart; i < row; ++i)
        m_items[i] = std::move(m_items[i + m_gapSize]);
    m_gapStart = row;
}

void MediaLibraryModel::dropRowIntoGap(int row)
{
    moveGapTo(row + 1);
    countColorSample(m_items.at(row), -1);
    // The slot joins the gap empty, so the item's strings and hashes go now, not at the close.
    m_items[row] = MediaLibraryItem();
    m_gapStart = row;
    ++m_gapSize;
}

void MediaLibraryModel::closeGap()
{
    if (m_gapSize == 0)
        return;
    const int count = rowCount();
    moveGapTo(count);
    m_items.resize(count);
    m_gapSize = 0;
    m_gapStart = 0;
}

void MediaLibraryModel::mergeItems(const QVector<MediaLibraryItem> &incoming)
{
    closeGap();
    QHash<QString, int> rows;
    for (int row = 0; row < m_items.size(); ++row)
        rows.insert(m_items.at(row).uuid, row);

    beginResetModel();
    // A project's whole library arrives here at its load (100,000 items in the largest): grown item by
    // item, the vector would copy every item again at each of its reallocations.
    m_items.reserve(m_items.size() + incoming.size());
    for (const MediaLibraryItem &item : incoming) {
        const auto found = rows.constFind(item.uuid);
        countColorSample(item, 1);
        if (found != rows.cend()) {
            countColorSample(m_items.at(found.value()), -1);
            m_items[found.value()] = item;
        } else {
            m_items.append(item);
        }
    }
    endResetModel();
}

MediaLibraryItem MediaLibraryModel::item(const QModelIndex &index) const
{
    return isValidRow(index) ? itemAt(index.row()) : MediaLibraryItem();
}

MediaLibraryItem MediaLibraryModel::itemByUuid(const QString &uuid) const
{
    const int row = rowOf(uuid);
    return row >= 0 ? itemAt(row) : MediaLibraryItem();
}

QModelIndex MediaLibraryModel::indexByUuid(const QString &uuid) const
{
    const int row = rowOf(uuid);
    return row >= 0 ? createIndex(row, 0) : QModelIndex();
}

QVariant MediaLibraryModel::dataByUuid(const QString &uuid, int role) const
{
    return data(indexByUuid(uuid), role);
}

int MediaLibraryModel::itemCountInFolder(const QString &folderUuid) const
{
    if (folderUuid.isEmpty())
        return rowCount();
    int count = 0;
    for (int row = 0; row < rowCount(); ++row)
        count += itemAt(row).folders.contains(folderUuid) ? 1 : 0;
    return count;
}

bool MediaLibraryModel::isShownColorSample(const MediaLibraryItem &item)
{
    return item.folders.contains(MediaItemsUuids::ColorSamplesFolder) &&
           !item.folders.contains(MediaItemsUuids::HiddenFolder) &&
           !item.folders.contains(MediaItemsUuids::UsersFolder);
}

void MediaLibraryModel::countColorSample(const MediaLibraryItem &item, int sign)
{
    if (isShownColorSample(item))
        m_colorSampleCount += sign;
}

void MediaLibraryModel::recountColorSamples()
{
    m_colorSampleCount = 0;
    for (int row = 0; row < rowCount(); ++row)
        countColorSample(itemAt(row), 1);
}

qint64 MediaLibraryModel::mediaFilesSize(bool usedOnly) const
{
    qint64 total = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const MediaLibraryItem &item = itemAt(row);
        if (!isMediaFile(item.clipType) || (usedOnly && !item.isUsed))
            continue;
        QFileInfo file = item.file;
        file.refresh();
        if (file.exists())
            total += file.size();
    }
    return total;
}

QSet<QString> MediaLibraryModel::filePathSet() const
{
    QSet<QString> paths;
    for (int row = 0; row < rowCount(); ++row) {
        const MediaLibraryItem &item = itemAt(row);
        if (item.file.filePath().startsWith(QLatin1Char(':')))
            continue;
        const QString path = item.file.canonicalFilePath();
        if (path.isEmpty() || path.startsWith(QLatin1Char(':')))
            continue;
        paths.insert(path.toLower());
    }
    return paths;
}

void MediaLibraryModel::setItemFolder(int mode, const QString &itemUuid, const QString &folderUuid,
                                      bool keepUsersFolder)
{
    const int row = rowOf(itemUuid);
    if (row < 0)
        return;
    MediaLibraryItem &item = itemAtRow(row);
    countColorSample(item, -1);
    bool changed = false;
    if (mode == MoveToFolder) {
        const bool keep = keepUsersFolder && item.folders.contains(MediaItemsUuids::UsersFolder);
        if (!item.folders.isEmpty()) {
            item.folders.clear();
            changed = true;
        }
        if (keep) {
            item.folders.append(MediaItemsUuids::UsersFolder);
            changed = true;
        }
    }
    if (!item.folders.contains(folderUuid)) {
        item.folders.append(folderUuid);
        changed = true;
    }
    countColorSample(item, 1);
    if (!changed)
        return;
    const QModelIndex changedIndex = createIndex(row, 0);
    const QString uuid = item.uuid;
    emit dataChanged(changedIndex, changedIndex, {});
    emit itemFolderChanged(uuid, folderUuid);
}

void MediaLibraryModel::removeItem(const QString &uuid)
{
    const int row = rowOf(uuid);
    if (row < 0)
        return;
    if (itemAt(row).isUsed) {
        // Clips still show it: hide it in the removed-items folder until the last one is gone.
        setItemFolder(MoveToFolder, uuid, MediaItemsUuids::RemovedFolder, false);
        return;
    }
    removeRow(row);
}

void MediaLibraryModel::setUsedMarks(const QSet<QString> &usedUuids)
{
    closeGap();
    for (MediaLibraryItem &item : m_items)
        item.isUsed = usedUuids.contains(item.uuid);
}

void MediaLibraryModel::removeItemsInFolder(const QString &folderUuid)
{
    // One removal signal per item, as a single removal gives; but the rows after each removed one
    // are not shifted every time, which grew with the square of the library: the removed slots
    // gather in a gap that moves down with the removals and closes once at the end.
    for (int row = rowCount() - 1; row >= 0; --row) {
        if (!itemAt(row).folders.contains(folderUuid))
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        dropRowIntoGap(row);
        endRemoveRows();
    }
    closeGap();
}

void MediaLibraryModel::clearAppliedOrder()
{
    closeGap();
    for (MediaLibraryItem &item : m_items)
        item.appliedOrder = -1;
    if (m_items.isEmpty())
        return;
    emit dataChanged(createIndex(0, 0), createIndex(m_items.size() - 1, 0), {Qt::DisplayRole, AppliedOrderRole});
}

QString MediaLibraryModel::formatFileList(const QString &text, const QStringList &list)
{
    constexpr int MaxListed = 10;
    if (list.size() == 1)
        return text.arg(list.first());
    QString lines;
    for (int i = 0; i < list.size() && i < MaxListed; ++i)
        lines += QStringLiteral("\n%1. %2").arg(i + 1).arg(list.at(i));
    if (list.size() > MaxListed)
        lines += QStringLiteral("\n...");
    return text.arg(lines);
}

void MediaLibraryModel::addFiles(const QStringList &paths)
{
    QStringList present;
    QVector<QPersistentModelIndex> presentIndexes;
    QVector<QPersistentModelIndex> selectIndexes;
    QStringList toPrepare;
    QStringList errors;

    closeGap();
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            errors.append(QStringLiteral("%1 (Файл не найден)").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
            continue;
        }
        const auto found = std::find_if(m_items.cbegin(), m_items.cend(),
                                        [&](const MediaLibraryItem &item) { return item.file == info; });
        if (found == m_items.cend()) {
            toPrepare.append(path);
            continue;
        }
        const QPersistentModelIndex index = createIndex(int(found - m_items.cbegin()), 0);
        if (found->folders.contains(MediaItemsUuids::RemovedFolder)) {
            // Removed while clips still showed it: it comes back to the user's folder alone.
            const QString uuid = found->uuid;
            selectIndexes.append(index);
            setData(index, QDateTime::currentDateTime(), TimeAddedRole);
            setItemFolder(MoveToFolder, uuid, MediaItemsUuids::UsersFolder, false);
        } else {
            present.append(QDir::toNativeSeparators(info.absoluteFilePath()));
            presentIndexes.append(index);
        }
    }

    const QPointer<MediaLibraryModel> self(this);
    const PreparedFiles prepared = prepareOnWorker(toPrepare, MediaItemsUuids::UsersFolder);
    if (!self)
        return;
    errors += prepared.errors;

    if (!prepared.items.isEmpty()) {
        closeGap();
        const int first = m_items.size();
        beginInsertRows(QModelIndex(), first, first + prepared.items.size() - 1);
        m_items += prepared.items;
        for (const MediaLibraryItem &item : prepared.items)
            countColorSample(item, 1);
        endInsertRows();
        for (int row = first; row < m_items.size(); ++row)
            selectIndexes.append(createIndex(row, 0));
    }

    if (!selectIndexes.isEmpty())
        emit selectRequest(selectIndexes);
    else if (!presentIndexes.isEmpty())
        emit selectRequest(presentIndexes);

    showFileListBox(QStringLiteral("Следующие файлы уже есть в Медиатеке:\n%1"), present);
    showFileListBox(QStringLiteral("Не удалось открыть следующие документы:\n%1"), errors);
    showFileListBox(QStringLiteral("Файлы были добавлены со следующими ограничениями:\n%1"), prepared.warnings);
}
