#include "storage/projectpackage.h"

#include "foundation/systemerror.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <new>
#include <unistd.h>

namespace {

const char packageTag[8] = {'Z', 'E', 'P', ' ', ' ', ' ', ' ', ' '};
const quint64 entryMarker = 0x55AA;

// Header field offsets.
const int sizeOffset = 0;
const int createdOffset = 8;
const int modifiedOffset = 16;
const int reservedOffset = 24;
const int nameOffset = 32;

qint64 readInt64(const char *bytes)
{
    return qFromLittleEndian<qint64>(bytes);
}

void appendInt64(QByteArray &out, qint64 value)
{
    char bytes[8];
    qToLittleEndian<qint64>(value, bytes);
    out.append(bytes, 8);
}

char xorOf(const char *bytes, int count)
{
    char result = 0;
    for (int i = 0; i < count; ++i)
        result = static_cast<char>(result ^ bytes[i]);
    return result;
}

// Not every file system records a birth time; the modification time is then the best stand-in.
qint64 creationMs(const QFileInfo &info)
{
    const QDateTime born = info.birthTime();
    return (born.isValid() ? born : info.lastModified()).toMSecsSinceEpoch();
}

std::unique_ptr<char[]> newBlock()
{
    return std::unique_ptr<char[]>(new (std::nothrow) char[ProjectPackage::blockSize]);
}

} // namespace

ProjectPackage::ProjectPackage() = default;

ProjectPackage::~ProjectPackage()
{
    // A package being written that nobody closed was not finished.
    discard();
}

bool ProjectPackage::open(const QString &path, int mode)
{
    if (m_device)
        return false;
    if (mode != ReadMode && mode != WriteMode)
        return false;
    m_bytesDone.store(0);
    m_mode = mode;
    m_entryModified = QDateTime();
    m_entryCreated = QDateTime();
    m_entrySize = 0;
    m_entryName.clear();
    m_dataStart = -1;
    m_walkState = WalkState::InEntries;

    m_path = path;
    m_writePos = 0;
    m_failure = StorageFailure();

    if (mode == WriteMode) {
        // A folder of that name would only be refused with a reason of Qt's own.
        if (QFileInfo(path).isDir()) {
            m_failure = StorageFailure::system(StorageFailure::CreatePackage, path, EISDIR);
            return false;
        }
        // Written beside the target and renamed into place by close(), so an interrupted export
        // never leaves a half package under the user's chosen name, nor harms a package of that name.
        m_device = std::make_unique<QSaveFile>(path);
        errno = 0;
        if (m_device->open(QIODevice::WriteOnly))
            return true;
        const int error = errno != 0 ? errno : EIO;
        const QString folder = QFileInfo(path).absolutePath();
        m_failure = QFileInfo(folder).isDir()
                        ? StorageFailure::system(StorageFailure::CreatePackage, path, error)
                        : StorageFailure::system(StorageFailure::MissingTargetFolder, folder, error);
        return false;
    }
    m_device = std::make_unique<QFile>(path);
    errno = 0;
    if (!m_device->open(QIODevice::ReadOnly)) {
        m_failure = StorageFailure::system(StorageFailure::OpenPackage, path, errno != 0 ? errno : EIO);
        return false;
    }
    if (!m_device->seek(0) || !readTag()) {
        m_failure = StorageFailure::system(StorageFailure::NotAPackage, path, 0);
        return false;
    }
    // A package's tag with no whole first entry after it: a package cut short.
    if (!readEntryHeader()) {
        m_failure = StorageFailure::damagedPackage(path);
        return false;
    }
    return true;
}

bool ProjectPackage::close()
{
    if (!m_device)
        return true;
    bool ok = true;
    if (auto *saveFile = qobject_cast<QSaveFile *>(m_device.get())) {
        errno = 0;
        ok = saveFile->commit();
        if (!ok)
            m_failure = StorageFailure::system(StorageFailure::ReplacePackage, m_path, errno != 0 ? errno : EIO);
    } else {
        m_device->close();
    }
    m_device.reset();
    return ok;
}

void ProjectPackage::discard()
{
    if (auto *saveFile = qobject_cast<QSaveFile *>(m_device.get()))
        saveFile->cancelWriting();
    close();
}

bool ProjectPackage::readTag()
{
    char tag[8];
    if (!m_device->seek(0) || m_device->read(tag, 8) != 8 || memcmp(tag, packageTag, 8) != 0)
        return false;
    char word[8];
    if (m_device->read(word, 8) != 8)
        return false;
    return readInt64(word) == 0;
}

