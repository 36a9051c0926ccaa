#include "uilib/csystemtools.h"

#include "uilib/app/cdaychangetimer.h"
#include "uilib/app/notannoyingmessagetimer.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/edits/clinedit.h"
#include "uilib/popup/cwidgetnotify.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExpValidator>
#include <QThread>
#include <QTimer>
#include <QUrl>

CSystemTools &CSystemTools::instance()
{
    static CSystemTools tools;
    return tools;
}

namespace {

QStringList buttonTexts(const QString &button1, const QString &button2, const QString &button3)
{
    QStringList buttons{button1, button2, button3};
    if (button1.isEmpty() && button2.isEmpty() && button3.isEmpty())
        buttons[0] = QStringLiteral("ОК");
    return buttons;
}

bool mustNotBeEmpty(CSystemTools::TextInputType type)
{
    return type == CSystemTools::NotEmptyTextInput || type == CSystemTools::NotEmptyPasswordTextInput ||
           type == CSystemTools::ReadOnlyTextInput;
}

// Fills a box in the library's way: the application name when the title is empty, a picture for the
// kinds 1 to 4 only, and the buttons numbered by their place whichever texts are empty (`made` holds
// null for those). The last button present is the default one.
void setUpBox(QMessageBox &box, const QString &text, const QString &title, int iconKind, const QStringList &buttons,
              QList<QAbstractButton *> &made)
{
    box.setText(text);
    box.setWindowTitle(title.isEmpty() ? QCoreApplication::applicationName() : title);
    box.setIcon(iconKind >= QMessageBox::Information && iconKind <= QMessageBox::Question ? QMessageBox::Icon(iconKind)
                                                                                          : QMessageBox::NoIcon);
    QPushButton *defaultButton = nullptr;
    for (const QString &label : buttons) {
        QPushButton *button = label.isEmpty() ? nullptr : box.addButton(label, QMessageBox::AcceptRole);
        made << button;
        if (button)
            defaultButton = button;
    }
    box.setDefaultButton(defaultButton);
}

} // namespace

