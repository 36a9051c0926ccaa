#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class CDayChangeTimer;
class CWidgetNotify;
class NotAnnoyingMessageTimer;

// Desktop services the rest of the program asks of the UI library: modal message and text-input
// boxes and file dialogs from any thread, showing a file in the file manager, the main window, the
// change of day and notices that wait for a quiet moment.
class CSystemTools
{
public:
    enum TextInputType {
        AnyTextInput = 0,
        NotEmptyTextInput = 1,
        PasswordTextInput = 2,
        NotEmptyPasswordTextInput = 3,
        ReadOnlyTextInput = 4
    };

    static CSystemTools &instance();

    // Modal; callable from any thread (the box is shown on the GUI thread, the caller blocks).
    // iconKind follows QMessageBox::Icon for 1 to 4 (information, warning, critical, question); any
    // other kind, 7 and 8 included, shows no picture. An empty title shows the application name.
    // Each non-empty button text makes a button numbered by its place (1, 2, 3); with none, button 1
    // is "ОК". The last button present is the default one. A non-empty rememberText adds a check box
    // whose state goes to *remember. Returns the number of the pressed button, 0 when the box was
    // closed otherwise.
    int messageBox(const QString &text, const QString &title, int iconKind, const QString &button1 = QString(),
                   const QString &button2 = QString(), const QString &button3 = QString(),
                   const QString &rememberText = QString(), bool *remember = nullptr, QWidget *parent = nullptr);

    // A message box with a single-line edit below the message that starts with resultText and hands
    // its text back there, whatever the answer. The kinds that must not stay empty keep the default
    // button disabled while the edit is empty. A non-empty regExp restricts what can be typed.
    int textInputBox(const QString &text, const QString &title, QString &resultText, TextInputType type,
                     int iconKind = 0, const QString &button1 = QString(), const QString &button2 = QString(),
                     const QString &button3 = QString(), const QString &regExp = QString(), QWidget *parent = nullptr);

    // File and folder dialogs on the active window, callable from any thread. Without an initial folder
    // they start in the folder remembered under "lastOpenFilePath" and remember the chosen one's folder.
    QString getOpenFileName(const QString &title, const QString &filter, const QString &initialFolder = QString());
    QStringList getOpenFileNames(const QString &title, const QString &filter, const QString &initialFolder = QString());
    QString getSaveFileName(const QString &title, const QString &filter, const QString &candidateName = QString(),
                            const QString &initialFolder = QString());
    QString getExistingDirectory(const QString &title, const QString &initialFolder = QString());
    // Translated filters may carry full-width parentheses, which Qt's filter parser does not know.
    static QString asciiParentheses(const QString &filter);

    // Emits currentDayChanged at 00:01 local time every day; made on first use (GUI thread).
    CDayChangeTimer *dayChangeTimer();
    // Calls callback once, at the first check after intervalMs at which the main window is active and
    // no modal dialog or popup is open; until then it checks again every intervalMs. GUI thread.
    NotAnnoyingMessageTimer *startNotAnnoyingMessageTimer(const QString &label, int intervalMs,
                                                          std::function<void()> callback);

    // Opens a folder, or shows a file selected in the file manager; false for a missing path.
    bool showInExplorer(const QString &path);

    // The main window, or null before the shell made it (or after it is gone).
    QWidget *mainWindow() const;
    // The shell registers its main window here once it exists.
    void setMainWindow(QWidget *window);
    // The application's desktop notifications, made on first use as a child of the application.
    CWidgetNotify *notifier();

private:
    CSystemTools() = default;
    // buttons holds the three texts by place, empty where there is no button.
    int messageBoxOnGuiThread(const QString &text, const QString &title, int iconKind, const QStringList &buttons,
                              const QString &rememberText, bool *remember, QWidget *parent);

    int textInputBoxOnGuiThread(const QString &text, const QString &title, QString &resultText, TextInputType type,
                                int iconKind, const QStringList &buttons, const QString &regExp, QWidget *parent);
    // Runs a dialog call on the GUI thread, blocking the calling thread until it is done.
    template<typename Result> Result onGuiThread(const std::function<Result()> &call);
    QString startFolder(const QString &initialFolder) const;
    void rememberFolderOf(const QString &initialFolder, const QString &chosenFolder);

    QPointer<QWidget> m_mainWindow;
    QPointer<CWidgetNotify> m_notifier;
    QPointer<CDayChangeTimer> m_dayChangeTimer;
};
