/*
 * Runs the modal boxes and file dialogs, opens links and files through the desktop, and looks
 * after the main window's creation and first appearance. Calls that show a box or a file dialog
 * pass through onGuiThread, which runs them on the application's thread and hands the result back
 * to the blocked caller. Both kinds of box share boxParent and setUpBox and differ in the widget
 * they add. Settings are reached through the application object, first as CSettingsStorage and
 * else as plain QSettings, and are left alone when there is neither. Windows and boxes are held in
 * QPointer, because Qt may delete them while code here still waits on them.
 */
#include "uilib/csystemtools.h"

#include "uilib/app/cdaychangetimer.h"
#include "uilib/app/cstartscreen.h"
#include "uilib/app/hoverleaveworkaround.h"
#include "uilib/app/notannoyingmessagetimer.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/edits/clinedit.h"
#include "uilib/icons/canimationicon.h"
#include "uilib/popup/cwidgetnotify.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/cwindow.h"
#include "uilib/windows/sharedfiledialog.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QRegExpValidator>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Style types of the box's parts in the palette.
constexpr int kButtonStyle = 20;
constexpr int kDefaultButtonStyle = 21;
constexpr int kCheckBoxStyle = 15;
constexpr int kEditStyle = 29;
constexpr int kPasswordEditStyle = 32;
constexpr int kLinkColorRole = 18;
// Who may parent a box when the caller names none: the active window, the main window while it is
// visible, the main window even when hidden.
constexpr int kParentActiveWindow = 1;
constexpr int kParentVisibleMainWindow = 2;
constexpr int kParentHiddenMainWindow = 4;
// 1 | 2 | 4 gives 7, so all three are allowed. Bit 4 accepts the main window whether visible or
// not, so bit 2 makes a difference only in a policy without 4: with 3, a hidden main window would
// be passed over.
constexpr int kParentPolicy = kParentActiveWindow | kParentVisibleMainWindow | kParentHiddenMainWindow;
// The failure code reported when neither the file manager nor the desktop's opener took a file.
constexpr int kShellFailure = 2;

// The list keeps all three places, because the place is the button's number: "", "Да", "" stays a
// list of three and makes button 2. The fallback label is used only when all three are empty, so a
// box has at least one button.
QStringList buttonTexts(const QString &button1, const QString &button2, const QString &button3)
{
    QStringList buttons{button1, button2, button3};
    if (button1.isEmpty() && button2.isEmpty() && button3.isEmpty())
        buttons[0] = QStringLiteral("ОК");
    return buttons;
}

// Read-only input counts too, so a read-only box opened with an empty text starts with its default
// button disabled.
bool mustNotBeEmpty(CSystemTools::TextInputType type)
{
    return type == CSystemTools::NotEmptyTextInput || type == CSystemTools::NotEmptyPasswordTextInput ||
           type == CSystemTools::ReadOnlyTextInput;
}

// While a box asks the user something, a busy cursor set over the whole application (a long job
// that has to ask) would tell the user to wait rather than answer: the box shows the arrow and the
// busy cursor returns when it closes. Pushed on top rather than taken off, so that a job that ends
// meanwhile and takes its cursor back leaves no cursor behind.
class ArrowCursorWhileShown
{
public:
    ArrowCursorWhileShown()
    {
        // Null when no override cursor is set; then, as with any shape other than the two busy
        // ones, nothing is pushed.
        const QCursor *current = QApplication::overrideCursor();
        m_lifted = current && (current->shape() == Qt::WaitCursor || current->shape() == Qt::BusyCursor);
        if (m_lifted)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileShown()
    {
        // Pops only what the constructor pushed. An unconditional restore would take away a cursor
        // that some other code had set.
        if (m_lifted)
            QApplication::restoreOverrideCursor();
    }
    // A copy would pop the application's cursor stack a second time for a single push.
    ArrowCursorWhileShown(const ArrowCursorWhileShown &) = delete;
    ArrowCursorWhileShown &operator=(const ArrowCursorWhileShown &) = delete;

private:
    bool m_lifted = false;
};

// The first character is dropped whatever it is, so the extension must come with its dot: ".mp4"
// is shown as "MP4", while "mp4" would be shown as "P4".
QString fileTypeQuestion(const QString &extension, const QString &programName)
{
    const QString type = extension.mid(1).toUpper();
    return QStringLiteral("Программа %1 не используется по умолчанию для открытия файлов \"%2\".  Вы хотите выбрать "
                          "его по умолчанию?")
        .arg(programName, type);
}

} // namespace

