// Showing a file in the file manager, against a fake file manager on a private session bus that the
// test starts with dbus-daemon.
#include "uilib/csystemtools.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/ctitlebar.h"

#include "tests/support/privatebus.h"
#include "tests/support/testenvironment.h"
#include "tests/support/userclick.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMouseEvent>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The object lives on the service's thread, while the test reads its list from its own, so the
// list is touched only under the mutex. The class info sets the D-Bus interface under which the
// slots are exported. Without it Qt would make up a name from the class, and calls addressed to
// org.freedesktop.FileManager1 would not match.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public Q_SLOTS:
    // Exported by name and signature: a D-Bus call with a string list and a string lands here.
    // Addresses are appended, so a second call would show up as extra entries rather than replace
    // the first.
    void ShowItems(const QStringList &uris, const QString &)
    {
        QMutexLocker lock(&m_mutex);
        m_shown += uris;
    }

private:
    // Mutable so that the const shown() can lock it.
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// Serves the fake on a thread of its own: the tools' call blocks the test's thread until it answers.
class FakeFileManagerService
{
public:
    // Returns only after the registration attempt has finished on the service's thread, so
    // registered() is final from then on.
    explicit FakeFileManagerService(const QString &address)
    {
        // The manager has to move before the blocking call below. A blocking queued call to an
        // object of the calling thread would deadlock, and one to a thread that is not running
        // would never be served.
        m_manager.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_manager,
            [this, address] {
                // A connection with its own name keeps the fake apart from the default session
                // connection of the process. The object is registered before the service name, so
                // whoever sees the name also finds the object. If the object fails, the name is
                // not claimed at all.
                QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager"));
                m_registered = bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_manager,
                                                  QDBusConnection::ExportAllSlots) &&
                               bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
            },
            Qt::BlockingQueuedConnection);
    }
    // The connection is closed on the thread that opened it, which needs that thread's event loop
    // still running; hence the disconnect comes before quit.
    ~FakeFileManagerService()
    {
        QMetaObject::invokeMethod(
            &m_manager, [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager")); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        // The members are destroyed right after this, and destroying a QThread that still runs
        // aborts the program.
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
    // A direct call from the test's thread, not a queued one; the manager's mutex is what makes it
    // possible.
    QStringList shown() const { return m_manager.shown(); }

private:
    QThread m_thread;
    FakeFileManager m_manager;
    bool m_registered = false;
};

// Stands in for the desktop's URL opener, so that no program is started.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Qt calls the handler by its slot name, so open must stay a slot taking a QUrl, and the class
    // needs Q_OBJECT. The handler holds for the whole process, hence the destructor hands the
    // scheme back before the next test.
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// What a box looked like when it showed up, and which button the test then pressed.
struct SeenBox
{
    QString title;    // the text of the title bar's label, empty when the bar or its label is hidden
    int titleInk = 0; // pixels of the title label painted in another colour than its background
    QString windowTitle;
    // BitmapCursor doubles as the mark for "no override cursor"; read() replaces it only when
    // there is one.
    Qt::CursorShape cursor = Qt::BitmapCursor; // the application's override cursor, if any, while shown
    QString text;
    QStringList buttons; // by place, empty where there is none
    QString defaultButton;
    bool iconShown = false;
    QString rememberText; // empty when there is no check box
    bool rememberChecked = false;
};

// Waits (from the box's own event loop) for the next message box and answers it: a click on the
// button with the text, or Return when the text is empty. With toggleRemember the check box is
// clicked first.
class BoxAnswerer : public QObject
{
public:
    // Create it before the call that shows the box: that call blocks, and only the box's own event
    // loop lets the timer fire. One answerer deals with one box and then stays idle.
    explicit BoxAnswerer(const QString &press, bool toggleRemember = false)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, press, toggleRemember] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<CDialogMessage *>(widget);
                // Skips other top-level widgets, and boxes that exist but are not shown.
                if (!box || !box->isVisible())
                    continue;
                // Stopped before any click, because handling a click may run events, and another
                // tick would answer the box a second time.
                m_poll.stop();
                // Read before the clicks, so rememberChecked is the state the box opened with and
                // not the one after a toggle.
                read(box);
                if (auto *remember = box->findChild<CButton *>(QStringLiteral("messageBoxRemember"));
                    remember && toggleRemember)
                    kvtest::userClick(remember);
                if (press.isEmpty()) {
                    // The key goes to the box and not to a button, so the box itself has to find
                    // its default button.
                    QTest::keyClick(box, Qt::Key_Return);
                    return;
                }
                // The text must equal that of a button exactly. Without a match nothing is
                // clicked, and as the timer is already stopped the box stays open and the test's
                // call does not return.
                for (int index = 1; index <= 3; ++index) {
                    auto *button = qobject_cast<CButton *>(box->button(index));
                    if (button && button->text() == press)
                        kvtest::userClick(button);
                }
                return;
            }
        });
        m_poll.start(10);
    }
    SeenBox seen;

