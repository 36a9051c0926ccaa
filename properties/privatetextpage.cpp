/*
 * Edits the title of a clip, kept as a text clip of its own that the clip names in its TextEffects
 * list. User changes pass through onEditorValueChanged, which creates, updates or deletes the text
 * clip; changes in the document come back through onClipPropertyChanged, and the updating flag
 * keeps the page's own writes from reloading the editors. Colours chosen by the user are
 * remembered per preset in the settings and applied when a title is created from that preset.
 * After a title is created or changed, the player is paused on a representative frame of it.
 * setClip must bind a document and a clip before edits have any effect.
 */
#include "properties/privatetextpage.h"

#include "document/document.h"
#include "document/propertyfunctions.h"
#include "document/settingsprovider.h"
#include "engine/core.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "properties/clearablecoloreditor.h"
#include "properties/ipreviewplayer.h"
#include "properties/presetpreviewmanager.h"
#include "properties/propertyeditor.h"
#include "properties/texteditor.h"
#include "storage/textpresetsrepository.h"
#include "titles/textanimationphases.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/slidebutton.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>
#include <QtMath>

#include <cmath>

namespace {

// The preset selected when the page is built. It is not an empty string, so typing text makes a
// title with it; clicking it again does not toggle the preview, see onPresetClicked.
const QString kNoPreset = QStringLiteral("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}");
const QString kUserTextColors = QStringLiteral("UserTextColors");
const QString kUserBackColors = QStringLiteral("UserBackColors");
const QString kMacroText = QStringLiteral("Изменение текста");
const QString kPlayIcon = QStringLiteral(":/svg/play-8.svg");
const QString kPauseIcon = QStringLiteral(":/svg/pause-8.svg");
// Presets whose animation runs 6 s instead of 4 s before it stands.
const QString kLongPresetA = QStringLiteral("{931E575B-2E2E-44B1-B64B-450C7E1CFD7E}");
const QString kLongPresetB = QStringLiteral("{20011B43-75A9-4C15-9A50-D7061F26D4FD}");
// Ticks are 100 ns, so 4 s is 40000000.
constexpr qint64 kShortAnimationTicks = 40000000;
constexpr qint64 kLongAnimationTicks = 60000000;
constexpr int kPreviewButtonStyle = 1058;
constexpr int kPreviewOffsetMetric = 1010;

// alphaF x 100, halves upward.
int opacityPercent(const QColor &color)
{
    // An alpha of 128 of 255 is about 0.502, gives 50.7 after the addition and so 50. An invalid
    // colour counts as 100, because a default QColor has full alpha.
    return int(std::floor(color.alphaF() * 100.0 + 0.5));
}

QColor opaque(QColor color)
{
    // An invalid colour passes through untouched, so callers can still read it as "no colour".
    if (color.isValid())
        color.setAlpha(255);
    return color;
}

// Reads the repository anew on each call and keeps nothing between calls.
QVector<MediaLibraryItem> textPresets()
{
    // Where the glyph-by-glyph renderer is known to be missing, its presets are left out, as in the
    // application's own preset library.
    const std::uint32_t capabilities = core::instance().capabilities();
    // Presets are left out only after a probe that found no text rendering; before the probe the
    // full list is given.
    const bool limited = (capabilities & core::Probed) && !(capabilities & core::TextRendering);
    TextPresetsRepository repository(limited);
    QVector<MediaLibraryItem> items;
    repository.loadItems(items);
    return items;
}

// Keeps one colour per preset: the group says which kind of colour, the key is the preset. Without
// a settings provider the colour lives only in the editor's map for the session.
void storeColor(const QString &group, const QString &preset, const QColor &color)
{
    SettingsProvider *settings = settingsProvider();
    if (!settings)
        return;
    settings->beginGroup(group);
    settings->setValue(preset, color);
    settings->endGroup();
}

// The counterpart of storeColor: reads the whole group into a map from preset to colour. Without a
// settings provider the map is empty.
QMap<QString, QColor> storedColors(const QString &group)
{
    QMap<QString, QColor> colors;
    SettingsProvider *settings = settingsProvider();
    if (!settings)
        return colors;
    settings->beginGroup(group);
    const QStringList keys = settings->childKeys();
    for (const QString &key : keys) {
        const QVariant value = settings->value(key);
        // A value that is no colour is kept as an invalid one; the editors then fall back to the
        // preset's own colour.
        colors.insert(key, value.canConvert<QColor>() ? value.value<QColor>() : QColor());
    }
    // Groups nest in the provider's state, so each beginGroup needs its endGroup before the
    // function leaves.
    settings->endGroup();
    return colors;
}

} // namespace