CSystemTools::CSystemTools(QObject *parent)
    : QObject(parent)
    , m_hover(new HoverLeaveWorkaround(this))
{
    // Made at once, so that the change of day is relayed to currentDayChanged even if nobody ever
    // asks for the timer.
    m_dayChangeTimer = new CDayChangeTimer(this);
    connect(m_dayChangeTimer, &CDayChangeTimer::currentDayChanged, this, &CSystemTools::currentDayChanged);
}

CSystemTools::~CSystemTools()
{
    // This also deletes a window handed over through setMainWindow. If the window has already
    // gone, the pointer is null and the delete does nothing.
    delete m_mainWindow.data();
}

CSystemTools &CSystemTools::instance()
{
    // The application's own tools win. The fallback below serves a plain QApplication and also a
    // CApplicaiton whose systemTools() is still null.
    if (auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance())) {
        if (CSystemTools *tools = app->systemTools())
            return *tools;
    }
    // Programs and tools that run on a plain QApplication still get boxes and dialogs. The tools go
    // while the application still runs, with the windows they own.
    static QPointer<CSystemTools> standalone;
    // The QPointer turns null when the tools are deleted, so a later call makes a new object
    // instead of returning a dangling reference.
    if (!standalone) {
        standalone = new CSystemTools(QCoreApplication::instance());
        // The fallback object has to register the icons itself, since no CApplicaiton does it
        // here.
        standalone->registerIcons();
        // Post routines run from the application's destructor, before the QObject base deletes its
        // children. The lambda needs no capture because standalone is static, which lets it serve
        // as a plain function pointer.
        qAddPostRoutine([] { delete standalone.data(); });
    }
    return *standalone;
}

void CSystemTools::registerIcons()
{
    CAnimationIcon::registerIcons();
}

// Works in three ways: without an application it returns a default result (0 or an empty string,
// the same as a cancelled question), on the GUI thread it calls directly, and from any other
// thread it queues the call and waits.
template<typename Result> Result CSystemTools::onGuiThread(const std::function<Result()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return Result();
    // A blocking queued call to the thread one is already on would deadlock, so the GUI thread
    // must take this branch.
    if (QThread::currentThread() == app->thread())
        return call();
    Result result{};
    // Capturing by reference works because this frame, and the callers' locals that call refers
    // to, stay alive until the blocked thread is released.
    QMetaObject::invokeMethod(
        app, [&] { result = call(); }, Qt::BlockingQueuedConnection);
    return result;
}

int CSystemTools::messageBox(const QString &text, const QString &title, int iconKind, const QString &button1,
                             const QString &button2, const QString &button3, const QString &rememberText,
                             bool *remember, QWidget *parent)
{
    const QStringList buttons = buttonTexts(button1, button2, button3);
    // The pointed-to flag is read and written on the GUI thread while the caller waits.
    QPointer<QWidget> guardedParent(parent);
    // The QPointer becomes a plain pointer only when the lambda runs on the GUI thread. A parent
    // deleted while the call was queued therefore arrives as null, and boxParent picks another.
    return onGuiThread<int>(
        [&] { return messageBoxOnGuiThread(text, title, iconKind, buttons, rememberText, remember, guardedParent); });
}

