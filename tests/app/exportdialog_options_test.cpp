// The export dialog's options page on Qt's offscreen platform: the path it writes to, the messages
// and the export button's state for each kind of clash, the format's rules, the sizes offered and the
// rows a new dialog starts with. Nothing here exports.

#include "app/export/labeledcombo.h"
#include "app/export/labelededitor.h"
#include "properties/propertyeditor.h"
#include "tests/app/apptesting.h"
#include "tests/app/exportdialogtesting.h"
#include "tests/support/hostilefiles.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/watermarkselector.h"

#include <QFile>
#include <QImage>
#include <QSize>

#include <gtest/gtest.h>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using exportdialogtest::ExportDialogTest;
using exportdialogtest::RecordingHost;

namespace {

using apptest::FileSystemUser;
using apptest::writeAll;

// Rows are picked by their stored data, the bare suffix such as "mp4" without a dot, not by the
// text the user sees.
void chooseFormat(ExportDialog &dialog, const QString &suffix)
{
    dialog.formatCombo()->setCurrentData(suffix);
}

// An empty result means that no message is up. The label is read only while the field shows its
// message, so text left in a hidden label never counts.
QString nameMessage(ExportDialog &dialog)
{
    FileNameLineEdit *field = dialog.fileNameEdit();
    return field->isMessageShown() ? field->messageLabel()->text() : QString();
}

QString folderMessage(ExportDialog &dialog)
{
    FolderLineEdit *field = dialog.folderEdit();
    return field->isMessageShown() ? field->messageLabel()->text() : QString();
}

bool exportEnabled(ExportDialog &dialog)
{
    return dialog.dialogButton(ExportDialog::ActionButton)->isEnabled();
}

} // namespace

// Adds nothing to the base fixture; the type of its own gives these cases their suite name.
class ExportDialogOptions : public ExportDialogTest
{
};

// One row: the name as typed, the suffix chosen in the format list, and the last part of the path
// expected from the two. The strings hold Cyrillic, so they are turned into QString with fromUtf8.
struct PathCase
{
    const char *name;
    const char *format;
    const char *fileName;
};

TEST_F(ExportDialogOptions, OutputPathJoinsFolderNameAndFormatWithSlashes)
{
    RecordingHost host;
    auto dialog = makeDialog(&host);
    // An ending is dropped only when it matches the chosen format, whatever its case, and the
    // format's own lower-case ending is then added: "clip.MP4" as mp4 gives "clip.mp4". Any other
    // ending counts as part of the name, so "clip.mp4" as webm gives "clip.mp4.webm", and "a.b"
    // keeps its dot.
    const PathCase cases[] = {
        {"clip.MP4", "mp4", "clip.mp4"},           {"clip", "webm", "clip.webm"}, {"clip.mp4", "webm", "clip.mp4.webm"},
        {"Мой фильм.Mp3", "mp3", "Мой фильм.mp3"}, {"a.b", "mp4", "a.b.mp4"},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets both the format and the name, so nothing left by the row before it can
        // decide the result.
        chooseFormat(*dialog, c.format);
        dialog->fileNameEdit()->setText(QString::fromUtf8(c.name));
        EXPECT_EQ(dialog->outputFilePath(), outputFolder() + "/" + QString::fromUtf8(c.fileName));
    }
    // With no name typed the path still carries a generated one, of which only the start and the
    // ending are fixed enough to compare. The button must be off all the same.
    dialog->fileNameEdit()->setText(QString());
    chooseFormat(*dialog, "mp4");
    EXPECT_TRUE(dialog->outputFilePath().startsWith(outputFolder() + "/Видеопроект_"));
    EXPECT_TRUE(dialog->outputFilePath().endsWith(".mp4"));
    EXPECT_FALSE(exportEnabled(*dialog)) << "an empty name exports nothing";
}

TEST_F(ExportDialogOptions, ClashesShowTheirMessageAndDecideTheExportButton)
{
    RecordingHost host;
    // The project's video, chosen as the output by its name with the ending in capitals.
    ASSERT_TRUE(QFile::copy(media().videoPath(), outputFolder() + "/taken.mp4"));
    auto dialog = makeDialog(&host);
    dialog->folderEdit()->setPath(QFileInfo(media().videoPath()).absolutePath());
    // As mp4 this name comes out as "bands.mp4", and the folder is the video's own, so the clash
    // is with the project's file itself and not with a copy.
    dialog->fileNameEdit()->setText("bands.MP4");
    EXPECT_EQ(nameMessage(*dialog), "Это имя файла уже используется в проекте!");
    EXPECT_FALSE(exportEnabled(*dialog));

    // A file of the same name that is not the project's: the export may write over it; asking
    // changes nothing of it.
    const QString other = outputFolder() + "/other.mp4";
    ASSERT_TRUE(writeAll(other, "not a film"));
    dialog->folderEdit()->setPath(outputFolder());
    dialog->fileNameEdit()->setText("other");
    EXPECT_EQ(nameMessage(*dialog), "Файл с таким именем будет перезаписан!");
    EXPECT_TRUE(exportEnabled(*dialog));
    EXPECT_EQ(kvtest::readWholeFile(other), QByteArray("not a film"));

    // A new name: no message.
    dialog->fileNameEdit()->setText("new");
    // The overwrite warning from the step before must be taken down, not just left without effect
    // on the button.
    EXPECT_EQ(nameMessage(*dialog), QString());
    EXPECT_EQ(folderMessage(*dialog), QString());
    EXPECT_TRUE(exportEnabled(*dialog));
}

