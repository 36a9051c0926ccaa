// The media library page over a library of real files taken in by the real importer: the two
// folders, the filters, picking colours, the footer, the add-files dialog, the confirmations of
// removal and clearing, and the selection the library asks for.

#include "library/mediaitemsuuids.h"
#include "library/medialibraryproxymodel.h"
#include "pages/medialibraryview.h"
#include "tests/pages/librarypagetesting.h"
#include "tests/support/eventloopstallwatch.h"
#include "tests/support/mediafiles.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/screenpixels.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/shrinkablebutton.h"
#include "widgets/thumbcache.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace librarypagetest;

namespace librarypagetest_cases {

const QString Users = MediaItemsUuids::UsersFolder;
const QString Samples = MediaItemsUuids::ColorSamplesFolder;

// Drives the page through its buttons, its view's signals and scripted answers to its dialogs.
// Checks on what is shown read the proxy, after folder and filters; checks on an item's own data
// go to the model, where it can be found even when the view hides it.
class LibraryPage : public LibraryPageTest
{
protected:
    void SetUp() override
    {
        LibraryPageTest::SetUp();
        page = std::make_unique<MediaLibraryWidget>();
        page->resize(760, 520);
        // The page starts with an empty model, so the files and colours a test adds reach it as
        // changes to a library already on show.
        page->setLibraryModel(&model);
        page->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    void TearDown() override
    {
        // The page is destroyed before the base class tears down, and before the model member it
        // was given.
        page.reset();
        LibraryPageTest::TearDown();
    }

    // Colours repeat after four, so the fifth sample would be red again, but the number in each
    // title tells them apart.
    void addSamples(int count)
    {
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < count; ++i) {
            MediaLibraryItem sample = librarytest::colourItem(colours[i % 4], QStringLiteral("Цвет %1").arg(i));
            // A sample starts in the samples folder alone, neither removable nor placeable on the
            // timeline. Picking it must change all three, which the picking test checks.
            sample.folders = QStringList{Samples};
            sample.canRemove = false;
            sample.canPlaceOnTimeline = false;
            model.mergeItems({sample});
        }
    }
    MediaLibraryView *view() const { return page->view(); }
    MediaLibraryProxyModel *proxy() const { return page->proxyModel(); }
    // The toolbar's buttons in layout order: add files, add colour, all, video, photo, audio, not used.
    QList<CButton *> toolbarButtons() const
    {
        QList<CButton *> buttons;
        QLayout *row = page->toolbarButtonsLayout();
        for (int i = 0; i < row->count(); ++i) {
            // Spacers and other widgets in the layout fail the cast and are skipped, so positions
            // count the CButtons alone.
            if (auto *button = qobject_cast<CButton *>(row->itemAt(i)->widget()))
                buttons << button;
        }
        return buttons;
    }
    // These accessors go by position in the toolbar. A CButton added or moved in the layout shifts
    // the numbers here and the offset used for the tooltips.
    CButton *addFilesButton() const { return toolbarButtons().at(0); }
    CButton *addColorButton() const { return toolbarButtons().at(1); }
    CButton *allButton() const { return toolbarButtons().at(2); }
    CButton *videoButton() const { return toolbarButtons().at(3); }
    CButton *photoButton() const { return toolbarButtons().at(4); }
    CButton *audioButton() const { return toolbarButtons().at(5); }
    CButton *notUsedButton() const { return toolbarButtons().at(6); }
    void click(CButton *button)
    {
        kvtest::userClick(button);
        // The second round gives a turn to work that the first one set off, before the test looks
        // at the page.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList shownFiles() const
    {
        QStringList names;
        for (int row = 0; row < proxy()->rowCount(); ++row)
            names << QFileInfo(proxy()->index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName();
        // Sorting makes comparisons independent of the view's sort order, so expected lists must
        // be written alphabetically. An item without a path contributes an empty name.
        names.sort();
        return names;
    }
    // The row holds only for the present folder and filter; look it up again after either changes
    // or after a removal. A name that is filtered out gives -1, just like one that is absent.
    int rowOf(const QString &fileName) const
    {
        for (int row = 0; row < proxy()->rowCount(); ++row) {
            if (QFileInfo(proxy()->index(row, 0).data(MediaLibraryModel::FilePathRole).toString()).fileName() ==
                fileName)
                return row;
        }
        return -1;
    }
    QString title() const { return page->toolbar()->titleLabel()->text(); }

    MediaLibraryModel model;
    std::unique_ptr<MediaLibraryWidget> page;
};

TEST_F(LibraryPage, TheToolbarAndTheEmptyPromptAsTheUserSeesThem)
{
    const QList<CButton *> buttons = toolbarButtons();
    ASSERT_EQ(buttons.size(), 7);
    EXPECT_EQ(addFilesButton()->text(), QStringLiteral("Добавить файлы"));
    // Hidden while the project has no colour samples; its text for when it shows.
    auto *addColor = qobject_cast<ShrinkableButton *>(addColorButton());
    // The cast must succeed because fullText belongs to ShrinkableButton and the toolbar list
    // holds plain CButton pointers.
    ASSERT_NE(addColor, nullptr);
    EXPECT_EQ(addColor->fullText(), QStringLiteral("Добавить цвет"));
    const QStringList tips = {QStringLiteral("Показать всё"), QStringLiteral("Только видео"),
                              QStringLiteral("Только изображения"), QStringLiteral("Только аудио"),
                              QStringLiteral("Скрыть уже использованные файлы")};
    // The first two buttons add things and have no entry in tips, hence the offset: tips 0 belongs
    // to button 2 and tips 4 to button 6.
    for (int i = 0; i < tips.size(); ++i)
        EXPECT_EQ(buttons.at(i + 2)->toolTip(), tips.at(i));
    EXPECT_EQ(title(), QStringLiteral("Медиатека"));
    EXPECT_TRUE(allButton()->isChecked());
    EXPECT_FALSE(page->footer()->isVisible());
    EXPECT_TRUE(view()->emptyState());
    EXPECT_TRUE(view()->emptyText().contains(QStringLiteral("font-family: Tahoma; font-size:13pt;")));

    // The spy is set up after the checks on the empty page, so the single signal expected is the
    // step from empty to not empty.
    QSignalSpy emptied(page.get(), &MediaLibraryWidget::isEmptyChanged);
    addFiles(model, {"video.mp4"});
    EXPECT_FALSE(view()->emptyState());
    ASSERT_EQ(emptied.count(), 1);
    EXPECT_FALSE(emptied.at(0).at(0).toBool());
}

TEST_F(LibraryPage, TheFilterButtonsFilterAndTheUsersFilterSurvivesTheColourSamples)
{
    addFiles(model, {"video.mp4", "song.mp3", "photo.jpg"});
    // The samples live in the other folder, so they add nothing to the rows counted among the
    // user's files.
    addSamples(2);
    struct Case
    {
        CButton *button;
        QStringList shown;
    };
    // Audio appears twice, so the filter is entered both from photos and from the full list. Its
    // second turn comes last and leaves audio checked, which the steps after the loop rely on.
    for (const Case &c :
         {Case{videoButton(), {"video.mp4"}}, Case{photoButton(), {"photo.jpg"}}, Case{audioButton(), {"song.mp3"}},
          Case{allButton(), {"photo.jpg", "song.mp3", "video.mp4"}}, Case{audioButton(), {"song.mp3"}}}) {
        click(c.button);
        EXPECT_EQ(shownFiles(), c.shown);
        // Exactly one of the four may be checked at a time, and it must be the one just clicked.
        for (CButton *button : {allButton(), videoButton(), photoButton(), audioButton()})
            EXPECT_EQ(button->isChecked(), button == c.button);
    }
    // The checked button stays checked when clicked again.
    click(audioButton());
    EXPECT_TRUE(audioButton()->isChecked());
    EXPECT_EQ(shownFiles(), QStringList{"song.mp3"});

    page->showColorSamples();
    EXPECT_EQ(title(), QStringLiteral("Добавить цветной объект"));
    EXPECT_EQ(view()->viewKind(), MediaLibraryView::SimpleList);
    // Neither sample is a sound, so seeing both means the audio filter is set aside in this
    // folder. Going back to the user's files must bring it into force again.
    EXPECT_EQ(proxy()->rowCount(), 2);
    EXPECT_FALSE(view()->isContextMenuEnabled());
    page->showUserFiles();
    EXPECT_EQ(view()->viewKind(), MediaLibraryView::MediaLibrary);
    EXPECT_TRUE(audioButton()->isChecked());
    EXPECT_EQ(shownFiles(), QStringList{"song.mp3"});

    // The hide-used button toggles freely.
    model.setData(proxy()->mapToSource(proxy()->index(0, 0)), true, MediaLibraryModel::IsUsedRole);
    // The item just marked as used is song.mp3, the only row while the audio filter was on. With
    // every kind shown there are three files, so hiding used ones leaves two.
    click(allButton());
    click(notUsedButton());
    EXPECT_TRUE(notUsedButton()->isChecked());
    EXPECT_EQ(proxy()->rowCount(), 2);
    click(notUsedButton());
    EXPECT_FALSE(notUsedButton()->isChecked());
    EXPECT_EQ(proxy()->rowCount(), 3);

    // Another project's library starts with every kind shown.
    click(videoButton());
    MediaLibraryModel other;
    // The video filter is on at this point, so a checked "all" button can only come from the
    // change of library.
    page->setLibraryModel(&other);
    EXPECT_TRUE(allButton()->isChecked());
    // The fixture's model is put back before the local one goes out of scope, and the full list
    // shows that the old filter did not return with it.
    page->setLibraryModel(&model);
    EXPECT_EQ(shownFiles(), QStringList({"photo.jpg", "song.mp3", "video.mp4"}));
}

TEST_F(LibraryPage, PickedColoursJoinTheLibraryAndAreSelectedThere)
{
    addFiles(model, {"video.mp4"});
    addSamples(2);
    // A project's library arrives with its colour samples.
    page->setLibraryModel(&model);
    // isVisibleTo asks whether the button would show if the page were visible, so it tests the
    // button's own hidden state.
    EXPECT_TRUE(addColorButton()->isVisibleTo(page.get()));
    QSignalSpy finished(page.get(), &PageWithToolbar::finished);
    page->showColorSamples();
    ASSERT_TRUE(page->footer()->isVisible());
    // The same pointer is clicked again on the second visit to the samples, so the footer button
    // has to outlive the trip back to the user's files.
    CButton *apply = page->footerButton(PageWithToolbar::Apply);
    EXPECT_EQ(apply->text(), QStringLiteral("Добавить"));
    EXPECT_EQ(page->footerButton(PageWithToolbar::Cancel)->text(), QStringLiteral("Отмена"));
    // With no sample chosen there is nothing to apply; the button wakes up once an item becomes
    // current.
    EXPECT_FALSE(apply->isEnabled());
    view()->setCurrentIndex(proxy()->index(1, 0));
    EXPECT_TRUE(apply->isEnabled());
    // The uuid is read before applying, because the colour then leaves the samples folder and row
    // 1 no longer leads to it.
    const QString picked = proxy()->index(1, 0).data(MediaLibraryModel::ItemUuidRole).toString();

    click(apply);
    ASSERT_EQ(finished.count(), 1);
    // The lookup goes through the model, since the page still shows the samples and its proxy no
    // longer holds the picked colour.
    const QModelIndex item = model.indexByUuid(picked);
    // The list must equal the users' folder alone: the colour is moved, not shown in both folders.
    EXPECT_EQ(item.data(MediaLibraryModel::FoldersRole).toStringList(), QStringList{Users});
    EXPECT_TRUE(item.data(MediaLibraryModel::CanRemoveRole).toBool());
    EXPECT_TRUE(item.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
    // The page stays on the samples until the main window shows the library again: showing the
    // samples once more changes nothing.
    page->showColorSamples();
    EXPECT_EQ(proxy()->rowCount(), 1);
    page->showUserFiles();
    EXPECT_FALSE(page->footer()->isVisible());
    QModelIndexList selected = view()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().data(MediaLibraryModel::ItemUuidRole).toString(), picked);

    page->showColorSamples();
    view()->setCurrentIndex(proxy()->index(0, 0));
    const QString second = proxy()->index(0, 0).data(MediaLibraryModel::ItemUuidRole).toString();
    click(apply);
    // Two samples were added and both are now picked, so there is nothing left for this button to
    // offer.
    EXPECT_FALSE(addColorButton()->isVisibleTo(page.get())) << "every sample was picked";
    page->showUserFiles();
    const QModelIndexList now = view()->selectionModel()->selectedIndexes();
    // One selected item, not two: the new pick replaces the earlier one in the selection.
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(now.first().data(MediaLibraryModel::ItemUuidRole).toString(), second);

    // Removing a picked colour asks nothing and gives it back to the samples.
    DialogAnswers answers(2);
    // The view's signal is emitted directly, which reaches the page's handler without going
    // through the delete button or a menu.
    emit view()->remove({now.first()});
    EXPECT_TRUE(answers.texts.isEmpty());
    // Removing a picked colour undoes the pick instead of deleting it: the item is still in the
    // model, back in the samples folder, and so the button for adding a colour returns.
    EXPECT_EQ(model.indexByUuid(second).data(MediaLibraryModel::FoldersRole).toStringList(), QStringList{Samples});
    EXPECT_TRUE(addColorButton()->isVisibleTo(page.get()));
}

TEST_F(LibraryPage, RemovalAsksFirstAndOnlyYesRemoves)
{
    addFiles(model, {"video.mp4", "song.mp3", "photo.jpg"});
    addSamples(1);
    page->showColorSamples();
    view()->setCurrentIndex(proxy()->index(0, 0));
    // Picking the sample puts a colour beside the three files, which makes the four rows expected
    // below.
    click(page->footerButton(PageWithToolbar::Apply));
    page->showUserFiles();
    ASSERT_EQ(proxy()->rowCount(), 4);
    // The confirmation quotes the item's title, so the expected text is built from the model and
    // not from the file name.
    const QString videoTitle = proxy()->index(rowOf("video.mp4"), 0).data(MediaLibraryModel::TitleRole).toString();

    // The cases run in order on one library, so rowsAfter carries over: refusing leaves all 4
    // rows, then removing a file and the colour leaves 4 - 2 = 2. The answer 1 declines and 2
    // accepts.
    struct Case
    {
        const char *what;
        QStringList files;
        bool withColour;
        int answer;
        QString text;
        int rowsAfter;
    };
    const QList<Case> cases = {
        {"one file, no",
         {"video.mp4"},
         false,
         1,
         QStringLiteral("Вы уверены, что хотите удалить файл «%1» из медиатеки?").arg(videoTitle),
         4},
        {"one file and a colour, yes",
         {"video.mp4"},
         true,
         2,
         QStringLiteral("Вы уверены, что хотите удалить 2 файлов из медиатеки?"),
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QModelIndexList indexes;
        // Indexes are built afresh for each case, because a removal in an earlier one would shift
        // the rows.
        for (const QString &file : c.files)
            indexes << proxy()->index(rowOf(file), 0);
        if (c.withColour) {
            for (int row = 0; row < proxy()->rowCount(); ++row) {
                // The colour is found by its clip type, as it has no file name to look up.
                if (proxy()->index(row, 0).data(MediaLibraryModel::ClipTypeRole).toInt() == Enums::ColorClip)
                    indexes << proxy()->index(row, 0);
            }
        }
        DialogAnswers answers(c.answer);
        emit view()->remove(indexes);
        // Comparing the whole list also proves that a single box came up, however many items were
        // to go. The colour counts towards the number quoted, although removing it alone asks
        // nothing.
        ASSERT_EQ(answers.texts, QStringList{c.text});
        EXPECT_EQ(answers.titles, QStringList{QStringLiteral("Важно!")});
        EXPECT_EQ(proxy()->rowCount(), c.rowsAfter);
    }
    EXPECT_EQ(shownFiles(), QStringList({"photo.jpg", "song.mp3"}));
}

TEST_F(LibraryPage, ClearingRemovesOnlyWhatTheFiltersShow)
{
    addFiles(model, {"video.mp4", "mute.mp4", "song.mp3", "photo.jpg"});
    click(videoButton());
    // Two of the four files are videos; the song and the photo are hidden but remain in the model.
    ASSERT_EQ(proxy()->rowCount(), 2);
    {
        // The answers live only for this block, so the second attempt below starts with an empty
        // record of boxes.
        DialogAnswers answers(2);
        emit view()->removeAll();
        EXPECT_EQ(answers.texts, QStringList{QStringLiteral("Очистить медиатеку полностью?")});
        EXPECT_EQ(answers.titles, QStringList{QStringLiteral("Вы уверены?")});
    }
    EXPECT_EQ(proxy()->rowCount(), 0);
    // The empty state follows what the filter lets through: two files are still in the library at
    // this point.
    EXPECT_TRUE(view()->emptyState());
    {
        DialogAnswers answers(2);
        emit view()->removeAll();
        EXPECT_TRUE(answers.texts.isEmpty()) << "an empty view asks nothing";
    }
    // Lifting the filter brings back the two hidden files, which shows that the clearing passed
    // them by.
    click(allButton());
    EXPECT_EQ(shownFiles(), QStringList({"photo.jpg", "song.mp3"}));
}

TEST_F(LibraryPage, TheLibrarysSelectionRequestShowsHiddenItemsAndClearsForOthers)
{
    addFiles(model, {"video.mp4", "song.mp3", "photo.jpg", "tone.wav"});
    // The audio filter hides both items asked for below, so the request can be met only by giving
    // up the filter.
    click(audioButton());
    // These are indexes of the source model, not of the proxy. They are persistent so that they
    // keep following their items when the folder change below alters the model.
    const QPersistentModelIndex video = model.index(0, 0);
    const QPersistentModelIndex photo = model.index(2, 0);
    page->selectItems({video, photo});
    EXPECT_TRUE(allButton()->isChecked());
    EXPECT_FALSE(audioButton()->isChecked());
    QStringList selected;
    for (const QModelIndex &index : view()->selectionModel()->selectedIndexes())
        selected << QFileInfo(index.data(MediaLibraryModel::FilePathRole).toString()).fileName();
    // The order of selected indexes is not part of the rule, so the names are sorted before
    // comparing.
    selected.sort();
    EXPECT_EQ(selected, QStringList({"photo.jpg", "video.mp4"}));

    // Items outside the shown folder: nothing selected.
    model.setItemFolder(MediaLibraryModel::MoveToFolder, video.data(MediaLibraryModel::ItemUuidRole).toString(),
                        MediaItemsUuids::HiddenFolder, false);
    // The video has gone to the hidden folder, which the page does not show. The request also has
    // to drop the selection left from the first one, instead of leaving it as it was.
    page->selectItems({video});
    EXPECT_TRUE(view()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(LibraryPage, ADoubleClickPlacesOnlyItemsThatCanGoOnTheTimeline)
{
    addFiles(model, {"video.mp4", "song.mp3", "photo.jpg"});
    // Each of the first two files is barred for its own reason: the song's file is marked missing,
    // and the photo loses its permission for the timeline. The video is left as it was.
    setFileMissing(model, proxy()->mapToSource(proxy()->index(rowOf("song.mp3"), 0)), true);
    model.setData(proxy()->mapToSource(proxy()->index(rowOf("photo.jpg"), 0)), false,
                  MediaLibraryModel::CanPlaceOnTimelineRole);
    QSignalSpy placed(page.get(), &MediaLibraryWidget::placeOnTimelineClicked);
    for (const char *file : {"song.mp3", "photo.jpg", "video.mp4"}) {
        // A double click as the window system delivers it: press, release, double click, release.
        const QPoint at = view()->visualRect(proxy()->index(rowOf(file), 0)).center();
        // Mouse events go to the viewport, as an item view takes them there and visualRect gives
        // its coordinates.
        QTest::mousePress(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // Three double clicks and one signal: only the video, with its file present and its flag set,
    // gets through.
    ASSERT_EQ(placed.count(), 1);
    EXPECT_EQ(placed.at(0).at(1).toInt(), -1);
}

TEST_F(LibraryPage, TheAddFilesDialogTakesSupportedSuffixesInAnyLetterCase)
{
    QTemporaryDir folder;
    // Only the suffix's letter case differs from a supported file, so a comparison that minded
    // case would drop it.
    const QString capitals = folder.filePath(QStringLiteral("HOLIDAY.MP4"));
    ASSERT_TRUE(QFile::copy(media("video.mp4"), capitals));
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QFile::copy(media("notes.txt"), notes));

    DialogAnswers answers(1);
    // The files are set before the click, since the dialog is answered while it is open.
    answers.setFiles({capitals, notes});
    QSignalSpy selectRequest(&model, &MediaLibraryModel::selectRequest);
    click(addFilesButton());
    // The signal may come during the click, before any waiting starts, and wait would not see it.
    // So the count is looked at first, and only then are up to 30 seconds allowed.
    ASSERT_TRUE(selectRequest.count() > 0 || selectRequest.wait(30000))
        << answers.dialogTitles.join(',').toStdString() << " / " << answers.texts.join(',').toStdString();
    EXPECT_EQ(answers.dialogTitles, QStringList{QStringLiteral("Выберите файлы для добавления в медиатеку")});
    // Every suffix written "*.suffix " (with its blank), as the filter is specified.
    auto patterns = [](const QStringList &suffixes) {
        // For mp4 and avi this gives "*.mp4 *.avi " with a blank after the last one too.
        QString text;
        for (const QString &suffix : suffixes)
            text += QStringLiteral("*.") + suffix + QLatin1Char(' ');
        return text;
    };
    const QString audio = patterns(audioFormats());
    const QString image = patterns(imageFormats());
    const QString video = patterns(videoFormats());
    ASSERT_EQ(answers.dialogFilters.size(), 1);
    // Each group ends in a blank and the template adds another between groups, so the media entry
    // holds double blanks, as in "*.wav  *.jpg". QString::arg fills both places where a number
    // appears, so the groups in the first entry match the single ones.
    const QString expected = QStringLiteral("Медиафайлы (%1 %2 %3);;Аудиофайлы (%1);;Изображения (%2);;"
                                            "Видеофайлы (%3);;Все файлы (*.*)")
                                 .arg(audio, image, video);
    EXPECT_EQ(MediaLibraryWidget::fileDialogFilter().toStdString(), expected.toStdString());
    // The dialog shows each filter with its runs of blanks collapsed.
    QStringList shown;
    // Only runs of blanks are shortened: "*.wav  *.jpg" becomes "*.wav *.jpg", while the single
    // blank before the closing bracket stays.
    for (const QString &filter : expected.split(QStringLiteral(";;")))
        shown << filter.simplified();
    EXPECT_EQ(answers.dialogFilters.first().toStdString(), shown.join(QStringLiteral(";;")).toStdString());
    EXPECT_EQ(shownFiles(), QStringList{"HOLIDAY.MP4"});
    EXPECT_TRUE(answers.texts.isEmpty()) << "the text file is dropped without a message";
}

// The add-files dialog as a user opens it after the remembered folder went away (a desktop folder this
// system never had): it opens in a folder that exists with no name typed in, its own labels, buttons
// and filter names are Russian, and it is drawn on the theme's dark ground with readable texts.
TEST_F(LibraryPage, TheAddFilesDialogSpeaksRussianOnTheDarkGroundAndOpensInAFolderThatExists)
{
    QTemporaryDir home;
    // Settings in a temporary file keep the test from reading or changing those of whoever runs
    // it.
    CSettingsStorage settings(home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    app->setSettings(&settings);
    // The folder is never created, though its parent exists, so the remembered path leads nowhere.
    const QString gone = home.filePath(QStringLiteral("Desktop"));
    settings.setLastOpenFilePath(gone);

    QString folder;
    QString typedName;
    QStringList shownTexts;
    QStringList english;
    QImage picture;
    QRect nameLabel;
    DialogAnswers answers(1);
    // The dialog is examined while it is open and the findings are copied into the locals above,
    // to be judged after it has closed. The lambda holds references to them, so they are declared
    // before the answers object.
    answers.onFileDialog = [&](QFileDialog *dialog) {
        folder = dialog->directory().absolutePath();
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            typedName = name->text();
        // Two Latin letters in a row count as a word, so a lone letter such as a drive's passes.
        const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
        const auto look = [&](QString text) {
            // The mnemonic mark can stand inside a word: "O&K" would be split into single letters
            // and slip past the pattern.
            text.remove(QLatin1Char('&'));
            // The suffixes a filter lists are names of files, not words of the interface.
            text.remove(QRegularExpression(QStringLiteral("\\(.*\\)")));
            // Blank captions are left out, so they do not help to reach the minimum number of
            // texts checked later.
            if (text.trimmed().isEmpty())
                return;
            shownTexts << text;
            if (latinWord.match(text).hasMatch())
                english << text;
        };
        for (QLabel *label : dialog->findChildren<QLabel *>())
            if (label->isVisible())
                look(label->text());
        for (QAbstractButton *button : dialog->findChildren<QPushButton *>())
            if (button->isVisible())
                look(button->text());
        // Every entry of the list is read, not just the current one, because the user sees them
        // all when it opens.
        if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < types->count(); ++i)
                look(types->itemText(i));
        // The caption's place is mapped to the dialog's coordinates, the ones the grabbed picture
        // uses, so that its pixels can be found later.
        if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("fileNameLabel")))
            nameLabel = QRect(label->mapTo(dialog, QPoint(0, 0)), label->size());
        picture = dialog->grab().toImage();
    };
    click(addFilesButton());
    ASSERT_TRUE(kvtest::processEventsUntil([&] { return !answers.dialogTitles.isEmpty(); }, 30000));
    app->setSettings(nullptr);

    // An empty path is no directory either, so this also fails if the dialog was never examined.
    EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    EXPECT_NE(QDir(folder), QDir(gone));
    EXPECT_EQ(typedName, QString()) << "no name of a folder typed in as the file to choose";
    // The file filter has five entries, so six texts require at least one label or button as well.
    // Without a minimum, the check for English words would pass if nothing had been read.
    EXPECT_GE(shownTexts.size(), 6) << shownTexts.join(" | ").toStdString();
    EXPECT_TRUE(english.isEmpty()) << "shown in English: " << english.join(" | ").toStdString();
    ASSERT_FALSE(picture.isNull());
    const QColor ground = kvtest::groundColour(picture, picture.rect());
    EXPECT_LT(ground.lightness(), 80) << "a light dialog in the dark editor: " << ground.name().toStdString();
    ASSERT_FALSE(nameLabel.isEmpty());
    const double ratio = picture.devicePixelRatio();
    // The grab is in device pixels while the label's rectangle is in logical ones. At a ratio of
    // 2, a label at (10, 200) begins at pixel (20, 400).
    const QRect labelPixels(nameLabel.topLeft() * ratio, nameLabel.size() * ratio);
    EXPECT_GE(kvtest::drawnContrast(picture, labelPixels), 4.5) << "the file name's caption reads on it";
}

// Twenty files of every kind and one the importer refuses, added through the page while a timer
// checks that the interface keeps turning.
TEST_F(LibraryPage, TwentyFilesArriveWithPicturesAndDurationsWhileTheInterfaceKeepsTurning)
{
    QTemporaryDir folder;
    const QStringList sources = {"video.mp4", "mute.mp4", "song.mp3", "tone.wav", "photo.jpg", "photo.png"};
    QStringList files;
    // Six sources over twenty files: the two videos are copied four times each and the other four
    // three times, making 8 videos, 6 sounds and 6 photos.
    for (int i = 0; i < 20; ++i) {
        const QString source = media(sources.at(i % sources.size()));
        // The number is padded to two digits, so i = 7 gives file07.mp4. Distinct names make each
        // copy a file of its own to the library.
        const QString copy = folder.filePath(
            QStringLiteral("file%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(QFileInfo(source).suffix()));
        ASSERT_TRUE(QFile::copy(source, copy));
        files << copy;
    }
    // A text file under a video suffix gets past a check of suffixes, so it must be the content
    // that has it refused. Unlike a file with an unsupported suffix, it is reported by name.
    const QString refused = folder.filePath(QStringLiteral("broken.mp4"));
    ASSERT_TRUE(QFile::copy(media("notes.txt"), refused));

    // A gap between two ticks counts the time the GUI thread ran or waited, not the time it stood
    // ready while other programs had the processors: on a loaded machine the scheduler's delay is
    // the machine's, a stall of the event loop is the page's.
    kvtest::EventLoopStallWatch watch;
    DialogAnswers answers(1);
    answers.setFiles(files + QStringList{refused});
    // The import's time is measured; the reports at its end are modal boxes of their own.
    answers.onBox = [&] { watch.stop(); };
    QSignalSpy selectRequest(&model, &MediaLibraryModel::selectRequest);
    // Measuring starts only after the copying above, which would otherwise count as a stall.
    watch.start();
    click(addFilesButton());
    ASSERT_TRUE(selectRequest.count() > 0 || selectRequest.wait(60000));
    // If a box came up, the watch was stopped already and this is a second call; without one, this
    // is what ends the measuring.
    watch.stop();
    RecordProperty("longestGap", watch.longestGapParts().toStdString());
    // A healthy loop leaves about one tick between two beats, so the allowance is 100 ms on top of
    // that.
    EXPECT_LE(watch.longestGapMs(), kvtest::EventLoopStallWatch::TickMs + 100)
        << "the event loop stalled: " << watch.longestGapParts().toStdString();

    // Twenty-one files were handed over; the refused one must leave no row behind.
    ASSERT_EQ(proxy()->rowCount(), 20);
    ASSERT_FALSE(answers.texts.isEmpty());
    EXPECT_TRUE(answers.texts.join('\n').contains(QStringLiteral("broken.mp4")))
        << answers.texts.join('\n').toStdString();

    // Every tile's picture is made, and its duration is the file's as ffprobe reads it.
    QSignalSpy ready(m_generator.get(), &ThumbGenerator::imageReady);
    // Pictures are asked for at the size of a tile in the view, and the first tile's size serves
    // for all rows.
    const QSize tile = view()->visualRect(proxy()->index(0, 0)).size();
    for (int row = 0; row < proxy()->rowCount(); ++row) {
        const QModelIndex index = proxy()->index(row, 0);
        const QString path = index.data(MediaLibraryModel::FilePathRole).toString();
        SCOPED_TRACE(path.toStdString());
        int state = ThumbCache::ThumbNone;
        // imageReady may announce another row's picture, so after each wake the cache is asked
        // again for this one. The limit is 100 waits of up to a second per row.
        for (int wait = 0; wait < 100; ++wait) {
            ThumbCache::instance()->libraryThumbnail(proxy()->mapToSource(index), tile, 1.0, &state);
            if (state != ThumbCache::ThumbGenerating)
                break;
            ready.wait(1000);
        }
        const int type = index.data(MediaLibraryModel::ClipTypeRole).toInt();
        // If the waits ran out, the state is still generating and this fails. A sound need only
        // have finished, whereas videos and photos must have a picture ready.
        EXPECT_NE(state, ThumbCache::ThumbGenerating);
        if (type != Enums::AudioClip) {
            EXPECT_EQ(state, ThumbCache::ThumbReady);
        }
        // A photo has no duration of its own to compare, so it is done once its picture is
        // checked.
        if (type == Enums::PhotoClip)
            continue;
        const QJsonObject format =
            QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_format"})).object().value("format").toObject();
        const double seconds = format.value("duration").toString().toDouble();
        const Time duration = index.data(MediaLibraryModel::DurationRole).value<Time>();
        // Ticks are ten-millionths of a second: 25,000,000 of them are 2.5 seconds. The two
        // readings may differ by 0.05 seconds.
        EXPECT_NEAR(duration.ticks() / 1e7, seconds, 0.05);
    }
}

} // namespace librarypagetest_cases