template<typename Result> Result CSystemTools::onGuiThread(const std::function<Result()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return Result();
    if (QThread::currentThread() == app->thread())
        return call();
    Result result{};
    QMetaObject::invokeMethod(
        app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

int CSystemTools::messageBox(const QString &text, const QString &title, int iconKind, const QString &button1,
                             const QString &button2, const QString &button3, const QString &rememberText,
                             bool *remember, QWidget *parent)
{
    const QStringList buttons = buttonTexts(button1, button2, button3);
    // A worker waits while the GUI thread shows the box; the GUI thread must be running its loop.
    bool checked = remember ? *remember : false;
    QPointer<QWidget> guardedParent(parent);
    const int result = onGuiThread<int>(
        [&] { return messageBoxOnGuiThread(text, title, iconKind, buttons, rememberText, &checked, guardedParent); });
    if (remember)
        *remember = checked;
    return result;
}

int CSystemTools::messageBoxOnGuiThread(const QString &text, const QString &title, int iconKind,
                                        const QStringList &buttons, const QString &rememberText, bool *remember,
                                        QWidget *parent)
{
    QMessageBox box(parent ? parent->window() : mainWindow());
    QList<QAbstractButton *> made;
    setUpBox(box, text, title, iconKind, buttons, made);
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

int CSystemTools::textInputBox(const QString &text, const QString &title, QString &resultText, TextInputType type,
                               int iconKind, const QString &button1, const QString &button2, const QString &button3,
                               const QString &regExp, QWidget *parent)
{
    const QStringList buttons = buttonTexts(button1, button2, button3);
    QPointer<QWidget> guardedParent(parent);
    return onGuiThread<int>([&] {
        return textInputBoxOnGuiThread(text, title, resultText, type, iconKind, buttons, regExp, guardedParent);
    });
}

int CSystemTools::textInputBoxOnGuiThread(const QString &text, const QString &title, QString &resultText,
                                          TextInputType type, int iconKind, const QStringList &buttons,
                                          const QString &regExp, QWidget *parent)
{
    QMessageBox box(parent ? parent->window() : mainWindow());
    QList<QAbstractButton *> made;
    setUpBox(box, text, title, iconKind, buttons, made);
    QPushButton *defaultButton = box.defaultButton();

    const bool password = type == PasswordTextInput || type == NotEmptyPasswordTextInput;
    auto *edit = new CLinEdit(password ? 32 : 29, &box);
    edit->setObjectName(QStringLiteral("textInputBoxEdit"));
    edit->setMaxLength(32767);
    edit->setText(resultText);
    edit->setReadOnly(type == ReadOnlyTextInput);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    if (!regExp.isEmpty())
        edit->setValidator(new QRegExpValidator(QRegExp(regExp, Qt::CaseSensitive), edit));
    // The edit goes under the message, across the text column and above the buttons.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const int buttonRow = grid->rowCount() - 1;
        QLayoutItem *buttonsItem = grid->itemAtPosition(buttonRow, 0);
        if (buttonsItem) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(buttonsItem), &row, &column, &rowSpan, &columnSpan);
            grid->removeItem(buttonsItem);
            grid->addWidget(edit, buttonRow, 1, 1, columnSpan > 1 ? columnSpan - 1 : 1);
            grid->addItem(buttonsItem, buttonRow + 1, column, rowSpan, columnSpan);
        } else {
            grid->addWidget(edit, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (defaultButton && mustNotBeEmpty(type)) {
        defaultButton->setEnabled(!edit->text().isEmpty());
        QObject::connect(edit, &QLineEdit::textChanged, defaultButton,
                         [defaultButton](const QString &now) { defaultButton->setEnabled(!now.isEmpty()); });
    }
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    box.exec();
    resultText = edit->text();
    QAbstractButton *clicked = box.clickedButton();
    return clicked ? made.indexOf(clicked) + 1 : 0;
}

QString CSystemTools::asciiParentheses(const QString &filter)
{
    QString ascii = filter;
    ascii.replace(QChar(0xFF08), QLatin1Char('('));
    ascii.replace(QChar(0xFF09), QLatin1Char(')'));
    return ascii;
}

QString CSystemTools::startFolder(const QString &initialFolder) const
{
    if (!initialFolder.isEmpty())
        return initialFolder;
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QSettings *settings = app ? app->settings() : nullptr;
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
        return storage->lastOpenFilePath();
    if (settings)
        return settings->value(QStringLiteral("lastOpenFilePath"), CSettingsStorage::defaultDesktopPath()).toString();
    return CSettingsStorage::defaultDesktopPath();
}

void CSystemTools::rememberFolderOf(const QString &initialFolder, const QString &chosenFolder)
{
    if (!initialFolder.isEmpty() || chosenFolder.isEmpty())
        return;
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QSettings *settings = app ? app->settings() : nullptr;
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
        storage->setLastOpenFilePath(chosenFolder);
    else if (settings && settings->value(QStringLiteral("lastOpenFilePath")).toString() != chosenFolder)
        settings->setValue(QStringLiteral("lastOpenFilePath"), chosenFolder);
}

QString CSystemTools::getOpenFileName(const QString &title, const QString &filter, const QString &initialFolder)
{
    return onGuiThread<QString>([&] {
        const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), title,
                                                            startFolder(initialFolder), asciiParentheses(filter));
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

QStringList CSystemTools::getOpenFileNames(const QString &title, const QString &filter, const QString &initialFolder)
{
    return onGuiThread<QStringList>([&] {
        const QStringList chosen = QFileDialog::getOpenFileNames(QApplication::activeWindow(), title,
                                                                 startFolder(initialFolder), asciiParentheses(filter));
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen.first()).absolutePath());
        return chosen;
    });
}

QString CSystemTools::getSaveFileName(const QString &title, const QString &filter, const QString &candidateName,
                                      const QString &initialFolder)
{
    return onGuiThread<QString>([&] {
        QString start = startFolder(initialFolder);
        if (!candidateName.isEmpty())
            start = start + QDir::separator() + candidateName;
        const QString chosen =
            QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, asciiParentheses(filter));
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

QString CSystemTools::getExistingDirectory(const QString &title, const QString &initialFolder)
{
    return onGuiThread<QString>([&] {
        const QString chosen =
            QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, startFolder(initialFolder),
                                              QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

CDayChangeTimer *CSystemTools::dayChangeTimer()
{
    if (!m_dayChangeTimer)
        m_dayChangeTimer = new CDayChangeTimer(QCoreApplication::instance());
    return m_dayChangeTimer;
}

NotAnnoyingMessageTimer *CSystemTools::startNotAnnoyingMessageTimer(const QString &label, int intervalMs,
                                                                    std::function<void()> callback)
{
    auto *timer = new NotAnnoyingMessageTimer(
        label, intervalMs, std::move(callback), [this] { return mainWindow(); }, QCoreApplication::instance());
    timer->start();
    return timer;
}