// Tries the caller's widget first, then the active window, then the main window. The caller's
// widget is replaced by its top-level window, so a button inside a dialog leads to the dialog.
// With no candidate left the box has no parent.
QWidget *CSystemTools::boxParent(QWidget *parent) const
{
    if (parent)
        return parent->window();
    QWidget *active = QApplication::activeWindow();
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    // The start screen is passed over because it is hidden once the main window appears, and a box
    // that is its child would be hidden with it.
    const bool activeIsSplash = app && active && active == static_cast<QWidget *>(app->startScreen());
    // A window just hidden (a progress window closed as its job ended) can still be the active one
    // until the activation change arrives; a box parented to it would wait for it to show again.
    if ((kParentPolicy & kParentActiveWindow) && active && !activeIsSplash && active->isVisible())
        return active;
    QWidget *main = mainWindow();
    if (main && ((kParentPolicy & kParentHiddenMainWindow) ||
                 ((kParentPolicy & kParentVisibleMainWindow) && main->isVisible())))
        return main;
    return nullptr;
}

void CSystemTools::setUpBox(CDialogMessage &box, const QString &text, const QString &title, int iconKind,
                            const QStringList &buttons)
{
    const QString shownTitle = title.isEmpty() ? QCoreApplication::applicationName() : title;
    // The frameless box shows its title in its own title bar; the window title names it in the
    // desktop's window list.
    box.setTitle(shownTitle);
    box.setWindowTitle(shownTitle);
    box.setText(text);
    box.setIcon(Cpalette::current()->iconPath(iconKind));
    int defaultIndex = 0;
    // A first pass finds the last non-empty text, since a button's style is fixed when it is
    // constructed. For "Нет", "Да", "" the index ends at 2, so "Да" gets the default style.
    for (int index = 1; index <= buttons.size(); ++index) {
        if (!buttons.at(index - 1).isEmpty())
            defaultIndex = index;
    }
    for (int index = 1; index <= buttons.size(); ++index) {
        const QString &label = buttons.at(index - 1);
        // Skipping an empty place does not renumber the others: "", "Да" makes a single button
        // with the number 2. Counting from 1 leaves 0 free for a box closed without a button.
        if (label.isEmpty())
            continue;
        const bool isDefault = index == defaultIndex;
        auto *button = new CButton(isDefault ? kDefaultButtonStyle : kButtonStyle, nullptr);
        button->setText(label);
        box.addButton(index, button, isDefault);
    }
    // Goes to the virtual openLink, so a program's own tools class can decide what a clicked link
    // does.
    connect(box.textLabel(), &QLabel::linkActivated, this, &CSystemTools::openLink);
}

int CSystemTools::messageBoxOnGuiThread(const QString &text, const QString &title, int iconKind,
                                        const QStringList &buttons, const QString &rememberText, bool *remember,
                                        QWidget *parent)
{
    // On the heap: the parent window may go while the box runs and takes the box with it.
    QPointer<CDialogMessage> box = new CDialogMessage(boxParent(parent), true);
    QPointer<CButton> check;
    // Without a remember pointer there is no check box, and rememberText is not used.
    if (remember) {
        check = new CButton(kCheckBoxStyle, nullptr);
        check->setObjectName(QStringLiteral("messageBoxRemember"));
        check->setText(rememberText);
        check->setCheckable(true);
        check->setChecked(*remember);
        box->addWidget(check, true);
    }
    setUpBox(*box, text, title, iconKind, buttons);
    box->applyStyle();
    int result = 0;
    {
        // The inner block brings the busy cursor back as soon as exec returns, before the answer
        // is read and the box deleted.
        const ArrowCursorWhileShown arrow;
        result = box->exec(CWindow::CenteredOnParent);
    }
    // The check box is null if the box was destroyed with its parent while exec ran; *remember
    // then keeps the value it came with. The state has to be read before the box is deleted.
    if (check)
        *remember = check->isChecked();
    delete box.data();
    return result;
}

