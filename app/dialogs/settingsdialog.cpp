/*
 * Shows the stored settings in a window and writes back what the user changed. The constructor
 * fills the rows from the settings provider and from the engine's capability word, refreshTexts
 * gives them their words, and done passes OK to apply, which compares the controls with the
 * settings and stores. Combo items carry enum values as data, so filling, renaming and reading go
 * by value, not by position. The settings provider may be null: the window then opens all the same
 * and apply does nothing.
 */
#include "app/dialogs/settingsdialog.h"

#include "app/export/labeledcombo.h"
#include "app/export/labelededitor.h"
#include "document/settingsprovider.h"
#include "document/uienums.h"
#include "engine/core.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/audiodevicescombo.h"

#include <QMetaEnum>

namespace {

constexpr int AccentedButtonStyle = 1000;
constexpr int ButtonStyle = 1001;
constexpr int CheckBoxStyle = 15;
constexpr int AudioComboMenuWidth = 2;
constexpr int SwitchSpacingMetric = 1012;
constexpr int AnimationDurationMetric = 17;

// A quality without a text of its own shows its enum key; a number that is no key gives an empty
// string.
QString previewQualityText(int value)
{
    switch (value) {
    case UiEnums::Lowest:
        return QStringLiteral("Минимальное");
    case UiEnums::Low:
        return QStringLiteral("Среднее");
    case UiEnums::Normal:
        return QStringLiteral("Максимальное");
    default:
        return QString::fromLatin1(QMetaEnum::fromType<UiEnums::PreviewQuality>().valueToKey(value));
    }
}

// The decoder engines keep their stored values: 0 decodes in software with FFmpeg, 1 through VA-API.
QString decoderEngineText(int value)
{
    return value == UiEnums::Dx11 ? QStringLiteral("VA-API (аппаратное)") : QStringLiteral("FFmpeg (программное)");
}

// The word is read a second time after the probe, because the first reading was taken before
// detectCapabilities ran. Once Probed is set, later dialogs skip the probe.
std::uint32_t engineCapabilities()
{
    core &engine = core::instance();
    if (!(engine.capabilities() & core::Probed))
        engine.detectCapabilities();
    return engine.capabilities();
}

} // namespace

class SettingsDialog::Private
{
public:
    void apply();
    void refreshTexts();

    SettingsDialog *q = nullptr;
    SettingsProvider *settings = nullptr;
    LabeledEditor<AudioDevicesCombo> *audioDeviceRow = nullptr;
    LabeledCombo *previewQualityRow = nullptr;
    LabeledCombo *decoderEngineRow = nullptr;
    CButton *updateCheck = nullptr;
    CButton *hardwareDecoderCheck = nullptr;
    CButton *hardwareEncoderCheck = nullptr;
    CButton *buttons[2] = {nullptr, nullptr};
    // The engine shown at opening: a stored engine this machine does not offer shows the first one
    // offered, which is written only when the user picks another.
    QVariant shownDecoderEngine;
};

