// The editable labels and name fields as a user types into them, on the offscreen platform under the
// editor's theme: the label that gives the old text back on Escape, the project title that renames a
// real project on disk (its meta part only, and only when the title changed), the file-name field's
// clean-up and message, and the path field in its three modes.
#include "widgets/doctitlelineedit.h"
#include "widgets/editablelabel.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"

#include "document/doctype.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "storage/documentsstorage.h"
#include "storage/istoragehost.h"
#include "tests/support/storagehost.h"
#include "tests/widgets/themetesting.h"
#include "uilib/capplicaiton.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A shown, active window holding the field under test and a second field that takes the focus when
// the edit asks for it, as the main window does.
class NameFields : public themetest::ThemeTest
{
protected:
    // The window is built after the base SetUp and deleted before the base TearDown, so its
    // widgets do not outlive what the base class prepared. It stays unshown here: a test first
    // creates its field as a child and then calls showWindow().
    void SetUp() override
    {
        ThemeTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 420, 160);
        other = new QLineEdit(window.get());
        // Starts at y = 110, clear of the fields under test, which the tests place at y = 10 with
        // a height of 28.
        other->setGeometry(10, 110, 100, 24);
    }

    void TearDown() override
    {
        // Deletes the child widgets too, so other and the fields made with new are gone after this
        // line.
        window.reset();
        ThemeTest::TearDown();
    }

    // Call this once the field exists, because a child added to a window already shown stays
    // hidden until it is shown itself. The window also has to be active, or setFocus() would
    // merely be remembered and hasFocus() would stay false.
    void showWindow()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
    }

    // The field asks for its focus to be taken by emitting clearFocusRequest. Without this
    // connection nothing in the test window would answer that request.
    void handFocusAwayOnRequest(EditableLabel *edit)
    {
        QObject::connect(edit, &EditableLabel::clearFocusRequest, other, [this] { other->setFocus(); });
    }

    // Key presses carrying the text, one character each (QTest::keyClicks knows only ASCII keys).
    static void typeText(QWidget *edit, const QString &text)
    {
        // Splitting by code point keeps a character outside the 16-bit range, such as an emoji, in
        // a single key event. Going by QChar would send its two surrogate halves separately.
        const QVector<uint> codePoints = text.toUcs4();
        for (uint codePoint : codePoints)
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUcs4(&codePoint, 1), Qt::NoModifier);
    }

    // Selects everything in the field and types the text over it, as a user does.
    static void typeOver(QLineEdit *edit, const QString &text)
    {
        // With an empty text no key is sent: the old text just stays selected, and the caller has
        // to delete it with a key of its own.
        edit->setFocus();
        edit->selectAll();
        typeText(edit, text);
    }

    // Owns the widgets created with it as parent. A field placed on a test's stack is destroyed
    // first and takes itself off this parent, so it is not deleted twice.
    std::unique_ptr<QWidget> window;
    QLineEdit *other = nullptr;
};

// A file that cannot be opened or does not hold a JSON object gives an empty object. Two such
// results compare equal, so a test should check that an expected key is present before it compares
// parts.
QJsonObject readProjectJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The message line the field shows under itself.
QString fieldMessage(CLinEdit &edit)
{
    // A field that has no message label counts as showing an empty message.
    return edit.messageLabel() ? edit.messageLabel()->text() : QString();
}

} // namespace

