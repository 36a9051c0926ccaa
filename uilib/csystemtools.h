#pragma once

// The main-window signal carries the window type, which the meta-object system must know whole.
#include "uilib/windows/cwindow.h"

#include <QColor>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class CDayChangeTimer;
class CDialogMessage;
class CWidgetNotify;
class HoverLeaveWorkaround;
class NotAnnoyingMessageTimer;
class QMouseEvent;
class SharedFileDialog;

// Desktop services the rest of the program asks of the UI library: modal message and text-input
// boxes and file dialogs from any thread, opening links and files, showing a file in the file
// manager, the main window and the signals of its first appearance, the change of day, notices that
// wait for a quiet moment and the correction of Qt's hover state. One object per process, made by the
// application object (CApplicaiton::createSystemTools); the program may derive its own.
class CSystemTools : public QObject
{
    Q_OBJECT

public:
    enum TextInputType {
        AnyTextInput = 0,
        NotEmptyTextInput = 1,
        PasswordTextInput = 2,
        NotEmptyPasswordTextInput = 3,
        ReadOnlyTextInput = 4
    };
    Q_ENUM(TextInputType)

    // Icon types of the boxes: palette icon ids (an id whose palette path is empty shows no picture).
    enum { ErrorIcon = 6, DefaultIcon = 7, QuestionIcon = 8 };

    explicit CSystemTools(QObject *parent = nullptr);
    ~CSystemTools() override;

    // The running application's tools object (made on first use).
    static CSystemTools &instance();

    // Registers the library's animated icons (switch, check box, radio button) with the icon
    // repository; the application calls it once, right after it made the tools. A program's tools
    // call this version first, then register their own.
    virtual void registerIcons();

    // Modal; callable from any thread (the box is shown on the GUI thread, the caller blocks; the
    // GUI thread must not be waiting on the caller). The title defaults to the application name. Each
    // non-empty button text makes a button numbered by its place (1, 2, 3); with none, button 1 is
    // "ОК". The last button present is the default one. With a remember pointer a check box of
    // rememberText shows its value and receives its state, whatever the answer. Returns the number
    // of the pressed button, 0 when the box was closed otherwise.
    int messageBox(const QString &text, const QString &title = QString(), int iconKind = DefaultIcon,
                   const QString &button1 = QString(), const QString &button2 = QString(),
                   const QString &button3 = QString(), const QString &rememberText = QString(),
                   bool *remember = nullptr, QWidget *parent = nullptr);

    // A message box with a single-line edit below the message that starts with resultText and hands
    // its text back there, whatever the answer. The kinds that must not stay empty keep the default
    // button disabled while the edit is empty. A non-empty regExp restricts what can be typed.
    int textInputBox(const QString &text, const QString &title, QString &resultText, TextInputType type,
                     int iconKind = DefaultIcon, const QString &button1 = QString(), const QString &button2 = QString(),
                     const QString &button3 = QString(), const QString &regExp = QString(), QWidget *parent = nullptr);

    // File and folder dialogs on the active window, callable from any thread; one dialog serves the
    // whole run (SharedFileDialog). Without an initial folder they start in the folder remembered
    // under "lastOpenFilePath" and remember the chosen one's folder.
    QString getOpenFileName(const QString &title, const QString &filter, const QString &initialFolder = QString());
    QStringList getOpenFileNames(const QString &title, const QString &filter, const QString &initialFolder = QString());
    QString getSaveFileName(const QString &title, const QString &filter, const QString &candidateName = QString(),
                            const QString &initialFolder = QString());
    QString getExistingDirectory(const QString &title, const QString &initialFolder = QString());
    // Translated filters may carry full-width parentheses, which Qt's filter parser does not know.
    static QString asciiParentheses(const QString &filter);