int CSystemTools::textInputBox(const QString &text, const QString &title, QString &resultText, TextInputType type,
                               int iconKind, const QString &button1, const QString &button2, const QString &button3,
                               const QString &regExp, QWidget *parent)
{
    const QStringList buttons = buttonTexts(button1, button2, button3);
    QPointer<QWidget> guardedParent(parent);
    // resultText is the caller's own string, captured by reference and written on the GUI thread
    // while the caller is blocked.
    return onGuiThread<int>([&] {
        return textInputBoxOnGuiThread(text, title, resultText, type, iconKind, buttons, regExp, guardedParent);
    });
}

int CSystemTools::textInputBoxOnGuiThread(const QString &text, const QString &title, QString &resultText,
                                          TextInputType type, int iconKind, const QStringList &buttons,
                                          const QString &regExp, QWidget *parent)
{
    QPointer<CDialogMessage> box = new CDialogMessage(boxParent(parent), true);
    // Must come before the edit is added: the guarded kinds ask the box for its default button
    // further down, and setUpBox is what makes the buttons.
    setUpBox(*box, text, title, iconKind, buttons);

    const bool password = type == PasswordTextInput || type == NotEmptyPasswordTextInput;
    QPointer<CLinEdit> edit = new CLinEdit(password ? kPasswordEditStyle : kEditStyle, nullptr);
    edit->setObjectName(QStringLiteral("textInputBoxEdit"));
    edit->setMaxLength(32767);
    edit->setText(resultText);
    edit->setReadOnly(type == ReadOnlyTextInput);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    // The pattern must match the whole text, so "[0-9]+" needs no anchors. Unfinished input can
    // still be typed: with "[0-9]{4}" the text "12" is accepted as a step on the way, so the
    // caller may get an incomplete match back. The validator is a child of the edit and goes with
    // it.
    if (!regExp.isEmpty())
        edit->setValidator(new QRegExpValidator(QRegExp(regExp, Qt::CaseSensitive), edit));
    const bool guarded = mustNotBeEmpty(type);
    box->addWidget(edit, !guarded);
    if (guarded) {
        // Sets the state for the text the box opens with: a non-empty resultText leaves the button
        // enabled from the start.
        if (QWidget *defaultButton = box->defaultButton())
            defaultButton->setEnabled(!edit->text().isEmpty());
    }
    box->applyStyle();
    // A zero timer fires once the event loop inside exec is running, so the focus is set after the
    // box has come up. With the edit as context, nothing is called if it has been destroyed by
    // then.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    int result = 0;
    {
        const ArrowCursorWhileShown arrow;
        result = box->exec(CWindow::CenteredOnParent);
    }
    // If the box went with its parent, the edit is null and resultText stays as the caller passed
    // it.
    if (edit)
        resultText = edit->text();
    delete box.data();
    return result;
}

bool CSystemTools::askFileTypeQuestion(const QString &extension, const QString &programName, bool *remember)
{
    // "Нет" is button 1 and "Да" is button 2, so only a pressed "Да" gives true; closing the box
    // returns 0 and counts as no. Being the last button, "Да" is also the default one.
    return messageBox(fileTypeQuestion(extension, programName), QString(), QuestionIcon, QStringLiteral("Нет"),
                      QStringLiteral("Да"), QString(), QStringLiteral("Проверять при каждом запуске."), remember) == 2;
}

void CSystemTools::askFileTypeQuestion3(const QString &extension, const QString &programName, const QString &link,
                                        bool *remember)
{
    const int answer =
        messageBox(fileTypeQuestion(extension, programName), QString(), DefaultIcon, QStringLiteral("Узнать больше"),
                   QStringLiteral("Да"), QString(), QStringLiteral("Проверять при каждом запуске."), remember);
    if (answer == 1)
        openUrl(link);
}

// Message boxes come through here rather than straight to openUrl, so an override can change
// clicked links without touching the other callers. The result is dropped, as a signal has no use
// for it.
void CSystemTools::openLink(const QString &link)
{
    openUrl(link);
}