// State and logic of the page. It is a QObject child of the page, so it is deleted with it, and
// connections and timers that use it as their context end at the same time.
class PrivateTextPage::Private : public QObject
{
public:
    explicit Private(PrivateTextPage *owner)
        : QObject(owner)
        , page(owner)
    {
    }

    // Looks the editor up without a null check, so it may be called only after build() has filled
    // the map.
    QString currentPreset() const { return editors.value(PropertyKeys::TextPreset)->value().toString(); }
    PropertyEditor *presetEditor() const { return editors.value(PropertyKeys::TextPreset); }
    // Null when the preset editor's widget is not an item view; build() then goes without the play
    // button.
    QAbstractItemView *presetView() const { return qobject_cast<QAbstractItemView *>(presetEditor()->editorWidget()); }

    void build();
    void buildLayout();
    void loadColors();

    void showBackColor(const QColor &color);
    void loadTextClipEditors();
    void onClipPropertyChanged(const QString &clipUuid, const QString &property, const QVariant &value);
    void onEditorValueChanged(PropertyEditor *editor);
    void writeTextClip(PropertyEditor *editor, const QVariant &value);
    void createTextClip();
    void deleteTextClips();
    void onPresetClicked();
    void togglePreview();
    void showPresentationFrame();
    void storeUserTextColor(const QString &preset, const QColor &color);
    void storeUserBackColor(const QString &preset, const QColor &color);
    void resetTextColor();
    void resetBackColor();
    void updateTextColorEditor();
    void updateBackColorEditors();
    void updatePreviewButton();
    // Brings everything that depends on the current title and preset into line. The setters it
    // uses are the silent ones, so it does not start another edit.
    void refresh()
    {
        updateTextColorEditor();
        updateBackColorEditors();
        updatePreviewButton();
    }

    PrivateTextPage *page = nullptr;
    // Keyed by clip property name. Loops over this map read and write clip properties by key, so
    // the opacity editor, which is only the alpha part of BackColor, must stay out of it.
    QMap<QString, PropertyEditor *> editors;
    // Belongs to the bound document; setClip drops it before binding another.
    QMetaObject::Connection documentConnection;
    // True while an editor's change is being written, so that the document's notifications of that
    // write do not load values back into the editors.
    bool updating = false;
    QPointer<Document> document;
    // The clip whose title is edited. textClip is the title itself, the first entry of this clip's
    // TextEffects list, and is null while there is none.
    DocClipPtr clip;
    DocClipPtr textClip;
    QString textTrackUuid;
    // The preset that was current at the last click or reload. Comparing with it tells a repeated
    // click on a preset from a first one.
    QString lastClickedPreset;
    CButton *playButton = nullptr;
    PresetPreviewManager *previewManager = nullptr;
    QMetaObject::Connection playerConnection;
    PropertyEditor *htmlEditor = nullptr;
    ClearableColorEditor *textColorEditor = nullptr;
    ClearableColorEditor *backColorEditor = nullptr;
    PropertyEditor *opacityEditor = nullptr;
};

