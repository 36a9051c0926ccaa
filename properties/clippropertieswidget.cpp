/*
 * Shows the properties of one clip on five stacked pages and keeps the editors and the document in
 * step. An editor's valueChanged reaches applyEditorValue, which writes to the document or emits a
 * request; clipPropertyChanged from the document reaches onClipPropertyChanged, which shows the
 * value silently. The ownChange flag keeps the panel's own writes from coming back to the editors.
 * The crop picture is fed by reloadCropEditor, which skips work while lastCropMediaTime is
 * unchanged. Edits have no effect until setClip has bound a clip.
 */
#include "properties/clippropertieswidget.h"

#include "properties/cropeditor.h"
#include "properties/privateeffectspage.h"

#include "document/clipproperties.h"
#include "document/croplogic.h"
#include "document/document.h"
#include "document/propertyfunctions.h"
#include "document/uienums.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "properties/cropeditor.h"
#include "properties/durationeditor.h"
#include "properties/ipreviewplayer.h"
#include "properties/privateeffectspage.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "properties/propertypage.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/stackpagesizing.h"
#include "widgets/verticalscrollarea.h"

#include <QBoxLayout>
#include <QMultiMap>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>

namespace PK = PropertyKeys;

namespace {

constexpr int kPanelStyle = 1030;
constexpr int kToolbarVariant = 1;
constexpr int kSettingsLabelStyle = 1022;
// The least height of the crop picture with its selection.
constexpr int kCropPictureMinimumHeight = 160;
constexpr int kTimerMs = 100;

// The fallback counts only when no palette is installed; an installed palette's answer is taken as
// it is.
int metricOr(int id, int fallback)
{
    Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

QString pageTitle(int page)
{
    switch (page) {
    case UiEnums::Prop_General:
        return QStringLiteral("Основные настройки");
    case UiEnums::Prop_Audio:
        return QStringLiteral("Аудиопараметры");
    case UiEnums::Prop_Crop:
        return QStringLiteral("Кадрировать");
    case UiEnums::Prop_Text:
        return QStringLiteral("Текст");
    case UiEnums::Prop_Filters:
        return QStringLiteral("Фильтры");
    default:
        return QString();
    }
}

// The crop page's picture editor is the crop rectangle editor's inner widget; the panel places its
// keep-proportions check in the settings column.
QWidget *createCropPictureEditor(PropertyEditor *cropRectEditor, QWidget *)
{
    return cropRectEditor->editorWidget();
}

// Answers null when the picture editor is not a CropEditor, so users of keepProportions test it
// first.
CButton *cropKeepProportionsCheck(QWidget *cropPictureEditor)
{
    auto *editor = qobject_cast<CropEditor *>(cropPictureEditor);
    return editor ? editor->keepProportionsButton() : nullptr;
}

PropertyPage *createFiltersPage(QWidget *parent)
{
    return new PrivateEffectsPage(parent);
}

void bindFiltersPage(PropertyPage *page, Document *document, const DocClipPtr &clip)
{
    // The static cast relies on the page coming from createFiltersPage. Without a clip the page
    // gets no document either.
    static_cast<PrivateEffectsPage *>(page)->setClip(clip ? document : nullptr, clip);
}

void resetFiltersPage(PropertyPage *page)
{
    static_cast<PrivateEffectsPage *>(page)->resetFilters();
}

} // namespace

// A child of the panel, so it goes away with it. It is also the context object of the lambda
// connections, which end when it is destroyed.
class ClipPropertiesWidget::Private : public QObject
{
public:
    explicit Private(ClipPropertiesWidget *panel)
        : QObject(panel)
        , q(panel)
    {
    }

    PropertyEditor *createEditor(PropertyEditor::Type type, const QString &property, QBoxLayout *layout);
    // QMultiMap::value answers the editor inserted last; the build methods create one editor per
    // property, so there is no choice to make here.
    PropertyEditor *firstEditor(const QString &property) const { return editors.value(property); }
    void buildGeneralPage();
    void buildAudioPage();
    void buildCropPage();
    void addPage(int id, QWidget *widget);

