// The export dialog's options page: its rows, the rules that tie them to the format, the path of the
// file to write and the validation that enables the export button.

#include "app/application.h"
#include "app/export/exportdialogprivate.h"
#include "app/export/labeledcombo.h"
#include "app/export/labeledfilenameselector.h"
#include "app/export/labeledfolderselector.h"
#include "document/document.h"
#include "document/idocumenthost.h"
#include "document/propertyfunctions.h"
#include "document/settingsprovider.h"
#include "engine/export/exportpresets.h"
#include "properties/propertyeditor.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgetbase.h"
#include "widgets/folderlineedit.h"
#include "widgets/watermarkselector.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Also part of the height the window gains or loses with the watermark settings, so the column and
// updateWatermarkSettings must share it.
constexpr int PageSpacing = 17;
constexpr int WatermarkSpacing = 40;
constexpr int MessageColorRole = 19;
constexpr int AnimationDurationMetric = 17;
const char *const Mp3 = "mp3";
const char *const ProfileKey = "ExportProfile";

// An existing file may be written over only when it opens for writing as it is: neither created
// nor truncated, so asking changes nothing.
bool opensForWriting(const QString &path)
{
    // O_NONBLOCK keeps the GUI thread from hanging on a FIFO without a reader, where the open
    // fails at once instead. O_NOCTTY stops a terminal device from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QColor messageColor()
{
    const Cpalette *theme = Cpalette::current();
    return theme ? theme->color(MessageColorRole) : QColor();
}

} // namespace