// Order matters here: the editors must exist before buildLayout() places them, and the starting
// values and colours are set before valueChanged is connected.
void PrivateTextPage::Private::build()
{
    htmlEditor = new PropertyEditor(PropertyEditor::PlainText, PropertyKeys::Html, page);
    textColorEditor = new ClearableColorEditor(PropertyKeys::TextColor, htmlEditor, htmlEditor);
    backColorEditor = new ClearableColorEditor(PropertyKeys::BackColor, htmlEditor, htmlEditor);
    editors.insert(PropertyKeys::Html, htmlEditor);
    editors.insert(PropertyKeys::TextColor, textColorEditor);
    editors.insert(PropertyKeys::BackColor, backColorEditor);
    editors.insert(PropertyKeys::TextPosition,
                   new PropertyEditor(PropertyEditor::Position, PropertyKeys::TextPosition, page));
    editors.insert(PropertyKeys::TextPreset,
                   new PropertyEditor(PropertyEditor::Repository, PropertyKeys::TextPreset, page));
    editors.insert(PropertyKeys::TextSize,
                   new PropertyEditor(PropertyEditor::TextSizeSlider, PropertyKeys::TextSize, page));
    editors.insert(PropertyKeys::TextAnimationSpeed, new PropertyEditor(PropertyEditor::TextAnimationSpeedSlider,
                                                                        PropertyKeys::TextAnimationSpeed, page));

    opacityEditor = new PropertyEditor(PropertyEditor::Integer, QStringLiteral("Opacity"), htmlEditor);
    opacityEditor->setContentsMargins(0, 0, 0, 0);
    opacityEditor->setIconVisible(false);
    opacityEditor->setCaptionVisible(false);
    // The slider takes its range from BackColor, as opacity has no clip property of its own.
    opacityEditor->setSliderRange(clipPropertyRange(PropertyKeys::BackColor));

    buildLayout();

    // Moving the opacity slider is handled as a change of the back colour; onEditorValueChanged
    // joins the two into one value.
    connect(opacityEditor, &PropertyEditor::valueChanged, this, [this] { onEditorValueChanged(backColorEditor); });

    {
        // The list offers the presets the application's library offers.
        const std::uint32_t capabilities = core::instance().capabilities();
        TextPresetsRepository listed((capabilities & core::Probed) && !(capabilities & core::TextRendering));
        presetEditor()->setRepository(&listed);
    }
    presetEditor()->setValueSilently(kNoPreset);
    for (const QString &name : {QString(PropertyKeys::TextSize), QString(PropertyKeys::TextAnimationSpeed)}) {
        editors.value(name)->setValueSilently(1.0);
        editors.value(name)->setDefaultValue(1.0);
    }

    loadColors();

    // Includes the preset list, so choosing a preset goes through the same path as typing text or
    // moving a slider.
    for (PropertyEditor *editor : qAsConst(editors))
        connect(editor, &PropertyEditor::valueChanged, this, [this, editor] { onEditorValueChanged(editor); });
    connect(textColorEditor->clearButton(), &CButton::clicked, this, [this] { resetTextColor(); });
    connect(backColorEditor->clearButton(), &CButton::clicked, this, [this] { resetBackColor(); });

    QAbstractItemView *view = presetView();
    // From here on all is about the play button over the list. Without a view playButton and
    // previewManager stay null, which updatePreviewButton checks.
    if (!view)
        return;
    connect(view, &QAbstractItemView::clicked, this, [this] { onPresetClicked(); });
    playButton = new CButton(kPreviewButtonStyle, kPlayIcon, view->viewport());
    previewManager = new PresetPreviewManager(view, this);
    // The fallback of 11 is for when no palette is current.
    const int margin = Cpalette::current() ? Cpalette::current()->metric(kPreviewOffsetMetric) : 11;
    previewManager->setOffset(QPoint(margin, margin));
    previewManager->setButton(playButton);
    if (view->selectionModel())
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, previewManager,
                &PresetPreviewManager::updateButton);
    previewManager->updateButton();
    connect(playButton, &CButton::clicked, this, [this] { togglePreview(); });
}

void PrivateTextPage::Private::buildLayout()
{
    // The text with its sliders beside the position; on a narrow page the position goes under them.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 8, 0);
    auto *text = new QVBoxLayout;
    text->addWidget(htmlEditor);
    auto *sliders = new QHBoxLayout;
    sliders->addWidget(editors.value(PropertyKeys::TextSize));
    sliders->addWidget(editors.value(PropertyKeys::TextAnimationSpeed));
    text->addLayout(sliders);
    row->addLayout(text, 1);
    row->addWidget(editors.value(PropertyKeys::TextPosition), 0, Qt::AlignTop | Qt::AlignLeft);

    // The colour editors go into the caption row of the text editor's own grid, beside the
    // caption; this works only while that editor uses a grid layout.
    if (auto *htmlGrid = qobject_cast<QGridLayout *>(htmlEditor->layout())) {
        auto *colors = new QHBoxLayout;
        colors->setContentsMargins(0, 0, 0, 0);
        colors->setSpacing(0);
        colors->addStretch();
        colors->addSpacing(32);
        colors->addWidget(textColorEditor);
        colors->addSpacing(32);
        colors->addWidget(backColorEditor);
        colors->addSpacing(16);
        // The room the caption row has to spare goes to the opacity slider, not around it: the slider
        // takes it without raising the page's minimum width.
        colors->addWidget(opacityEditor, 1);
        colors->addStretch();
        htmlGrid->addLayout(colors, 0, 1, Qt::AlignRight);
        htmlGrid->addItem(new QSpacerItem(16, 24, QSizePolicy::Fixed, QSizePolicy::Fixed), 0, 2);
    }
    // The colour editors keep their place while hidden, so the caption row does not jump.
    for (QWidget *widget : {static_cast<QWidget *>(textColorEditor), static_cast<QWidget *>(backColorEditor),
                            static_cast<QWidget *>(opacityEditor)}) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }

    page->pageLayout()->addLayout(row);
    page->pageLayout()->addWidget(presetEditor(), 1);
    page->setWrappingRow(row);
}

