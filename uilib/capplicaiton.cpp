#include "uilib/capplicaiton.h"

#include "uilib/csettingsstorage.h"
#include "uilib/hooks/qtfunctionhooks.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QStandardPaths>

#include <clocale>

CApplicaiton::CApplicaiton(int &argc, char **argv)
    : QApplication(argc, argv)
{
    std::setlocale(LC_NUMERIC, "C");
    // Each hook that cannot be installed leaves Qt's own function, and the program runs on without
    // that behaviour.
    installWidgetAtHook();
    installWindowGeometryHook();
    installSetDefaultTextOptionHook();
    installLabelSetTextHook();
}

CApplicaiton::~CApplicaiton()
{
    // The settings are parented to the application and go only after this body: the flags they cache
    // (update checks, default-application registration) must be written while they still exist.
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings()))
        storage->store();
}

QString CApplicaiton::appDataPath(const QString &subPath)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
                         QCoreApplication::applicationName();
    QDir().mkpath(base);
    QString path = base;
    if (!subPath.isEmpty()) {
        path = base + subPath;
        QDir().mkpath(path);
    }
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString CApplicaiton::dataFilePath(const QString &fileName)
{
    return QDir::toNativeSeparators(appDataPath() + QLatin1Char('/') + fileName);
}

QString CApplicaiton::dataFolderPath(const QString &name)
{
    return QDir::toNativeSeparators(appDataPath() + QLatin1Char('/') + name);
}

void CApplicaiton::setSettings(QSettings *settings)
{
    m_settings = settings;
}

QSettings *CApplicaiton::settings() const
{
    return m_settings.data();
}

void CApplicaiton::setFirstRun(bool firstRun)
{
    m_firstRun = firstRun;
}

bool CApplicaiton::firstRun() const
{
    return m_firstRun;
}

QString CApplicaiton::version() const
{
    return applicationVersion();
}

QFont CApplicaiton::applicationFont(const QString &fontPath, double pointSize)
{
    static QHash<QString, int> fontIds;
    auto it = fontIds.constFind(fontPath);
    int id = it != fontIds.constEnd() ? it.value() : -1;
    if (id < 0) {
        id = QFontDatabase::addApplicationFont(fontPath);
        if (id >= 0)
            fontIds.insert(fontPath, id);
    }
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    QFont font(families.isEmpty() ? QApplication::font().family() : families.first());
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    return font;
}