bool ProjectPackage::readFirstEntry()
{
    if (!m_device || m_mode != ReadMode)
        return false;
    m_walkState = WalkState::InEntries;
    return readTag() && readEntryHeader();
}

bool ProjectPackage::nextEntry()
{
    if (!m_device || m_mode != ReadMode || m_dataStart < 0)
        return false;
    // readEntryHeader accepted this size only when the data fits in the file, so the sum cannot
    // overflow and the walk always moves forward past the header it came from.
    const qint64 next = m_dataStart + m_entrySize;
    if (next == m_device->size()) {
        m_walkState = WalkState::CleanEnd;
        return false;
    }
    if (m_device->seek(next) && readEntryHeader())
        return true;
    m_walkState = WalkState::Damaged;
    m_device->seek(m_dataStart);
    return false;
}

bool ProjectPackage::readEntryHeader()
{
    if (!m_device || m_mode != ReadMode)
        return false;
    const qint64 start = m_device->pos();
    const auto reject = [this, start] {
        m_device->seek(start);
        return false;
    };

    char markerBytes[8];
    if (m_device->read(markerBytes, 8) != 8)
        return reject();
    const quint64 marker = qFromLittleEndian<quint64>(markerBytes);
    if ((marker >> 32) != entryMarker)
        return reject();
    const quint32 length = static_cast<quint32>(marker & 0xFFFFFFFFu);
    const qint64 fileSize = m_device->size();
    if (length < minHeaderLength || length > maxHeaderLength || length > fileSize - m_device->pos())
        return reject();

    const QByteArray header = m_device->read(length);
    if (header.size() != static_cast<int>(length))
        return reject();
    const char *bytes = header.constData();
    if (xorOf(bytes, header.size() - 1) != bytes[header.size() - 1])
        return reject();
    if (readInt64(bytes + reservedOffset) != 0)
        return reject();

    const qint64 size = readInt64(bytes + sizeOffset);
    const qint64 dataStart = start + 8 + length;
    if (size < 0 || size > fileSize - dataStart)
        return reject();

    // The name ends with its zero byte just before the check byte; a header without that zero was
    // damaged, and a check byte that happens to be zero does not end a name.
    const int checkByte = header.size() - 1;
    const int nameEnd = header.indexOf('\0', nameOffset);
    if (nameEnd < 0 || nameEnd >= checkByte)
        return reject();

    m_entrySize = size;
    m_entryCreated = QDateTime::fromMSecsSinceEpoch(readInt64(bytes + createdOffset), Qt::UTC);
    m_entryModified = QDateTime::fromMSecsSinceEpoch(readInt64(bytes + modifiedOffset), Qt::UTC);
    m_entryName = QString::fromUtf8(header.mid(nameOffset, nameEnd - nameOffset));
    m_dataStart = dataStart;
    return true;
}

QByteArray ProjectPackage::readEntryData(qint32 count)
{
    if (!m_device || m_mode != ReadMode || count <= 0)
        return QByteArray();
    // A count taken from the file must not make us allocate more than the file holds.
    const qint64 available = m_device->size() - m_device->pos();
    return m_device->read(qBound<qint64>(0, count, available));
}

bool ProjectPackage::extractEntry(const QString &targetPath)
{
    m_targetWriteError = 0;
    if (!m_device || m_mode != ReadMode || m_dataStart < 0)
        return false;
    if (!m_device->seek(m_dataStart))
        return false;
    qint64 remaining = m_entrySize;
    QFile target(targetPath);
    // Unbuffered: each block is written at once through SystemError, which keeps the system's reason
    // of a failed write (a buffered QFile loses it).
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true; // the caller's probe of the missing file reports it

    bool failed = false;
    const std::unique_ptr<char[]> block = newBlock();
    if (!block)
        failed = true;
    m_failure = StorageFailure();
    while (!failed && remaining > 0) {
        if (takeCancel()) {
            m_failure = StorageFailure::cancelled();
            failed = true;
            break;
        }
        const qint64 got = m_device->read(block.get(), qMin(remaining, blockSize));
        if (got <= 0) {
            m_failure = StorageFailure::system(StorageFailure::ReadPackage, m_path, EIO);
            failed = true;
            break;
        }
        remaining -= got;
        // A failed write of the last block must not pass for success because nothing remains.
        m_targetWriteError = SystemError::writeAll(target.handle(), QByteArray::fromRawData(block.get(), int(got)));
        if (m_targetWriteError != 0) {
            failed = true;
            break;
        }
        m_bytesDone.fetch_add(got);
    }
    if (!target.flush())
        failed = true;
    // On the disk before the file is given its name: a power cut must not leave a named file empty.
    if (!failed && ::fsync(target.handle()) != 0) {
        m_targetWriteError = errno;
        failed = true;
    }
    target.close();
    if (failed || remaining > 0) {
        m_device->seek(m_dataStart);
        return false;
    }
    return true;
}