// Fills the two maps of each colour editor: the colours the presets bring and the ones the user
// chose for them. A preset without a valid colour gets no entry, which later hides the editor and
// blocks its reset button.
void PrivateTextPage::Private::loadColors()
{
    const QVector<MediaLibraryItem> presets = textPresets();
    for (const MediaLibraryItem &item : presets) {
        const QColor text = item.properties.value(PropertyKeys::TextColor).value<QColor>();
        if (item.properties.contains(PropertyKeys::TextColor) && text.isValid())
            textColorEditor->presetColors.insert(item.uuid, text);
        const QColor back = item.properties.value(PropertyKeys::BackColor).value<QColor>();
        if (item.properties.contains(PropertyKeys::BackColor) && back.isValid())
            backColorEditor->presetColors.insert(item.uuid, back);
    }
    textColorEditor->userColors = storedColors(kUserTextColors);
    backColorEditor->userColors = storedColors(kUserBackColors);
}

// Splits one colour over two editors: the hue shown opaque, the alpha as a percentage.
// Half-transparent red shows as solid red and 50. Both are set silently, since a signal from the
// first would join the new colour with the old opacity.
void PrivateTextPage::Private::showBackColor(const QColor &color)
{
    backColorEditor->setValueSilently(opaque(color));
    opacityEditor->setValueSilently(opacityPercent(color));
}

// Copies the title's properties into the editors. Needs a non-null textClip.
void PrivateTextPage::Private::loadTextClipEditors()
{
    for (auto it = editors.constBegin(); it != editors.constEnd(); ++it) {
        const QVariant value = textClip->property(it.key());
        if (it.key() == PropertyKeys::BackColor)
            showBackColor(value.value<QColor>());
        else
            it.value()->setValueSilently(value);
    }
}

// Takes changes from the document, and is also called by setClip to load a clip for the first
// time. Two sources count: the owner's TextEffects list, which decides which title is shown, and
// the properties of the title itself. Other clips are ignored.
void PrivateTextPage::Private::onClipPropertyChanged(const QString &clipUuid, const QString &property,
                                                     const QVariant &value)
{
    if (!document)
        return;
    const bool ownerMatch = clip && clip->uuid() == clipUuid;
    const bool textMatch = textClip && textClip->uuid() == clipUuid;
    if (!ownerMatch && !textMatch)
        return;
    // During the page's own write the editors already hold the new values, and loading halfway
    // through would overwrite those not yet written. The refresh below still runs.
    if (!updating) {
        if (ownerMatch && property == PropertyKeys::TextEffects) {
            const QStringList list = value.toStringList();
            // An emptied list, for example after undoing the creation of a title, clears the text
            // box but leaves preset, size and position as they are.
            if (list.isEmpty()) {
                textClip.reset();
                if (!htmlEditor->value().toString().isEmpty())
                    htmlEditor->setValueSilently(QString());
            } else {
                // Only the first entry is edited; deleteTextClips removes them all.
                textClip = document->clip(list.first());
                if (textClip)
                    loadTextClipEditors();
            }
        } else if (textMatch) {
            if (property == PropertyKeys::BackColor) {
                showBackColor(value.value<QColor>());
            } else if (PropertyEditor *editor = editors.value(property)) {
                if (editor->value() != value)
                    editor->setValueSilently(value);
            }
        }
        // A preset that came from the document counts as already clicked, so the next click on it
        // toggles the preview.
        lastClickedPreset = currentPreset();
    }
    refresh();
}

