#pragma once

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QSettings>
#include <QString>

#include <memory>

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

    // Read by the settings storage when it is constructed.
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
    // The screen of index "lastScreen" in the settings, else the primary screen (null without screens).
    QScreen *lastScreen() const;

    // The system tools, made by createSystemTools on first use and kept until the application goes.
    CSystemTools *systemTools();

Q_SIGNALS:
    void messageReceived(const QString &message);

protected:
    // The program makes its own tools object (with its main window) here.
    virtual CSystemTools *createSystemTools();

    // Mouse moves reach windows at whole local positions (rounded down): fractional positions from
    // scaled screens would otherwise make hover tests flicker on pixel borders.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    CSingleInstance *singleInstance();

    QPointer<QSettings> m_settings;
    bool m_firstRun = false;
    Qt::HANDLE m_guiThreadId = nullptr;
    QString m_productName;
    QString m_version;
    CSingleInstance *m_singleInstance = nullptr;
    QPointer<CStartScreen> m_startScreen;
    QPointer<CSystemTools> m_systemTools;
};
