/*
 * Asks for the file name, folder and mode of a project backup and allows the export only while all
 * three are usable. Changes of folder, mode or sizes go to updateSizes(), which compares each
 * mode's size with the free space, enables or disables its radio button, corrects the selection
 * and ends in validate(). A change of name goes straight to validate(), which shows the warnings
 * and sets the Export button. Both rely on filePath(), which builds the target path and may fill
 * in an empty folder field.
 */
#include "app/dialogs/exportdocumentdialog.h"

#include "app/application.h"
#include "app/dialogs/freespacesource.h"
#include "app/export/labeledfilenameselector.h"
#include "app/export/labeledfolderselector.h"
#include "document/settingsprovider.h"
#include "foundation/fileutils.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/paint/colorfunctions.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"
#include "widgets/filenamelineedit.h"
#include "widgets/folderlineedit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int AccentedButtonStyle = 1000;
constexpr int ButtonStyle = 1001;
constexpr int RadioStyle = 1067;
constexpr int SizeLabelStyle = 7;
constexpr int SizeLabelPixelSize = 13;
constexpr int OptionSpacing = 3;
constexpr int RadioSpacingMetric = 21;
constexpr int WarningColorRole = 19;
constexpr int RecommendedColorRole = 0;
constexpr double DisabledIconOpacity = 0.4;
const char *const SizeIconName = ":/svg/export-document-size.svg";
// The radio mark the theme draws for its radio buttons.
const char *const RadioIconName = "RadioIcon1";
constexpr int RadioIconFallbackWidth = 20;

QColor themeColor(int role)
{
    // Without a theme the colour is invalid, and updateSizes() then leaves the label's colour as
    // it is.
    const Cpalette *theme = Cpalette::current();
    return theme ? theme->color(role) : QColor();
}

