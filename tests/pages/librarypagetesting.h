// Shared by the library page tests: real media files made once per suite with the ffmpeg program, a
// library model fed with them by the real importer, the editor's theme, and answers to the modal
// boxes and file dialogs the page opens.
#pragma once

#include "library/librarydragdata.h"
#include "library/medialibrarymodel.h"
#include "pages/medialibrarywidget.h"
#include "tests/pages/librarytesting.h"
#include "tests/support/mediafiles.h"
#include "tests/support/userclick.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cdialogmessage.h"
#include "widgets/dndvisualizer.h"
#include "widgets/progressdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace librarypagetest {

// The suffixes the cases register for the page, as the shell registers the editor's: the kinds of
// the files they add, the names of a kind in either case; a text file is none of them.
inline QStringList audioFormats()
{
    return {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac")};
}
inline QStringList imageFormats()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png")};
}
inline QStringList videoFormats()
{
    return {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv")};
}

// The item of a library row marked as missing or found again, as the project reader marks a file
// that went away (the row is replaced, so views lose their selection).
inline void setFileMissing(MediaLibraryModel &model, const QModelIndex &sourceIndex, bool missing)
{
    MediaLibraryItem item = model.item(sourceIndex);
    item.fileMissing = missing;
    model.mergeItems({item});
}

// Answers every message box with one button (by its number) and every file dialog with chosen
// files, keeping what they showed. A window answered is marked until it hides: the file dialog serves
// the whole run and comes back with the next question.
class DialogAnswers : public QObject
{
public:
    explicit DialogAnswers(int button = 1)
        : m_button(button)
    {
        connect(&m_poll, &QTimer::timeout, this, [this] { answer(); });
        m_poll.start(5);
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            watched->setProperty("kvAnswered", QVariant());
        return false;
    }

    void setButton(int button) { m_button = button; }
    void setFiles(const QStringList &files) { m_files = files; }

    // Called as each message box shows up, before it is answered.
    std::function<void()> onBox;
    // Called as each file dialog shows up, before it is answered.
    std::function<void(QFileDialog *)> onFileDialog;
    QStringList texts;
    QStringList titles;
    QStringList dialogFilters;
    QStringList dialogTitles;

private:
    void answer()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->property("kvAnswered").toBool())
                continue;
            if (auto *box = qobject_cast<CDialogMessage *>(window)) {
                box->setProperty("kvAnswered", true);
                if (onBox)
                    onBox();
                texts << box->textLabel()->text();
                titles << box->windowTitle();
                box->done(box->button(m_button) ? m_button : 0);
            } else if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                dialog->setProperty("kvAnswered", true);
                dialogFilters << dialog->nameFilters().join(QStringLiteral(";;"));
                dialogTitles << dialog->windowTitle();
                if (onFileDialog)
                    onFileDialog(dialog);
                if (m_files.isEmpty()) {
                    dialog->reject();
                    continue;
                }
                QStringList quoted;
                for (const QString &file : m_files)
                    quoted << QStringLiteral("\"%1\"").arg(QFileInfo(file).fileName());
                dialog->setDirectory(QFileInfo(m_files.first()).absolutePath());
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(quoted.join(QLatin1Char(' ')));
                static_cast<QDialog *>(dialog)->accept();
            }
        }
    }

    QTimer m_poll;
    int m_button;
    QStringList m_files;
};

// Small real files of every kind the page takes, made once for the program.
class MediaSet
{
public:
    static MediaSet &instance()
    {
        static MediaSet set;
        return set;
    }
    bool made() const { return m_made; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    MediaSet()
    {
        const QStringList picture{"-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1"};
        const QStringList tone{"-f", "lavfi", "-i", "sine=frequency=440:duration=1"};
        m_made = kvtest::runFfmpeg(
                     picture + tone +
                     QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path("video.mp4")}) &&
                 kvtest::runFfmpeg(picture + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", path("mute.mp4")}) &&
                 kvtest::runFfmpeg(tone + QStringList{"-c:a", "libmp3lame", path("song.mp3")}) &&
                 kvtest::runFfmpeg(tone + QStringList{"-c:a", "pcm_s16le", path("tone.wav")}) &&
                 kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=160x90", "-frames:v", "1", path("photo.jpg")}) &&
                 kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=90x160", "-frames:v", "1", path("photo.png")});
        QFile notes(path("notes.txt"));
        m_made = m_made && notes.open(QIODevice::WriteOnly) && notes.write("Not a film.\n") > 0;
    }
    QTemporaryDir m_dir;
    bool m_made = false;
};

// Under the editor's theme, with the cases' formats registered for the page.
class LibraryPageTest : public librarytest::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        qRegisterMetaType<const QObject *>("const QObject*");
        ASSERT_TRUE(MediaSet::instance().made()) << "the ffmpeg program could not make the test files";
        MediaLibraryWidget::setSupportedFormats({audioFormats(), imageFormats(), videoFormats()});
    }
    void TearDown() override
    {
        ProgressDialog::releaseInstance();
        LibraryTest::TearDown();
    }

    static QString media(const QString &name) { return MediaSet::instance().path(name); }

    // The library as the user fills it: the importer probes the files, messages are answered.
    void addFiles(MediaLibraryModel &model, const QStringList &names)
    {
        QStringList paths;
        for (const QString &name : names)
            paths << media(name);
        DialogAnswers answers;
        model.addFiles(paths);
    }
};

// What a drag of library items carried and showed: the files it carried (sorted), pictures or sounds
// never both, and its picture held at the top middle for sounds, else where the pointer took the
// tile's picture (the tile's frame margin (1, 1) and border (6) in from its corner).
inline void expectLibraryDrag(const MediaLibraryModel &model, const QList<LibraryDragItem> &carried,
                              const DragParams &params, const QStringList &expectedFiles, bool audioOnly,
                              const QPoint &pointerFromTileCorner)
{
    QStringList files;
    for (const LibraryDragItem &item : carried)
        files << QFileInfo(model.dataByUuid(item.uuid, MediaLibraryModel::FilePathRole).toString()).fileName();
    files.sort();
    EXPECT_EQ(files, expectedFiles);
    EXPECT_EQ(params.type, DndVisualizer::DragFromLibrary);
    EXPECT_EQ(params.audio, audioOnly);
    EXPECT_EQ(params.picture, !audioOnly);
    ASSERT_FALSE(params.pixmap.isNull());
    if (audioOnly) {
        const double logicalWidth = params.pixmap.width() / params.pixmap.devicePixelRatio();
        EXPECT_EQ(params.hotSpot, QPoint(int(std::ceil(logicalWidth * 0.5)), 0)) << "the top middle";
    } else {
        EXPECT_EQ(params.hotSpot, pointerFromTileCorner - QPoint(1 + 6, 1 + 6));
    }
}

} // namespace librarypagetest

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