SettingsDialog::SettingsDialog(QWidget *parent, std::uint32_t capabilities)
    : CDialog(1, TitleBar, parent, Default)
    , d(new Private)
{
    // The dialog has to be created with new, and a caller's pointer to it is not valid once it has
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    d->q = this;
    d->settings = settingsProvider();
    // The all-ones default means ask the engine; a word given by the caller is used as it is,
    // without a probe.
    if (capabilities == EngineCapabilities)
        capabilities = engineCapabilities();

    QVBoxLayout *content = ensureVBoxLayout(contentPanel(), QMargins(), 0);
    d->audioDeviceRow = new LabeledEditor<AudioDevicesCombo>;
    d->audioDeviceRow->setEditor(
        new AudioDevicesCombo(true, true, QSizePolicy::MinimumExpanding, AudioComboMenuWidth, contentPanel()));
    content->addLayout(d->audioDeviceRow);

    d->previewQualityRow = new LabeledCombo(contentPanel());
    const QMetaEnum qualities = QMetaEnum::fromType<UiEnums::PreviewQuality>();
    for (int i = 0; i < qualities.keyCount(); ++i)
        d->previewQualityRow->editor->addItem(qualities.value(i), previewQualityText(qualities.value(i)));
    const int quality = d->settings ? int(d->settings->previewQuality()) : int(UiEnums::Normal);
    d->previewQualityRow->editor->setCurrentDataSilently(quality);
    content->addLayout(d->previewQualityRow);

    d->decoderEngineRow = new LabeledCombo(contentPanel());
    CComboBase *engines = d->decoderEngineRow->editor;
    // Software comes first, so it is the fallback below whenever the engine reports it. With
    // neither capability the list and the combo stay empty.
    QList<int> offered;
    if (capabilities & core::SoftwareDecoding)
        offered << int(UiEnums::Dx9);
    if (capabilities & core::HardwareDecoding)
        offered << int(UiEnums::Dx11);
    for (int engine : qAsConst(offered))
        engines->addItem(engine, decoderEngineText(engine));
    const int storedEngine = d->settings ? int(d->settings->decoderEngine()) : int(UiEnums::Dx9);
    // With Dx11 stored on a machine that offers software alone, offered holds Dx9 and the combo
    // shows Dx9; OK then leaves Dx11 in the settings, since apply finds the combo still at
    // shownDecoderEngine.
    if (offered.contains(storedEngine))
        engines->setCurrentDataSilently(storedEngine);
    else if (!offered.isEmpty())
        engines->setCurrentDataSilently(offered.first());
    d->shownDecoderEngine = engines->currentData();
    content->addLayout(d->decoderEngineRow);

    auto *switches = new QVBoxLayout;
    switches->setContentsMargins(0, 0, 0, 0);
    const Cpalette *theme = Cpalette::current();
    switches->setSpacing(theme ? theme->metric(SwitchSpacingMetric) : 0);
    for (CButton **box : {&d->updateCheck, &d->hardwareDecoderCheck, &d->hardwareEncoderCheck}) {
        *box = new CButton(CheckBoxStyle, contentPanel());
        (*box)->setCheckable(true);
        switches->addWidget(*box);
    }
    if (d->settings) {
        d->updateCheck->setChecked(d->settings->updateCheckerEnabled());
        // The setting says software and the box says hardware, so the value is turned round here
        // and once more in apply: useSoftDecoder false shows a ticked box.
        d->hardwareDecoderCheck->setChecked(!d->settings->useSoftDecoder());
        d->hardwareEncoderCheck->setChecked(d->settings->useHardwareEncoder());
    }
    content->addLayout(switches);
    content->addStretch();

    for (int index : {CancelButton, OkButton}) {
        d->buttons[index] = new CButton(index == OkButton ? AccentedButtonStyle : ButtonStyle, this);
        addButton(index, d->buttons[index]);
    }
    applyStyle();
    // Comes last because refreshTexts touches the rows, boxes and buttons made above; the window
    // is not yet visible, so the resize part is skipped.
    retranslateUi();
}

SettingsDialog::~SettingsDialog()
{
    // Frees the holder alone; the widgets it points to belong to Qt's parent tree.
    delete d;
}

// New texts can change the size the window needs, so a visible one is resized about its centre. A
// window at x 100, 400 wide, has its centre at 299; if the hint is now 500 wide, its left edge
// goes to 50 and it grows on both sides.
void SettingsDialog::retranslateUi()
{
    CDialog::retranslateUi();
    d->refreshTexts();
    if (!isVisible())
        return;
    // Activated first, so that sizeHint already counts the new texts.
    if (layout())
        layout()->activate();
    const QPoint centre = geometry().center();
    QRect target(QPoint(), sizeHint());
    target.moveCenter(centre);
    const Cpalette *theme = Cpalette::current();
    moveAnimated(target, true, theme ? theme->metric(AnimationDurationMetric) : 0);
}