// Turns one editor's change into document changes. Empty text removes the title; a new preset
// removes it and makes another from the editors' values; any other change is written to the
// existing title, or creates one if there is none yet.
void PrivateTextPage::Private::onEditorValueChanged(PropertyEditor *editor)
{
    if (!document || !clip)
        return;
    // The old value is put back rather than false, so a nested call does not end the protection of
    // the outer one.
    const bool wasUpdating = updating;
    updating = true;
    QVariant x = editor->value();
    const QString name = editor->propertyName();
    if (name == PropertyKeys::BackColor) {
        QColor color = x.value<QColor>();
        // The colour editor holds the colour without its alpha, so it is restored from the slider:
        // 50 gives 0.5. An invalid colour stays invalid and is not stored below.
        color.setAlphaF(opacityEditor->value().toInt() / 100.0);
        x = color;
    }
    if (name == PropertyKeys::TextColor) {
        const QString preset = currentPreset();
        // Remembered even when no title exists yet, so that createTextClip can apply it.
        if (!preset.isEmpty() && x.value<QColor>().isValid())
            storeUserTextColor(preset, x.value<QColor>());
    }
    if (name == PropertyKeys::BackColor) {
        const QString preset = currentPreset();
        if (!preset.isEmpty() && x.value<QColor>().isValid())
            storeUserBackColor(preset, x.value<QColor>());
    }
    const QString html = htmlEditor->value().toString();
    if (html.isEmpty() || editor == presetEditor()) {
        // Dropping the pointer first sends a preset change with text into the creating branch
        // below instead of writing to a deleted clip.
        textClip.reset();
        deleteTextClips();
    }
    if (!html.isEmpty()) {
        if (textClip) {
            writeTextClip(editor, x);
        } else if (currentPreset().isEmpty()) {
            // Without a preset there is nothing to make a title of.
            updating = wasUpdating;
            return;
        } else {
            createTextClip();
        }
    }
    updating = wasUpdating;
    refresh();
}

// Removes all titles of the clip as one macro. The list is copied and cleared before the clips go,
// so TextEffects does not name deleted clips. With no titles it returns before the macro opens.
void PrivateTextPage::Private::deleteTextClips()
{
    const QStringList list = clip->property(PropertyKeys::TextEffects).toStringList();
    if (list.isEmpty())
        return;
    document->beginMacro(kMacroText);
    document->setClipProperty(clip->uuid(), PropertyKeys::TextEffects, QStringList(), Enums::DontMerge);
    for (const QString &uuid : list)
        document->deleteClip(uuid);
    document->endMacro();
}

// Writes one property to the existing title; textClip must be set. An unchanged value returns
// early, adding nothing to the history and leaving the player where it is.
void PrivateTextPage::Private::writeTextClip(PropertyEditor *editor, const QVariant &value)
{
    const QString name = editor->propertyName();
    if (value == textClip->property(name))
        return;
    if (name == PropertyKeys::Html) {
        // Keystrokes fold into one step of the project's history.
        document->setClipProperty(textClip->uuid(), name, value, Enums::SamePropSameClip);
    } else {
        // The box's own history would otherwise undo text under a changed title.
        if (auto *text = qobject_cast<TextEditor *>(htmlEditor->editorWidget()))
            text->clearUndoRedo();
        document->setClipProperty(textClip->uuid(), name, value, Enums::DontMerge);
    }
    showPresentationFrame();
}

// Makes a title from the current preset with the position and length of the owner, links it
// through TextEffects and copies the editors' values to it, all in one macro. It runs with
// updating set, so the notifications on the way do not replace editor values still to be copied.
void PrivateTextPage::Private::createTextClip()
{
    const QString preset = currentPreset();
    document->beginMacro(kMacroText);
    const QString uuid =
        document->createClip(Enums::TextClip, textTrackUuid, preset, clip->clipPos(), clip->clipDuration());
    textClip = document->clip(uuid);
    // Creation can fail; the macro must still be closed.
    if (textClip) {
        document->setClipProperty(clip->uuid(), PropertyKeys::TextEffects, QStringList{uuid}, Enums::DontMerge);
        for (auto it = editors.constBegin(); it != editors.constEnd(); ++it) {
            // The colour editors may still show the colours of the previous preset, so they are
            // not copied. The new clip keeps its own colours unless the user chose others for this
            // preset.
            if (it.key() == PropertyKeys::TextColor || it.key() == PropertyKeys::BackColor)
                continue;
            document->setClipProperty(uuid, it.key(), it.value()->value(), Enums::DontMerge);
        }
        const QColor text = textClip->property(PropertyKeys::TextColor).value<QColor>();
        const QColor userText = textColorEditor->userColors.value(preset);
        // Applied only where the new clip has a text colour at all and the user's differs. If the
        // clip comes out white and red is stored, red is written; if white is stored, nothing is.
        if (text.isValid() && textColorEditor->userColors.contains(preset) && userText != text)
            document->setClipProperty(uuid, PropertyKeys::TextColor, userText, Enums::DontMerge);
        const QColor back = textClip->property(PropertyKeys::BackColor).value<QColor>();
        const QColor userBack = backColorEditor->userColors.value(preset);
        // The same rule for the back colour; the comparison includes the alpha.
        if (back.isValid() && backColorEditor->userColors.contains(preset) && userBack != back)
            document->setClipProperty(uuid, PropertyKeys::BackColor, userBack, Enums::DontMerge);
    }
    document->endMacro();
    showPresentationFrame();
}

