#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Waits for a quiet moment before it shows a notice: after each interval it checks that the main
// window exists and is active and that no modal dialog or popup is open; only then it calls its
// callback, once, and deletes itself. Otherwise it waits another interval, without limit.
class NotAnnoyingMessageTimer : public QObject
{
    Q_OBJECT

public:
    using MainWindowQuery = std::function<QWidget *()>;

    NotAnnoyingMessageTimer(const QString &label, int intervalMs, std::function<void()> callback,
                            MainWindowQuery mainWindow, QObject *parent = nullptr);
    ~NotAnnoyingMessageTimer() override;

    QString label() const { return m_label; }
    int retries() const { return m_retries; }
    void start();

    // True when nothing that the user is busy with would be interrupted.
    static bool isQuietMoment(QWidget *mainWindow);

Q_SIGNALS:
    // Each time the moment was not quiet and the timer waits again.
    void postponed();

private:
    void check();

    QString m_label;
    std::function<void()> m_callback;
    MainWindowQuery m_mainWindow;
    QTimer m_timer;
    int m_retries = 0;
};
