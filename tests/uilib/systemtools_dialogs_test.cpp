// File dialogs that remember the folder and show each question as Qt's own fresh dialog would without
// the GUI thread waiting for the disk, the text-input box, the day-change timer and notices that wait
// for a quiet moment, each driven through the real Qt dialogs on the offscreen platform.
#include "uilib/app/cdaychangetimer.h"
#include "uilib/app/notannoyingmessagetimer.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/edits/clinedit.h"
#include "uilib/windows/cdialogmessage.h"

#include "tests/support/userclick.h"
#include "tests/uilib/fdatasyncrecorder.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <thread>

namespace {

// Settings of the test's own, handed to the application for the case's duration.
struct TestSettings
{
    TestSettings()
        : storage(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
    {
        app()->setSettings(&storage);
    }
    // The destructor's body runs before the members are destroyed, so the application lets go of
    // the settings while they still exist.
    ~TestSettings() { app()->setSettings(nullptr); }
    static CApplicaiton *app() { return qobject_cast<CApplicaiton *>(QCoreApplication::instance()); }

    // The order of these two members matters. The folder has to exist before the storage opens its
    // file in it, and on destruction the storage goes first, while its folder is still there.
    QTemporaryDir dir;
    CSettingsStorage storage;
};

// Runs the action on the modal dialog as soon as the dialog's own loop turns.
template<typename Dialog> void onModal(std::function<void(Dialog *)> action)
{
    // The tools' dialogs block their caller, so the action is queued beforehand and runs from the
    // dialog's own event loop. onModal therefore has to come before the call that opens the
    // dialog, and whatever the action captures by reference has to live until that call returns.
    QTimer::singleShot(0, qApp, [action] {
        // The cast gives null both when no modal dialog is open and when it is of another type.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

// Creates the missing folders and an empty file, then returns the absolute path, in the form the
// dialogs' answers are compared with.
QString makeFile(const QTemporaryDir &dir, const QString &relative)
{
    const QString path = dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return QFileInfo(path).absoluteFilePath();
}

// What a file dialog shows the user for a question, read while it is open.
struct ShownQuestion
{
    QString title;
    // -1 is not a mode Qt's dialog reports, so it shows in a failure message that the question was
    // not read.
    int fileMode = -1;
    int acceptMode = -1;
    int options = -1;
    QStringList filters;
    QString currentFilter;
    bool filterBoxEnabled = false;
    QString folder;
    QString typedName;
    QStringList selected;
    QString acceptText;

    // Every field takes part. A new one has to be added here, in readQuestion and in PrintTo, or a
    // difference in it stays unnoticed or unexplained.
    bool operator==(const ShownQuestion &other) const
    {
        return title == other.title && fileMode == other.fileMode && acceptMode == other.acceptMode &&
               options == other.options && filters == other.filters && currentFilter == other.currentFilter &&
               filterBoxEnabled == other.filterBoxEnabled && folder == other.folder && typedName == other.typedName &&
               selected == other.selected && acceptText == other.acceptText;
    }
};

// GoogleTest finds this function through the argument's namespace and uses it when a comparison
// fails; without it the message would show raw bytes.
void PrintTo(const ShownQuestion &shown, std::ostream *os)
{
    *os << "title \"" << shown.title.toStdString() << "\", mode " << shown.fileMode << ", accept " << shown.acceptMode
        << ", options " << shown.options << ", filters \"" << shown.filters.join(";;").toStdString() << "\" at \""
        << shown.currentFilter.toStdString() << "\" " << (shown.filterBoxEnabled ? "enabled" : "disabled")
        << ", folder " << shown.folder.toStdString() << ", name \"" << shown.typedName.toStdString()
        << "\", selected \"" << shown.selected.join(", ").toStdString() << "\", button \""
        << shown.acceptText.toStdString() << "\"";
}

ShownQuestion readQuestion(QFileDialog &dialog)
{
    ShownQuestion shown;
    shown.title = dialog.windowTitle();
    shown.fileMode = dialog.fileMode();
    shown.acceptMode = dialog.acceptMode();
    shown.options = int(dialog.options());
    shown.filters = dialog.nameFilters();
    shown.currentFilter = dialog.selectedNameFilter();
    // The box and the name field are looked up by the object names Qt gives them in the dialog it
    // draws itself. If one is not found, its field keeps the default.
    if (auto *box = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
        shown.filterBoxEnabled = box->isEnabled();
    shown.folder = dialog.directory().absolutePath();
    if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        shown.typedName = name->text();
    shown.selected = dialog.selectedFiles();
    shown.acceptText = dialog.labelText(QFileDialog::Accept);
    return shown;
}

// A question of each kind the tools ask, and the choice the user then makes: the names typed (none:
// what the dialog proposes) or cancel.
struct FileQuestion
{
    // The kind decides which of the tools' functions is asked, and which static function of Qt
    // serves as its reference.
    enum Kind { Save, OpenFiles, OpenFile, Folder };
    Kind kind;
    QString title;
    QString filter;
    QString proposedName;
    QString folder;
    QStringList typed;
    bool accept;
};

// Asks through the tools, or through Qt's static function on what the tools hand Qt: a fresh dialog
// of Qt's own, the reference for what the question shows.
QStringList ask(const FileQuestion &question, bool throughTools)
{
    CSystemTools &tools = CSystemTools::instance();
    // The reference dialog gets the active window as its parent, and a null parent if there is
    // none.
    QWidget *parent = QApplication::activeWindow();
    // Qt takes folder and proposed name as one path, while the tools take them apart. Without a
    // proposed name the folder alone is passed, with no separator at its end.
    const QString start =
        question.proposedName.isEmpty() ? question.folder : question.folder + QDir::separator() + question.proposedName;
    switch (question.kind) {
    case FileQuestion::Save:
        // A single answer is wrapped in a list, so a cancelled question gives a list with one
        // empty string here, but an empty list for OpenFiles. The caller has to treat both as no
        // choice.
        return {throughTools
                    ? tools.getSaveFileName(question.title, question.filter, question.proposedName, question.folder)
                    : QFileDialog::getSaveFileName(parent, question.title, start, question.filter)};
    case FileQuestion::OpenFiles:
        return throughTools ? tools.getOpenFileNames(question.title, question.filter, question.folder)
                            : QFileDialog::getOpenFileNames(parent, question.title, start, question.filter);
    case FileQuestion::OpenFile:
        return {throughTools ? tools.getOpenFileName(question.title, question.filter, question.folder)
                             : QFileDialog::getOpenFileName(parent, question.title, start, question.filter)};
    case FileQuestion::Folder:
        // The dialog's options are part of the comparison, so these two flags have to match what
        // the tools' folder question uses.
        return {throughTools
                    ? tools.getExistingDirectory(question.title, question.folder)
                    : QFileDialog::getExistingDirectory(parent, question.title, start,
                                                        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks)};
    }
    return {};
}

// Reads the question the dialog shows, then answers it as the user would.
void answer(const FileQuestion &question, ShownQuestion &shown)
{
    // This only queues the answer; the dialog is opened by the ask that follows. Question and
    // result are captured by reference, so both have to stay alive until then.
    onModal<QFileDialog>([&question, &shown](QFileDialog *dialog) {
        // The dialog is read before anything is typed, so the record holds what the user was first
        // shown.
        shown = readQuestion(*dialog);
        if (!question.accept) {
            dialog->reject();
            return;
        }
        QStringList quoted;
        // Qt's name field takes several names as quoted words, for example "a.png" "b.jpg". A
        // single name is typed without quotes.
        for (const QString &name : question.typed)
            quoted << (question.typed.size() > 1 ? QStringLiteral("\"%1\"").arg(name) : name);
        // With nothing to type the field is left alone, and accepting takes the name or folder the
        // dialog proposes.
        if (!quoted.isEmpty()) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            edit->setText(quoted.join(QLatin1Char(' ')));
        }
        // QFileDialog makes accept protected, while QDialog has it public. The call is virtual, so
        // the file dialog's own version with its checks still runs.
        static_cast<QDialog *>(dialog)->accept();
        // A dialog that refuses the answer stays open, and the blocking call behind it would not
        // return. The failure is recorded and the dialog is cancelled so the run can go on.
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog did not take the answer: " << ::testing::PrintToString(readQuestion(*dialog));
            dialog->reject();
        }
    });
}

} // namespace

TEST(SystemToolsDialogs, FullWidthParenthesesBecomeAscii)
{
    // U+FF08 and U+FF09 are the full-width forms. Qt looks for ASCII parentheses when it takes the
    // patterns out of a filter, so the others have to be replaced before the text reaches the
    // dialog.
    const QString filter = QStringLiteral("Видео \uFF08*.mp4 *.mkv\uFF09;;Все файлы \uFF08*\uFF09");
    EXPECT_EQ(CSystemTools::asciiParentheses(filter), QStringLiteral("Видео (*.mp4 *.mkv);;Все файлы (*)"));

    TestSettings settings;
    QStringList seenFilters;
    // The first half checks the conversion alone; this one checks that a real question goes
    // through it, and that Qt then splits the text at ;; into two filters.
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
    // The remembered folder is the parent of the one the file is in, so the two can be told apart:
    // a stored choice would change it from the outer folder to its subfolder a.
    settings.storage.setLastOpenFilePath(media.path());

    QString startedIn;
    // The same answer serves both questions. It notes the start folder before selectFile, because
    // selecting a file in a subfolder moves the dialog there.
    const auto choose = [&](QFileDialog *dialog) {
        startedIn = dialog->directory().absolutePath();
        dialog->selectFile(chosen);
        static_cast<QDialog *>(dialog)->accept();
    };
    onModal<QFileDialog>(choose);
    EXPECT_EQ(CSystemTools::instance().getOpenFileName(QStringLiteral("Открыть"), QString(), media.path()), chosen);
    EXPECT_EQ(settings.storage.lastOpenFilePath(), media.path()) << "an initial folder stores nothing";

    onModal<QFileDialog>(choose);
    // Without an initial folder the remembered one is used as the start, and the folder of the
    // chosen file then takes its place.
    EXPECT_EQ(CSystemTools::instance().getOpenFileName(QStringLiteral("Открыть"), QString()), chosen);
    // Comparing as QDir looks at the folder meant and not at how its path is spelled.
    EXPECT_EQ(QDir(startedIn), QDir(media.path())) << "it starts in the remembered folder";
    EXPECT_EQ(QDir(settings.storage.lastOpenFilePath()), QDir(folder));
}

// Questions one after another, each asked through the tools and then through Qt's static function with
// the same words: the tools' dialog shows what Qt's fresh one shows (nothing typed, chosen or filtered
// in the question before stays) and hands back the same choice.
TEST(SystemToolsDialogs, EachFileQuestionShowsWhatAFreshDialogOfQtsShows)
{
    TestSettings settings;
    QTemporaryDir media;
    // Folders and one proposed name are Cyrillic, so non-ASCII paths go through both kinds of
    // dialog as well.
    const QString films = QFileInfo(makeFile(media, QStringLiteral("Фильмы/film.mp4"))).absolutePath();
    makeFile(media, QStringLiteral("Фильмы/a.png"));
    makeFile(media, QStringLiteral("Фильмы/b.jpg"));
    const QString photos = QFileInfo(makeFile(media, QStringLiteral("Фото/c.png"))).absolutePath();
    const QString pictures = QStringLiteral("Картинки (*.png *.jpg);;Все файлы (*)");
    // The order is part of the test. Neighbouring questions differ in kind, folder, filter or
    // typed names, so anything left over from one would show in the next, also after a cancelled
    // one. The first saves under a name that doesn't exist yet, so no question about overwriting
    // gets in the way.
    const FileQuestion questions[] = {
        {FileQuestion::Save,
         QStringLiteral("Сохранить фильм"),
         QStringLiteral("Видео (*.mp4)"),
         QStringLiteral("Отпуск.mp4"),
         films,
         {},
         true},
        {FileQuestion::OpenFiles, QStringLiteral("Добавить файлы"), pictures, {}, films, {"a.png", "b.jpg"}, true},
        {FileQuestion::Folder, QStringLiteral("Выберите папку"), {}, {}, photos, {}, true},
        {FileQuestion::OpenFile, {}, {}, {}, films, {}, false},
        {FileQuestion::Save, QStringLiteral("Сохранить"), {}, {}, films, {}, false},
        {FileQuestion::OpenFiles, QStringLiteral("Добавить файлы"), pictures, {}, photos, {"c.png"}, true},
    };
    int number = 0;
    for (const FileQuestion &question : questions) {
        // The rows look alike in a failure message, so each failure also carries the number of its
        // question, counted from 1.
        SCOPED_TRACE(::testing::Message() << "question " << ++number);
        ShownQuestion ours;
        // The answer is queued before each ask, once for the tools' dialog and once for Qt's. In
        // the other order the dialog would open with nobody to close it.
        answer(question, ours);
        const QStringList oursChosen = ask(question, true);
        ShownQuestion qts;
        answer(question, qts);
        const QStringList qtsChosen = ask(question, false);
        EXPECT_EQ(ours, qts);
        EXPECT_EQ(oursChosen, qtsChosen);
        // Two equal but wrong results would pass the check above. This one ties them to the user's
        // action: accepted questions have to give a name, cancelled ones none.
        EXPECT_EQ(oursChosen.isEmpty() || oursChosen.first().isEmpty(), !question.accept);
    }
}

// The interface is Russian, and so are the labels and buttons Qt's file dialog draws itself.
TEST(SystemToolsDialogs, TheFileDialogsOwnLabelsAndButtonsAreRussian)
{
    TestSettings settings;
    QTemporaryDir media;
    const QString folder = QFileInfo(makeFile(media, QStringLiteral("film.mp4"))).absolutePath();
    QStringList english;
    QStringList shownTexts;
    onModal<QFileDialog>([&](QFileDialog *dialog) {
        // Two Latin letters in a row count as an English word, so a single letter passes.
        const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        const auto look = [&](const QString &text) {
            QString plain = text;
            // The ampersand marks the shortcut letter and isn't displayed as such. Left in, it
            // could split a word: N&o has no two Latin letters side by side.
            plain.remove(QLatin1Char('&'));
            if (plain.isEmpty())
                return;
            shownTexts << plain;
            if (latinWord.match(plain).hasMatch())
                english << plain;
        };
        // The search also finds hidden children, and a text the user can't see doesn't count.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                look(label->text());
        for (QPushButton *button : dialog->findChildren<QPushButton *>())
            if (button->isVisible())
                look(button->text());
        dialog->reject();
    });
    CSystemTools::instance().getSaveFileName(QStringLiteral("Сохранить фильм"), QStringLiteral("Видео (*.mp4)"),
                                             QStringLiteral("Отпуск.mp4"), folder);
    // At least four texts have to be found; otherwise a search that finds nothing would pass the
    // next check.
    EXPECT_GE(shownTexts.size(), 4) << shownTexts.join(" | ").toStdString();
    EXPECT_TRUE(english.isEmpty()) << "shown in English: " << english.join(" | ").toStdString();
}

// Qt's file dialog writes its own settings file (history, last folder) and waits for the disk to hold
// it whenever a dialog is destroyed; the tools' questions leave that to the end of the run.
TEST(SystemToolsDialogs, FileQuestionsLeaveTheGuiThreadFreeOfQtsSettingsFile)
{
    TestSettings settings;
    QTemporaryDir media;
    const QString folder = QFileInfo(makeFile(media, QStringLiteral("film.mp4"))).absolutePath();
    const QString qtsFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The folder where Qt keeps its settings file may not exist in a fresh environment, so it is
    // made before the recorder is given its path.
    ASSERT_TRUE(QDir().mkpath(qtsFolder));
    kvtest::FdatasyncRecorder recorder(qtsFolder);
    // Cancelled and accepted questions are mixed, and files and folders too, since the settings
    // are written when a dialog goes away, whatever the answer was.
    for (const FileQuestion &question :
         {FileQuestion{FileQuestion::OpenFile, QStringLiteral("Открыть"), {}, {}, folder, {}, false},
          FileQuestion{FileQuestion::Save, QStringLiteral("Сохранить"), {}, QStringLiteral("b.mp4"), folder, {}, true},
          FileQuestion{FileQuestion::Folder, QStringLiteral("Папка"), {}, {}, folder, {}, false}}) {
        ShownQuestion shown;
        answer(question, shown);
        ask(question, true);
    }
    QStringList waited;
    for (const auto &call : recorder.calls()) {
        // The test body runs on the GUI thread, so its own id picks out the calls that would
        // freeze the interface. Waiting on another thread is allowed.
        if (call.thread == std::this_thread::get_id())
            waited << call.path;
    }
    EXPECT_TRUE(waited.isEmpty()) << "the GUI thread waited for the disk on " << waited.join(", ").toStdString();
}

TEST(SystemToolsDialogs, NotEmptyTextInputEnablesItsDefaultButtonOnTyping)
{
    bool disabledAtFirst = false;
    bool enabledAfterTyping = false;
    onModal<CDialogMessage>([&](CDialogMessage *box) {
        auto *edit = box->findChild<CLinEdit *>(QStringLiteral("textInputBoxEdit"));
        ASSERT_NE(edit, nullptr);
        QWidget *defaultButton = box->defaultButton();
        // The tools number the box's buttons, and the default one is number 2. The same number
        // comes back as the answer below.
        ASSERT_EQ(defaultButton, box->button(2));
        // The states are stored here and checked after the box has closed. The text is empty at
        // first, so the button has to be disabled before any key is pressed.
        disabledAtFirst = !defaultButton->isEnabled();
        // Real key events are used, so the button is enabled by the edit's own reaction to typing
        // and not by a call from the test.
        QTest::keyClicks(edit, QStringLiteral("Film"));
        enabledAfterTyping = defaultButton->isEnabled();
        kvtest::userClick(defaultButton);
    });
    QString text;
    // The box blocks until the queued action clicks the button. The return value says which button
    // closed it, and the typed text comes back through the third argument.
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
        // Both start with a value that no row expects: NoEcho is in none of them, and enabled
        // begins as the opposite of the wanted state. If the box is not read, the checks fail.
        QLineEdit::EchoMode echo = QLineEdit::NoEcho;
        bool enabled = !c.enabledWhenEmpty;
        onModal<CDialogMessage>([&](CDialogMessage *box) {
            auto *edit = box->findChild<CLinEdit *>(QStringLiteral("textInputBoxEdit"));
            ASSERT_NE(edit, nullptr);
            echo = edit->echoMode();
            enabled = box->defaultButton()->isEnabled();
            // Escape closes the box without pressing a button, which the call reports as 0.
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
    // 30 seconds to midnight and the extra minute make 90 seconds.
    EXPECT_EQ(CDayChangeTimer::msUntilNextDayChange(QDateTime(day, QTime(23, 59, 30))), 90000);
    // At 00:00:30 the next 00:01 is only 30 seconds away, but it belongs to the day that has
    // already begun. The timer aims at the following day: 24 hours and 30 seconds.
    EXPECT_EQ(CDayChangeTimer::msUntilNextDayChange(QDateTime(day, QTime(0, 0, 30))), 24 * 3600000LL + 30000);

    // Armed at 23:59:30 for 90 s; when it fires (made due now) it signals and arms for the next day.
    int calls = 0;
    // The first reading arms the timer. Every later one returns five milliseconds past the due
    // time on the next day, as if the wait had really passed.
    const auto clock = [&calls, day] {
        ++calls;
        return calls == 1 ? QDateTime(day, QTime(23, 59, 30)) : QDateTime(day.addDays(1), QTime(0, 1, 0, 5));
    };
    CDayChangeTimer timer(nullptr, clock);
    // Qt's default (coarse) timers may be up to 5 % late.
    EXPECT_NEAR(timer.remainingMs(), 90000, 4500);
    QSignalSpy changed(&timer, &CDayChangeTimer::currentDayChanged);
    // The day timer keeps its QTimer as a child object. Restarting that with 0 ms makes it fire on
    // the next turn of the event loop, where the test would otherwise take 90 seconds.
    QTimer *due = timer.findChild<QTimer *>();
    ASSERT_NE(due, nullptr);
    due->start(0);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(changed.count(), 1);
    // From 00:01:00.005 to the next 00:01 is 24 hours less 5 ms. A timer that armed itself again
    // for the moment just passed would fire in a tight loop; the lower bound of 23 hours rules
    // that out.
    EXPECT_GT(timer.remainingMs(), 23 * 3600 * 1000);
}

TEST(QuietMomentTimer, WaitsForTheModalDialogToClose)
{
    QWidget mainWindow;
    mainWindow.show();
    // The main window is shown, active and known to the tools, so the modal dialog is what stands
    // in the way of a quiet moment.
    QApplication::setActiveWindow(&mainWindow);
    CSystemTools::instance().setMainWindow(&mainWindow);
    // The dialog is a child of the window and declared after it, so it is destroyed first and not
    // deleted a second time by its parent.
    QDialog dialog(&mainWindow);
    dialog.setModal(true);
    // show() doesn't block as exec() would, so the test can go on while the dialog is modal.
    dialog.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    int calls = 0;
    NotAnnoyingMessageTimer *timer =
        CSystemTools::instance().startNotAnnoyingMessageTimer(QStringLiteral("update"), 1, [&calls] { ++calls; });
    QSignalSpy postponed(timer, &NotAnnoyingMessageTimer::postponed);
    QSignalSpy destroyed(timer, &QObject::destroyed);
    // The timer has come due and put its notice off. The counter still at 0 proves that the action
    // was held back and not run alongside the signal.
    ASSERT_TRUE(postponed.wait(5000));
    EXPECT_EQ(calls, 0);

    dialog.close();
    // Closing the dialog is not enough by itself to rely on: the main window is made active again,
    // so that the next attempt finds a quiet moment.
    QApplication::setActiveWindow(&mainWindow);
    // The timer goes away after its notice, so its destruction marks the end of the work, and a
    // count of 1 shows that the postponed action was neither lost nor repeated.
    ASSERT_TRUE(destroyed.wait(5000));
    EXPECT_EQ(calls, 1);
    // The window is local to the test, so the tools have to forget it before it is destroyed.
    CSystemTools::instance().setMainWindow(nullptr);
}