void SettingsDialog::Private::refreshTexts()
{
    const QString title = QStringLiteral("Настройки");
    q->setWindowTitle(title);
    q->setTitle(title);
    audioDeviceRow->label->setText(QStringLiteral("Устройство вывода звука:"));
    audioDeviceRow->editor->retranslate();
    previewQualityRow->label->setText(QStringLiteral("Качество предпросмотра:"));
    const QMetaEnum qualities = QMetaEnum::fromType<UiEnums::PreviewQuality>();
    for (int i = 0; i < qualities.keyCount(); ++i)
        previewQualityRow->editor->setItemText(qualities.value(i), previewQualityText(qualities.value(i)));
    decoderEngineRow->label->setText(QStringLiteral("Движок декодера:"));
    for (int engine : {int(UiEnums::Dx9), int(UiEnums::Dx11)})
        decoderEngineRow->editor->setItemText(engine, decoderEngineText(engine));
    updateCheck->setText(QStringLiteral("Автоматически проверять обновления"));
    hardwareDecoderCheck->setText(QStringLiteral("Использовать аппаратный декодер"));
    hardwareEncoderCheck->setText(QStringLiteral("Использовать аппаратный кодировщик"));
    buttons[CancelButton]->setText(QStringLiteral("Отмена"));
    buttons[OkButton]->setText(QStringLiteral("OK"));
}

void SettingsDialog::done(int index)
{
    // The choices are saved before the base class closes the window, because closing leads to its
    // deletion and apply still reads the widgets. Another index closes without writing.
    if (index == OkButton)
        d->apply();
    CDialog::done(index);
}

void SettingsDialog::Private::apply()
{
    // Each key is compared with what the settings read (their default included), so a key the file
    // does not hold yet is not written, nor signalled, when the user left it as it was.
    if (!settings)
        return;
    const QString device = audioDeviceRow->editor->currentData().toString();
    // An empty value is skipped, so a combo without a selection cannot replace the stored device.
    if (!device.isEmpty() && device != settings->audioRenderDevice())
        audioDeviceRow->editor->saveSelection();
    const QVariant quality = previewQualityRow->editor->currentData();
    if (quality.isValid() && quality.toInt() != int(settings->previewQuality()))
        settings->setPreviewQuality(static_cast<UiEnums::PreviewQuality>(quality.toInt()));
    const QVariant engine = decoderEngineRow->editor->currentData();
    // Three tests guard the write: the combo has a selection, the user has moved it off what was
    // shown at opening, and the settings do not hold that engine already.
    if (engine.isValid() && engine != shownDecoderEngine && engine.toInt() != int(settings->decoderEngine()))
        settings->setDecoderEngine(static_cast<UiEnums::DecoderEngine>(engine.toInt()));
    if (settings->updateCheckerEnabled() != updateCheck->isChecked())
        settings->setUpdateCheckerEnabled(updateCheck->isChecked());
    if (settings->useSoftDecoder() != !hardwareDecoderCheck->isChecked())
        settings->setUseSoftDecoder(!hardwareDecoderCheck->isChecked());
    if (settings->useHardwareEncoder() != hardwareEncoderCheck->isChecked())
        settings->setUseHardwareEncoder(hardwareEncoderCheck->isChecked());
    // Reached on every OK with settings present, even when no key was changed.
    settings->store();
}

AudioDevicesCombo *SettingsDialog::audioDeviceCombo() const
{
    return d->audioDeviceRow->editor;
}

CComboBase *SettingsDialog::previewQualityCombo() const
{
    return d->previewQualityRow->editor;
}

CComboBase *SettingsDialog::decoderEngineCombo() const
{
    return d->decoderEngineRow->editor;
}

CButton *SettingsDialog::updateCheckBox() const
{
    return d->updateCheck;
}

CButton *SettingsDialog::hardwareDecoderCheckBox() const
{
    return d->hardwareDecoderCheck;
}

CButton *SettingsDialog::hardwareEncoderCheckBox() const
{
    return d->hardwareEncoderCheck;
}

CButton *SettingsDialog::dialogButton(int index) const
{
    return (index == CancelButton || index == OkButton) ? d->buttons[index] : nullptr;
}