bool ProjectPackage::addFile(const QString &sourcePath, const QString &entryName)
{
    if (!m_device || m_mode != WriteMode)
        return false;
    m_failure = StorageFailure();
    const QFileInfo info(sourcePath);
    if (!info.exists() || !info.isFile()) {
        m_failure = StorageFailure::system(StorageFailure::ReadMedia, sourcePath, info.exists() ? EISDIR : ENOENT);
        return false;
    }

    const qint64 size = info.size();
    QByteArray header;
    appendInt64(header, size);
    appendInt64(header, creationMs(info));
    appendInt64(header, info.lastModified().toMSecsSinceEpoch());
    appendInt64(header, 0);
    header.append(entryName.toUtf8());
    header.append('\0');
    header.append(xorOf(header.constData(), header.size()));
    // Never write a header that our own reader would refuse.
    if (static_cast<quint32>(header.size()) > maxHeaderLength) {
        m_failure = StorageFailure::system(StorageFailure::WritePackage, m_path, ENAMETOOLONG);
        return false;
    }

    char marker[8];
    qToLittleEndian<quint64>((entryMarker << 32) | static_cast<quint32>(header.size()), marker);

    const qint64 entryStart = m_writePos;
    if (entryStart == 0) {
        const char zeroWord[8] = {};
        if (!writeBytes(packageTag, 8) || !writeBytes(zeroWord, 8))
            return rollBack(entryStart, m_failure);
    }
    if (!writeBytes(marker, 8) || !writeBytes(header.constData(), header.size()))
        return rollBack(entryStart, m_failure);
    if (!copySource(sourcePath, size))
        return rollBack(entryStart, m_failure);
    return true;
}

bool ProjectPackage::writeBytes(const char *bytes, qint64 count)
{
    const int error =
        SystemError::writeAllAt(m_device->handle(), QByteArray::fromRawData(bytes, int(count)), m_writePos);
    if (error != 0) {
        m_failure = StorageFailure::system(StorageFailure::WritePackage, m_path, error);
        return false;
    }
    m_writePos += count;
    return true;
}

bool ProjectPackage::copySource(const QString &sourcePath, qint64 size)
{
    QFile source(sourcePath);
    errno = 0;
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        m_failure = StorageFailure::system(StorageFailure::ReadMedia, sourcePath, errno != 0 ? errno : EIO);
        return false;
    }
    const std::unique_ptr<char[]> block = newBlock();
    if (!block) {
        m_failure = StorageFailure::system(StorageFailure::WritePackage, m_path, ENOMEM);
        return false;
    }
    // The header already promised `size` bytes. A file that grows or shrinks meanwhile (a
    // recording still running, an editor saving) would make the reader misplace every later
    // entry, so any difference fails the entry.
    qint64 copied = 0;
    for (;;) {
        if (takeCancel()) {
            m_failure = StorageFailure::cancelled();
            return false;
        }
        // Read by the descriptor: QFile keeps no errno of a failed read.
        const ssize_t got = ::read(source.handle(), block.get(), size_t(blockSize));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            m_failure = StorageFailure::system(StorageFailure::ReadMedia, sourcePath, errno);
            return false;
        }
        if (got == 0)
            break;
        if (got > size - copied) {
            m_failure = StorageFailure::system(StorageFailure::MediaChanged, sourcePath, 0);
            return false;
        }
        if (!writeBytes(block.get(), got))
            return false;
        copied += got;
        m_bytesDone.fetch_add(got);
    }
    if (copied != size) {
        m_failure = StorageFailure::system(StorageFailure::MediaChanged, sourcePath, 0);
        return false;
    }
    return true;
}

bool ProjectPackage::rollBack(qint64 entryStart, const StorageFailure &failure)
{
    m_failure = failure;
    // Cutting back to where the entry began keeps every earlier entry readable. When even that
    // fails, the package must not be committed at all.
    if (::ftruncate(m_device->handle(), off_t(entryStart)) == 0) {
        m_writePos = entryStart;
    } else if (auto *saveFile = qobject_cast<QSaveFile *>(m_device.get())) {
        saveFile->cancelWriting();
    }
    return false;
}

void ProjectPackage::cancel()
{
    m_cancelFlag.exchange(1);
}

bool ProjectPackage::takeCancel()
{
    int expected = 1;
    return m_cancelFlag.compare_exchange_strong(expected, 0);
}

qint64 ProjectPackage::progress() const
{
    return m_bytesDone.load();
}