// Whether a new file can be made in the folder, asked with the caller's effective (file-system)
// identity, so a read-only mount or a folder of another user says no.
bool folderIsWritable(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // Making a file in a folder takes both write and search permission on it. A relative path is
    // resolved against the working directory.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace

// The dialog's widgets and state. Mode 0 exports the whole media library and mode 1 only the files
// on the timeline; the maps and the button group share these numbers as keys.
class ExportDocumentDialog::Private
{
public:
    explicit Private(ExportDocumentDialog *dialog, const FreeSpaceSource *source)
        : q(dialog)
        , freeSpace(source ? source : &FreeSpaceSource::volume())
        , settings(settingsProvider())
    {
    }

    void addOptionBlock(QVBoxLayout *content, int mode);
    void updateSizes();
    void validate();

    ExportDocumentDialog *q = nullptr;
    const FreeSpaceSource *freeSpace = nullptr;
    SettingsProvider *settings = nullptr;
    LabeledFileNameSelector *fileNameRow = nullptr;
    LabeledFolderSelector *folderRow = nullptr;
    CButtonGroup *modeGroup = nullptr;
    QMap<int, qint64> modeSizes;
    QMap<int, LabelWithIcon *> sizeLabels;
    // Indexed by CancelButton and ExportButton, so both have to stay within 0 and 1.
    CButton *buttons[2] = {nullptr, nullptr};
};

ExportDocumentDialog::ExportDocumentDialog(const QString &projectTitle, QWidget *parent,
                                           const FreeSpaceSource *freeSpace)
    : CDialog(1, TitleBar, parent, Default)
    , d(std::make_unique<Private>(this, freeSpace))
{
    QVBoxLayout *content = ensureVBoxLayout(contentPanel(), QMargins(), 0);
    d->fileNameRow = new LabeledFileNameSelector(projectTitle, contentPanel());
    content->addLayout(d->fileNameRow);
    const QString storedFolder = d->settings ? d->settings->exportDirPath() : CSettingsStorage::defaultDesktopPath();
    d->folderRow = new LabeledFolderSelector(FolderLineEdit::ChooseFolder, storedFolder, contentPanel());
    content->addLayout(d->folderRow);
    d->modeGroup = new CButtonGroup(RadioStyle, this);
    for (int mode : {0, 1})
        d->addOptionBlock(content, mode);
    content->addStretch();

    for (int index : {CancelButton, ExportButton}) {
        d->buttons[index] = new CButton(index == ExportButton ? AccentedButtonStyle : ButtonStyle, this);
        addButton(index, d->buttons[index]);
    }
    d->fileNameRow->label->hide();

    connect(d->fileNameRow->editor, &QLineEdit::textChanged, this, [this] { d->validate(); });
    // Enter in the name field closes the dialog as the Export button would, but only while
    // validate() has that button enabled.
    connect(d->fileNameRow->editor, &QLineEdit::returnPressed, this, [this] {
        if (d->buttons[ExportButton]->isEnabled())
            done(ExportButton);
    });
    // Another folder may lie on another volume, so the sizes are compared again; validate()
    // follows from there.
    connect(d->folderRow->editor, &QLineEdit::textChanged, this, [this](const QString &folder) {
        if (d->settings)
            d->settings->setExportDirPath(folder);
        d->updateSizes();
    });
    connect(d->modeGroup, &CButtonGroup::toggled, this, [this] { d->updateSizes(); });
    // The texts are set only now because retranslateUi() uses the rows, radio buttons and dialog
    // buttons without null checks.
    retranslateUi();
    applyStyle();
    // No mode is checked yet, so this first pass also selects mode 1 if it fits. Until
    // setModeSizes() is called, each mode counts as 0 bytes.
    d->updateSizes();
}

ExportDocumentDialog::~ExportDocumentDialog() = default;

void ExportDocumentDialog::Private::addOptionBlock(QVBoxLayout *content, int mode)
{
    auto *block = new QVBoxLayout;
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(OptionSpacing);
    auto *radio = new CButton(RadioStyle, q->contentPanel());
    // The mode number is how button(mode) and exportMode() find this radio button again.
    modeGroup->addButton(radio, mode);
    block->addWidget(radio);
    auto *label = new LabelWithIcon(q->contentPanel());
    sizeLabels.insert(mode, label);
    block->addWidget(label);
    content->addLayout(block);
}

void ExportDocumentDialog::setModeSizes(const QMap<int, qint64> &sizes)
{
    if (sizes != d->modeSizes)
        d->modeSizes = sizes;
    // Runs even when the sizes are the same, since the free space may have changed meanwhile.
    d->updateSizes();
}

QString ExportDocumentDialog::filePath()
{
    QString name = d->fileNameRow->editor->text();
    if (name.isEmpty())
        name = FileNameLineEdit::defaultFileName();
    const QString suffix = QLatin1Char('.') + Application::projectFileSuffix();
    // The comparison ignores case, so a name typed with the suffix in capitals does not get a
    // second one.
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    QString folder = d->folderRow->editor->path();
    if (folder.isEmpty()) {
        folder = CSettingsStorage::defaultDesktopPath();
        // Written back so that the field shows the folder the path is really built from.
        d->folderRow->editor->setPath(folder);
    }
    return QDir(QDir(folder).absolutePath()).absoluteFilePath(name);
}

int ExportDocumentDialog::exportMode() const
{
    CButton *checked = d->modeGroup->checkedButton();
    // 0 is also returned when nothing is checked, so it proves a choice only while the Export
    // button is enabled.
    return checked ? CButtonGroup::userData(checked).toInt() : 0;
}

void ExportDocumentDialog::Private::updateSizes()
{
    const qint64 free = freeSpace->bytesAvailable(q->filePath());
    const Cpalette *theme = Cpalette::current();
    for (auto it = sizeLabels.cbegin(); it != sizeLabels.cend(); ++it) {
        const int mode = it.key();
        const qint64 needed = modeSizes.value(mode, 0);
        // An exact fit is enough: 500 bytes fit into 500 free, but not into 499. If the source
        // answers with a negative number, not even a mode of 0 bytes fits.
        const bool fits = needed <= free;
        // A negative size is shown as 0, because the cast to unsigned would turn -1 into an
        // enormous number.
        QString text = sizeText(quint64(qMax<qint64>(needed, 0)));
        QColor color;
        if (!fits) {
            text += QStringLiteral(" (недостаточно места)");
            color = themeColor(WarningColorRole);
        } else if (mode == 1) {
            text += QStringLiteral(" (рекомендовано) ");
            color = themeColor(RecommendedColorRole);
        } else {
            color = theme ? theme->fadedTextColor() : QColor();
        }
        it.value()->setText(text);
        if (color.isValid())
            setWidgetTextColor(it.value(), color);
        it.value()->setAvailable(fits);
        if (CButton *radio = modeGroup->button(mode))
            radio->setEnabled(fits);
    }

    CButton *checked = modeGroup->checkedButton();
    // A missing or no longer fitting choice falls back to mode 1. If that does not fit either, the
    // selection is cleared; mode 0 is never chosen for the user, even when it has room.
    if (!checked || !checked->isEnabled()) {
        CButton *timelineFiles = modeGroup->button(1);
        if (timelineFiles && timelineFiles->isEnabled())
            modeGroup->setCheckedDataSilently(1);
        else if (checked)
            checked->setChecked(false);
    }
    // Has to come last, as it reads the selection and the enabled states set above.
    validate();
}

void ExportDocumentDialog::Private::validate()
{
    FileNameLineEdit *nameField = fileNameRow->editor;
    const QColor warning = themeColor(WarningColorRole);
    // canonicalFilePath() is empty for a file that does not exist, so any other result means the
    // export would overwrite one. This only warns and does not block the export. An invalid name
    // with no such file leaves the field's current message alone.
    if (!QFileInfo(q->filePath()).canonicalFilePath().isEmpty())
        nameField->showMessage(QStringLiteral("Файл с таким именем будет перезаписан!"), warning);
    else if (nameField->isValid())
        nameField->hideMessage();

    FolderLineEdit *folderField = folderRow->editor;
    // Read after filePath() above, which may just have filled in an empty folder.
    const bool folderWritable = folderIsWritable(folderField->text());
    if (folderWritable)
        folderField->hideMessage();
    else
        folderField->showMessage(QStringLiteral("Выбранная папка защищена от записи!"), warning);

    CButton *checked = modeGroup->checkedButton();
    const bool modeChosen = checked && checked->isEnabled();
    // Rechecked in full on each pass, so no single handler has to know which condition changed.
    buttons[ExportButton]->setEnabled(!nameField->text().isEmpty() && nameField->isValid() && modeChosen &&
                                      folderWritable);
}

void ExportDocumentDialog::retranslateUi()
{
    const QString title = QStringLiteral("Создать резервную копию");
    setWindowTitle(title);
    setTitle(title);
    d->folderRow->label->setText(QStringLiteral("Сохранить резервную копию проекта в"));
    d->folderRow->editor->setButtonToolTip(QStringLiteral("Искать..."));
    d->folderRow->editor->setDialogTitle(QStringLiteral("Выберите папку для экспорта проекта"));
    d->modeGroup->button(0)->setText(QStringLiteral("Экспорт всей Медиатеки"));
    d->modeGroup->button(1)->setText(QStringLiteral("Экспорт файлов, добавленных на таймлайн"));
    d->buttons[CancelButton]->setText(QStringLiteral("Отмена"));
    d->buttons[ExportButton]->setText(QStringLiteral("Экспорт"));
    CDialog::retranslateUi();
}

FileNameLineEdit *ExportDocumentDialog::fileNameEdit() const
{
    return d->fileNameRow->editor;
}

FolderLineEdit *ExportDocumentDialog::folderEdit() const
{
    return d->folderRow->editor;
}

CButton *ExportDocumentDialog::modeButton(int mode) const
{
    return d->modeGroup->button(mode);
}

ExportDocumentDialog::LabelWithIcon *ExportDocumentDialog::sizeLabel(int mode) const
{
    return d->sizeLabels.value(mode);
}

CButton *ExportDocumentDialog::dialogButton(int index) const
{
    // Any other index gives null instead of reading past the array.
    return (index == CancelButton || index == ExportButton) ? d->buttons[index] : nullptr;
}

ExportDocumentDialog::LabelWithIcon::LabelWithIcon(QWidget *parent)
    : CWidgetText(SizeLabelStyle, parent)
    , icon(CIconRepo::instance().iconByName(SizeIconName))
{
    setWidgetFont(this, SizeLabelPixelSize, font().weight(), font().family());
    const Cpalette *theme = Cpalette::current();
    const int radioWidth = CIconRepo::instance().iconByName(RadioIconName)->defaultSize().width();
    // Indents the size icon to where the radio button's text should begin. With no radio icon
    // width and no theme this is 20 + 0, and a 16 pixel wide size icon then gives a left text
    // margin of 16 + 20 + 6 = 42.
    iconIndent =
        (radioWidth > 0 ? radioWidth : RadioIconFallbackWidth) + (theme ? theme->metric(RadioSpacingMetric) : 0);
    const QSize iconSize = icon->defaultSize();
    setContentsMargins(iconSize.width() + iconIndent + 6, 0, 0, 0);
    // Keeps a label with a small font from cutting off the icon.
    setMinimumHeight(iconSize.height());
}

void ExportDocumentDialog::LabelWithIcon::setAvailable(bool fits)
{
    if (available == fits)
        return;
    available = fits;
    update();
}

void ExportDocumentDialog::LabelWithIcon::paintEvent(QPaintEvent *event)
{
    // The base class draws the text first and is done before the painter opens, so the lowered
    // opacity below fades only the icon.
    CWidgetText::paintEvent(event);
    QPainter painter(this);
    if (!available)
        painter.setOpacity(DisabledIconOpacity);
    const QSize size = icon->defaultSize();
    // The icon is centred over the label's height and takes its foreground colour, so it matches
    // the palette the text uses.
    icon->paint(&painter, QRect(iconIndent, 0, size.width(), height()), Qt::AlignCenter, size,
                palette().color(foregroundRole()), CIcon::Normal);
}
