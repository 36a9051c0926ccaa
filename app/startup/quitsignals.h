#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns the signals that end a session's programs (SIGTERM at logout, shutdown or a plain `kill`;
// SIGHUP when the terminal or the session goes) into a call on the GUI thread's event loop, so that
// the editor quits as a clean quit does, saving the project first, instead of dying with an unsaved
// edit. The handler only writes the signal's number into a socket pair (async-signal-safe); a socket
// notifier reads it on the thread that made this object. One object at a time; its destructor puts
// the earlier handlers back. GUI thread.
class QuitSignals : public QObject
{
    Q_OBJECT
public:
    // onSignal runs on this thread with the signal's number, once for each signal that arrived.
    explicit QuitSignals(std::function<void(int)> onSignal, QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the socket pair or a handler could not be set up (the signals then end the
    // process as they would have).
    bool isInstalled() const { return m_installed; }

    // The signals handled: SIGTERM and SIGHUP.
    static QList<int> handledSignals();

private:
    void readSignals();

    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};