private:
    // Fills seen from the live box. Visibility is asked relative to the box, so a label counts as
    // hidden when it or a parent below the box is hidden.
    void read(CDialogMessage *box)
    {
        CWidgetText *label = box->titleBar() ? box->titleBar()->titleLabel() : nullptr;
        if (label && label->isVisibleTo(box)) {
            seen.title = label->text();
            const QImage painted = label->grab().toImage();
            // The top left pixel is taken as the background and every pixel that differs is
            // counted. A label that holds the text but paints it in the background colour, or not
            // at all, gives 0.
            for (int y = 0; y < painted.height(); ++y)
                for (int x = 0; x < painted.width(); ++x)
                    seen.titleInk += painted.pixel(x, y) != painted.pixel(0, 0) ? 1 : 0;
        }
        seen.windowTitle = box->windowTitle();
        if (const QCursor *cursor = QApplication::overrideCursor())
            seen.cursor = cursor->shape();
        seen.text = box->textLabel()->text();
        // Places count from 1. A missing button adds an empty string, so the list has three
        // entries whatever the box shows: a lone first button gives {"ОК", "", ""}.
        for (int index = 1; index <= 3; ++index) {
            auto *button = qobject_cast<CButton *>(box->button(index));
            seen.buttons << (button ? button->text() : QString());
        }
        auto *defaultButton = qobject_cast<CButton *>(box->defaultButton());
        seen.defaultButton = defaultButton ? defaultButton->text() : QString();
        seen.iconShown = box->iconWidget()->isVisibleTo(box);
        if (auto *remember = box->findChild<CButton *>(QStringLiteral("messageBoxRemember"))) {
            seen.rememberText = remember->text();
            seen.rememberChecked = remember->isChecked();
        }
    }

    QTimer m_poll;
};

// Stands in for the desktop's web browser.
class WebCatcher : public QObject
{
    Q_OBJECT
public:
    // Catches https only; addresses of other schemes go past it.
    WebCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~WebCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

TEST(SystemTools, MessageBoxWithAMessageOnlyHasOneOkButtonAndTheApplicationName)
{
    BoxAnswerer answerer(QStringLiteral("ОК"));
    // The result is the place of the pressed button, and the only button stands at place 1.
    EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("Готово")), 1);
    EXPECT_EQ(answerer.seen.title, QCoreApplication::applicationName());
    EXPECT_EQ(answerer.seen.text, QStringLiteral("Готово"));
    EXPECT_EQ(answerer.seen.buttons, (QStringList{QStringLiteral("ОК"), QString(), QString()}));
    EXPECT_EQ(answerer.seen.defaultButton, QStringLiteral("ОК"));
    EXPECT_TRUE(answerer.seen.rememberText.isEmpty()) << "no check box without a remember flag";
}