    // Opens an existing local file or folder, or else the text taken as a URL, with the desktop's
    // handler (never through a shell). A failure is shown to the user; linkOpened follows either way.
    bool openUrl(const QString &url);
    // Shows a file selected in the desktop's file manager (org.freedesktop.FileManager1 on the session
    // bus, else its folder is opened) or opens a folder; false for a missing path or a failure.
    bool showInExplorer(const QString &path);
    // Rich text of a link. flags: 1 no underline, 2 bold, 4 italic. An invalid colour takes the
    // palette's link colour.
    static QString linkHtml(const QString &url, const QString &text, int flags = 0, const QColor &color = QColor());

    // Asks whether this program should open files of the extension (".mp4") by default; true for "Да".
    virtual bool askFileTypeQuestion(const QString &extension, const QString &programName, bool *remember);
    // The same question with "Узнать больше", which opens the link.
    virtual void askFileTypeQuestion3(const QString &extension, const QString &programName, const QString &link,
                                      bool *remember);
    // A link clicked in a message box.
    virtual void openLink(const QString &link);

    // Emits currentDayChanged at 00:01 local time every day; made on first use (GUI thread).
    CDayChangeTimer *dayChangeTimer();
    // Calls callback once, at the first check after intervalMs at which the main window is active and
    // no modal dialog or popup is open; until then it checks again every intervalMs. GUI thread.
    NotAnnoyingMessageTimer *startNotAnnoyingMessageTimer(const QString &label, int intervalMs,
                                                          std::function<void()> callback);

    // Makes the main window once through createMainWindow (GUI thread): a second start of the program
    // brings it back, the start screen hands over to it, and its first show emits the first-show
    // signals once per run. Emits mainWindowCreated; a later call does nothing.
    void ensureMainWindow();
    // The main window, or null before it was made (or after it is gone).
    QWidget *mainWindow() const;
    // Registers a window made elsewhere as the main window (no signals).
    void setMainWindow(QWidget *window);
    // The application's desktop notifications, made on first use.
    CWidgetNotify *notifier();

    // The widget under the mouse as the hover correction last saw it inside one of the program's
    // windows, else the widget under Qt's last cursor position.
    QWidget *widgetUnderCursor() const;
    // Fed by the application with every mouse move delivered to a window (whole local positions).
    void feedHover(QObject *receiver, QMouseEvent *event);
    // Tells the hover correction that the program sent widget its Leave while the cursor rests on it.
    void hoverLeftOnPurpose(QWidget *widget);

Q_SIGNALS:
    void linkOpened(const QString &url);
    void shellExecuteFailed(const QString &url, int resultCode);
    void mainWindowCreated(CWindow *mainWindow);
    void mainWindowShowedFirstTimeEver();
    void mainWindowShowedFirstTimeInCurrentSession();
    void currentDayChanged();

protected:
    // The program's main window; the library has none.
    virtual CWindow *createMainWindow();

private:
    // buttons holds the three texts by place, empty where there is no button.
    int messageBoxOnGuiThread(const QString &text, const QString &title, int iconKind, const QStringList &buttons,
                              const QString &rememberText, bool *remember, QWidget *parent);
    int textInputBoxOnGuiThread(const QString &text, const QString &title, QString &resultText, TextInputType type,
                                int iconKind, const QStringList &buttons, const QString &regExp, QWidget *parent);
    QWidget *boxParent(QWidget *parent) const;
    void setUpBox(CDialogMessage &box, const QString &text, const QString &title, int iconKind,
                  const QStringList &buttons);
    void showOpenError(const QString &target);
    void onMainWindowShowedFirstTime();
    // Runs a dialog call on the GUI thread, blocking the calling thread until it is done.
    template<typename Result> Result onGuiThread(const std::function<Result()> &call);
    QString startFolder(const QString &initialFolder) const;
    void rememberFolderOf(const QString &initialFolder, const QString &chosenFolder);
    SharedFileDialog &fileDialog();

    QPointer<QWidget> m_mainWindow;
    QMutex m_mainWindowMutex;
    QMetaObject::Connection m_firstShow;
    QPointer<CWidgetNotify> m_notifier;
    QPointer<CDayChangeTimer> m_dayChangeTimer;
    HoverLeaveWorkaround *m_hover = nullptr;
    std::unique_ptr<SharedFileDialog> m_fileDialog; // made on the first question; GUI thread
};