TEST_F(NameFields, EscapeGivesBackTheTextFromBeforeTheEditWithoutATextChange)
{
    auto *label = new EditableLabel(1041, window.get());
    label->setGeometry(10, 10, 300, 28);
    label->setText(QStringLiteral("Летний отпуск"));
    handFocusAwayOnRequest(label);
    showWindow();

    label->setFocus();
    // Moves the cursor to the end without selecting, so the typed words are appended to the title
    // instead of replacing it.
    label->end(false);
    typeText(label, QStringLiteral(" на море"));
    ASSERT_EQ(label->text(), QStringLiteral("Летний отпуск на море"));
    // The spy starts after the typing, so it counts the signals caused by Escape alone. The text
    // does change back, yet the expected count is 0: the label has to restore it silently.
    QSignalSpy changed(label, &QLineEdit::textChanged);
    QTest::keyClick(label, Qt::Key_Escape);
    EXPECT_EQ(label->text(), QStringLiteral("Летний отпуск"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(label->hasFocus()) << "the edit ended";
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(label->cursorPosition(), 0) << "the label shows the beginning of its text again";
}

// Each case writes projects into the test's own data folder through the project store the field reaches.
class TitleEditor : public NameFields
{
protected:
    // If an ASSERT fails here, the test body is skipped but TearDown still runs. It copes, because
    // edit and document are then null and deleting null does nothing.
    void SetUp() override
    {
        NameFields::SetUp();
        ASSERT_TRUE(settingsDir.isValid());
        settings = std::make_unique<SettingsProvider>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);
        // The application gets a plain pointer while the fixture keeps ownership, which is why
        // TearDown sets it back to null before settings is destroyed.
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        storage = storageHost.documentsStorage();
        // mkpath also succeeds when the folder is already there.
        ASSERT_TRUE(QDir().mkpath(DocumentsStorage::storageRoot()));
        document = std::make_unique<Document>(DocType::Simple, 16.0 / 9.0);
        document->setTitle(QStringLiteral("Проект №1"));
        ASSERT_TRUE(storage->saveDocument(document.get()));
        // The project is saved before a test starts, so there is a file whose contents can be
        // compared before and after an edit.
        projectFile = storage->documentFilePath(document.get());
        ASSERT_TRUE(QFileInfo::exists(projectFile));
        edit = new DocTitleLineEdit(1041, window.get());
        edit->setGeometry(10, 10, 300, 28);
        handFocusAwayOnRequest(edit);
    }

    void TearDown() override
    {
        // The field goes before the document it may be bound to. Deleting it here also removes it
        // from the window's children, so the later window.reset() does not delete it again.
        delete edit;
        document.reset();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
        NameFields::TearDown();
    }

    // Declared before settings and therefore destroyed after it, so the folder of the ini file
    // outlives the object that uses it.
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsProvider> settings;
    kvtest::StorageHost storageHost;
    DocumentsStorage *storage = nullptr;
    std::unique_ptr<Document> document;
    QString projectFile;
    DocTitleLineEdit *edit = nullptr;
};

TEST_F(TitleEditor, RenamesTheProjectAndWritesOnlyItsMetaPart)
{
    EXPECT_TRUE(edit->text().isEmpty()) << "unbound, the field shows no title";
    edit->setDocument(document.get());
    showWindow();
    EXPECT_EQ(edit->text(), QStringLiteral("Проект №1"));
    EXPECT_TRUE(edit->isEnabled());

    const QJsonObject before = readProjectJson(projectFile);
    // Guards the comparisons below: if the file could not be read, both objects would be empty and
    // their timelines would match without proving anything.
    ASSERT_TRUE(before.contains("Timeline"));
    // A change of the timeline that is not saved yet must stay out of the file.
    document->addTrack(Enums::AudioTrack, QString());
    typeOver(edit, QStringLiteral("Поездка в горы"));
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(document->title(), QStringLiteral("Поездка в горы"));
    const QJsonObject after = readProjectJson(projectFile);
    EXPECT_EQ(after.value("Meta").toObject().value("Title").toString(), QStringLiteral("Поездка в горы"));
    EXPECT_EQ(after.value("Timeline"), before.value("Timeline"));
    EXPECT_EQ(after.value("Library"), before.value("Library"));
    EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(TitleEditor, TheSameTitleOrAnEmptyOneWritesNothing)
{
    edit->setDocument(document.get());
    showWindow();
    // A meta change that is not on disk yet: any write of the meta part would carry it along.
    document->setLastExportedPath(QStringLiteral("/tmp/kv-export.mp4"));
    // Raw bytes are compared, not just the title, so a write that carries the new export path
    // shows up even though the title stays the same.
    const QByteArray bytesBefore = [this] {
        QFile file(projectFile);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    // Retyping the same title does edit the field, but the result equals the document's title, so
    // there is nothing to commit. The keypad's Enter is used here and the main Return key below.
    typeOver(edit, QStringLiteral("Проект №1"));
    QTest::keyClick(edit, Qt::Key_Enter);
    // Only selects the text, since there is nothing to type; the Backspace that follows empties
    // the field.
    typeOver(edit, QString());
    QTest::keyClick(edit, Qt::Key_Backspace);
    ASSERT_TRUE(edit->text().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return);

    EXPECT_EQ(edit->text(), QStringLiteral("Проект №1")) << "an emptied field shows the title again";
    EXPECT_EQ(document->title(), QStringLiteral("Проект №1"));
    QFile file(projectFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytesBefore);
}

TEST_F(TitleEditor, FollowsRenamesFromElsewhereAndIsDisabledWithoutAProject)
{
    edit->setDocument(document.get());
    // Created after setDocument(), so the text set by the binding itself is not counted.
    QSignalSpy changed(edit, &QLineEdit::textChanged);
    document->setTitle(QStringLiteral("Новое имя проекта, очень длинное, длиннее поля"));
    EXPECT_EQ(edit->text(), document->title());
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(changed.count(), 0) << "shown silently";

    edit->setDocument(nullptr);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_FALSE(edit->isEnabled());
    // The document is still alive and still changes its title. If the field had kept listening to
    // it, the new title would appear here.
    document->setTitle(QStringLiteral("После отвязки"));
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(NameFields, FileNameFieldNamesTheForbiddenCharactersOfTheText)
{
    FileNameLineEdit field(QStringLiteral("Отпуск"), window.get());
    field.setGeometry(10, 10, 300, 28);
    showWindow();
    EXPECT_TRUE(fieldMessage(field).isEmpty());

    // setText() lets forbidden characters in and the field reports them, whereas typed ones are
    // refused, as the next test shows.
    field.setText(QStringLiteral("a:b*c"));
    EXPECT_FALSE(field.isValid());
    EXPECT_EQ(fieldMessage(field), QStringLiteral("Недопустимые символы: :, *"));
    EXPECT_TRUE(themetest::nearColor(themetest::textColorOf(*field.messageLabel()), QColor("#FF373A")))
        << "in the error colour";

    // Every forbidden character, named once each in the fixed order whatever the order typed.
    field.setText(QStringLiteral("*?|\\\"::></a*"));
    // The text holds nine different forbidden characters, with the colon and the asterisk twice;
    // the letter a is allowed. The message lists nine entries from the slash to the asterisk,
    // although the text begins with the asterisk.
    EXPECT_EQ(fieldMessage(field), QStringLiteral("Недопустимые символы: /, <, >, :, \", \\, |, ?, *"));
    field.setText(QString());
    // An empty name gets the message too, with no characters to list after the colon.
    EXPECT_EQ(fieldMessage(field), QStringLiteral("Недопустимые символы: "));
    field.setText(QStringLiteral("Видео с моря"));
    EXPECT_TRUE(field.isValid());
    EXPECT_TRUE(fieldMessage(field).isEmpty());
}

TEST_F(NameFields, FileNameFieldDropsLineBreaksFromAPasteAndRefusesTypedForbiddenCharacters)
{
    FileNameLineEdit field(QString(), window.get());
    field.setGeometry(10, 10, 300, 28);
    showWindow();
    field.setFocus();
    // A field built with an empty prefix starts with a time-stamped default name, which has to go
    // before the paste.
    field.clear();
    QApplication::clipboard()->setText(QStringLiteral("Первая\nвторая\tстрока 😀"));
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    // The line break and the tab vanish without leaving a space, so the three words run together.
    // The ordinary space and the emoji stay.
    EXPECT_EQ(field.text(), QStringLiteral("Перваявтораястрока 😀"));
    EXPECT_TRUE(fieldMessage(field).isEmpty());

    typeText(&field, QStringLiteral(":*x"));
    EXPECT_EQ(field.text(), QStringLiteral("Перваявтораястрока 😀x")) << "the field refuses what a name cannot hold";
}

TEST_F(NameFields, FileNameFieldStartsWithATimeStampedName)
{
    // The stamp holds whole seconds, so it can lie up to 999 ms before the moment it was taken.
    // Built at 12:00:05.700 it reads 12:00:05, earlier than the true start; one second of slack
    // moves the bound to 12:00:04.700.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1000);
    FileNameLineEdit prefixed(QStringLiteral("Отпуск"), window.get());
    FileNameLineEdit plain(QString(), window.get());
    const QDateTime after = QDateTime::currentDateTime();
    const QString stamp = QStringLiteral("(\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2})");
    const QRegularExpressionMatch withPrefix =
        QRegularExpression(QStringLiteral("^Отпуск ") + stamp + QStringLiteral("$")).match(prefixed.text());
    // With no prefix the default word is joined to the stamp by an underscore, while a given
    // prefix is followed by a space.
    const QRegularExpressionMatch withDefault =
        QRegularExpression(QStringLiteral("^Видеопроект_") + stamp + QStringLiteral("$")).match(plain.text());
    ASSERT_TRUE(withPrefix.hasMatch()) << prefixed.text().toStdString();
    ASSERT_TRUE(withDefault.hasMatch()) << plain.text().toStdString();
    for (const QString &text : {withPrefix.captured(1), withDefault.captured(1)}) {
        const QDateTime stamped = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd_hh-mm-ss"));
        EXPECT_TRUE(stamped >= before && stamped <= after) << text.toStdString();
    }
    EXPECT_EQ(prefixed.maxLength(), 255);
}

TEST_F(NameFields, PathFieldShowsTheFolderToRevealOrTheChosenPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file has to exist, because the field refuses a missing path. The inner block closes it
    // before the fields look at it.
    const QString file = dir.filePath(QStringLiteral("клип.mp4"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    FolderLineEdit reveal(FolderLineEdit::Reveal, file, window.get());
    FolderLineEdit chooseFile(FolderLineEdit::ChooseFile, file, window.get());
    FolderLineEdit chooseFolder(FolderLineEdit::ChooseFolder, dir.path(), window.get());
    // From the same file, Reveal shows the containing folder with native separators, while
    // ChooseFile keeps the full path of the file.
    EXPECT_EQ(reveal.path(), QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
    EXPECT_EQ(chooseFile.path(), QFileInfo(file).absoluteFilePath());
    EXPECT_EQ(chooseFolder.path(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_TRUE(reveal.isReadOnly());
    EXPECT_EQ(reveal.focusPolicy(), Qt::NoFocus);

    EXPECT_FALSE(chooseFile.setPath(dir.filePath(QStringLiteral("нет такого.mp4"))));
    EXPECT_EQ(chooseFile.path(), QFileInfo(file).absoluteFilePath()) << "a missing path changes nothing";
    // A refused path in the constructor leaves nothing to fall back on, so the field is empty.
    FolderLineEdit neverAccepted(FolderLineEdit::Reveal, dir.filePath(QStringLiteral("нет")), window.get());
    EXPECT_TRUE(neverAccepted.path().isEmpty());
}

TEST_F(NameFields, PathFieldTakesTheFileChosenInTheDialog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("a.png"));
    const QString second = dir.filePath(QStringLiteral("b.png"));
    for (const QString &path : {first, second}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    auto *field = new FolderLineEdit(FolderLineEdit::ChooseFile, first, window.get());
    field->setGeometry(10, 10, 300, 28);
    field->setDialogTitle(QStringLiteral("Выберите картинку"));
    field->setFileFilter(QStringLiteral("Картинки (*.png)"));
    showWindow();

    QString shownTitle;
    QString shownFolder;
    // Queued before the click, because the click does not return until the dialog closes. The
    // timer fires inside the dialog's own event loop, finds it as the active modal widget and
    // answers it.
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shownTitle = dialog->windowTitle();
        shownFolder = dialog->directory().absolutePath();
        dialog->selectFile(second);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    field->browseButton()->clicked();
    EXPECT_EQ(shownTitle, QStringLiteral("Выберите картинку"));
    EXPECT_EQ(shownFolder, QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(field->path(), QFileInfo(second).absoluteFilePath());

    // The second run cancels the dialog, and the path chosen in the first run has to remain.
    QTimer::singleShot(0, qApp, [] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
            static_cast<QDialog *>(dialog)->reject();
    });
    field->browseButton()->clicked();
    EXPECT_EQ(field->path(), QFileInfo(second).absoluteFilePath()) << "a cancelled dialog changes nothing";
}