// The boxes are frameless: what names them is the label of their own title bar, painted there.
TEST(SystemTools, MessageAndTextInputBoxesShowTheirTitleInTheirTitleBar)
{
    // The lambdas drop the results of the two calls and give them one signature, so the table
    // below can run both kinds of box through the same checks.
    const auto messageBox = [](const QString &title) {
        CSystemTools::instance().messageBox(QStringLiteral("Готово"), title);
    };
    const auto textInputBox = [](const QString &title) {
        QString text = QStringLiteral("Мой фильм");
        CSystemTools::instance().textInputBox(QStringLiteral("Имя проекта"), title, text, CSystemTools::AnyTextInput);
    };
    const struct Case
    {
        const char *what;
        std::function<void(const QString &)> ask;
        QString title;
        QString shown;
    } cases[] = {
        {"message box", messageBox, QStringLiteral("Удаление"), QStringLiteral("Удаление")},
        {"message box without a title", messageBox, QString(), QCoreApplication::applicationName()},
        {"text input box", textInputBox, QStringLiteral("Новый проект"), QStringLiteral("Новый проект")},
        {"text input box without a title", textInputBox, QString(), QCoreApplication::applicationName()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An empty press answers with Return, which suits both kinds of box without knowing their
        // button texts.
        BoxAnswerer answerer{QString()};
        c.ask(c.title);
        EXPECT_EQ(answerer.seen.title, c.shown);
        // Comparing the text alone would pass for a label that is never drawn; more than 20
        // differing pixels show that letters are there.
        EXPECT_GT(answerer.seen.titleInk, 20) << "the title is painted";
        EXPECT_EQ(answerer.seen.windowTitle, c.shown) << "the desktop's window list names the box too";
    }
}

// A job that shows the busy cursor and has to ask something: the box gets the arrow, and the busy
// cursor is back once it is answered.
TEST(SystemTools, ABoxShowsTheArrowOverABusyCursorAndGivesTheBusyCursorBack)
{
    for (const Qt::CursorShape busy : {Qt::WaitCursor, Qt::BusyCursor}) {
        SCOPED_TRACE(int(busy));
        QApplication::setOverrideCursor(busy);
        {
            // Each box gets an answerer in a scope of its own, since an answerer serves one box
            // and a second one polling at the same time could take the wrong box.
            BoxAnswerer answerer{QString()};
            CSystemTools::instance().messageBox(QStringLiteral("Файл занят"));
            EXPECT_EQ(answerer.seen.cursor, Qt::ArrowCursor);
        }
        {
            BoxAnswerer answerer{QString()};
            QString text;
            CSystemTools::instance().textInputBox(QStringLiteral("Имя"), QString(), text, CSystemTools::AnyTextInput);
            EXPECT_EQ(answerer.seen.cursor, Qt::ArrowCursor);
        }
        // Override cursors form a stack. The busy shape on top shows that the box removed its
        // arrow, and null after a single restore shows that it left nothing extra behind.
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), busy);
        QApplication::restoreOverrideCursor();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Without a busy cursor a box sets none.
    BoxAnswerer answerer{QString()};
    CSystemTools::instance().messageBox(QStringLiteral("Готово"));
    EXPECT_EQ(answerer.seen.cursor, Qt::BitmapCursor);
}

TEST(SystemTools, MessageBoxButtonsKeepTheirPlaceAndTheLastIsTheDefault)
{
    struct Case
    {
        // Empty texts leave their place without a button. expectedResult is a place, not a count
        // of the visible buttons.
        QString button1, button2, button3, press; // an empty press is Return
        QString expectedDefault;
        int expectedResult;
    };
    // The default is the last button that has a text. With "Да", nothing and "Отмена" the box
    // shows two buttons, yet "Отмена" is the default and returns 3. With only "Нет" in the middle,
    // Return gives 2.
    const Case cases[] = {
        {QStringLiteral("Да"), QStringLiteral("Нет"), QString(), QString(), QStringLiteral("Нет"), 2},
        {QStringLiteral("Да"), QStringLiteral("Нет"), QString(), QStringLiteral("Да"), QStringLiteral("Нет"), 1},
        {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена"), QString(), QStringLiteral("Отмена"), 3},
        {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена"), QStringLiteral("Нет"),
         QStringLiteral("Отмена"), 2},
        {QStringLiteral("Да"), QString(), QStringLiteral("Отмена"), QStringLiteral("Отмена"), QStringLiteral("Отмена"),
         3},
        {QString(), QStringLiteral("Нет"), QString(), QString(), QStringLiteral("Нет"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.button1 + "|" + c.button2 + "|" + c.button3 + " press " + c.press).toStdString());
        BoxAnswerer answerer(c.press);
        EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("?"), QStringLiteral("Вопрос"), 8, c.button1,
                                                      c.button2, c.button3),
                  c.expectedResult);
        EXPECT_EQ(answerer.seen.title, QStringLiteral("Вопрос"));
        EXPECT_EQ(answerer.seen.buttons, (QStringList{c.button1, c.button2, c.button3}));
        EXPECT_EQ(answerer.seen.defaultButton, c.expectedDefault);
    }
}

