// Pictures of the shell's small dialogs as the user sees them, at device pixel ratios 1 and 1.5: the
// settings, the project package export (a drive with room for both modes and one with room for the
// timeline files only), the project import with its free-space warning, the file dialog as the
// program asks with it (a save question, then the library's open question in the same dialog), the
// colour dialog a colour swatch of the property editor opens (Qt's own), and the about box.
//
//     dialogsgallery <output folder>

#include "app/application.h"
#include "app/dialogs/aboutdialog2.h"
#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/freespacesource.h"
#include "app/dialogs/importdocumentdialog.h"
#include "app/dialogs/settingsdialog.h"
#include "app/startup/productsettings.h"
#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "storage/documentsstorage.h"
#include "uilib/csystemtools.h"
#include "uilib/windows/cdialogmessage.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"
#include "widgets/themeinstaller.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QImage>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// A drive of a chosen size, so that the pictures show each state whatever this machine's disks hold.
class ChosenFreeSpace : public FreeSpaceSource
{
public:
    qint64 bytesAvailable(const QString &) const override { return bytes; }
    qint64 bytes = 0;
};

QImage grab(QWidget &widget, double ratio)
{
    if (widget.layout())
        widget.layout()->activate();
    QImage image(widget.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

int writeAtRatios(const QString &folder, const QString &name, QWidget &widget)
{
    widget.show();
    widget.resize(widget.sizeHint());
    QCoreApplication::processEvents();
    int failures = 0;
    for (double ratio : {1.0, 1.5}) {
        const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, name).arg(ratio);
        if (!grab(widget, ratio).save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(file));
        }
    }
    return failures;
}

// Draws the file dialog of the next question once its folder is listed, then cancels it.
void drawNextFileQuestion(const QString &folder, const QString &name, int &failures)
{
    QTimer::singleShot(0, [folder, name, &failures] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            std::fprintf(stderr, "no file dialog for %s\n", qPrintable(name));
            ++failures;
            return;
        }
        // The folder is listed, and listed again under a question's filters, by the model's own thread
        // and a sort the model runs later: the picture waits until the list has stood still a while.
        auto *model = dialog->findChild<QFileSystemModel *>();
        const QModelIndex folderIndex = model ? model->index(dialog->directory().absolutePath()) : QModelIndex();
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer still;
        still.start();
        int rows = -1;
        while (model && waited.elapsed() < 5000 && (rows <= 0 || still.elapsed() < 300)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            const int now = model->rowCount(folderIndex);
            if (now != rows) {
                rows = now;
                still.restart();
            }
        }
        for (double ratio : {1.0, 1.5}) {
            const QString file = QStringLiteral("%1/%2@%3x.png").arg(folder, name).arg(ratio);
            if (!grab(*dialog, ratio).save(file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(file));
            }
        }
        dialog->reject();
    });
}

// Draws the next message box once it is up (the work before it turns the event loop too), then
// closes it.
void drawNextMessage(const QString &folder, const QString &name, int &failures)
{
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, folder, name, &failures] {
        auto *box = qobject_cast<CDialogMessage *>(QApplication::activeModalWidget());
        if (!box && waited->elapsed() < 10000)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        if (!box) {
            std::fprintf(stderr, "no message box for %s\n", qPrintable(name));
            ++failures;
            return;
        }
        failures += writeAtRatios(folder, name, *box);
        box->done(0);
    });
    poll->start(20);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object keeps its data under HOME: a folder of the run's own.
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toUtf8());
    Application app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("dialogsgallery");
    QDir().mkpath(folder);
    // The maker's site is a setting of the build, empty by default: the pictures show one.
    QCoreApplication::setOrganizationDomain(QStringLiteral("kelvaron.example"));
    QCoreApplication::setOrganizationName(ProductSettings::organisationName());
    QCoreApplication::setApplicationVersion(ProductSettings::version());

    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    SettingsProvider settings(home.filePath("settings.ini"), QSettings::IniFormat);
    app.setSettings(&settings);
    const QString backups = home.filePath("Резервные копии");
    const QString imports = home.filePath("Проекты");
    QDir().mkpath(backups);
    QDir().mkpath(imports);
    settings.setExportDirPath(backups);
    settings.setImportProjectDirPath(home.path());
    int failures = 0;

    {
        auto *dialog = new SettingsDialog(nullptr, core::Probed | core::SoftwareDecoding | core::HardwareDecoding);
        failures += writeAtRatios(folder, QStringLiteral("settings"), *dialog);
        dialog->close();
    }

    ChosenFreeSpace drive;
    const QMap<int, qint64> sizes{{0, 820 * MiB}, {1, 96 * MiB}};
    for (const auto &shown :
         {std::make_pair("export-document", 4096 * MiB), std::make_pair("export-document-low-space", 300 * MiB)}) {
        drive.bytes = shown.second;
        ExportDocumentDialog dialog(QStringLiteral("Отпуск на море"), nullptr, &drive);
        dialog.setModeSizes(sizes);
        failures += writeAtRatios(folder, QString::fromLatin1(shown.first), dialog);
    }

    {
        const QString package = backups + QStringLiteral("/Отпуск на море.zep");
        QFile file(package);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(64 * 1024, 'p'));
        file.close();
        drive.bytes = 1024;
        ImportDocumentDialog dialog(package, nullptr, &drive);
        dialog.importFolderEdit()->setPath(imports);
        failures += writeAtRatios(folder, QStringLiteral("import-document"), dialog);
    }

    {
        const QString films = home.filePath("Видео");
        QDir().mkpath(films + QStringLiteral("/Отпуск"));
        for (const char *file : {"Море.mp4", "Горы.mov", "Закат.jpg", "Песня.mp3", "Заметки.txt"}) {
            QFile made(films + QLatin1Char('/') + QString::fromUtf8(file));
            made.open(QIODevice::WriteOnly);
        }
        CSystemTools &tools = CSystemTools::instance();
        drawNextFileQuestion(folder, QStringLiteral("file-dialog-save"), failures);
        tools.getSaveFileName(QStringLiteral("Сохранить фильм"), QStringLiteral("Видео (*.mp4)"),
                              QStringLiteral("Отпуск.mp4"), films);
        drawNextFileQuestion(folder, QStringLiteral("file-dialog-open"), failures);
        tools.getOpenFileNames(QStringLiteral("Добавить файлы"),
                               QStringLiteral("Медиафайлы (*.mp4 *.mov *.jpg *.mp3);;Все файлы (*)"), films);
    }

    {
        // As the swatch asks for it: Qt's own dialog at the swatch's colour, its title left to Qt.
        QColorDialog dialog(QColor(0x1e, 0x90, 0xc8));
        failures += writeAtRatios(folder, QStringLiteral("colour-dialog"), dialog);
    }

    {
        // A package export into a folder that is gone: the box says so, with the failure picture.
        DocumentsStorage *storage = app.documentsStorage();
        Document *project = storage->createDocument();
        project->setTitle(QStringLiteral("Отпуск на море"));
        drawNextMessage(folder, QStringLiteral("package-export-failure"), failures);
        storage->exportDocument(project, home.filePath("Флешка/Отпуск на море.zep"),
                                DocumentsStorage::ExportTimelineFiles);
    }

    {
        AboutDialog2 dialog(nullptr);
        failures += writeAtRatios(folder, QStringLiteral("about"), dialog);
    }
    app.setSettings(nullptr);
    return failures == 0 ? 0 : 1;
}
