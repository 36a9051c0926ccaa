/*
 * Sets up the process-wide state of a widget program and hands out its shared objects. The
 * constructor fixes the number locale, the attributes and the hooks; the icon repository, the
 * system tools and the single-instance guard are made on first request. Window mouse moves pass
 * through notify(), which makes their positions whole and then feeds the tools' hover tracking.
 * The destructor stores the settings before it deletes the tools.
 */
#include "uilib/capplicaiton.h"

#include "uilib/app/csingleinstance.h"
#include "uilib/app/cstartscreen.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/hooks/qtfunctionhooks.h"
#include "uilib/icons/canimationicon.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <QtConcurrent>
#ifndef QT_NO_SSL
#include <QSslConfiguration>
#endif

#include <clocale>
#include <cmath>

CApplicaiton::CApplicaiton(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Must follow the QApplication constructor, which applies the user's locale on Unix; under a
    // locale with a decimal comma, C functions such as strtod() would stop at the point in "1.5".
    std::setlocale(LC_NUMERIC, "C");
    // Raster icons pick their "@2x" pictures at high device pixel ratios only with this attribute.
    setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    m_guiThreadId = QThread::currentThreadId();
    connect(this, &QCoreApplication::aboutToQuit, this, &CApplicaiton::onAboutToQuit);
    // Each hook that cannot be installed leaves Qt's own function, and the program runs on without
    // that behaviour.
    installWidgetAtHook();
    installWindowGeometryHook();
    installSetDefaultTextOptionHook();
    installLabelSetTextHook();
    // Check boxes, radio buttons and switches find their animated icons by name from the start.
    CAnimationIcon::registerIcons();
    installQtTranslation();
}

void CApplicaiton::installQtTranslation()
{
    // The interface speaks Russian, and so must what Qt draws itself: the file dialog's labels and
    // buttons, a text field's context menu. Without Qt's translation installed they stay English.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
    else
        delete qtTexts;
}

CApplicaiton::~CApplicaiton()
{
    // The settings are parented to the application and go only after this body: the flags they cache
    // (update checks, default-application registration) must be written while they still exist.
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings()))
        storage->store();
    // The tools delete the main window, which must go while the application still runs.
    delete m_systemTools.data();
}

bool CApplicaiton::init()
{
    return true;
}

void CApplicaiton::onMainWindowCreated()
{
}

CSystemTools *CApplicaiton::createSystemTools()
{
    return new CSystemTools(this);
}

void CApplicaiton::onAboutToQuit()
{
}

void CApplicaiton::onStartScreenDestroyed()
{
}

CIconRepo *CApplicaiton::iconRepo()
{
    if (!m_iconRepo)
        m_iconRepo = new CIconRepo(this);
    return m_iconRepo.data();
}

void CApplicaiton::preloadSslConfiguration()
{
#ifndef QT_NO_SSL
    QFutureWatcher<void> loading;
    QEventLoop loop;
    // Connected before setFuture(), so that the end of the work cannot be missed. While the loop
    // waits, timers and repaints go on but user input is held back, so the user cannot act on a
    // half-started program.
    connect(&loading, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    loading.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [] {
        // Reading the default configuration loads the system's certificates once for the process.
        const QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        Q_UNUSED(configuration);
    }));
    if (!loading.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    loading.waitForFinished();
#endif
}

CSystemTools *CApplicaiton::systemTools()
{
    // A worker asking first (a box from a job) must not become the tools' thread.
    if (!m_systemTools && !isGuiThread()) {
        // The worker blocks until the GUI thread's event loop runs the call, so the GUI thread
        // must not be waiting for that worker at the same time, or both would hang.
        QMetaObject::invokeMethod(
            this, [this] { systemTools(); }, Qt::BlockingQueuedConnection);
        return m_systemTools.data();
    }
    if (!m_systemTools) {
        // A null result is allowed: the setup is skipped and the next call tries again. The
        // pointer is set before the icons are registered, so a nested call finds these tools
        // instead of making a second set.
        m_systemTools = createSystemTools();
        if (m_systemTools) {
            m_systemTools->setParent(this);
            m_systemTools->registerIcons();
        }
    }
    return m_systemTools.data();
}

// Creates the folders it names. The sub-path is appended as it stands and so needs its own leading
// slash: for an application named "app", "/cache" gives "app/cache", but "cache" gives "appcache"
// beside it.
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

// Unlike appDataPath() with a sub-path, this does not create the named folder, only the one above
// it; the name takes no leading slash.
QString CApplicaiton::dataFolderPath(const QString &name)
{
    if (name.isEmpty())
        return appDataPath();
    return QDir::toNativeSeparators(appDataPath() + QLatin1Char('/') + name);
}

// Only the pointer is kept: the settings are not parented here, and earlier ones are not deleted.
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
    return m_version.isEmpty() ? applicationVersion() : m_version;
}

