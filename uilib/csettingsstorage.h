#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

class SettingsFileWriter;

// The settings object of the UI library: a QSettings that caches the two flags written at exit and
// carries the "FirstRun" flag. Every key lives in the root group. GUI thread only.
// A value set is read back at once by every QSettings of the process on the file; the file itself is
// written by a SettingsFileWriter on its own thread, so that storing a setting never makes this
// thread wait for the disk. (Qt locks the file's shared state for the whole of a sync: a setting read
// or written here while the writer syncs waits for it.) The destructor waits, bounded, for the last
// write.
class CSettingsStorage : public QSettings
{
    Q_OBJECT

public:
    // Reads "FirstRun" and hands it to the application object, which keeps it for the whole run.
    CSettingsStorage(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);
    // Writes "FirstRun" = false, so the flag is true only during the first run after installation.
    ~CSettingsStorage() override;

    // Reads the cached flags; a flag that differs from the cache is updated and signalled.
    virtual void load();
    // Writes the cached flags as they are, without comparison or signal.
    virtual void store();

    bool updateCheckerEnabled() const;
    void setUpdateCheckerEnabled(bool enabled);
    QString updateCheckerShowedVersion() const;
    void setUpdateCheckerShowedVersion(const QString &version);
    bool registerAsDefaultApp() const;
    void setRegisterAsDefaultApp(bool enabled);
    QString lastOpenFilePath() const;
    void setLastOpenFilePath(const QString &path);
    bool showFirstStartWizard() const;
    void setShowFirstStartWizard(bool show);
    // Nothing reads the style back; the key is kept for the files of older versions.
    void setLastStyleId(const QString &styleId);
    int lastScreen() const;
    void setLastScreen(int screen);

    // The default of every remembered folder: the desktop folder when it exists, else the user's videos
    // folder, else the home folder. A fresh account (and many a system in another language) has no
    // ~/Desktop, and a default that does not exist leaves the dialogs that write files unusable.
    static QString defaultDesktopPath();

    // Stands in for QSettings::setValue, which it calls: a write through this class keeps the file's
    // sync on the writer's thread while one is under way. A write through a plain QSettings pointer
    // reaches the file too, and is at worst synced on this thread.
    void setValue(const QString &key, const QVariant &value);
    // Sets a key through the class of the object behind the pointer.
    static void storeValue(QSettings *settings, const QString &key, const QVariant &value);

signals:
    void updateCheckerEnabledChanged(bool enabled);
    void updateCheckerShowedVersionChanged(const QString &version);
    void registerAsDefaultAppChanged(bool enabled);
    void lastOpenFilePathChanged(const QString &path);
    void showFirstStartWizardChanged(bool show);
    void lastStyleIdChanged(const QString &styleId);
    void lastScreenChanged(int screen);
    void checkIsNotDefaultChanged(bool notDefault);

protected:
    // Qt asks its sync by an event after a write; the writer's thread does it instead.
    bool event(QEvent *event) override;

    // Reads a key of the root group. A value that cannot become T at all gives the default; one that
    // can in principle but fails to convert gives T's zero value (enums convert through their
    // registered metatypes).
    template<typename T> T readValue(const QString &key, const T &defaultValue) const
    {
        const QVariant stored = readRaw(key, QVariant::fromValue(defaultValue));
        if (!stored.canConvert<T>())
            return defaultValue;
        return stored.value<T>();
    }
    // Writes a key of the root group when its value differs from the stored one; true when it
    // wrote, so that the caller emits the key's change signal.
    bool writeValue(const QString &key, const QVariant &value);

private:
    QVariant readRaw(const QString &key, const QVariant &defaultValue) const;
    void askFileSync();
    void onFileWritten(bool ok);

    bool m_updateCheckerEnabled = true;
    bool m_registerAsDefaultApp = true;
    std::unique_ptr<SettingsFileWriter> m_fileWriter;
    // A sync asked of the writer and not told back yet; Qt's own request stays swallowed meanwhile.
    bool m_syncAsked = false;
    bool m_writtenSinceAsked = false;
    bool m_writeFailed = false;
};
