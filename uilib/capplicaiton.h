#pragma once

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QSettings>
#include <QString>

#include <memory>

class CIconRepo;
class CSingleInstance;
class CStartScreen;
class CSystemTools;
class QScreen;

// The application object of the UI library: the per-user data folder, the settings object that
// the rest of the program reaches through it, the first-run flag and the resource fonts.
// The per-user data folder is QStandardPaths::GenericDataLocation + "/" + the application name.
class CApplicaiton : public QApplication
{
    Q_OBJECT

public:
    // Sets LC_NUMERIC to "C" once Qt has applied the user's locale, so that numbers written into
    // files and FFmpeg option strings never take a decimal comma.
    CApplicaiton(int &argc, char **argv);
    ~CApplicaiton() override;

    // The per-user data folder joined with subPath (given with a leading "/", e.g. "/favorites", or
    // empty for the folder itself), with native separators. Both folders are created when missing.
    static QString appDataPath(const QString &subPath = QString());
    // Path of a file in the data folder, with native separators; the folder is created when missing.
    static QString dataFilePath(const QString &fileName);
    // Path of a name (may hold "/") inside the data folder, with native separators. The data folder
    // is created when missing; the named folder is not.
    static QString dataFolderPath(const QString &name);

    // The settings object is owned elsewhere (normally parented to this application); it is held
    // through a guarded pointer so that settings() is null once it is gone.
    void setSettings(QSettings *settings);
    QSettings *settings() const;

    // True from construction until the settings storage, when it is constructed, hands over its
    // "FirstRun" value.
    void setFirstRun(bool firstRun);
    bool firstRun() const;

    // The version text given to the application at start-up (setVersion), whatever the settings say.
    QString version() const;
    // Stores the version; the application version becomes the "CurrentVersion" value of the settings
    // under the organisation and the product name (the application name when none is set), the given
    // version being the default.
    void setVersion(const QString &version);
    void setProductName(const QString &productName);
    QString productName() const { return m_productName; }

    // True on the thread that made the application; safe from any thread.
    bool isGuiThread() const;

    // Single instance per user: true when another instance of this program already runs (the first
    // call decides). A later instance hands its message to the first one, which emits messageReceived.
    bool isRunning();
    bool sendMessage(const QString &message, int timeoutMs = 5000);

    // A font of the first family that a font file provides. Each path is registered with the font
    // database once (a failed registration is retried next time); a file without families gives
    // the application font's family. A size of 0 keeps Qt's default size. GUI thread only.
    static QFont applicationFont(const QString &fontPath, double pointSize);

    // Shows the splash on the screen stored as "lastScreen" (the primary one when that index is not a
    // screen now), with the picture rendered at that screen's pixel ratio; null without any screen.
    CStartScreen *showStartScreen(const QString &picturePath, int minimumDisplayMs, int tickMs, int dotsMin,
                                  int dotsMax, const QString &fontFamily, int fontPixelSize, bool finishOnMainWindow,
                                  QPoint loadingOffset, QPoint versionOffset, const QColor &loadingColor,
                                  const QColor &versionColor, bool versionOnLeft);
    CStartScreen *startScreen() const;
    bool isStartScreenVisible() const;
    // The screen of index "lastScreen" in the settings, else the primary screen (null without screens).
    QScreen *lastScreen() const;

    // The system tools, made by createSystemTools on first use (their icons registered then) and kept
    // until the application goes.
    CSystemTools *systemTools();
    // The application's icons, made on first use as a child of the application.
    CIconRepo *iconRepo();

    // The program's start-up, run by main after the splash is shown; main enters the event loop only
    // when it answers true. The library has nothing to start.
    virtual bool init();
    // Loads the system's certificate store (the first HTTPS request would otherwise wait for it) on
    // a thread of Qt's pool, turning the event loop meanwhile so that the splash keeps painting;
    // user input waits until it is done. main calls it once, before init.
    void preloadSslConfiguration();

Q_SIGNALS:
    void messageReceived(const QString &message);

protected:
    // Called by the program's start-up right after the main window was made
    // (CSystemTools::ensureMainWindow). Nothing to do in the library.
    virtual void onMainWindowCreated();
    // The program makes its own tools object (with its main window) here.
    virtual CSystemTools *createSystemTools();
    // Called on aboutToQuit, when the event loop has ended. Nothing to do in the library.
    virtual void onAboutToQuit();
    // Called when the start screen shown by showStartScreen is destroyed. Nothing to do in the library.
    virtual void onStartScreenDestroyed();

    // Mouse moves reach windows at whole local positions (rounded down): fractional positions from
    // scaled screens would otherwise make hover tests flicker on pixel borders.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    CSingleInstance *singleInstance();
    void installQtTranslation();

    QPointer<QSettings> m_settings;
    bool m_firstRun = true;
    Qt::HANDLE m_guiThreadId = nullptr;
    QString m_productName;
    QString m_version;
    CSingleInstance *m_singleInstance = nullptr;
    QPointer<CStartScreen> m_startScreen;
    QPointer<CSystemTools> m_systemTools;
    QPointer<CIconRepo> m_iconRepo;
};
