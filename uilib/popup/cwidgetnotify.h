#pragma once

#include <QObject>

class CWindow;
class CWidgetText;

// Small notification windows at the bottom-right corner of the primary screen, in the manner of system
// toasts: a title, a text that may hold links, and a close button. Each one slides up into place,
// stays for the message duration (or the given seconds), waits while the cursor is over it, fades out
// and is destroyed. A click on its body reports its id; a click on a link opens the link.
class CWidgetNotify : public QObject
{
    Q_OBJECT

public:
    // How far below its place a notification starts its slide.
    static constexpr int kSlideDistance = 32;

    explicit CWidgetNotify(QObject *parent = nullptr);
    ~CWidgetNotify() override;

    // Creates and places a notification; seconds <= 0 means the message duration. Returns its id.
    int showMessage(const QString &title, const QString &text, int seconds = 0);
    // Builds the notification without showing it.
    int createNotification(const QString &title, const QString &text, int seconds);
    void placeNotification(int id);

    // Null once the notification is gone.
    CWindow *window(int id) const;
    CWidgetText *textLabel(int id) const;
    // Milliseconds from being shown to the start of the fade, plus the fade.
    int displayIntervalMs(int id) const;
    bool isCountingDown(int id) const;
    int count() const;

signals:
    void clicked(int notificationId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Private;
    Private *d;
};

// The desktop's message duration in milliseconds; 5000 where the desktop gives none.
int messageDurationMs();
