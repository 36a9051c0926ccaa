// File dialogs that remember the folder, the text-input box, the day-change timer and notices that
// wait for a quiet moment, each driven through the real Qt dialogs on the offscreen platform.
#include "uilib/app/cdaychangetimer.h"
#include "uilib/app/notannoyingmessagetimer.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/edits/clinedit.h"
#include "uilib/windows/cdialogmessage.h"

#include "tests/support/userclick.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Settings of the test's own, handed to the application for the case's duration.
struct TestSettings
{
    TestSettings()
        : storage(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
        app()->setSettings(&storage);
    }
    ~TestSettings() { app()->setSettings(nullptr); }
    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    QTemporaryDir dir;
    CSettingsStorage storage;
};

// Runs the action on the modal dialog as soon as the dialog's own loop turns.
template<typename Dialog> void onModal(std::function<void(Dialog *)> action)
{
    QTimer::singleShot(0, qApp, [action] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

QString makeFile(const QTemporaryDir &dir, const QString &relative)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

TEST(SystemToolsDialogs, FullWidthParenthesesBecomeAscii)
{
    const QString filter = QStringLiteral("Видео \uFF08*.mp4 *.mkv\uFF09;;Все файлы \uFF08*\uFF09");
    EXPECT_EQ(CSystemTools::asciiParentheses(filter), QStringLiteral("Видео (*.mp4 *.mkv);;Все файлы (*)"));

    TestSettings settings;
    QStringList seenFilters;
    onModal<QFileDialog>([&](QFileDialog *dialog) {
        seenFilters = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_TRUE(CSystemTools::instance().getOpenFileName(QStringLiteral("Открыть"), filter).isEmpty());
    EXPECT_EQ(seenFilters, QStringList({QStringLiteral("Видео (*.mp4 *.mkv)"), QStringLiteral("Все файлы (*)")}));
}

TEST(SystemToolsDialogs, LastOpenFolderIsStoredOnlyWithoutAnInitialFolder)
{
    TestSettings settings;
    QTemporaryDir media;
    const QString chosen = makeFile(media, QStringLiteral("a/b.mp4"));
    const QString folder = QFileInfo(chosen).absolutePath();
    settings.storage.setLastOpenFilePath(media.path());

    QString startedIn;
    const auto choose = [&](QFileDialog *dialog) {
        startedIn = dialog->directory().absolutePath();
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
    };
    onModal<QFileDialog>(choose);
    EXPECT_EQ(CSystemTools::instance().getOpenFileName(QStringLiteral("Открыть"), QString(), media.path()), chosen);
    EXPECT_EQ(settings.storage.lastOpenFilePath(), media.path()) << "an initial folder stores nothing";

    onModal<QFileDialog>(choose);
    EXPECT_EQ(CSystemTools::instance().getOpenFileName(QStringLiteral("Открыть"), QString()), chosen);
    EXPECT_EQ(QDir(startedIn), QDir(media.path())) << "it starts in the remembered folder";
    EXPECT_EQ(QDir(settings.storage.lastOpenFilePath()), QDir(folder));
}

TEST(SystemToolsDialogs, NotEmptyTextInputEnablesItsDefaultButtonOnTyping)
{
    bool disabledAtFirst = false;
    bool enabledAfterTyping = false;
    onModal<CDialogMessage>([&](CDialogMessage *box) {
        auto *edit = box->findChild<CLinEdit *>(QStringLiteral("textInputBoxEdit"));
        ASSERT_NE(edit, nullptr);
        QWidget *defaultButton = box->defaultButton();
        ASSERT_EQ(defaultButton, box->button(2));
        disabledAtFirst = !defaultButton->isEnabled();
        QTest::keyClicks(edit, QStringLiteral("Film"));
        enabledAfterTyping = defaultButton->isEnabled();
        kvtest::userClick(defaultButton);
    });
    QString text;
    const int answer = CSystemTools::instance().textInputBox(QStringLiteral("Имя проекта"), QString(), text,
                                                             CSystemTools::NotEmptyTextInput, 0,
                                                             QStringLiteral("Отмена"), QStringLiteral("Создать"));
    EXPECT_TRUE(disabledAtFirst);
    EXPECT_TRUE(enabledAfterTyping);
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(text, QStringLiteral("Film"));
}

TEST(SystemToolsDialogs, PasswordInputHidesTheTextAndAnyInputStaysEnabled)
{
    struct Case
    {
        CSystemTools::TextInputType type;
        QLineEdit::EchoMode echo;
        bool enabledWhenEmpty;
    };
    for (const Case &c : {Case{CSystemTools::PasswordTextInput, QLineEdit::Password, true},
                          Case{CSystemTools::AnyTextInput, QLineEdit::Normal, true},
                          Case{CSystemTools::NotEmptyPasswordTextInput, QLineEdit::Password, false}}) {
        QLineEdit::EchoMode echo = QLineEdit::NoEcho;
        bool enabled = !c.enabledWhenEmpty;
        onModal<CDialogMessage>([&](CDialogMessage *box) {
            auto *edit = box->findChild<CLinEdit *>(QStringLiteral("textInputBoxEdit"));
            ASSERT_NE(edit, nullptr);
            echo = edit->echoMode();
            enabled = box->defaultButton()->isEnabled();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QString text;
        EXPECT_EQ(CSystemTools::instance().textInputBox(QStringLiteral("Пароль"), QString(), text, c.type), 0);
        EXPECT_EQ(echo, c.echo) << c.type;
        EXPECT_EQ(enabled, c.enabledWhenEmpty) << c.type;
    }
}

TEST(DayChangeTimer, FiresAtOneMinutePastMidnight)
{
    const QDate day(2026, 12, 14);
    EXPECT_EQ(CDayChangeTimer::msUntilNextDayChange(QDateTime(day, QTime(23, 59, 30))), 90000);
    EXPECT_EQ(CDayChangeTimer::msUntilNextDayChange(QDateTime(day, QTime(0, 0, 30))), 24 * 3600000LL + 30000);

    // Armed at 23:59:30 for 90 s; when it fires (made due now) it signals and arms for the next day.
    int calls = 0;
    const auto clock = [&calls, day] {
        ++calls;
        return calls == 1 ? QDateTime(day, QTime(23, 59, 30)) : QDateTime(day.addDays(1), QTime(0, 1, 0, 5));
    };
    CDayChangeTimer timer(nullptr, clock);
    // Qt's default (coarse) timers may be up to 5 % late.
    EXPECT_NEAR(timer.remainingMs(), 90000, 4500);
    QSignalSpy changed(&timer, &CDayChangeTimer::currentDayChanged);
    QTimer *due = timer.findChild<QTimer *>();
    ASSERT_NE(due, nullptr);
    due->start(0);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_GT(timer.remainingMs(), 23 * 3600 * 1000);
}

TEST(QuietMomentTimer, WaitsForTheModalDialogToClose)
{
    QWidget mainWindow;
    mainWindow.show();
    QApplication::setActiveWindow(&mainWindow);
    CSystemTools::instance().setMainWindow(&mainWindow);
    QDialog dialog(&mainWindow);
    dialog.setModal(true);
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    int calls = 0;
    NotAnnoyingMessageTimer *timer =
        CSystemTools::instance().startNotAnnoyingMessageTimer(QStringLiteral("update"), 1, [&calls] { ++calls; });
    QSignalSpy postponed(timer, &NotAnnoyingMessageTimer::postponed);
    QSignalSpy destroyed(timer, &QObject::destroyed);
    ASSERT_TRUE(postponed.wait(5000));
    EXPECT_EQ(calls, 0);

    dialog.close();
    QApplication::setActiveWindow(&mainWindow);
    ASSERT_TRUE(destroyed.wait(5000));
    EXPECT_EQ(calls, 1);
    CSystemTools::instance().setMainWindow(nullptr);
}
