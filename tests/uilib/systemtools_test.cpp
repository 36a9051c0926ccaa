// Showing a file in the file manager, against a fake file manager on a private session bus that the
// test starts with dbus-daemon.
#include "uilib/csystemtools.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A session bus of the test's own; the process's session bus is pointed at it before first use.
class PrivateBus
{
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished(10000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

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
    void ShowItems(const QStringList &uris, const QString &)
    {
        QMutexLocker lock(&m_mutex);
        m_shown += uris;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// Serves the fake on a thread of its own: the tools' call blocks the test's thread until it answers.
class FakeFileManagerService
{
public:
    explicit FakeFileManagerService(const QString &address)
    {
        m_manager.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_manager,
            [this, address] {
                QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("fake-file-manager"));
                m_registered = bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &m_manager,
                                                  QDBusConnection::ExportAllSlots) &&
                               bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeFileManagerService()
    {
        QMetaObject::invokeMethod(
            &m_manager, [] { QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager")); },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool registered() const { return m_registered; }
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
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// What a box looked like when it showed up, and which button the test then pressed.
struct SeenBox
{
    QString title;
    QStringList buttons;
    QString defaultButton;
};

// Waits (from the box's own event loop) for the next message box and presses the button with the text.
class BoxAnswerer : public QObject
{
public:
    explicit BoxAnswerer(const QString &press)
    {
        connect(&m_poll, &QTimer::timeout, this, [this, press] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (!box || !box->isVisible())
                    continue;
                m_poll.stop();
                seen.title = box->windowTitle();
                for (QAbstractButton *button : box->buttons())
                    seen.buttons << button->text();
                seen.buttons.sort();
                seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
                for (QAbstractButton *button : box->buttons()) {
                    if (button->text() == press)
                        button->click();
                }
                return;
            }
        });
        m_poll.start(10);
    }
    SeenBox seen;

private:
    QTimer m_poll;
};

} // namespace

TEST(SystemTools, MessageBoxWithAMessageOnlyHasOneOkButtonAndTheApplicationName)
{
    BoxAnswerer answerer(QStringLiteral("ОК"));
    EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("Готово"), QString(), 7), 1);
    EXPECT_EQ(answerer.seen.title, QCoreApplication::applicationName());
    EXPECT_EQ(answerer.seen.buttons, QStringList{QStringLiteral("ОК")});
}

TEST(SystemTools, MessageBoxButtonsKeepTheirPlaceAndTheLastIsTheDefault)
{
    struct Case
    {
        QString button1, button2, button3, press;
        QString expectedDefault;
        int expectedResult;
    };
    const Case cases[] = {
        {QStringLiteral("Да"), QStringLiteral("Нет"), QString(), QStringLiteral("Да"), QStringLiteral("Нет"), 1},
        {QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена"), QStringLiteral("Отмена"),
         QStringLiteral("Отмена"), 3},
        {QStringLiteral("Да"), QString(), QStringLiteral("Отмена"), QStringLiteral("Отмена"), QStringLiteral("Отмена"),
         3},
        {QString(), QStringLiteral("Нет"), QString(), QStringLiteral("Нет"), QStringLiteral("Нет"), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        BoxAnswerer answerer(c.press);
        EXPECT_EQ(CSystemTools::instance().messageBox(QStringLiteral("?"), QStringLiteral("Вопрос"), 4, c.button1,
                                                      c.button2, c.button3),
                  c.expectedResult);
        EXPECT_EQ(answerer.seen.title, QStringLiteral("Вопрос"));
        EXPECT_EQ(answerer.seen.defaultButton, c.expectedDefault);
    }
}

TEST(SystemTools, MessageBoxFromAWorkerThreadBlocksItAndReturnsTheSameIndex)
{
    BoxAnswerer answerer(QStringLiteral("Нет"));
    int result = -1;
    QThread *worker = QThread::create([&] {
        result = CSystemTools::instance().messageBox(QStringLiteral("?"), QString(), 4, QStringLiteral("Да"),
                                                     QStringLiteral("Нет"));
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec(); // the GUI thread shows the box meanwhile
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 2);
}

TEST(SystemTools, ShowInExplorerAsksTheFileManagerToSelectTheFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-daemon is missing (scripts/setup.sh installs it)";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    FakeFileManagerService fileManager(bus.address());
    ASSERT_TRUE(fileManager.registered());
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
        GTEST_SKIP() << "dbus-daemon is missing (scripts/setup.sh installs it)";
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    UrlCatcher catcher;

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_TRUE(CSystemTools::instance().showInExplorer(file));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(dir.path()));

    EXPECT_TRUE(CSystemTools::instance().showInExplorer(dir.path())) << "a folder is opened itself";
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[1], QUrl::fromLocalFile(dir.path()));
}

#include "systemtools_test.moc"