    void applyEditorValue(PropertyEditor *editor, bool insideChanging);
    void refreshDependentEditors(const QString &property);
    void updateFadeRanges();
    void updateAudioEditorsEnabled();
    void updateBlurBackgroundEnabled();
    void updateResetButton();
    void reloadCropEditor(Time position);
    void feedCropEditor(const QRectF &cropRect);
    void onResetClicked();
    void resetPage(PropertyPage *page, const QString &macroText);
    bool pageHasChanges(QWidget *page) const;
    // Looks the id up from the widget; 0 stands for a current widget that is not in the map.
    int currentPageId() const { return pages.key(stack->currentWidget(), 0); }

    ClipPropertiesWidget *q = nullptr;
    QStackedWidget *stack = nullptr;
    QMap<int, QWidget *> pages;
    PropertyPage *generalPage = nullptr;
    PropertyPage *audioPage = nullptr;
    PropertyPage *cropPage = nullptr;
    PrivateTextPage *textPage = nullptr;
    PropertyPage *filtersPage = nullptr;
    QMultiMap<QString, PropertyEditor *> editors;
    CWidgetText *cropSettingsLabel = nullptr;
    QWidget *cropEditor = nullptr;
    CButton *keepProportions = nullptr;
    // Media time, in ticks, at which the crop editor was last fed. Setting it to -1 makes the next
    // reloadCropEditor do its work even at the same position.
    qint64 lastCropMediaTime = -1;
    QTimer cropReloadTimer;
    QTimer cropRepaintTimer;
    QMetaObject::Connection clipConnection;
    // True while the panel itself writes. onClipPropertyChanged then ignores the notification, and
    // refreshDependentEditors leaves the crop editor alone for a crop rectangle.
    bool ownChange = false;
    DocClipPtr clip;
    // Fires once on the next turn of the event loop, so a run of changes, such as a page reset,
    // updates the Reset button once.
    QTimer resetUpdateTimer;
};

// Creates an editor, registers it under its property name and wires its changes to the panel. With
// a null layout the caller has to place the editor, as buildCropPage does for the crop rectangle.
PropertyEditor *ClipPropertiesWidget::Private::createEditor(PropertyEditor::Type type, const QString &property,
                                                            QBoxLayout *layout)
{
    auto *editor = new PropertyEditor(type, property, q);
    editors.insert(property, editor);
    if (type == PropertyEditor::Integer)
        editor->setSliderRange(clipPropertyRange(property));
    // resetPage and pageHasChanges pass over an editor whose default is invalid, so a property
    // takes part in a reset only if its editor has a default.
    if (property == PK::RotateFlip)
        editor->setDefaultValue(QVariant::fromValue(ClipProperties::RotateFlipStruct()));
    else if (property == PK::FadeIn || property == PK::FadeOut)
        editor->setDefaultValue(QVariant::fromValue(Time(0)));
    else if (property == PK::Autolevels || property == PK::Reverse || property == PK::Loop ||
             property == PK::DetachedAudio || property == PK::SmartAudioFade)
        editor->setDefaultValue(false);
    connect(editor, &PropertyEditor::valueChanged, q, &ClipPropertiesWidget::onPropertyValueChanged);
    if (layout)
        layout->addWidget(editor);
    return editor;
}

// Pages must go through here: setPage finds them by id in the map, and shows them only if they are
// in the stack as well.
void ClipPropertiesWidget::Private::addPage(int id, QWidget *widget)
{
    stack->addWidget(widget);
    pages.insert(id, widget);
}

void ClipPropertiesWidget::Private::buildGeneralPage()
{
    generalPage = new PropertyPage(2, q);
    generalPage->setMaximumWidth(metricOr(1043, 778));
    QVBoxLayout *left = generalPage->column(0);
    for (const QLatin1String &property : {PK::Brightness, PK::Contrast, PK::Saturation, PK::Hue})
        createEditor(PropertyEditor::Integer, property, left);
    left->addStretch();
    QVBoxLayout *right = generalPage->column(1);
    right->setSpacing(metricOr(1039, 16));
    createEditor(PropertyEditor::SpeedSlider, PK::Speed, right);
    createEditor(PropertyEditor::Integer, PK::FreeRotate, right);
    createEditor(PropertyEditor::RotateFlip, PK::RotateFlip, right);
    createEditor(PropertyEditor::Check, PK::Reverse, right);
    createEditor(PropertyEditor::Check, PK::Autolevels, right);
    right->addStretch();
    addPage(UiEnums::Prop_General, generalPage);
}

void ClipPropertiesWidget::Private::buildAudioPage()
{
    audioPage = new PropertyPage(2, q);
    audioPage->setMaximumWidth(metricOr(1043, 778));
    QVBoxLayout *left = audioPage->column(0);
    createEditor(PropertyEditor::Integer, PK::Volume, left);
    createEditor(PropertyEditor::Duration, PK::FadeIn, left);
    createEditor(PropertyEditor::Duration, PK::FadeOut, left);
    left->addStretch();
    QVBoxLayout *right = audioPage->column(1);
    createEditor(PropertyEditor::InvertedCheck, PK::DetachedAudio, right);
    createEditor(PropertyEditor::Check, PK::SmartAudioFade, right);
    createEditor(PropertyEditor::Check, PK::Loop, right);
    right->addStretch();
    addPage(UiEnums::Prop_Audio, audioPage);
}

void ClipPropertiesWidget::Private::buildCropPage()
{
    cropPage = new PropertyPage(0, q);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    createEditor(PropertyEditor::FrameScaleStrategy, PK::FrameScaleStrategy, row);
    auto *settings = new QVBoxLayout;
    settings->setContentsMargins(0, 0, 0, 0);
    settings->setSpacing(metricOr(1012, 8));
    cropSettingsLabel = new CWidgetText(kSettingsLabelStyle, cropPage);
    settings->addWidget(cropSettingsLabel);
    createEditor(PropertyEditor::Check, PK::BlurBackground, settings);
    // Created without a layout because it belongs below the settings row, where it is added with
    // stretch 1 to take the height that is left.
    PropertyEditor *cropRectEditor = createEditor(PropertyEditor::CropRect, PK::CropRect, nullptr);
    cropEditor = createCropPictureEditor(cropRectEditor, cropPage);
    // Room to frame the picture in: a lower page scrolls instead of squeezing it to a strip.
    if (cropEditor)
        cropEditor->setMinimumHeight(kCropPictureMinimumHeight);
    keepProportions = cropKeepProportionsCheck(cropEditor);
    if (keepProportions) {
        settings->addWidget(keepProportions);
        // The state of this check decides, together with the scaling strategy, whether the blurred
        // background can be chosen.
        connect(keepProportions, &CButton::toggled, this, [this] { updateBlurBackgroundEnabled(); });
    }
    settings->addStretch();
    row->addLayout(settings);
    cropPage->pageLayout()->addLayout(row);
    cropPage->pageLayout()->addWidget(cropRectEditor, 1);
    if (cropEditor != cropRectEditor->editorWidget())
        cropPage->pageLayout()->addWidget(cropEditor, 1);
    addPage(UiEnums::Prop_Crop, cropPage);
}

// The one path by which an editor's value reaches the clip, for user edits and for resets. It
// compares the editor with the clip, not with the editor's earlier value, so resetPage can set the
// editor silently first and still have the change written.
void ClipPropertiesWidget::Private::applyEditorValue(PropertyEditor *editor, bool insideChanging)
{
    if (!clip || !editor)
        return;
    const QString property = editor->propertyName();
    const QVariant oldValue = clip->property(property);
    const QVariant newValue = editor->value();
    // An unchanged value must not add an undo step.
    if (oldValue == newValue)
        return;
    Document *document = q->document();
    ownChange = true;
    if (property == PK::Speed) {
        // The timeline performs speed changes, as one undo macro of its own.
        emit q->changeClipPropertyRequest(clip->uuid(), property, newValue);
    } else {
        // Free rotation is announced and then also written below, while a speed change is only
        // announced.
        if (property == PK::FreeRotate)
            emit q->changeClipPropertyRequest(clip->uuid(), property, newValue);
        // An invalid old value means that the clip does not have this property, so nothing is
        // written.
        if (document && oldValue.isValid() && newValue.isValid()) {
            // Choosing Crop can cause two writes, the strategy and a first crop rectangle. The
            // macro makes them one step, so a single undo takes back both.
            const bool cropMacro = property == PK::FrameScaleStrategy && newValue.toInt() == Enums::Crop;
            if (cropMacro)
                document->beginMacro(clipPropertyUndoText(property));
            // A change flagged insideChanging goes in with SamePropSameClip, which lets the steps
            // of one continuous edit merge; any other change goes in with DontMerge.
            document->setClipProperty(clip->uuid(), property, newValue,
                                      insideChanging ? Enums::SamePropSameClip : Enums::DontMerge);
            if (cropMacro) {
                // The crop editor appears and frames an empty crop for the project's shape; its report
                // comes back through this path and lands inside the macro.
                lastCropMediaTime = -1;
                // Called directly and not through cropReloadTimer, since the crop rectangle has to
                // be written before endMacro. The invalid Time asks for the current position.
                reloadCropEditor(Time());
                document->endMacro();
            }
        }
        // Must run while ownChange is still set, or a crop rectangle dragged by the user would be
        // fed back into the crop editor.
        refreshDependentEditors(property);
    }
    ownChange = false;
    resetUpdateTimer.start();
}

void ClipPropertiesWidget::Private::refreshDependentEditors(const QString &property)
{
    if (property == PK::FadeIn || property == PK::FadeOut || isDurationProperty(property))
        updateFadeRanges();
    if (property == PK::DetachedAudio)
        updateAudioEditorsEnabled();
    // The reload goes through the timer, so several crop properties changed in quick succession
    // feed the editor once.
    if (isCropProperty(property) && !(property == PK::CropRect && ownChange)) {
        // A crop rectangle the user drags in the crop editor is not pushed back into it.
        lastCropMediaTime = -1;
        cropReloadTimer.start();
    }
}

// Limits each fade to half the clip, so that the two sliders together cannot exceed its length,
// and to an upper cap. With the cap at 10000 ms, a clip of 6 s gets sliders from 0 to 3 s and a
// clip of 30 s gets 0 to 10 s. Clips without both fade properties leave the ranges as they are.
void ClipPropertiesWidget::Private::updateFadeRanges()
{
    if (!clip || !clip->property(PK::FadeIn).isValid() || !clip->property(PK::FadeOut).isValid())
        return;
    const qint64 capTicks = qint64(metricOr(1045, 10000)) * Time::TicksPerMsec;
    const Time bound(qMin(capTicks, clip->clipDuration().ticks() / 2));
    for (const QLatin1String &property : {PK::FadeIn, PK::FadeOut}) {
        for (PropertyEditor *editor : editors.values(property)) {
            if (auto *slider = qobject_cast<DurationEditor *>(editor->editorWidget()))
                slider->setRange(Time(0), bound);
        }
    }
}

// Disables the other audio editors while the audio is detached. The DetachedAudio editor is not in
// the list, so the user can still switch back. The state is read from that editor, which therefore
// has to show the clip's value before this is called.
void ClipPropertiesWidget::Private::updateAudioEditorsEnabled()
{
    bool enabled = true;
    if (clip && clip->property(PK::DetachedAudio).isValid()) {
        PropertyEditor *detached = firstEditor(PK::DetachedAudio);
        enabled = detached ? !detached->value().toBool() : !clip->property(PK::DetachedAudio).toBool();
    }
    for (const QLatin1String &property : {PK::Volume, PK::FadeIn, PK::FadeOut, PK::SmartAudioFade, PK::Loop}) {
        for (PropertyEditor *editor : editors.values(property))
            editor->setEnabled(enabled);
    }
}

// Fit allows the blurred background, Crop allows it only while the proportions are not kept, and
// any other strategy disables it.
void ClipPropertiesWidget::Private::updateBlurBackgroundEnabled()
{
    PropertyEditor *strategy = firstEditor(PK::FrameScaleStrategy);
    PropertyEditor *blur = firstEditor(PK::BlurBackground);
    if (!strategy || !blur)
        return;
    bool ok = false;
    // An invalid value converts to 0, so without the ok flag it could pass for a real strategy.
    const int value = strategy->value().toInt(&ok);
    bool enabled = false;
    if (ok && value == Enums::Fit)
        enabled = true;
    else if (ok && value == Enums::Crop)
        enabled = !(keepProportions && keepProportions->isChecked());
    blur->setEnabled(enabled);
}

// An editor counts as changed when its value differs from a valid default: a fade-in of 2 s
// against the default 0 is enough to answer true.
bool ClipPropertiesWidget::Private::pageHasChanges(QWidget *page) const
{
    for (PropertyEditor *editor : editors) {
        // isVisibleTo asks whether the editor would show if the page did, so the answer also holds
        // before the page is on screen. Editors hidden because the clip lacks their property are
        // left out.
        if (!page->isAncestorOf(editor) || !editor->isVisibleTo(page))
            continue;
        const QVariant defaultValue = editor->defaultValue();
        if (defaultValue.isValid() && defaultValue != editor->value())
            return true;
    }
    return false;
}

void ClipPropertiesWidget::Private::updateResetButton()
{
    CButton *reset = q->footerButton(PageWithToolbar::Reset);
    if (!reset)
        return;
    // The button stays hidden on the crop and text pages, for which onResetClicked has no branch,
    // and without a clip.
    bool visible = false;
    if (clip) {
        QWidget *current = stack->currentWidget();
        if (current == generalPage || current == audioPage)
            visible = pageHasChanges(current);
        else if (current == filtersPage)
            visible = !clip->property(PK::VideoEffects).toStringList().isEmpty();
    }
    reset->setVisible(visible);
}

void ClipPropertiesWidget::Private::resetPage(PropertyPage *page, const QString &macroText)
{
    Document *document = q->document();
    if (!document)
        return;
    document->beginMacro(macroText);
    // Only direct children are taken, so an editor nested inside another widget of the page is not
    // reset.
    const QList<PropertyEditor *> children =
        page->findChildren<PropertyEditor *>(QString(), Qt::FindDirectChildrenOnly);
    for (PropertyEditor *editor : children) {
        const QVariant defaultValue = editor->defaultValue();
        if (!editor->isVisibleTo(page) || !defaultValue.isValid() || defaultValue == editor->value())
            continue;
        // Shown silently and written here, so that every editor of the page, the check boxes too
        // (which report a change only on the next turn), lands in the one macro.
        editor->setValueSilently(defaultValue);
        applyEditorValue(editor, false);
    }
    document->endMacro();
}

void ClipPropertiesWidget::Private::onResetClicked()
{
    if (!clip)
        return;
    QWidget *current = stack->currentWidget();
    if (current == generalPage)
        resetPage(generalPage, QStringLiteral("Сброс основных настроек"));
    else if (current == audioPage)
        resetPage(audioPage, QStringLiteral("Сброс аудиопараметров"));
    else if (current == filtersPage)
        resetFiltersPage(filtersPage);
}

// Feeds the crop editor for a timeline position, or hides it when the clip is not in Crop mode.
// The same media time as before returns early, before even the showing or hiding, so a caller that
// changed anything else must set lastCropMediaTime to -1 first.
void ClipPropertiesWidget::Private::reloadCropEditor(Time position)
{
    // This call does the work of a pending reload, so the timer need not fire for it again.
    cropReloadTimer.stop();
    if (!clip)
        return;
    // An invalid position means now: the player's position or, without a player, the start of the
    // clip.
    if (!position.isValid()) {
        IPreviewPlayer *player = IPreviewPlayer::instance();
        position = player ? player->currentPosition() : clip->clipPos();
    }
    const qint64 mediaTime = clip->mediaTimeAt(position).ticks();
    if (mediaTime == lastCropMediaTime)
        return;
    // Has to be stored before feedCropEditor, which reads it as the media time of the source.
    lastCropMediaTime = mediaTime;
    if (clip->property(PK::FrameScaleStrategy).toInt() == Enums::Crop) {
        cropEditor->show();
        if (keepProportions)
            keepProportions->show();
        feedCropEditor(clip->property(PK::CropRect).toRectF());
        // Starting a running QTimer begins its interval anew, so reloads coming every 50 ms would
        // keep the 100 ms repaint from ever firing; hence the check.
        if (!cropRepaintTimer.isActive())
            cropRepaintTimer.start();
    } else {
        cropEditor->hide();
        if (keepProportions)
            keepProportions->hide();
    }
    updateBlurBackgroundEnabled();
}

// Hands the crop editor the clip as it stands. A clip without a crop gets the crop of the project's
// shape over the whole picture, which the editor works out and the panel writes through the edit path.
void ClipPropertiesWidget::Private::feedCropEditor(const QRectF &cropRect)
{
    Document *document = q->document();
    auto *editor = qobject_cast<CropEditor *>(cropEditor);
    if (!document || !editor)
        return;
    CropEditor::Source source;
    source.uuid = clip->uuid();
    source.filePath = clip->filePath();
    source.imageSize = clip->imageSize();
    source.rotation = clip->rotation();
    source.mediaTime = lastCropMediaTime;
    source.clipType = clip->type();
    source.cropRect = cropRect;
    source.rotateFlip = clip->property(PK::RotateFlip).value<ClipProperties::RotateFlipStruct>();
    source.aspectRatio = document->aspectRatio();
    editor->setSource(source);
    // Only an empty crop on a clip that has the crop property goes on to get a computed one.
    if (!cropRect.isEmpty() || !clip->property(PK::CropRect).isValid())
        return;
    // Valid only after setSource, because the editor works the rectangle out from the source it
    // was given.
    const QRectF framed = editor->cropRect();
    if (framed.isEmpty())
        return;
    // This may run inside applyEditorValue with the flag already set. Restoring the old value, not
    // false, keeps the flag up for the rest of that outer call.
    const bool wasOwn = ownChange;
    ownChange = true;
    document->setClipProperty(clip->uuid(), PK::CropRect, framed, Enums::DontMerge);
    refreshDependentEditors(PK::CropRect);
    ownChange = wasOwn;
}

// The pages are built before retranslate and applyStyle run, since both use the text page and the
// filters page without a null check, and retranslate also the crop settings label.
ClipPropertiesWidget::ClipPropertiesWidget(QWidget *parent)
    : PageWithToolbar(kPanelStyle, kToolbarVariant, parent)
    , IDocumentDependent(this, AspectRatioSignals)
    , d(new Private(this))
{
    // A page taller than the room it gets scrolls; a page sizes the panel by itself alone, not by the
    // largest of the five.
    auto *scroller = new VerticalScrollArea(contentWidget());
    d->stack = new QStackedWidget;
    scroller->setWidget(d->stack);
    d->stack->setAutoFillBackground(false);
    new StackPageSizing(d->stack);
    contentLayout()->addWidget(scroller);
    setFooterButtons(PageWithToolbar::Reset | PageWithToolbar::Apply);
    connect(footerButton(PageWithToolbar::Reset), &CButton::clicked, d, [this] { d->onResetClicked(); });
    connect(footerButton(PageWithToolbar::Apply), &CButton::clicked, this, &PageWithToolbar::finished);
    d->resetUpdateTimer.setSingleShot(true);
    d->resetUpdateTimer.setInterval(0);
    connect(&d->resetUpdateTimer, &QTimer::timeout, d, [this] { d->updateResetButton(); });
    d->buildGeneralPage();
    d->buildAudioPage();
    d->buildCropPage();
    d->cropReloadTimer.setSingleShot(true);
    d->cropReloadTimer.setInterval(kTimerMs);
    connect(&d->cropReloadTimer, &QTimer::timeout, d, [this] { d->reloadCropEditor(Time()); });
    // Unlike the reload timer this one repeats; it redraws the crop picture every 100 ms once a
    // crop has been shown.
    d->cropRepaintTimer.setInterval(kTimerMs);
    connect(&d->cropRepaintTimer, &QTimer::timeout, d, [this] { d->cropEditor->update(); });
    d->textPage = new PrivateTextPage(this);
    d->addPage(UiEnums::Prop_Text, d->textPage);
    d->filtersPage = createFiltersPage(this);
    d->addPage(UiEnums::Prop_Filters, d->filtersPage);
    retranslate();
    applyStyle();
}

ClipPropertiesWidget::~ClipPropertiesWidget() = default;

// Binds the panel to another clip, or to none. Binding the clip it already has does nothing, so
// this cannot serve as a refresh.
void ClipPropertiesWidget::setClip(const DocClipPtr &clip)
{
    if (clip == d->clip)
        return;
    // The old connection goes first; otherwise each change of clip would add one more handler for
    // the same document signal.
    QObject::disconnect(d->clipConnection);
    d->clip = clip;
    bindFiltersPage(d->filtersPage, document(), clip);
    d->textPage->setClip(document(), clip);
    d->resetUpdateTimer.start();
    // Without a clip the property editors keep their last values; edits on them end at the clip
    // check in applyEditorValue.
    if (!clip)
        return;
    d->updateFadeRanges();
    d->lastCropMediaTime = -1;
    d->reloadCropEditor(Time());
    // Runs after the crop reload, so a crop rectangle written there is picked up here. Editors for
    // properties the clip lacks are hidden, and the silent setting keeps loading a clip from
    // counting as an edit.
    for (PropertyEditor *editor : qAsConst(d->editors)) {
        const QVariant value = clip->property(editor->propertyName());
        editor->setVisible(value.isValid());
        if (value.isValid())
            editor->setValueSilently(value);
    }
    // Needs the loop above, as it reads the DetachedAudio editor and not the clip.
    d->updateAudioEditorsEnabled();
    if (Document *doc = document())
        d->clipConnection = connect(doc, &Document::clipPropertyChanged, this,
                                    [this](const QString &uuid, const QString &property, const QVariant &value) {
                                        onClipPropertyChanged(uuid, property, value);
                                    });
}

DocClipPtr ClipPropertiesWidget::clip() const
{
    return d->clip;
}

// An unknown page id leaves the current page and title as they are.
void ClipPropertiesWidget::setPage(int page)
{
    QWidget *widget = d->pages.value(page);
    if (!widget || d->stack->indexOf(widget) < 0)
        return;
    d->stack->setCurrentWidget(widget);
    toolbar()->setTitle(pageTitle(page));
    d->lastCropMediaTime = -1;
    // The player's position is not followed while another page is shown, so the crop editor has to
    // catch up here.
    if (widget == d->cropPage) {
        d->reloadCropEditor(Time());
        d->cropEditor->setFocus();
    }
    d->updateResetButton();
}

int ClipPropertiesWidget::currentPage() const
{
    return d->currentPageId();
}

// Follows the player on the crop page only, at a pace that depends on its state. With positions
// arriving every 40 ms, scrubbing restarts the 100 ms timer each time and reloads once the
// movement rests, while playing lets the running timer finish and so reloads at intervals of a
// little over 100 ms.
void ClipPropertiesWidget::onPlayerPositionChanged(Time position)
{
    IPreviewPlayer *player = IPreviewPlayer::instance();
    if (d->stack->currentWidget() != d->cropPage || !player)
        return;
    switch (player->state()) {
    case IPreviewPlayer::Scrubbing:
        d->cropReloadTimer.start();
        break;
    case IPreviewPlayer::Paused:
        // A paused player is not sending a stream of positions to hold back, so the picture
        // follows at once.
        d->reloadCropEditor(position);
        break;
    case IPreviewPlayer::Playing:
        if (!d->cropReloadTimer.isActive())
            d->cropReloadTimer.start();
        break;
    }
}

// sender() tells which editor changed, so this has to be reached through a signal; on a direct
// call it is null and applyEditorValue returns.
void ClipPropertiesWidget::onPropertyValueChanged(QString property, bool insideChanging)
{
    Q_UNUSED(property)
    d->applyEditorValue(qobject_cast<PropertyEditor *>(sender()), insideChanging);
}

void ClipPropertiesWidget::onDocumentChanged(Document *)
{
    // The bound clip belongs to the previous document, so it is let go, which also drops the
    // connection to that document.
    setClip(DocClipPtr());
}

void ClipPropertiesWidget::onAspectRatioChanged(double)
{
    // The project's shape goes into the crop source, so the old feed no longer holds even at the
    // same media time. On another page the reload is left to setPage.
    d->lastCropMediaTime = -1;
    if (d->stack->currentWidget() == d->cropPage)
        d->reloadCropEditor(Time());
}

// Brings in changes made elsewhere, for example by undo. Setting the editors silently keeps the
// value from going back to the document as a new edit.
void ClipPropertiesWidget::onClipPropertyChanged(const QString &clipUuid, const QString &property,
                                                 const QVariant &value)
{
    if (d->ownChange || !d->clip || clipUuid != d->clip->uuid())
        return;
    for (PropertyEditor *editor : d->editors.values(property))
        editor->setValueSilently(value);
    d->refreshDependentEditors(property);
    d->resetUpdateTimer.start();
}

void ClipPropertiesWidget::retranslate()
{
    PageWithToolbar::retranslate();
    for (auto it = d->pages.constBegin(); it != d->pages.constEnd(); ++it) {
        // A page of another type is passed over by the cast and gets no title here.
        if (auto *page = qobject_cast<PropertyPage *>(it.value()))
            page->setTitle(pageTitle(it.key()));
    }
    toolbar()->setTitle(pageTitle(d->currentPageId()));
    for (PropertyEditor *editor : qAsConst(d->editors))
        editor->retranslate();
    d->cropSettingsLabel->setText(QStringLiteral("Настройки:"));
    d->textPage->retranslate();
    d->filtersPage->retranslate();
    footerButton(PageWithToolbar::Apply)->setText(QStringLiteral("Готово"));
    footerButton(PageWithToolbar::Reset)->setText(QStringLiteral("Сбросить"));
}

void ClipPropertiesWidget::applyStyle()
{
    PageWithToolbar::applyStyle();
    if (!d)
        return;
    // These two pages are styled separately because the map below holds only the editors made by
    // createEditor.
    d->textPage->applyStyle();
    d->filtersPage->applyStyle();
    for (PropertyEditor *editor : qAsConst(d->editors))
        editor->applyStyle();
}

// Answers an empty list for a property without an editor; the panel keeps ownership of the
// editors.
QList<PropertyEditor *> ClipPropertiesWidget::editors(const QString &property) const
{
    return d->editors.values(property);
}

QWidget *ClipPropertiesWidget::page(int page) const
{
    // Null for an id that has no page.
    return d->pages.value(page);
}

PrivateTextPage *ClipPropertiesWidget::textPage() const
{
    return d->textPage;
}