TEST(SystemTools, MessageBoxFromAWorkerThreadBlocksItAndReturnsTheSameIndex)
{
    // Made on the GUI thread, where the box is shown, so its timer runs in the event loop started
    // below.
    BoxAnswerer answerer(QStringLiteral("Нет"));
    // No button place is -1, so a 2 at the end can only come from the call.
    int result = -1;
    bool remember = true;
    QThread *worker = QThread::create([&] {
        result = CSystemTools::instance().messageBox(QStringLiteral("?"), QString(), 8, QStringLiteral("Да"),
                                                     QStringLiteral("Нет"), QString(),
                                                     QStringLiteral("Больше не спрашивать"), &remember);
    });
    QEventLoop loop;
    // Connected before the start; otherwise a worker that finished quickly could emit the signal
    // before anything listened, and the loop would not end.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The GUI thread has to keep handling events here. Waiting for the worker directly would
    // deadlock, as the worker waits for a box that only this thread can show.
    loop.exec(); // the GUI thread shows the box meanwhile
    // The finished signal comes slightly before the thread has really ended, so wait() must
    // precede the delete. After it the worker's writes to result and remember can be read.
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 2);
    EXPECT_TRUE(answerer.seen.rememberChecked) << "the worker's flag is shown";
    EXPECT_TRUE(remember);
}

TEST(SystemTools, TheRememberBoxShowsTheFlagAndHandsBackItsState)
{
    struct Case
    {
        bool before;
        bool toggle;
        QString press;
        int expectedResult;
        bool expectedAfter;
    };
    // The flag is written back whichever button is pressed. In the second row the box opens
    // ticked, the click clears it, "Нет" returns 2 and remember ends up false. The third row
    // leaves the box alone and keeps true.
    const Case cases[] = {
        {false, true, QStringLiteral("Да"), 1, true},
        {true, true, QStringLiteral("Нет"), 2, false},
        {true, false, QStringLiteral("Нет"), 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        BoxAnswerer answerer(c.press, c.toggle);
        bool remember = c.before;
        EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("Удалить?"), QString(), 8, QStringLiteral("Да"),
                                                      QStringLiteral("Нет"), QString(),
                                                      QStringLiteral("Больше не спрашивать"), &remember),
                  c.expectedResult);
        EXPECT_EQ(answerer.seen.rememberText, QStringLiteral("Больше не спрашивать"));
        // This is the state before the toggle, so it must match the flag passed in.
        EXPECT_EQ(answerer.seen.rememberChecked, c.before);
        EXPECT_EQ(remember, c.expectedAfter);
    }
}

TEST(SystemTools, ABoxWhoseParentWindowGoesReturnsZero)
{
    // A QPointer, because the owner is deleted while messageBox is still running and the test must
    // see that it is gone.
    QPointer<QWidget> owner = new QWidget;
    owner->show();
    // Starts as true, so that a box that wrote back false on its way out would be noticed.
    bool remember = true;
    // A timer of its own instead of BoxAnswerer, since this box must end without being answered.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CDialogMessage *>(widget) && widget->isVisible()) {
                poll.stop();
                delete owner.data(); // takes the box with it
                // Leave at once: the list being walked still holds pointers to the widgets just
                // deleted.
                return;
            }
        }
    });
    poll.start(10);
    // Places start at 1, so 0 tells the caller that no button was pressed.
    EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("?"), QString(), 7, QStringLiteral("Да"),
                                                  QStringLiteral("Нет"), QString(), QStringLiteral("Запомнить"),
                                                  &remember, owner),
              0);
    EXPECT_TRUE(owner.isNull());
    EXPECT_TRUE(remember) << "the flag keeps its value when the box is gone";
}

TEST(SystemTools, MessageBoxIconIsThePalettesIconOfItsType)
{
    for (int type : {4, 6, 7, 8}) {
        SCOPED_TRACE(type);
        BoxAnswerer answerer(QStringLiteral("ОК"));
        CSystemTools::instance().messageBox(QStringLiteral("!"), QString(), type);
        // Compared with the palette instead of a fixed answer: a type for which the palette has no
        // icon path must hide the icon widget.
        EXPECT_EQ(answerer.seen.iconShown, !Cpalette::current()->iconPath(type).isEmpty());
    }
}

