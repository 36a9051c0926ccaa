#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class CWidgetNotify;

// Desktop services the rest of the program asks of the UI library: modal message boxes from any
// thread, showing a file in the file manager, and the main window.
class CSystemTools
{
public:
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

    QPointer<QWidget> m_mainWindow;
    QPointer<CWidgetNotify> m_notifier;
};
