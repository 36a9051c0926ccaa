/*
 * Builds the window that confirms a package import and keeps its two paths, its warnings and its
 * Import button in step. An edit of the package path stores its folder and goes to validate; an
 * edit of the import folder stores it and goes to checkFreeSpace, which ends in validate. Private
 * holds the widgets and the pointers that both checks share. validate reads the rows and sets the
 * Import button, so retranslateUi, which ends by calling it, has to wait until the constructor has
 * made them.
 */
#include "app/dialogs/importdocumentdialog.h"

#include "app/application.h"
#include "app/dialogs/freespacesource.h"
#include "app/export/labeledfolderselector.h"
#include "document/settingsprovider.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/folderlineedit.h"

#include <QFileInfo>

namespace {

constexpr int AccentedButtonStyle = 1000;
constexpr int ButtonStyle = 1001;
constexpr int WarningColorRole = 19;

} // namespace

class ImportDocumentDialog::Private
{
public:
    // The settings provider may be null, so its uses below are guarded and the dialog then works
    // without remembering paths.
    Private(ImportDocumentDialog *dialog, const FreeSpaceSource *source)
        : q(dialog)
        , freeSpace(source ? source : &FreeSpaceSource::volume())
        , settings(settingsProvider())
    {
    }

    void checkFreeSpace();
    void validate();

    ImportDocumentDialog *q = nullptr;
    const FreeSpaceSource *freeSpace = nullptr;
    SettingsProvider *settings = nullptr;
    LabeledFolderSelector *projectFileRow = nullptr;
    LabeledFolderSelector *importFolderRow = nullptr;
    CButton *buttons[2] = {nullptr, nullptr};
};

ImportDocumentDialog::ImportDocumentDialog(const QString &packagePath, QWidget *parent,
                                           const FreeSpaceSource *freeSpace)
    : CDialog(1, TitleBar, parent, Default)
    , d(std::make_unique<Private>(this, freeSpace))
{
    QVBoxLayout *content = ensureVBoxLayout(contentPanel(), QMargins(), 0);
    d->projectFileRow = new LabeledFolderSelector(FolderLineEdit::ChooseFile, packagePath, contentPanel());
    d->projectFileRow->editor->setFileFilter(QStringLiteral("*.") + Application::projectFileSuffix());
    content->addLayout(d->projectFileRow);
    // Without settings the Desktop path is what startFolder gets to work from.
    const QString storedFolder = FolderLineEdit::startFolder(d->settings ? d->settings->importProjectDirPath()
                                                                         : CSettingsStorage::defaultDesktopPath());
    d->importFolderRow = new LabeledFolderSelector(FolderLineEdit::ChooseFolder, storedFolder, contentPanel());
    content->addLayout(d->importFolderRow);
    content->addStretch();

    // The index serves both as the slot in buttons and as the number given to addButton;
    // ProjectsShell compares exec's result with ImportButton.
    for (int index : {CancelButton, ImportButton}) {
        d->buttons[index] = new CButton(index == ImportButton ? AccentedButtonStyle : ButtonStyle, this);
        addButton(index, d->buttons[index]);
    }

    // Connected after both rows have been built with their starting paths, so opening the dialog
    // does not itself write to the settings.
    connect(d->projectFileRow->editor, &QLineEdit::textChanged, this, [this](const QString &path) {
        // A cleared field names no folder (an empty path's folder would be the working folder).
        if (d->settings && !path.isEmpty())
            d->settings->setImportProjectFilePath(QFileInfo(path).absolutePath());
        d->validate();
    });
    connect(d->importFolderRow->editor, &QLineEdit::textChanged, this, [this](const QString &folder) {
        if (d->settings && !folder.isEmpty())
            d->settings->setImportProjectDirPath(folder);
        d->checkFreeSpace();
    });
    retranslateUi();
    applyStyle();
}

ImportDocumentDialog::~ImportDocumentDialog() = default;

QString ImportDocumentDialog::projectFilePath() const
{
    return d->projectFileRow->editor->text();
}

QString ImportDocumentDialog::importFolder() const
{
    return d->importFolderRow->editor->text();
}

QString ImportDocumentDialog::fileDialogTitle()
{
    return QStringLiteral("Выберите файл проекта для импорта");
}

void ImportDocumentDialog::Private::checkFreeSpace()
{
    // A folder the files cannot go into says why (validate shows it); one they can go into, whether
    // they fit.
    QString message;
    const QFileInfo package(q->projectFilePath());
    // The comparison is strict: a package of 500 bytes passes with 500 bytes free and gets the
    // warning with 499. A package path that names nothing skips the test, since there is no size
    // to compare.
    if (FolderLineEdit::folderProblem(q->importFolder()).isEmpty() && package.exists() &&
        freeSpace->bytesAvailable(q->importFolder()) < package.size())
        message = QStringLiteral("Недостаточно места на диске");
    const Cpalette *theme = Cpalette::current();
    // Sent even when empty, and before validate: the other way round, this message would follow
    // and replace the folder problem that validate shows.
    importFolderRow->editor->showMessage(message, theme ? theme->color(WarningColorRole) : QColor());
    validate();
}

void ImportDocumentDialog::Private::validate()
{
    const QString folderProblem = FolderLineEdit::folderProblem(q->importFolder());
    if (!folderProblem.isEmpty()) {
        const Cpalette *theme = Cpalette::current();
        importFolderRow->editor->showMessage(folderProblem, theme ? theme->color(WarningColorRole) : QColor());
    }
    // Lack of space is not part of this condition, so Import stays available under that warning.
    buttons[ImportButton]->setEnabled(!q->projectFilePath().isEmpty() && folderProblem.isEmpty());
}

void ImportDocumentDialog::retranslateUi()
{
    const QString title = QStringLiteral("Импорт проекта");
    setWindowTitle(title);
    setTitle(title);
    d->projectFileRow->label->setText(QStringLiteral("Имя файла"));
    d->projectFileRow->editor->setButtonToolTip(QStringLiteral("Обзор…"));
    d->projectFileRow->editor->setDialogTitle(fileDialogTitle());
    d->importFolderRow->label->setText(QStringLiteral("Папка для импорта"));
    d->importFolderRow->editor->setButtonToolTip(QStringLiteral("Обзор…"));
    d->importFolderRow->editor->setDialogTitle(QStringLiteral("Укажите папку для файлов проекта"));
    d->buttons[CancelButton]->setText(QStringLiteral("Отмена"));
    d->buttons[ImportButton]->setText(QStringLiteral("Импорт"));
    CDialog::retranslateUi();
    // The constructor runs this method too, so the button's first state and a folder problem
    // present at opening come from this call.
    d->validate();
}

FolderLineEdit *ImportDocumentDialog::projectFileEdit() const
{
    return d->projectFileRow->editor;
}

FolderLineEdit *ImportDocumentDialog::importFolderEdit() const
{
    return d->importFolderRow->editor;
}

CButton *ImportDocumentDialog::dialogButton(int index) const
{
    // An index other than the two buttons gives null instead of a read past the array.
    return (index == CancelButton || index == ImportButton) ? d->buttons[index] : nullptr;
}
