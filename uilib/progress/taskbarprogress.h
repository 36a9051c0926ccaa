#pragma once

#include <QObject>
#include <QString>

// The progress shown on the application's launcher icon (docks and task managers that read the
// com.canonical.Unity.LauncherEntry "Update" signal on the session bus). Every change that alters what
// the launcher shows is sent at once, and only such a change; without a session bus nothing is sent and
// nothing fails.
class TaskbarProgress : public QObject
{
    Q_OBJECT

public:
    explicit TaskbarProgress(const QString &appUri, QObject *parent = nullptr);
    ~TaskbarProgress() override;

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    bool isVisible() const { return m_visible; }
    bool isPaused() const { return m_paused; }
    // The fraction the launcher shows, 0..1; 0 while the range is empty (activity without an amount).
    double fraction() const;

    void setRange(int minimum, int maximum);
    void setValue(int value);
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setPaused(bool paused);
    void resume() { setPaused(false); }

    static QString objectPathFor(const QString &appUri);

private:
    void publish();

    QString m_appUri;
    int m_minimum = 0;
    int m_maximum = 100;
    int m_value = 0;
    bool m_visible = false;
    bool m_paused = false;
    // What the launcher was last told.
    bool m_published = false;
    bool m_publishedVisible = false;
    double m_publishedFraction = 0.0;
};