// The first click on a preset only records it, the next one on the same preset plays or pauses.
// With A recorded, clicking B records B, and a second click on B toggles. Without a title there is
// nothing to play.
void PrivateTextPage::Private::onPresetClicked()
{
    if (!textClip || !clip || !IPreviewPlayer::instance())
        return;
    const QString current = currentPreset();
    if (current == lastClickedPreset && !current.isEmpty() && current.compare(kNoPreset, Qt::CaseInsensitive) != 0)
        togglePreview();
    else
        lastClickedPreset = current;
}

// Playback starts from the beginning of the clip, not from where the player was paused. While
// scrubbing the request is ignored.
void PrivateTextPage::Private::togglePreview()
{
    IPreviewPlayer *player = IPreviewPlayer::instance();
    if (!clip || !player)
        return;
    switch (player->state()) {
    case IPreviewPlayer::Playing:
        player->pause();
        break;
    case IPreviewPlayer::Paused:
        player->setCurrentPosition(clip->clipPos());
        player->play();
        break;
    case IPreviewPlayer::Scrubbing:
        break;
    }
}

// Pauses the player on a frame where the title can be judged. A preset may give this point as a
// fraction of its animation; otherwise the end of the opening phase is used. It does nothing while
// the page is hidden, so showEvent calls it again.
void PrivateTextPage::Private::showPresentationFrame()
{
    IPreviewPlayer *player = IPreviewPlayer::instance();
    if (!textClip || !clip || !page->isVisible() || !player)
        return;
    const QString preset = textClip->property(PropertyKeys::TextPreset).toString();
    // Negative means no point: it stays so when the preset is not found or its value is missing or
    // not a number.
    double point = -1.0;
    const QVector<MediaLibraryItem> presets = textPresets();
    for (const MediaLibraryItem &item : presets) {
        if (item.uuid != preset)
            continue;
        bool ok = false;
        const double value = item.properties.value(LibraryItemKeys::PresentationPoint).toDouble(&ok);
        if (item.properties.contains(LibraryItemKeys::PresentationPoint) && ok)
            point = value;
        break;
    }
    const Time base = clip->startAfterLeftTransition();
    qint64 offsetTicks = 0;
    // The fraction must be at least 0 and below 1; anything else falls back to the length of the
    // opening phase.
    if (point < 0 || point >= 1) {
        offsetTicks = textAnimationPhases(clip->clipDuration(), textClip->textAnimationSpeed()).inLength.ticks();
    } else {
        qint64 duration = preset.compare(kLongPresetA, Qt::CaseInsensitive) == 0 ||
                                  preset.compare(kLongPresetB, Qt::CaseInsensitive) == 0
                              ? kLongAnimationTicks
                              : kShortAnimationTicks;
        const QVariant textDuration = textClip->property(PropertyKeys::TextDuration);
        // The title's own duration replaces the preset default, and may be held as a Time or as a
        // plain count of ticks.
        if (textDuration.isValid())
            duration = textDuration.canConvert<Time>() ? textDuration.value<Time>().ticks() : textDuration.toLongLong();
        // A higher speed shortens the animation, and it cannot outlast the part between the
        // transitions. With 40000000 ticks, speed 2 and 15000000 ticks between transitions, the
        // duration becomes 20000000, then 15000000; a point of 0.5 puts the frame 7500000 ticks,
        // or 0.75 s, after the left transition.
        duration = qint64(duration / double(textClip->textAnimationSpeed()));
        duration = qMin(duration, clip->durationBetweenTransitions().ticks());
        offsetTicks = qint64(duration * point);
    }
    player->pause();
    player->setCurrentPosition(Time(base.ticks() + offsetTicks));
}