// Blocks until the user closes the box, so whatever the callers do next waits for that.
void CSystemTools::showOpenError(const QString &target)
{
    messageBox(QStringLiteral("При открытии файла «%1» произошла ошибка").arg(target), QString(), ErrorIcon,
               QStringLiteral("ОК"));
}

bool CSystemTools::openUrl(const QString &url)
{
    // A path is tried as a local file first, relative ones against the current directory. This
    // matters for names with URL characters: "/tmp/a#1.txt", if it exists, is opened whole,
    // whereas parsed as a URL it would lose "#1.txt" to the fragment.
    const QFileInfo local(url);
    const QUrl target = !url.isEmpty() && local.exists() ? QUrl::fromLocalFile(local.absoluteFilePath())
                                                         : QUrl(url, QUrl::TolerantMode);
    // The desktop's handler (xdg-open) gets the URL as one argument: no shell ever parses it.
    const bool opened = target.isValid() && !target.isEmpty() && QDesktopServices::openUrl(target);
    if (!opened)
        showOpenError(url);
    // After a failure the signal comes only once the error box has been closed.
    emit linkOpened(url);
    return opened;
}

bool CSystemTools::showInExplorer(const QString &path)
{
    const QFileInfo info(path);
    // An empty or missing path is refused quietly, with neither an error box nor a signal.
    if (path.isEmpty() || !info.exists())
        return false;
    // A folder takes the openUrl route, which shows its own error and emits linkOpened with the
    // absolute path. For a file, the signals below carry the path as it was given.
    if (info.isDir())
        return openUrl(info.absoluteFilePath());

    // File managers that speak the freedesktop interface select the file; others get its folder.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the list holds just the one file.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // The calling thread waits up to 3000 ms. A file manager that lacks the interface or does not
    // answer in time yields an error message instead of a reply, which leads to the fallback
    // below.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    // The folder is opened only if there was no reply: for "/a/b.txt" the fallback opens "/a",
    // with nothing selected.
    const bool shown = reply.type() == QDBusMessage::ReplyMessage ||
                       QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
    if (!shown) {
        // Emitted before the error box, so listeners hear of the failure without waiting for the
        // user.
        emit shellExecuteFailed(path, kShellFailure);
        showOpenError(path);
        return false;
    }
    emit linkOpened(path);
    return true;
}

QString CSystemTools::linkHtml(const QString &url, const QString &text, int flags, const QColor &color)
{
    const QColor shown = color.isValid() ? color : Cpalette::current()->color(kLinkColorRole);
    // All four values go in with a single arg() call, which does not look for place markers in
    // text already inserted. Chained calls would take the "%20" of an encoded address for a
    // marker. The colour's name has the form #rrggbb, so its alpha is dropped.
    QString html =
        QStringLiteral("<a href='%1' style='color: %2; %3'>%4</a>")
            .arg(url, shown.name(), (flags & 1) ? QStringLiteral("text-decoration: none;") : QString(), text);
    // The flags add up: 6 (2 + 4) wraps the link in bold and then in italic, with the italic tag
    // outermost.
    if (flags & 2)
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    if (flags & 4)
        html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    return html;
}

// Null is a valid answer: ensureMainWindow then connects nothing, still emits mainWindowCreated
// with null, and asks again at its next call.
CWindow *CSystemTools::createMainWindow()
{
    return nullptr;
}

