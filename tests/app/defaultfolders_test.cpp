// The folders the export dialog and the package import dialog start in, on an account of the case's
// own (HOME and the XDG configuration in a fresh folder): without a desktop folder they open on the
// user's videos folder, else on the home folder, ready to use; a remembered folder that is gone gives
// way to that default; and a chosen folder that disappears says so under its field.

#include "app/dialogs/importdocumentdialog.h"
#include "tests/app/exportdialogtesting.h"
#include "uilib/csettingsstorage.h"
#include "widgets/folderlineedit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using exportdialogtest::ExportDialogTest;
using exportdialogtest::RecordingHost;

namespace {

QString messageOf(CLinEdit *field)
{
    return field->isMessageShown() ? field->messageLabel()->text() : QString();
}

// HOME and XDG_CONFIG_HOME of a fresh account for the object's life (no user-dirs.dirs: the desktop
// and videos folders are HOME/Desktop and HOME/Videos, when they exist).
class FreshAccount
{
public:
    FreshAccount()
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
        , m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(".config")));
    }
    ~FreshAccount()
    {
        qputenv("HOME", m_home);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_config);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    bool isValid() const { return m_dir.isValid(); }
    QString home() const { return m_dir.path(); }
    QString folder(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_home;
    QByteArray m_config;
    bool m_hadConfig = false;
};

class DefaultFolders : public ExportDialogTest
{
protected:
    void SetUp() override
    {
        ExportDialogTest::SetUp();
        // Nothing remembered, as on a first export.
        settings().remove(QStringLiteral("exportDirPath"));
        settings().remove(QStringLiteral("importProjectDirPath"));
        package = folderPath() + "/trip.zep";
        ASSERT_TRUE(QFile(package).open(QIODevice::WriteOnly));
    }

    QString package;
};

TEST_F(DefaultFolders, WithoutADesktopTheDialogsOpenOnTheVideosFolderElseHomeReadyToUse)
{
    const struct
    {
        const char *what;
        QStringList made;
        QString expected;
    } cases[] = {
        {"neither desktop nor videos", {}, QString()},
        {"videos only", {"Videos"}, "Videos"},
        {"desktop and videos", {"Desktop", "Videos"}, "Desktop"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FreshAccount account;
        ASSERT_TRUE(account.isValid());
        for (const QString &name : c.made)
            ASSERT_TRUE(QDir().mkpath(account.folder(name)));
        const QString expected = c.expected.isEmpty() ? account.home() : account.folder(c.expected);
        // The default of every remembered folder (and of the file dialog's first folder).
        EXPECT_EQ(CSettingsStorage::defaultDesktopPath(), expected);

        RecordingHost host;
        auto exportDialog = makeDialog(&host, "film");
        EXPECT_EQ(exportDialog->folderEdit()->text(), expected);
        EXPECT_EQ(messageOf(exportDialog->folderEdit()), QString());
        EXPECT_TRUE(exportDialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
        EXPECT_EQ(exportDialog->outputFilePath(), expected + "/film.mp4");

        ImportDocumentDialog importDialog(package, nullptr);
        importDialog.show();
        EXPECT_EQ(importDialog.importFolder(), expected);
        EXPECT_EQ(messageOf(importDialog.importFolderEdit()), QString());
        EXPECT_TRUE(importDialog.dialogButton(ImportDocumentDialog::ImportButton)->isEnabled());
    }
}

TEST_F(DefaultFolders, AFolderThatIsGoneGivesWayToTheDefaultOrSaysSo)
{
    FreshAccount account;
    ASSERT_TRUE(account.isValid());
    ASSERT_TRUE(QDir().mkpath(account.folder("Videos")));

    // Remembered, then removed: the dialogs open on the default.
    const QString gone = account.folder("Фильмы 2025");
    settings().setExportDirPath(gone);
    settings().setImportProjectDirPath(gone);
    RecordingHost host;
    auto exportDialog = makeDialog(&host, "film");
    EXPECT_EQ(exportDialog->folderEdit()->text(), account.folder("Videos"));
    EXPECT_TRUE(exportDialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
    ImportDocumentDialog importDialog(package, nullptr);
    importDialog.show();
    EXPECT_EQ(importDialog.importFolder(), account.folder("Videos"));

    // Chosen while the dialogs are open, and removed before the export: the field says what is wrong
    // and the button waits for another folder.
    const QString chosen = account.folder("chosen");
    ASSERT_TRUE(QDir().mkpath(chosen));
    ASSERT_TRUE(exportDialog->folderEdit()->setPath(chosen));
    ASSERT_TRUE(importDialog.importFolderEdit()->setPath(chosen));
    EXPECT_TRUE(exportDialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
    ASSERT_TRUE(QDir(chosen).removeRecursively());
    exportDialog->fileNameEdit()->setText("film 2");
    EXPECT_EQ(messageOf(exportDialog->folderEdit()), QStringLiteral("Выбранная папка не существует!"));
    EXPECT_FALSE(exportDialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
    importDialog.projectFileEdit()->setText(package);
    importDialog.projectFileEdit()->setText(QString());
    importDialog.projectFileEdit()->setText(package);
    EXPECT_EQ(messageOf(importDialog.importFolderEdit()), QStringLiteral("Выбранная папка не существует!"));
    EXPECT_FALSE(importDialog.dialogButton(ImportDocumentDialog::ImportButton)->isEnabled());

    // A file where the folder should be.
    ASSERT_TRUE(QFile(chosen).open(QIODevice::WriteOnly));
    exportDialog->fileNameEdit()->setText("film 3");
    EXPECT_EQ(messageOf(exportDialog->folderEdit()), QStringLiteral("Выбранный путь не является папкой!"));
    EXPECT_FALSE(exportDialog->dialogButton(ExportDialog::ActionButton)->isEnabled());
}

} // namespace