// Map and settings are written together, so the choice holds both for this session and for the
// next.
void PrivateTextPage::Private::storeUserTextColor(const QString &preset, const QColor &color)
{
    textColorEditor->userColors.insert(preset, color);
    storeColor(kUserTextColors, preset, color);
}

void PrivateTextPage::Private::storeUserBackColor(const QString &preset, const QColor &color)
{
    backColorEditor->userColors.insert(preset, color);
    storeColor(kUserBackColors, preset, color);
}

// Returns to the preset's colour by storing it as the user's choice, not by removing the entry.
// Does nothing when the preset has no colour or the user's is already the same.
void PrivateTextPage::Private::resetTextColor()
{
    const QString preset = currentPreset();
    const QColor presetColor = textColorEditor->presetColors.value(preset);
    if (!presetColor.isValid() || presetColor == textColorEditor->userColors.value(preset))
        return;
    textColorEditor->userColors.insert(preset, presetColor);
    storeColor(kUserTextColors, preset, presetColor);
    // Set silently and then handled by a direct call, so the change is written to the title
    // exactly once.
    textColorEditor->setValueSilently(presetColor);
    onEditorValueChanged(textColorEditor);
}

void PrivateTextPage::Private::resetBackColor()
{
    const QString preset = currentPreset();
    const QColor presetColor = backColorEditor->presetColors.value(preset);
    if (!presetColor.isValid() || presetColor == backColorEditor->userColors.value(preset))
        return;
    backColorEditor->userColors.insert(preset, presetColor);
    storeColor(kUserBackColors, preset, presetColor);
    // The opacity slider must be set too, as onEditorValueChanged takes the alpha from it and
    // would otherwise keep the old one.
    showBackColor(presetColor);
    onEditorValueChanged(backColorEditor);
}

// An existing title shows its own colour. Without one, the editor shows what a new title would
// get: the user's colour for the preset, or else the preset's. With no valid colour the editor is
// hidden.
void PrivateTextPage::Private::updateTextColorEditor()
{
    const QString preset = currentPreset();
    QColor color;
    if (clip && textClip) {
        color = textClip->property(PropertyKeys::TextColor).value<QColor>();
    } else {
        color = textColorEditor->userColors.value(preset);
        if (!color.isValid())
            color = textColorEditor->presetColors.value(preset);
    }
    textColorEditor->setValueSilently(color);
    textColorEditor->setVisible(color.isValid());
    // The reset button is offered only when there is something to go back to: the preset has a
    // colour, the user stored one, and the two differ.
    textColorEditor->clearButton()->setSlideAllowed(color.isValid() && textColorEditor->presetColors.contains(preset) &&
                                                    textColorEditor->userColors.contains(preset) &&
                                                    textColorEditor->presetColors.value(preset) !=
                                                        textColorEditor->userColors.value(preset));
}

// Follows the same rules as the text colour; the opacity slider appears and disappears together
// with the colour.
void PrivateTextPage::Private::updateBackColorEditors()
{
    const QString preset = currentPreset();
    QColor color;
    if (clip && textClip) {
        color = textClip->property(PropertyKeys::BackColor).value<QColor>();
    } else {
        color = backColorEditor->userColors.value(preset);
        if (!color.isValid())
            color = backColorEditor->presetColors.value(preset);
    }
    showBackColor(color);
    backColorEditor->setVisible(color.isValid());
    opacityEditor->setVisible(color.isValid());
    backColorEditor->clearButton()->setSlideAllowed(color.isValid() && backColorEditor->presetColors.contains(preset) &&
                                                    backColorEditor->userColors.contains(preset) &&
                                                    backColorEditor->presetColors.value(preset) !=
                                                        backColorEditor->userColors.value(preset));
}

void PrivateTextPage::Private::updatePreviewButton()
{
    if (previewManager) {
        const bool enabled = bool(textClip);
        // The preview needs a title to play. The manager is touched only when this state changes.
        if (enabled != previewManager->isEnabled()) {
            previewManager->setEnabled(enabled);
            previewManager->updateButton();
        }
    }
    IPreviewPlayer *player = IPreviewPlayer::instance();
    if (!player || !playButton)
        return;
    // Any state but Paused, scrubbing included, shows the pause icon.
    playButton->setIcon(player->state() == IPreviewPlayer::Paused ? kPlayIcon : kPauseIcon);
    // Connected on the first refresh that finds a player, since there may be none when the page is
    // built. The check keeps later calls, including those from this very signal, from connecting
    // again.
    if (!playerConnection)
        playerConnection = player->connectStateChanged(this, [this] { updatePreviewButton(); });
}

