#include "uilib/csettingsstorage.h"

#include "uilib/capplicaiton.h"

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
{
    const bool firstRun = readValue(firstRunKey(), true);
    if (auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance()))
        application->setFirstRun(firstRun);
}

CSettingsStorage::~CSettingsStorage()
{
    beginGroup(QString());
    setValue(firstRunKey(), false);
    endGroup();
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
    return QStandardPaths::standardLocations(QStandardPaths::DesktopLocation).value(0);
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