TEST(SystemTools, FileTypeQuestionsAskInTheProgramsWords)
{
    // The extension is passed as ".mp4" and appears as "MP4", without the dot and in capitals. The
    // two spaces after the full stop are part of the expected text.
    const QString question = QStringLiteral("Программа Кадр не используется по умолчанию для открытия файлов \"MP4\".  "
                                            "Вы хотите выбрать его по умолчанию?");
    for (const QString &press : {QStringLiteral("Да"), QStringLiteral("Нет")}) {
        BoxAnswerer answerer(press, true);
        // Starts ticked and is clicked once, so it must come back false for both answers.
        bool remember = true;
        const bool yes =
            CSystemTools::instance().askFileTypeQuestion(QStringLiteral(".mp4"), QStringLiteral("Кадр"), &remember);
        // "Да" stands at place 2 here, after "Нет", so the answer cannot simply be "the first
        // button was pressed".
        EXPECT_EQ(yes, press == QStringLiteral("Да"));
        EXPECT_EQ(answerer.seen.text, question);
        EXPECT_EQ(answerer.seen.title, QCoreApplication::applicationName());
        EXPECT_EQ(answerer.seen.buttons, (QStringList{QStringLiteral("Нет"), QStringLiteral("Да"), QString()}));
        EXPECT_EQ(answerer.seen.rememberText, QStringLiteral("Проверять при каждом запуске."));
        EXPECT_FALSE(remember);
    }

    // Lives across both blocks below, so the final check sees the addresses opened by either of
    // them.
    WebCatcher web;
    {
        // This variant has "Узнать больше" in the place of "Нет", and pressing it opens the
        // address passed in.
        BoxAnswerer answerer(QStringLiteral("Узнать больше"));
        bool remember = false;
        CSystemTools::instance().askFileTypeQuestion3(QStringLiteral(".mp4"), QStringLiteral("Кадр"),
                                                      QStringLiteral("https://example.org/help"), &remember);
        EXPECT_EQ(answerer.seen.text, question);
        EXPECT_EQ(answerer.seen.buttons,
                  (QStringList{QStringLiteral("Узнать больше"), QStringLiteral("Да"), QString()}));
    }
    {
        // The same question answered with "Да" must add nothing to the opened addresses, which is
        // why a single entry is expected at the end.
        BoxAnswerer answerer(QStringLiteral("Да"));
        bool remember = false;
        CSystemTools::instance().askFileTypeQuestion3(QStringLiteral(".mp4"), QStringLiteral("Кадр"),
                                                      QStringLiteral("https://example.org/help"), &remember);
    }
    EXPECT_EQ(web.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/help"))}) << "only «Узнать больше»";
}

TEST(SystemTools, OpenUrlOpensFilesAsFilesAndReportsEveryOpening)
{
    UrlCatcher files;
    WebCatcher web;
    QSignalSpy opened(&CSystemTools::instance(), &CSystemTools::linkOpened);
    QTemporaryDir dir;
    // The space, the semicolon and the $(...) would be split or expanded by a shell. The name must
    // reach the handler whole, as one file address.
    const QString file = dir.filePath(QStringLiteral("с пробелом; $(rm).mp4"));
    // Opening for writing creates the empty file. It has to exist, as openUrl reports an error for
    // a missing path.
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_TRUE(CSystemTools::instance().openUrl(file));
    EXPECT_TRUE(CSystemTools::instance().openUrl(QStringLiteral("https://example.org/a b")));
    EXPECT_EQ(files.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    // The space in the web address is percent-encoded on the way, from "a b" to "a%20b".
    EXPECT_EQ(web.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/a%20b"))});
    ASSERT_EQ(opened.count(), 2);
    // The signal carries the string as the caller gave it, here the plain path and not the file
    // address made from it.
    EXPECT_EQ(opened.at(0).at(0).toString(), file);
}

TEST(SystemTools, OpenUrlShowsAnErrorWhenNothingOpensIt)
{
    // On another platform the desktop might start a real program for these targets.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        GTEST_SKIP() << "only the offscreen platform is known to open nothing";
    QSignalSpy opened(&CSystemTools::instance(), &CSystemTools::linkOpened);
    // Two ways to fail: a scheme that has no handler, and a path that does not exist. No catcher
    // is installed here, as one would accept the file address.
    for (const QString &target : {QStringLiteral("kvnohandler:film"), QStringLiteral("/no/such/file.mp4")}) {
        SCOPED_TRACE(target.toStdString());
        // openUrl shows its error box before returning, so the answerer must already be waiting.
        BoxAnswerer answerer(QStringLiteral("ОК"));
        EXPECT_FALSE(CSystemTools::instance().openUrl(target));
        EXPECT_EQ(answerer.seen.text, QStringLiteral("При открытии файла «%1» произошла ошибка").arg(target));
        EXPECT_EQ(answerer.seen.buttons, (QStringList{QStringLiteral("ОК"), QString(), QString()}));
    }
    EXPECT_EQ(opened.count(), 2) << "failures are announced too";
}

TEST(SystemTools, LinkHtmlWrapsTheLinkByItsFlags)
{
    const QColor red(Qt::red);
    // Compared character by character, including the space after the colour's semicolon, where the
    // optional text-decoration goes.
    const QString plain = QStringLiteral("<a href='https://a.b' style='color: #ff0000; '>Справка</a>");
    const QString bare =
        QStringLiteral("<a href='https://a.b' style='color: #ff0000; text-decoration: none;'>Справка</a>");
    struct Case
    {
        int flags;
        QString expected;
    };
    // The flags are bits: 1 removes the underline, 2 adds bold, 4 adds italic outside the bold. So
    // 6 = 2 + 4 gives <i><b>...</b></i> around the plain link, and 7 adds the missing underline to
    // that.
    const Case cases[] = {
        {0, plain},
        {1, bare},
        {2, "<b>" + plain + "</b>"},
        {6, "<i><b>" + plain + "</b></i>"},
        {7, "<i><b>" + bare + "</b></i>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CSystemTools::linkHtml(QStringLiteral("https://a.b"), QStringLiteral("Справка"), c.flags, red),
                  c.expected)
            << c.flags;
    // Called without flags and colour, so the default arguments are what is tested.
    EXPECT_TRUE(CSystemTools::linkHtml(QStringLiteral("u"), QStringLiteral("t"))
                    .contains(Cpalette::current()->color(18).name()))
        << "an invalid colour takes the palette's link colour";
}

TEST(SystemTools, ShowInExplorerAsksTheFileManagerToSelectTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        KV_SKIP_WITHOUT_DEPENDENCY("dbus-daemon is missing (scripts/setup.sh installs it)");
    // The bus comes first because the fake connects to its address. Locals are destroyed in
    // reverse order, so the fake also disconnects while the bus still exists.
    kvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeFileManagerService fileManager(bus.address());
    ASSERT_TRUE(fileManager.registered());
    // Present only to notice the fallback: if the tools opened the folder instead of asking the
    // file manager, the address would land here.
    UrlCatcher catcher;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CSystemTools::instance().showInExplorer(file));
    EXPECT_EQ(fileManager.shown(), QStringList{QUrl::fromLocalFile(file).toString()});
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST(SystemTools, ShowInExplorerOpensTheFolderWhenNoFileManagerAnswers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        KV_SKIP_WITHOUT_DEPENDENCY("dbus-daemon is missing (scripts/setup.sh installs it)");
    // A bus on which nobody has registered the file manager's name, so the fallback has to do the
    // work.
    kvtest::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    UrlCatcher catcher;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CSystemTools::instance().showInExplorer(file));
    ASSERT_EQ(catcher.opened.size(), 1);
    // The fallback opens the folder that holds the file. Opening the file itself would start a
    // player instead of showing where it lies.
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.path()));

    // The catcher keeps its first entry, so the second must be this same folder and not its
    // parent.
    EXPECT_TRUE(CSystemTools::instance().showInExplorer(dir.path())) << "a folder is opened itself";
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[1], QUrl::fromLocalFile(dir.path()));
}

#include "systemtools_test.moc"