// Builds the rows top to bottom and connects their signals last, so filling a row cannot run a
// handler that touches rows still null. The labels stay empty until retranslateOptions sets them.
QWidget *ExportDialog::Private::createOptionsPage(const QString &initialName)
{
    auto *page = new CWidgetBase(q->contentPanel());
    QVBoxLayout *column = ensureVBoxLayout(page, QMargins(), PageSpacing);

    fileNameRow = new LabeledFileNameSelector(initialName, page);
    column->addLayout(fileNameRow);

    const QString storedFolder =
        FolderLineEdit::startFolder(settings ? settings->exportDirPath() : CSettingsStorage::defaultDesktopPath());
    folderRow = new LabeledFolderSelector(FolderLineEdit::ChooseFolder, storedFolder, page);
    column->addLayout(folderRow);

    formatRow = new LabeledCombo(page);
    const QStringList formats = Application::exportFormats();
    for (const QString &suffix : formats) {
        const QString text = suffix == QLatin1String(Mp3) ? suffix + QStringLiteral(" (экспорт аудиодорожки)") : suffix;
        formatRow->editor->addItem(suffix, text);
    }
    // A remembered format counts while it is still offered; otherwise the first one is taken. With
    // mp4 and mp3 on offer, a stored avi gives mp4.
    const QString storedFormat = settings ? settings->exportExtension() : QString();
    const QString defaultFormat = formats.value(0);
    QString format = formats.value(0);
    if (formats.contains(storedFormat))
        format = storedFormat;
    else if (formats.contains(defaultFormat))
        format = defaultFormat;
    formatRow->editor->setCurrentDataSilently(format);
    column->addLayout(formatRow);

    resolutionRow = new LabeledCombo(page);
    resolutionRow->editor->setTextSeparator(QLatin1Char('|'));
    resolutionRow->editor->setSecondTextPlacement(1);
    // Needs the format row to have its current item already, because the list of sizes depends on
    // formatSuffix.
    fillResolutions();
    column->addLayout(resolutionRow);

    qualityRow = new LabeledCombo(page);
    const QList<ExportQuality> qualities = exportQualityPresets();
    // Stands when no preset is flagged as default; if several are, the last one wins.
    int defaultQuality = 1;
    for (const ExportQuality &quality : qualities) {
        qualityRow->editor->addItem(quality.index, quality.name);
        if (quality.isDefault)
            defaultQuality = quality.index;
    }
    const int storedQuality =
        settings ? settings->value(QLatin1String(ProfileKey), defaultQuality).toInt() : defaultQuality;
    qualityRow->editor->setCurrentDataSilently(storedQuality);
    column->addLayout(qualityRow);

    frameRateRow = new LabeledCombo(page);
    for (int rate : {30, 60})
        frameRateRow->editor->addItem(rate, QStringLiteral("%1 к/с").arg(rate));
    // The frame rate starts at 30 here whatever was chosen before; unlike format, size and quality
    // it is not read from the settings.
    frameRateRow->editor->setCurrentDataSilently(30);
    column->addLayout(frameRateRow);

    watermarkRow = new LabeledEditor<WatermarkSelector>;
    watermarkRow->setEditor(new WatermarkSelector(page));
    watermarkRow->editor->setFilePath(settings ? settings->exportWatermarkPath() : QString());
    column->addLayout(watermarkRow);

    watermarkSettings = new QWidget(page);
    auto *grid = new QGridLayout(watermarkSettings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(WatermarkSpacing);
    watermarkPositionEditor =
        new PropertyEditor(PropertyEditor::Position, QStringLiteral("TextPosition"), watermarkSettings);
    const auto position = settings ? settings->exportWatermarkAlign() : ClipProperties::Position_RightBottom;
    watermarkPositionEditor->setValue(QVariant::fromValue(position));
    // The position editor spans both grid rows, with the opacity slider beside it in the upper row
    // and a spacer below the slider.
    grid->addWidget(watermarkPositionEditor, 0, 0, 2, 1);
    watermarkOpacityEditor = new PropertyEditor(PropertyEditor::Integer, QStringLiteral("Opacity"), watermarkSettings);
    watermarkOpacityEditor->setValueLabelAlignment(Qt::AlignCenter);
    watermarkOpacityEditor->setSliderRange(clipPropertyRange(QStringLiteral("Opacity")));
    watermarkOpacityEditor->setValue(settings ? settings->exportWatermarkOpacity() : 100);
    grid->addWidget(watermarkOpacityEditor, 0, 1);
    grid->addItem(new QSpacerItem(7, 7, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 1);
    column->addWidget(watermarkSettings);

    durationRow = new LabeledCombo(page);
    // The item data is the length in minutes, with 0 standing for the whole project.
    durationRow->editor->addItem(0, QStringLiteral("Весь проект"));
    durationRow->editor->addItem(1, QStringLiteral("Только первую минуту"));
    durationRow->editor->addItem(10, QStringLiteral("Только первые 10 минут"));
    durationRow->editor->setCurrentDataSilently(0);
    column->addLayout(durationRow);
    column->addStretch();

    // Enter in the name field acts as the export button. The enabled check keeps it from starting
    // an export that validate has ruled out, and the null check covers the time before the buttons
    // exist.
    connect(fileNameRow->editor, &QLineEdit::returnPressed, this, [this] {
        if (buttons[ActionButton] && buttons[ActionButton]->isEnabled())
            q->done(ActionButton);
    });
    connect(fileNameRow->editor, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(folderRow->editor, &QLineEdit::textChanged, this, [this] { updateControls(); });
    connect(formatRow->editor, &CComboBase::currentDataChanged, this, [this] { onFormatChanged(); });
    connect(watermarkRow->editor, &WatermarkSelector::filePathChanged, this, [this] { updateWatermarkSettings(); });
    updateWatermarkSettings();
    applyFormatRules();
    return page;
}

void ExportDialog::Private::retranslateOptions()
{
    fileNameRow->label->setText(QStringLiteral("Имя файла:"));
    folderRow->label->setText(QStringLiteral("Папка:"));
    folderRow->editor->setButtonToolTip(QStringLiteral("Выберите папку для сохранения видео"));
    formatRow->label->setText(QStringLiteral("Формат:"));
    resolutionRow->label->setText(QStringLiteral("Разрешение:"));
    qualityRow->label->setText(QStringLiteral("Качество:"));
    frameRateRow->label->setText(QStringLiteral("Частота кадров:"));
    watermarkRow->label->setText(QStringLiteral("Водяной знак"));
    watermarkRow->editor->retranslate();
    watermarkPositionEditor->retranslate();
    watermarkOpacityEditor->retranslate();
    durationRow->label->setText(QStringLiteral("Длительность экспорта"));
}

int ExportDialog::Private::watermarkPosition() const
{
    return int(watermarkPositionEditor->value().value<ClipProperties::PositionEnum>());
}

int ExportDialog::Private::watermarkOpacity() const
{
    return watermarkOpacityEditor->value().toInt();
}

// The suffix comes without a dot, and is empty while the combo has no current item.
QString ExportDialog::Private::formatSuffix() const
{
    return formatRow->editor->currentData().toString();
}

bool ExportDialog::Private::isMp3() const
{
    return formatSuffix().compare(QLatin1String(Mp3), Qt::CaseInsensitive) == 0;
}

// Falls back to 16:9 without a document host or an open document, so the size list can still be
// filled.
double ExportDialog::Private::documentAspectRatio() const
{
    IDocumentHost *documents = IDocumentHost::instance();
    Document *document = documents ? documents->currentDocument() : nullptr;
    return document ? document->aspectRatio() : 16.0 / 9.0;
}

// Gives each aspect ratio its own remembered size. A ratio written as 16:9 yields the key
// ExportSizeFor_16_9.
QString ExportDialog::Private::exportSizeKey(double aspectRatio)
{
    return QStringLiteral("ExportSizeFor_") +
           aspectRatioToString(aspectRatio).replace(QLatin1Char(':'), QLatin1Char('_'));
}

// The sizes are refilled first because they depend on the format, then the controls and the rows'
// enabled state follow.
void ExportDialog::Private::onFormatChanged()
{
    fillResolutions();
    updateControls();
    applyFormatRules();
    q->retranslateUi();
}

// Rebuilds the size list for the document's aspect ratio and the current format, keeping the
// selected size if the new list still has it.
void ExportDialog::Private::fillResolutions()
{
    CComboBase *combo = resolutionRow->editor;
    // Must be read before clear, which drops the selection.
    const QVariant remembered = combo->currentData();
    combo->clear();
    QSize wanted = remembered.toSize();
    const double aspect = documentAspectRatio();
    // The stored size matters on the first fill, when the combo has no data yet. Later fills go by
    // what is selected now, so a format change does not bring back an older choice.
    if (!remembered.isValid() && settings)
        wanted = settings->value(exportSizeKey(aspect), QSize()).toSize();

    QVariant match;
    QVariant fallback;
    QString matchText;
    QString fallbackText;
    const QList<ExportResolution> sizes = exportResolutions(aspect, formatSuffix());
    for (const ExportResolution &entry : sizes) {
        // The bar separates the name from the dimensions: an entry named HD of 1280 by 720 becomes
        // "HD|1280x720".
        const QString text = QStringLiteral("%1%2%3x%4")
                                 .arg(entry.name, QStringLiteral("|"))
                                 .arg(entry.size.width())
                                 .arg(entry.size.height());
        CButton *item = combo->addItem(entry.size, text);
        if (item)
            item->setTextSeparator(QLatin1Char('|'));
        // An unset or zero size counts as empty and matches nothing, which leaves the choice to
        // the default entry.
        if (!wanted.isEmpty() && entry.size == wanted) {
            match = entry.size;
            matchText = text;
        }
        if (entry.isDefault) {
            fallback = entry.size;
            fallbackText = text;
        }
    }
    // The wanted size beats the default. If 1920x1080 was selected and the new format lacks it,
    // the entry flagged as default is taken; with neither, nothing is selected here.
    if (match.isValid())
        combo->setCurrentData(match, matchText);
    else if (fallback.isValid())
        combo->setCurrentData(fallback, fallbackText);
}

// An mp3 holds sound alone, so the rows that shape the picture are switched off for it; name,
// folder and length stay usable.
void ExportDialog::Private::applyFormatRules()
{
    const bool picture = !isMp3();
    frameRateRow->editor->setEnabled(picture);
    resolutionRow->editor->setEnabled(picture);
    qualityRow->editor->setEnabled(picture);
    watermarkRow->editor->setActive(picture);
    updateWatermarkSettings();
}

// Shows the position and opacity editors while the format has a picture and a watermark file is
// chosen, and resizes a visible dialog by the space they take.
void ExportDialog::Private::updateWatermarkSettings()
{
    const bool active = !isMp3();
    watermarkRow->editor->setActive(active);
    const bool show = active && !watermarkRow->editor->filePath().isEmpty();
    // Returns when nothing changes, or repeated calls, such as one per format change, would grow
    // the window again and again. isHidden tells the block's own state even while its page or the
    // dialog is not on screen.
    if (show == !watermarkSettings->isHidden())
        return;
    // Before the dialog is on screen there is no window to animate, so the flag alone is set.
    if (!q->isVisible()) {
        watermarkSettings->setVisible(show);
        return;
    }
    // The block brings its own height plus one column gap: a hint of 60 pixels changes the window
    // by 77.
    const int change = PageSpacing + watermarkSettings->sizeHint().height();
    QRect target = q->geometry();
    target.setHeight(target.height() + (show ? change : -change));
    if (QScreen *screen = q->screen()) {
        const QRect available = screen->availableGeometry();
        // A window growing past the screen's bottom is shifted up by the excess. The top is
        // checked second and so wins, which keeps the upper edge in view when the dialog is taller
        // than the free area.
        if (target.bottom() > available.bottom())
            target.moveBottom(available.bottom());
        if (target.top() < available.top())
            target.moveTop(available.top());
    }
    const Cpalette *theme = Cpalette::current();
    const int duration = theme ? theme->metric(AnimationDurationMetric) : 0;
    // Growing starts the move before the block appears, while shrinking hides the block first, so
    // that it no longer claims its height in the layout.
    if (show) {
        q->moveAnimated(target, true, duration, true);
        watermarkSettings->show();
    } else {
        watermarkSettings->hide();
        q->moveAnimated(target, true, duration, true);
    }
}

// Joins folder, name and suffix, filling in a default for whatever is empty. Folder
// "/home/user/Video", name "clip.MP4" and format mp4 give "/home/user/Video/clip.mp4".
QString ExportDialog::Private::outputFilePath() const
{
    QString suffix = formatSuffix();
    if (suffix.isEmpty())
        suffix = settings ? settings->exportExtension() : Application::exportFormats().value(0);
    // The dot goes on before the comparison below, so a name like "mymp4" keeps its last letters
    // and becomes "mymp4.mp4".
    suffix.prepend(QLatin1Char('.'));

    QString name = fileNameRow->editor->text();
    if (name.isEmpty())
        name = FileNameLineEdit::defaultFileName();
    // A typed extension is removed once, in whatever case, so that it is not doubled when the
    // suffix is appended.
    if (name.endsWith(suffix, Qt::CaseInsensitive))
        name.chop(suffix.size());

    QString folder = folderRow->editor->path();
    if (folder.isEmpty())
        folder = CSettingsStorage::defaultDesktopPath();
    // Keeps the root folder "/" from turning into "//".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name + suffix;
}

// Sets the messages under the name and folder fields and enables the export button to match. It
// writes to the button without a null check, so the button must exist before the first call.
void ExportDialog::Private::validate()
{
    FileNameLineEdit *nameField = fileNameRow->editor;
    const QString path = outputFilePath();
    // The canonical path is empty for a file that does not exist, so a non-empty one also means
    // something would be overwritten. Symbolic links are resolved, and projectMediaPaths must hold
    // paths in the same lower-case canonical form for the lookup to work.
    const QString canonical = QFileInfo(path).canonicalFilePath().toLower();
    const QColor color = messageColor();

    bool conflict = false;
    bool existingWritable = true;
    // Checked before the overwrite case, because a file the project itself uses must block the
    // export even when it is writable.
    if (!canonical.isEmpty() && projectMediaPaths.contains(canonical)) {
        nameField->showMessage(QStringLiteral("Это имя файла уже используется в проекте!"), color);
        conflict = true;
    } else if (!canonical.isEmpty()) {
        // A writable existing file brings a warning and leaves the export possible; one that
        // cannot be opened for writing disables the button.
        existingWritable = opensForWriting(path);
        nameField->showMessage(existingWritable ? QStringLiteral("Файл с таким именем будет перезаписан!")
                                                : QStringLiteral("Файл заблокирован для записи!"),
                               color);
    } else if (nameField->isValid()) {
        // Hidden for a valid name alone; with an invalid one the field's message is left as it is.
        nameField->hideMessage();
    }

    FolderLineEdit *folderField = folderRow->editor;
    // The message says what is wrong: no folder, a missing one, or one that cannot be written to.
    const QString folderProblem = FolderLineEdit::folderProblem(folderField->text());
    const bool folderWritable = folderProblem.isEmpty();
    if (!folderWritable)
        folderField->showMessage(folderProblem, color);
    else
        folderField->hideMessage();

    // The field's text is tested here because outputFilePath replaces an empty name with the
    // default one, so the path would not reveal that nothing was typed.
    const bool enabled =
        !nameField->text().isEmpty() && nameField->isValid() && !conflict && folderWritable && existingWritable;
    buttons[ActionButton]->setEnabled(enabled);
}