TEST_F(ExportDialogOptions, ALockedFileAndAFolderThatCannotBeWrittenBlockTheExport)
{
    RecordingHost host;
    // The unprivileged user must reach the folders: a temporary folder is its owner's alone.
    ASSERT_EQ(::chmod(QFile::encodeName(folderPath()).constData(), 0755), 0);
    // Anyone may create files here, so in the first half only the mode of the locked file can
    // block the export.
    ASSERT_EQ(::chmod(QFile::encodeName(outputFolder()).constData(), 0777), 0);
    const QString locked = outputFolder() + "/locked.mp4";
    ASSERT_TRUE(writeAll(locked, "kept"));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    const QString shut = folderPath() + "/shut";
    ASSERT_TRUE(QDir().mkpath(shut));
    // Mode 0555 lets a user enter and list the folder but create nothing in it.
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), 0555), 0);

    auto dialog = makeDialog(&host);
    {
        // Only the edit runs under the other user, because the dialog checks access as the text
        // changes. The expectations after the block read what that check left behind.
        FileSystemUser user;
        dialog->fileNameEdit()->setText("locked");
    }
    EXPECT_EQ(nameMessage(*dialog), "Файл заблокирован для записи!");
    EXPECT_EQ(folderMessage(*dialog), QString());
    EXPECT_FALSE(exportEnabled(*dialog));

    {
        FileSystemUser user;
        dialog->folderEdit()->setPath(shut);
        // No file has this name in the folder, so the folder's message must stand alone, and the
        // one about the locked file must be gone.
        dialog->fileNameEdit()->setText("film");
    }
    EXPECT_EQ(folderMessage(*dialog), "Выбранная папка защищена от записи!");
    EXPECT_EQ(nameMessage(*dialog), QString());
    EXPECT_FALSE(exportEnabled(*dialog));

    // The same folder for a user who may write there.
    dialog->fileNameEdit()->setText("film2");
    // The new name alone makes the dialog check the unchanged folder again, now as the process's
    // own user. The folder is still 0555, so this holds only for a user whom mode bits do not
    // stop, such as root.
    EXPECT_EQ(folderMessage(*dialog), QString());
    EXPECT_TRUE(exportEnabled(*dialog));
    ::chmod(QFile::encodeName(shut).constData(), 0755);
    EXPECT_EQ(kvtest::readWholeFile(locked), QByteArray("kept"));
}

TEST_F(ExportDialogOptions, Mp3GreysThePictureRowsAndHidesTheWatermarkSettings)
{
    RecordingHost host;
    const QString logo = outputFolder() + "/logo.png";
    QImage picture(64, 64, QImage::Format_RGB32);
    // A QImage made from a size and a format starts with undefined pixels, so it is filled before
    // it is saved.
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(logo));
    // Stored before the dialog is made, since a new dialog takes its picture from the settings.
    settings().setExportWatermarkPath(logo);
    auto dialog = makeDialog(&host);
    ASSERT_EQ(dialog->watermarkSelector()->filePath(), logo);
    EXPECT_TRUE(dialog->watermarkSettings()->isVisible());

    chooseFormat(*dialog, "mp3");
    EXPECT_FALSE(dialog->resolutionCombo()->isEnabled());
    EXPECT_FALSE(dialog->qualityCombo()->isEnabled());
    EXPECT_FALSE(dialog->frameRateCombo()->isEnabled());
    EXPECT_FALSE(dialog->watermarkSettings()->isVisible()) << "a chosen picture is not shown for sound";
    EXPECT_TRUE(dialog->outputFilePath().endsWith("/clip.mp3"));

    chooseFormat(*dialog, "webm");
    EXPECT_TRUE(dialog->resolutionCombo()->isEnabled());
    EXPECT_TRUE(dialog->qualityCombo()->isEnabled());
    EXPECT_TRUE(dialog->frameRateCombo()->isEnabled());
    // The picture outlasts the change to mp3 and back: its settings return without it being chosen
    // again.
    EXPECT_TRUE(dialog->watermarkSettings()->isVisible());
}