void CSystemTools::ensureMainWindow()
{
    // Held while the window is being made, so two calls cannot make two windows. The mutex is not
    // recursive: createMainWindow must not call ensureMainWindow, or it would wait for itself.
    QMutexLocker lock(&m_mainWindowMutex);
    if (m_mainWindow)
        return;
    CWindow *window = createMainWindow();
    m_mainWindow = window;
    if (window) {
        auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        // A second start of the program brings the running window back.
        if (app) {
            // With the window as context the connection ends when the window is destroyed, so the
            // captured pointer is not used afterwards.
            connect(app, &CApplicaiton::messageReceived, window,
                    [window] { window->showWithStrategy(CWindow::NoChange); });
        }
        // Queued, so the handler runs from the event loop and not in the middle of showing the
        // window. The connection is kept so that the handler can cut it at the first show.
        m_firstShow = connect(window, &CWidgetBase::showed, this, &CSystemTools::onMainWindowShowedFirstTime,
                              Qt::QueuedConnection);
        if (app && app->startScreen())
            app->startScreen()->finishOn(window);
    }
    // Released before the signal: a slot that calls ensureMainWindow again would otherwise
    // deadlock.
    lock.unlock();
    emit mainWindowCreated(window);
}

void CSystemTools::onMainWindowShowedFirstTime()
{
    // Cut first, so that hiding the window and showing it again later does not count as another
    // first show.
    disconnect(m_firstShow);
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    if (app && app->startScreen() && app->startScreen()->isVisible())
        app->startScreen()->hide();
    QSettings *settings = app ? app->settings() : nullptr;
    auto *storage = qobject_cast<CSettingsStorage *>(settings);
    // A missing key counts as true, so a fresh installation is a first start. Without any settings
    // the result is false, and just the signal for the current session is emitted.
    const bool firstEver = storage ? storage->showFirstStartWizard()
                                   : settings && settings->value(QStringLiteral("showFirstStartWizard"), true).toBool();
    // The flag is cleared before the signal, so slots already find it false. In the branch without
    // storage, settings cannot be null, or firstEver would be false.
    if (firstEver) {
        if (storage)
            storage->setShowFirstStartWizard(false);
        else
            settings->setValue(QStringLiteral("showFirstStartWizard"), false);
        emit mainWindowShowedFirstTimeEver();
    }
    emit mainWindowShowedFirstTimeInCurrentSession();
}

QWidget *CSystemTools::mainWindow() const
{
    return m_mainWindow.data();
}

// Afterwards ensureMainWindow returns at once for as long as this window lives. The window set
// before is only forgotten, not deleted, while the new one is deleted by the destructor.
void CSystemTools::setMainWindow(QWidget *window)
{
    m_mainWindow = window;
}

CWidgetNotify *CSystemTools::notifier()
{
    if (!m_notifier)
        m_notifier = new CWidgetNotify(this);
    return m_notifier;
}

QWidget *CSystemTools::widgetUnderCursor() const
{
    return m_hover->widgetUnderCursor();
}

void CSystemTools::feedHover(QObject *receiver, QMouseEvent *event)
{
    m_hover->feed(receiver, event);
}

void CSystemTools::hoverLeftOnPurpose(QWidget *widget)
{
    m_hover->leftOnPurpose(widget);
}

// For example "Видео（*.mp4）" becomes "Видео(*.mp4)", where Qt can find the pattern. The text
// between the parentheses is left alone.
QString CSystemTools::asciiParentheses(const QString &filter)
{
    QString ascii = filter;
    ascii.replace(QChar(0xFF08), QLatin1Char('('));
    ascii.replace(QChar(0xFF09), QLatin1Char(')'));
    return ascii;
}

// The caller's folder wins over the remembered one, and the existence test below applies to both,
// so a wrong initialFolder also ends in the default folder.
QString CSystemTools::startFolder(const QString &initialFolder) const
{
    QString start = initialFolder;
    if (start.isEmpty()) {
        auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        QSettings *settings = app ? app->settings() : nullptr;
        if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
            start = storage->lastOpenFilePath();
        else if (settings)
            start = settings->value(QStringLiteral("lastOpenFilePath")).toString();
    }
    // A folder or file that is gone (a remembered desktop that never existed here, a moved package)
    // would open its parent with its own name typed in as the file to choose: the question opens in
    // the default folder that exists instead.
    const QFileInfo place(start);
    if (start.isEmpty() || !place.exists())
        return CSettingsStorage::defaultDesktopPath();
    return start;
}

