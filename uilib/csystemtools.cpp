#include "uilib/csystemtools.h"

#include "uilib/popup/cwidgetnotify.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QUrl>

CSystemTools &CSystemTools::instance()
{
    static CSystemTools tools;
    return tools;
}

int CSystemTools::messageBox(const QString &text, const QString &title, int iconKind, const QString &button1,
                             const QString &button2, const QString &button3, const QString &rememberText,
                             bool *remember, QWidget *parent)
{
    QStringList buttons{button1, button2, button3};
    if (button1.isEmpty() && button2.isEmpty() && button3.isEmpty())
        buttons[0] = QStringLiteral("ОК");

    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return 0;
    if (QThread::currentThread() == app->thread())
        return messageBoxOnGuiThread(text, title, iconKind, buttons, rememberText, remember, parent);

    // The worker waits while the GUI thread shows the box; the GUI thread must be running its loop.
    int result = 0;
    bool checked = remember ? *remember : false;
    QPointer<QWidget> guardedParent(parent);
    QMetaObject::invokeMethod(
        app,
        [&] { result = messageBoxOnGuiThread(text, title, iconKind, buttons, rememberText, &checked, guardedParent); },
        Qt::BlockingQueuedConnection);
    if (remember)
        *remember = checked;
    return result;
}

int CSystemTools::messageBoxOnGuiThread(const QString &text, const QString &title, int iconKind,
                                        const QStringList &buttons, const QString &rememberText, bool *remember,
                                        QWidget *parent)
{
    QMessageBox box(parent ? parent->window() : mainWindow());
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    box.setIcon(iconKind >= QMessageBox::Information && iconKind <= QMessageBox::Question ? QMessageBox::Icon(iconKind)
                                                                                          : QMessageBox::NoIcon);
    // Buttons keep the number of their place, whichever texts are empty; the last one is the default.
    QList<QAbstractButton *> made;
    QPushButton *defaultButton = nullptr;
    for (const QString &label : buttons) {
        QPushButton *button = label.isEmpty() ? nullptr : box.addButton(label, QMessageBox::AcceptRole);
        made << button;
        if (button)
            defaultButton = button;
    }
    box.setDefaultButton(defaultButton);
    QCheckBox *check = nullptr;
    if (!rememberText.isEmpty()) {
        check = new QCheckBox(rememberText, &box);
        check->setChecked(remember && *remember);
        box.setCheckBox(check);
    }
    box.exec();
    if (check && remember)
        *remember = check->isChecked();
    QAbstractButton *clicked = box.clickedButton();
    return clicked ? made.indexOf(clicked) + 1 : 0;
}

bool CSystemTools::showInExplorer(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    if (info.isDir())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));

    // File managers that speak the freedesktop interface select the file; others get its folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

QWidget *CSystemTools::mainWindow() const
{
    return m_mainWindow.data();
}

void CSystemTools::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

CWidgetNotify *CSystemTools::notifier()
{
    if (!m_notifier)
        m_notifier = new CWidgetNotify(QCoreApplication::instance());
    return m_notifier;
}