PrivateTextPage::PrivateTextPage(QWidget *parent)
    : PropertyPage(0, parent)
    , d(new Private(this))
{
    // retranslate() reaches into the editors, so build() has to come first.
    d->build();
    retranslate();
}

// Nothing to delete by hand: d is a QObject child of the page.
PrivateTextPage::~PrivateTextPage() = default;

// Binds the page to a clip, or unbinds it when either argument is null. The same pair again is
// ignored, so the editors keep their state. The old connection goes first, so the previous
// document can no longer change the page.
void PrivateTextPage::setClip(Document *document, const DocClipPtr &clip)
{
    if (document == d->document && clip == d->clip)
        return;
    QObject::disconnect(d->documentConnection);
    d->document = document;
    d->clip = clip;
    d->textClip.reset();
    if (document && clip) {
        d->textTrackUuid = document->textTrackAbove(document->trackOfClip(clip->uuid()));
        // With no text track above the clip's track there is no title to load or follow.
        if (d->textTrackUuid.isEmpty()) {
            d->htmlEditor->setValueSilently(QString());
            d->editors.value(PropertyKeys::TextAnimationSpeed)->setValueSilently(1.0);
        } else {
            const QVariant effects = clip->property(PropertyKeys::TextEffects);
            // The first load takes the same path as a later change: a filled list loads the title,
            // an empty one clears the text.
            d->onClipPropertyChanged(clip->uuid(), PropertyKeys::TextEffects, effects);
            // A clip that has no TextEffects value is not followed.
            if (effects.isValid())
                d->documentConnection = connect(document, &Document::clipPropertyChanged, d,
                                                [this](const QString &uuid, const QString &key, const QVariant &value) {
                                                    d->onClipPropertyChanged(uuid, key, value);
                                                });
            // Moves the player only after control returns to the event loop. The clip may have
            // changed by then; showPresentationFrame checks the current state itself.
            if (isVisible())
                QTimer::singleShot(0, d, [this] { d->showPresentationFrame(); });
        }
    } else {
        d->htmlEditor->setValueSilently(QString());
        d->editors.value(PropertyKeys::TextAnimationSpeed)->setValueSilently(1.0);
        d->editors.value(PropertyKeys::TextSize)->setValueSilently(1.0);
    }
    d->lastClickedPreset = d->currentPreset();
    d->refresh();
}

void PrivateTextPage::retranslate()
{
    for (PropertyEditor *editor : qAsConst(d->editors))
        editor->retranslate();
    // Not in the editors map, so the loop does not reach it; applyStyle() treats it the same way.
    d->opacityEditor->retranslate();
    const QString tip = QStringLiteral("Вернуть цвет по умолчанию");
    d->textColorEditor->clearButton()->setToolTip(tip);
    d->backColorEditor->clearButton()->setToolTip(tip);
}

void PrivateTextPage::applyStyle()
{
    for (PropertyEditor *editor : qAsConst(d->editors))
        editor->applyStyle();
    d->opacityEditor->applyStyle();
}

// Opacity is answered apart because it is not in the map. An unknown name gives null.
PropertyEditor *PrivateTextPage::editor(const QString &property) const
{
    return property == QLatin1String("Opacity") ? d->opacityEditor : d->editors.value(property);
}

ClearableColorEditor *PrivateTextPage::textColorEditor() const
{
    return d->textColorEditor;
}

ClearableColorEditor *PrivateTextPage::backColorEditor() const
{
    return d->backColorEditor;
}

PropertyEditor *PrivateTextPage::opacityEditor() const
{
    return d->opacityEditor;
}

// Null when the preset editor has no item view.
QWidget *PrivateTextPage::previewButton() const
{
    return d->playButton;
}

// Null while the clip has no title.
DocClipPtr PrivateTextPage::textClip() const
{
    return d->textClip;
}

// Selects the whole text, so typing replaces it at once. The frame is shown here because setClip
// does not move the player while the page is hidden.
void PrivateTextPage::showEvent(QShowEvent *event)
{
    PropertyPage::showEvent(event);
    if (auto *text = qobject_cast<TextEditor *>(d->htmlEditor->editorWidget())) {
        text->setFocus();
        text->selectAll();
    }
    d->showPresentationFrame();
}

void PrivateTextPage::hideEvent(QHideEvent *event)
{
    PropertyPage::hideEvent(event);
}