TEST_F(ExportDialogOptions, ResolutionsFollowTheFormatAndKeepTheChosenSize)
{
    RecordingHost host;
    // A 16:9 project remembers its size under its ratio's own key.
    settings().setValue("ExportSizeFor_16_9", QSize(1280, 720));
    settings().setExportExtension("mp4");
    auto dialog = makeDialog(&host);
    CComboBase *sizes = dialog->resolutionCombo();
    EXPECT_EQ(sizes->currentData().toSize(), QSize(1280, 720));
    EXPECT_EQ(sizes->currentText(), "HD|1280x720");

    // Switching formats keeps a size that is still offered.
    chooseFormat(*dialog, "webm");
    EXPECT_EQ(sizes->currentData().toSize(), QSize(1280, 720));
    sizes->setCurrentData(QSize(3840, 2160));
    EXPECT_EQ(sizes->currentData().toSize(), QSize(3840, 2160)) << "4K is offered for webm";
    chooseFormat(*dialog, "mp4");
    EXPECT_EQ(sizes->currentData().toSize(), QSize(3840, 2160));
    // Chosen under mp4, so this checks the change to webm with a size other than the stored one.
    sizes->setCurrentData(QSize(1600, 900));
    chooseFormat(*dialog, "webm");
    EXPECT_EQ(sizes->currentData().toSize(), QSize(1600, 900));
    EXPECT_EQ(sizes->currentText(), "HD+|1600x900");

    // A stored size the ratio does not offer gives way to the default, Full HD.
    settings().setValue("ExportSizeFor_16_9", QSize(1000, 1000));
    // The first dialog is still alive; only a newly made one shows what the changed setting leads
    // to.
    auto second = makeDialog(&host);
    EXPECT_EQ(second->resolutionCombo()->currentData().toSize(), QSize(1920, 1080));
}

TEST_F(ExportDialogOptions, ANewDialogStartsFromTheStoredChoicesButNotRateOrLength)
{
    settings().setExportExtension("webm");
    settings().setValue("ExportProfile", 3);
    settings().setExportWatermarkAlign(ClipProperties::Position_LeftTop);
    settings().setExportWatermarkOpacity(40);
    RecordingHost host;
    auto dialog = makeDialog(&host);
    EXPECT_EQ(dialog->formatCombo()->currentData().toString(), "webm");
    EXPECT_EQ(dialog->qualityCombo()->currentText(), "Максимальное");
    // Neither the rate nor the length was stored above, so these two rows must show their
    // defaults.
    EXPECT_EQ(dialog->frameRateCombo()->currentText(), "30 к/с");
    EXPECT_EQ(dialog->durationCombo()->currentText(), "Весь проект");
    EXPECT_EQ(dialog->watermarkPositionEditor()->value().value<ClipProperties::PositionEnum>(),
              ClipProperties::Position_LeftTop);
    EXPECT_EQ(dialog->watermarkOpacityEditor()->value().toInt(), 40);
    EXPECT_EQ(dialog->folderEdit()->path(), outputFolder());
    EXPECT_EQ(dialog->windowTitle(), "Экспорт видео");
    EXPECT_EQ(dialog->dialogButton(ExportDialog::ActionButton)->text(), "Экспортировать");
    EXPECT_EQ(dialog->dialogButton(ExportDialog::CancelButton)->text(), "Отмена");
    EXPECT_FALSE(dialog->dialogButton(ExportDialog::OpenFolderButton)->isVisible());

    // A stored format the program does not write falls back to the first.
    settings().setExportExtension("avi");
    auto second = makeDialog(&host);
    EXPECT_EQ(second->formatCombo()->currentData().toString(), "mp4");
    // The fallback concerns the format alone: the stored quality is still taken.
    EXPECT_EQ(second->qualityCombo()->currentText(), "Максимальное");
}

TEST(LabeledEditorRows, AHiddenCaptionLeavesTheEditorAloneWithoutAGap)
{
    // Declared before the page and so destroyed after it and its widgets.
    QObject owner;
    ThemeInstaller::install(&owner);
    QWidget page;
    QVBoxLayout *column = ensureVBoxLayout(&page, QMargins(), 0);
    // The margins of 5 must not be applied either: the last check expects the editor at 0, and a
    // top margin would push it down.
    EXPECT_EQ(ensureVBoxLayout(&page, QMargins(5, 5, 5, 5), 9), column) << "an existing layout is reused";
    auto *row = new LabeledCombo(&page);
    row->label->setText("Формат:");
    column->addLayout(row);
    // The stretch takes the spare height of the page, so the row stays at the top.
    column->addStretch();
    page.resize(300, 200);
    page.show();
    // Lays the page out at once; the positions read next would otherwise depend on pending events.
    column->activate();
    // The right side is the caption's last pixel row: at y 0 and height 20 it is 19, so the editor
    // must start at 20 or lower.
    EXPECT_GT(row->editor->y(), row->label->y() + row->label->height() - 1);
    EXPECT_GE(row->spacing(), 0);
    row->label->hide();
    // Hiding the caption only asks for a new layout, so it is done here before the position is
    // read.
    column->activate();
    // Zero means that neither the caption's height nor the spacing below it remains.
    EXPECT_EQ(row->editor->y(), 0);
}
