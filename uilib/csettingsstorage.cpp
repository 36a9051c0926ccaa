#include "uilib/csettingsstorage.h"

#include "uilib/capplicaiton.h"
#include "uilib/settingsfilewriter.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString &firstRunKey()
{
    static const QString key = QStringLiteral("FirstRun");
    return key;
}

const QString &updateCheckerEnabledKey()
{
    static const QString key = QStringLiteral("updateCheckerEnabled");
    return key;
}

const QString &registerAsDefaultAppKey()
{
    static const QString key = QStringLiteral("registerAsDefaultApp");
    return key;
}

} // namespace

CSettingsStorage::CSettingsStorage(const QString &fileName, QSettings::Format format, QObject *parent)
    : QSettings(fileName, format, parent)
    , m_fileWriter(std::make_unique<SettingsFileWriter>(QSettings::fileName(), format, [this](bool ok) {
        QMetaObject::invokeMethod(
            this, [this, ok] { onFileWritten(ok); }, Qt::QueuedConnection);
    }))
{
    const bool firstRun = readValue(firstRunKey(), true);
    if (auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
        application->setFirstRun(firstRun);
}

CSettingsStorage::~CSettingsStorage()
{
    beginGroup(QString());
    QSettings::setValue(firstRunKey(), false);
    endGroup();
    // One sync for everything set so far, finished by the writer before it goes; QSettings' own flush
    // at its end then finds the file current and only looks at it.
    m_fileWriter->requestSync();
    m_fileWriter.reset();
}

bool CSettingsStorage::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return QSettings::event(event);
    // Qt asks no other sync of this object until one of its own runs: the writer's answer rearms it.
    askFileSync();
    return true;
}

void CSettingsStorage::setValue(const QString &key, const QVariant &value)
{
    QSettings::setValue(key, value);
    if (m_syncAsked)
        m_writtenSinceAsked = true;
    else if (m_writeFailed)
        askFileSync();
}

void CSettingsStorage::storeValue(QSettings *settings, const QString &key, const QVariant &value)
{
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
        storage->setValue(key, value);
    else if (settings)
        settings->setValue(key, value);
}

void CSettingsStorage::askFileSync()
{
    m_syncAsked = true;
    m_writtenSinceAsked = false;
    m_fileWriter->requestSync();
}

void CSettingsStorage::onFileWritten(bool ok)
{
    if (m_writtenSinceAsked) {
        askFileSync();
        return;
    }
    m_syncAsked = false;
    // After a failed write the values are still pending in memory: a sync here would try the disk on
    // this thread. The next write through this class asks the writer again, and the destructor too.
    m_writeFailed = !ok;
    if (!ok)
        return;
    // The file holds everything written so far, so QSettings' sync only compares the file's size and
    // time and clears the flag that lets Qt ask for the next sync after a write.
    QSettings::sync();
}

void CSettingsStorage::load()
{
    const bool updateChecker = readValue(updateCheckerEnabledKey(), true);
    if (updateChecker != m_updateCheckerEnabled) {
        m_updateCheckerEnabled = updateChecker;
        emit updateCheckerEnabledChanged(updateChecker);
    }
    const bool registerDefault = readValue(registerAsDefaultAppKey(), true);
    if (registerDefault != m_registerAsDefaultApp) {
        m_registerAsDefaultApp = registerDefault;
        emit registerAsDefaultAppChanged(registerDefault);
    }
}

void CSettingsStorage::store()
{
    beginGroup(QString());
    setValue(updateCheckerEnabledKey(), m_updateCheckerEnabled);
    setValue(registerAsDefaultAppKey(), m_registerAsDefaultApp);
    endGroup();
}

bool CSettingsStorage::updateCheckerEnabled() const
{
    return m_updateCheckerEnabled;
}

void CSettingsStorage::setUpdateCheckerEnabled(bool enabled)
{
    m_updateCheckerEnabled = enabled;
    if (writeValue(updateCheckerEnabledKey(), enabled))
        emit updateCheckerEnabledChanged(enabled);
}

QString CSettingsStorage::updateCheckerShowedVersion() const
{
    return readValue(QStringLiteral("updateCheckerShowedVersion"), QString());
}

void CSettingsStorage::setUpdateCheckerShowedVersion(const QString &version)
{
    if (writeValue(QStringLiteral("updateCheckerShowedVersion"), version))
        emit updateCheckerShowedVersionChanged(version);
}

bool CSettingsStorage::registerAsDefaultApp() const
{
    return m_registerAsDefaultApp;
}

void CSettingsStorage::setRegisterAsDefaultApp(bool enabled)
{
    m_registerAsDefaultApp = enabled;
    if (writeValue(registerAsDefaultAppKey(), enabled))
        emit registerAsDefaultAppChanged(enabled);
}

QString CSettingsStorage::lastOpenFilePath() const
{
    return readValue(QStringLiteral("lastOpenFilePath"), defaultDesktopPath());
}

void CSettingsStorage::setLastOpenFilePath(const QString &path)
{
    if (writeValue(QStringLiteral("lastOpenFilePath"), path))
        emit lastOpenFilePathChanged(path);
}

bool CSettingsStorage::showFirstStartWizard() const
{
    return readValue(QStringLiteral("showFirstStartWizard"), true);
}

void CSettingsStorage::setShowFirstStartWizard(bool show)
{
    if (writeValue(QStringLiteral("showFirstStartWizard"), show))
        emit showFirstStartWizardChanged(show);
}

void CSettingsStorage::setLastStyleId(const QString &styleId)
{
    if (writeValue(QStringLiteral("lastStyleId"), styleId))
        emit lastStyleIdChanged(styleId);
}

int CSettingsStorage::lastScreen() const
{
    return readValue(QStringLiteral("lastScreen"), 0);
}

void CSettingsStorage::setLastScreen(int screen)
{
    if (writeValue(QStringLiteral("lastScreen"), screen))
        emit lastScreenChanged(screen);
}

QString CSettingsStorage::defaultDesktopPath()
{
    for (const QStandardPaths::StandardLocation location :
         {QStandardPaths::DesktopLocation, QStandardPaths::MoviesLocation}) {
        const QString folder = QStandardPaths::standardLocations(location).value(0);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

bool CSettingsStorage::writeValue(const QString &key, const QVariant &value)
{
    if (QSettings::value(key) == value)
        return false;
    beginGroup(QString());
    setValue(key, value);
    endGroup();
    return true;
}

QVariant CSettingsStorage::readRaw(const QString &key, const QVariant &defaultValue) const
{
    // The group stack is QSettings' own state; opening the root group changes nothing observable.
    auto *self = const_cast<CSettingsStorage *>(this);
    self->beginGroup(QString());
    QVariant stored = self->QSettings::value(key, defaultValue);
    self->endGroup();
    return stored;
}