// The organization, application and product names must be set first, as they select the stored
// settings. A stored "CurrentVersion" goes to applicationVersion(), while version() returns the
// argument: with "2.0" passed and "1.9" stored, version() gives "2.0" and the start screen shows
// "v1.9".
void CApplicaiton::setVersion(const QString &version)
{
    m_version = version;
    const QString product = m_productName.isEmpty() ? applicationName() : m_productName;
    const QSettings stored(organizationName(), product);
    setApplicationVersion(stored.value(QStringLiteral("CurrentVersion"), version).toString());
}

void CApplicaiton::setProductName(const QString &productName)
{
    m_productName = productName;
}

bool CApplicaiton::isGuiThread() const
{
    return QThread::currentThreadId() == m_guiThreadId;
}

// The first call creates the guard, which tries the lock at once and never again, so that moment
// decides whether this process is the first instance.
CSingleInstance *CApplicaiton::singleInstance()
{
    if (!m_singleInstance) {
        m_singleInstance = new CSingleInstance(QString(), this);
        connect(m_singleInstance, &CSingleInstance::messageReceived, this, &CApplicaiton::messageReceived);
    }
    return m_singleInstance;
}

bool CApplicaiton::isRunning()
{
    return singleInstance()->isRunning();
}

bool CApplicaiton::sendMessage(const QString &message, int timeoutMs)
{
    return singleInstance()->sendMessage(message, timeoutMs);
}

bool CApplicaiton::notify(QObject *receiver, QEvent *event)
{
    const bool move = event->type() == QEvent::MouseMove || event->type() == QEvent::NonClientAreaMouseMove;
    if (!move || !receiver->isWindowType())
        return QApplication::notify(receiver, event);
    auto *incoming = static_cast<QMouseEvent *>(event);
    // Rounds down rather than towards zero, so that a position just outside the left or top edge
    // stays outside: 12.7 becomes 12 and -0.3 becomes -1.
    auto floored = [](const QPointF &p) { return QPointF(std::floor(p.x()), std::floor(p.y())); };
    // Widgets take their position from the window position, so it is made whole as well.
    QMouseEvent copy(incoming->type(), floored(incoming->localPos()), floored(incoming->windowPos()),
                     incoming->screenPos(), incoming->button(), incoming->buttons(), incoming->modifiers(),
                     incoming->source());
    copy.setTimestamp(incoming->timestamp());
    const bool result = QApplication::notify(receiver, &copy);
    // Fed after delivery, so that the tracking sees the hover state Qt has left behind. The member
    // is read directly because systemTools() would create the tools on a mere mouse move.
    if (m_systemTools)
        m_systemTools->feedHover(receiver, &copy);
    // The sender looks at its own event, not at the copy, so the receiver's answer has to be
    // carried back.
    incoming->setAccepted(copy.isAccepted());
    return result;
}

// A font file is registered once and its id reused; a failed load is not remembered and is tried
// again on the next call. Without a usable family the application font's family is taken, and a
// size of zero or less leaves the default size.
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

QScreen *CApplicaiton::lastScreen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return nullptr;
    bool stored = false;
    // A missing or non-numeric setting leaves the flag false. The index may also be out of date: a
    // stored 2 with only two screens left fails the range check, and the primary screen is used.
    const int index = m_settings ? m_settings->value(QStringLiteral("lastScreen")).toInt(&stored) : -1;
    if (stored && index >= 0 && index < screens.size())
        return screens.at(index);
    return QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen() : screens.first();
}

CStartScreen *CApplicaiton::showStartScreen(const QString &picturePath, int minimumDisplayMs, int tickMs, int dotsMin,
                                            int dotsMax, const QString &fontFamily, int fontPixelSize,
                                            bool finishOnMainWindow, QPoint loadingOffset, QPoint versionOffset,
                                            const QColor &loadingColor, const QColor &versionColor, bool versionOnLeft)
{
    QScreen *screen = lastScreen();
    if (!screen)
        return nullptr;
    const double ratio = screen->devicePixelRatio();
    CIcon *icon = iconRepo()->icon(picturePath);
    // An unknown picture gives an empty pixmap, and the splash is still created and timed.
    const QPixmap picture = icon ? icon->pixmap(ratio, QSize(), QColor(), 1) : QPixmap();
    auto *splash = new CStartScreen(screen->geometry(), picture, QCoreApplication::applicationVersion(),
                                    minimumDisplayMs, tickMs, dotsMin, dotsMax, finishOnMainWindow, loadingOffset,
                                    versionOffset, loadingColor, versionColor, versionOnLeft);
    m_startScreen = splash;
    QFont font(fontFamily);
    font.setPixelSize(fontPixelSize > 0 ? fontPixelSize : 12);
    splash->setFont(font);
    // The splash deletes itself when closed, so this is reached after every way it can end, and
    // callers should not keep the returned pointer beyond that.
    connect(splash, &QObject::destroyed, this, &CApplicaiton::onStartScreenDestroyed);
    splash->show();
    return splash;
}

CStartScreen *CApplicaiton::startScreen() const
{
    return m_startScreen.data();
}

bool CApplicaiton::isStartScreenVisible() const
{
    return m_startScreen && m_startScreen->isVisible();
}