void CSystemTools::rememberFolderOf(const QString &initialFolder, const QString &chosenFolder)
{
    // A question that started in a folder of the caller's choice does not change the remembered
    // one; neither does an empty choice.
    if (!initialFolder.isEmpty() || chosenFolder.isEmpty())
        return;
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QSettings *settings = app ? app->settings() : nullptr;
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings))
        storage->setLastOpenFilePath(chosenFolder);
    else if (settings && settings->value(QStringLiteral("lastOpenFilePath")).toString() != chosenFolder)
        settings->setValue(QStringLiteral("lastOpenFilePath"), chosenFolder);
}

// Needs no lock, since the questions reach it from inside onGuiThread.
SharedFileDialog &CSystemTools::fileDialog()
{
    if (!m_fileDialog)
        m_fileDialog = std::make_unique<SharedFileDialog>();
    return *m_fileDialog;
}

QString CSystemTools::getOpenFileName(const QString &title, const QString &filter, const QString &initialFolder)
{
    return onGuiThread<QString>([&] {
        const SharedFileDialog::Question question{title,
                                                  asciiParentheses(filter),
                                                  startFolder(initialFolder),
                                                  QFileDialog::ExistingFile,
                                                  QFileDialog::AcceptOpen,
                                                  {}};
        // A cancelled dialog gives an empty list, for which value(0) returns an empty string;
        // first() must not be called on an empty list.
        const QString chosen = fileDialog().ask(QApplication::activeWindow(), question).value(0);
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

QStringList CSystemTools::getOpenFileNames(const QString &title, const QString &filter, const QString &initialFolder)
{
    return onGuiThread<QStringList>([&] {
        const SharedFileDialog::Question question{title,
                                                  asciiParentheses(filter),
                                                  startFolder(initialFolder),
                                                  QFileDialog::ExistingFiles,
                                                  QFileDialog::AcceptOpen,
                                                  {}};
        const QStringList chosen = fileDialog().ask(QApplication::activeWindow(), question);
        // The folder of the first file stands for the whole selection.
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
        // The name is added after startFolder has tested the folder. A file yet to be saved
        // usually does not exist, and testing the full path would send the dialog to the default
        // folder.
        if (!candidateName.isEmpty())
            start = start + QDir::separator() + candidateName;
        const SharedFileDialog::Question question{
            title, asciiParentheses(filter), start, QFileDialog::AnyFile, QFileDialog::AcceptSave, {}};
        const QString chosen = fileDialog().ask(QApplication::activeWindow(), question).value(0);
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

QString CSystemTools::getExistingDirectory(const QString &title, const QString &initialFolder)
{
    return onGuiThread<QString>([&] {
        const SharedFileDialog::Question question{title,
                                                  QString(),
                                                  startFolder(initialFolder),
                                                  QFileDialog::Directory,
                                                  QFileDialog::AcceptOpen,
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks};
        const QString chosen = fileDialog().ask(QApplication::activeWindow(), question).value(0);
        // What is remembered is the folder that contains the chosen one: "/a/b" stores "/a", so
        // the next question opens where "b" can be seen among its neighbours.
        if (!chosen.isEmpty())
            rememberFolderOf(initialFolder, QFileInfo(chosen).absolutePath());
        return chosen;
    });
}

CDayChangeTimer *CSystemTools::dayChangeTimer()
{
    if (!m_dayChangeTimer)
        m_dayChangeTimer = new CDayChangeTimer(this);
    return m_dayChangeTimer;
}

NotAnnoyingMessageTimer *CSystemTools::startNotAnnoyingMessageTimer(const QString &label, int intervalMs,
                                                                    std::function<void()> callback)
{
    // The timer gets a function that looks the main window up, not a pointer, because the window
    // may be made, replaced or destroyed between two checks.
    auto *timer = new NotAnnoyingMessageTimer(
        label, intervalMs, std::move(callback), [this] { return mainWindow(); }, this);
    timer->start();
    return timer;
}
