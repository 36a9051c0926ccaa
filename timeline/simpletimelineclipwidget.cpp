/*
 * Builds and runs the tile of one clip: a picture tile with property and transition buttons, or an
 * audio strip with a move handle and a popup for when its label does not fit. The constructor
 * picks the kind from the clip's type. User actions mostly leave as signals (a property change, a
 * page to open, a click), while crop choices go straight to the document. Changes come back
 * through onClipPropertyChanged, which refreshes buttons and cached labels. A picture tile's
 * buttons can be dropped and rebuilt by setPartsShown, so code using one tests it for null first.
 */
#include "timeline/simpletimelineclipwidget.h"

#include "document/clipproperties.h"
#include "document/croplogic.h"
#include "document/idocumenthost.h"
#include "document/propertyfunctions.h"
#include "document/transitioninfo.h"
#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"
#include "properties/croppopupbutton.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopup.h"
#include "properties/motionpopupbutton.h"
#include "timeline/audiomovehandle.h"
#include "timeline/audiopopup.h"
#include "timeline/simpletimelineclipwidgetprivate.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "uilib/cicon.h"
#include "uilib/ciconrepo.h"
#include "uilib/events/ceventmouse.h"
#include "uilib/events/ceventtip.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/style/cpalette.h"
#include "widgets/slidebutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMenuItemStyle = 16;
constexpr int kPropertyButtonStyle = 1063;
constexpr int kDurationButtonStyle = 1039;
constexpr int kLibraryTitleRole = 258;
constexpr int kReopenDelayMs = 1000;
constexpr int kHoverPollMs = 100;
const char kTrackRowClass[] = "SimpleTimelineTrackWidget";

// The page requests travel queued to the panel.
const int kPageRequestTypes =
    (qRegisterMetaType<DocClipPtr>("DocClipPtr"), qRegisterMetaType<UiEnums::Page>("UiEnums::Page"));

// For example 1.7777 and 1.7778 differ, as 0.0001 times 1e12 far exceeds 1.7777, while two results
// that part in the last bit of a double do not. A NaN makes the inner comparison false and so
// counts as different.
bool differs(double a, double b)
{
    // Qt's fuzzy rule: equal when the difference is at most a 10^12th of the smaller magnitude.
    return !(std::min(std::fabs(a), std::fabs(b)) >= std::fabs(a - b) * 1e12);
}

// The flag tells a property that is absent from one holding an empty list: callers skip the first,
// while the second is passed on and clears what was there.
QStringList stringListOf(const QVariant &value, bool *ok)
{
    *ok = value.isValid() && value.canConvert<QStringList>();
    return *ok ? value.toStringList() : QStringList();
}

} // namespace

const QString SimpleTimelineClipWidget::SilenceItemUuid = QStringLiteral("5f181365-5301-4242-bbef-cdbcc8b25da2");

// The order of steps matters: document and clip are stored before the builders read them, and
// updateStyle and retranslate run after the builders, because they set the step of the handle and
// the tooltips of buttons that must exist by then.
SimpleTimelineClipWidget::SimpleTimelineClipWidget(Document *document, const DocClipPtr &clip, QWidget *parent,
                                                   QWidget *transitionParent, Parts parts)
    : AbstractClipWidget(parent)
    , d(std::make_unique<Private>())
{
    // The value means nothing; what counts is its initialiser, which registers the two argument
    // types. Qt has to copy the arguments of a queued signal and can do so only for types it
    // knows.
    Q_UNUSED(kPageRequestTypes)
    if (parent && parent->inherits(kTrackRowClass))
        d->trackRow = parent;
    d->document = document;
    d->clip = clip;
    setDevicePixelRatio(devicePixelRatioF());

    switch (d->clipType()) {
    case Enums::VideoClip:
    case Enums::PhotoClip:
    case Enums::ColorClip:
        // The transition button is given a parent of its own choosing; without one from the caller
        // it gets the tile's parent, and a tile without a parent serves itself.
        if (!transitionParent)
            transitionParent = parent ? parent : this;
        d->transitionParent = transitionParent;
        d->partsShown = parts == WithParts;
        if (!d->partsShown)
            setCloseButtonAllowed(false);
        buildPictureTile();
        d->speed = speed();
        // A colour clip is left out, so its double click asks for no page.
        if (d->clipType() != Enums::ColorClip)
            connect(this, &AbstractClipWidget::doubleClicked, this, [this] { requestPage(UiEnums::Prop_General); });
        break;
    case Enums::AudioClip:
        buildAudioTile();
        break;
    default:
        break;
    }

    QSizePolicy policy(QSizePolicy::Fixed, isPictureTile() ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    // A picture tile without its parts is hidden but keeps its place in the row.
    policy.setRetainSizeWhenHidden(isPictureTile());
    setSizePolicy(policy);
    if (isPictureTile() && !d->partsShown)
        setVisible(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &SimpleTimelineClipWidget::openContextMenu);
    updateStyle();
    retranslate();
    if (d->fileMissing() && d->durationButton)
        d->durationButton->setEnabled(false);
    installEventFilter(new CEventTip(this, [this](const QPoint &pos) { return toolTipText(pos); }));
}

SimpleTimelineClipWidget::~SimpleTimelineClipWidget()
{
    // The popup is a child window of this tile; its copy must not call back into a tile half gone.
    delete d->audioPopup;
}

void SimpleTimelineClipWidget::buildPictureTile()
{
    setTileKind(PictureTile);
    // Connected here rather than in buildPictureParts, which runs again whenever the parts come
    // back and would add a further connection each time. While the parts are away updateCropButton
    // returns at its first test.
    if (d->document)
        connect(d->document, &Document::aspectRatioChanged, this, &SimpleTimelineClipWidget::updateCropButton);
    bool ok = false;
    const QStringList list = stringListOf(d->clip->property(PropertyKeys::TextEffects), &ok);
    if (ok)
        setTextClips(list);
    if (d->partsShown)
        buildPictureParts();
}

// Can run several times in a tile's life. It reads effects and transition from the clip itself,
// because setMotionEffects and setVideoEffects ignore what they are told while the parts are away.
void SimpleTimelineClipWidget::buildPictureParts()
{
    updateCropButton();
    bool ok = false;
    QStringList list = stringListOf(d->clip->property(PropertyKeys::MotionEffects), &ok);
    if (ok)
        setMotionEffects(list);
    list = stringListOf(d->clip->property(PropertyKeys::VideoEffects), &ok);
    if (ok)
        setVideoEffects(list);

    d->transitionButton = new SimpleTimelineTransitionButton(this, d->transitionParent);
    updateTransitionButton();
    connect(d->transitionButton, &SimpleTimelineTransitionButton::transitionClicked, this, [this](const QString &uuid) {
        emit changeClipPropertyRequest(clipUuid(), QString(PropertyKeys::RightTransition), uuid);
    });
    // Same signal as for a single transition, but with an empty clip uuid, which stands for
    // applying it to all clips.
    connect(d->transitionButton, &SimpleTimelineTransitionButton::applyToAllClicked, this, [this](const QString &uuid) {
        emit changeClipPropertyRequest(QString(), QString(PropertyKeys::RightTransition), uuid);
    });
    connect(d->transitionButton, &SimpleTimelineTransitionButton::previewClicked, this,
            &SimpleTimelineClipWidget::transitionPreviewClicked);
    // Replays the last setTransitionButtonShown, which may have come while there was no button to
    // show or hide.
    d->transitionButton->setShown(d->transitionShown);
    if (d->clipType() != Enums::VideoClip) {
        d->durationButton = new DurationPopupButton(kDurationButtonStyle, "", this);
        d->durationButton->setClip(d->clip);
        connect(d->durationButton, &CButton::toggled, this, &SimpleTimelineClipWidget::checkOnButtonToggle);
        connect(d->durationButton, &DurationPopupButton::changeClipPropertyRequest, this,
                &SimpleTimelineClipWidget::changeClipPropertyRequest);
        if (d->fileMissing())
            d->durationButton->setEnabled(false);
        // Made on a tile already shown (it comes near the view), a child shows only when told.
        d->durationButton->show();
    }
}

void SimpleTimelineClipWidget::setPartsShown(bool shown)
{
    if (!isPictureTile() || shown == d->partsShown)
        return;
    // Set before the parts are built: updateCropButton, setMotionEffects and setVideoEffects
    // return at once while this is false, and the tile would come back without those buttons.
    d->partsShown = shown;
    if (shown) {
        setVisible(true);
        buildPictureParts();
        setCloseButtonAllowed(true);
        // New buttons start without the fade the old ones had. setButtonsFade takes a progress,
        // not an opacity, so a remembered opacity of 0.3 is passed as 0.7 and comes out as 0.3
        // again.
        if (d->buttonsOpacity != 1.0)
            setButtonsFade(1.0 - d->buttonsOpacity);
        retranslateParts();
        // The duration label is the button's now (or again the painted one).
        dropDurationLabel();
        update();
        return;
    }
    // Gone at once, not later: a tile scrolled past must cost nothing at the next paint.
    delete d->cropButton;
    // The pointers are not reset here, yet later code tests them for null before building anew, so
    // their type has to clear itself when the button dies. A plain pointer in its place would
    // dangle.
    delete d->motionButton;
    delete d->filterButton;
    delete d->durationButton;
    delete d->transitionButton;
    setCloseButtonAllowed(false);
    dropDurationLabel();
    // Hidden, it is not asked to paint, nor weighed against its siblings when the storyboard is shown.
    setVisible(false);
}

// Audio strips have no parts that come and go, so for them the answer is true.
bool SimpleTimelineClipWidget::arePartsShown() const
{
    return !isPictureTile() || d->partsShown;
}

// The filter button is left out on purpose of the list: a click on it asks for a page instead of
// toggling it. The transition button counts in two ways, when it is checked itself or when its
// preview button is visible.
bool SimpleTimelineClipWidget::isPartOpen() const
{
    for (CButton *button :
         {static_cast<CButton *>(d->cropButton.data()), static_cast<CButton *>(d->motionButton.data()),
          static_cast<CButton *>(d->durationButton.data()), static_cast<CButton *>(d->transitionButton.data())}) {
        if (button && button->isChecked())
            return true;
    }
    if (d->transitionButton) {
        const SlideButton *preview = d->transitionButton->previewButton();
        if (preview && preview->isVisible())
            return true;
    }
    return false;
}

void SimpleTimelineClipWidget::buildAudioTile()
{
    setTileKind(AudioTile);
    d->loop = d->clip->property(PropertyKeys::Loop).toBool();
    d->silence = d->clip->libUuid() == SilenceItemUuid;
    // Disabling the strip is what keeps a silence clip passive: showAudioPopup and the press
    // handling both stop at a disabled tile.
    setEnabled(!d->silence);
    // The two timers differ in kind. This one runs once for a second and blocks the popup from
    // reopening while active; the poll timer repeats ten times a second for as long as the popup
    // exists.
    d->reopenTimer.setSingleShot(true);
    d->reopenTimer.setInterval(kReopenDelayMs);
    d->hoverPollTimer.setInterval(kHoverPollMs);
    connect(&d->hoverPollTimer, &QTimer::timeout, this, &SimpleTimelineClipWidget::checkAudioPopupHover);
    d->moveHandle = new AudioMoveHandle(this);
    connect(this, &AbstractClipWidget::hovered, this, &SimpleTimelineClipWidget::showAudioPopup);
    connect(this, &AbstractClipWidget::doubleClicked, this, [this] { requestPage(UiEnums::Prop_Audio); });
}

// Queries.

DocClipPtr SimpleTimelineClipWidget::clip() const
{
    return d->clip;
}

QString SimpleTimelineClipWidget::clipUuid() const
{
    return d->clip ? d->clip->uuid() : QString();
}

QString SimpleTimelineClipWidget::libUuid() const
{
    return d->clip ? d->clip->libUuid() : QString();
}

Time SimpleTimelineClipWidget::clipPos() const
{
    return d->clip ? d->clip->clipPos() : Time();
}

Time SimpleTimelineClipWidget::clipDuration() const
{
    return d->clip ? d->clip->clipDuration() : Time();
}

Time SimpleTimelineClipWidget::clipEnd() const
{
    return d->clip ? d->clip->clipEnd() : Time();
}

// Falls back to 1.0 both when the property is absent and when it does not convert to a number, as
// the flag stays or turns false in either case.
double SimpleTimelineClipWidget::speed() const
{
    if (!d->clip)
        return 1.0;
    const QVariant value = d->clip->property(PropertyKeys::Speed);
    bool ok = false;
    const double speed = value.isValid() ? value.toDouble(&ok) : 1.0;
    return ok ? speed : 1.0;
}

// A looped sound fills the whole timeline, so its visible part runs from 0 to the document's
// graphical duration, whatever the clip's own position and trims say.
Time SimpleTimelineClipWidget::visibleStart() const
{
    if (d->loop)
        return Time(0);
    return d->clip ? d->clip->visibleStart() : Time();
}

Time SimpleTimelineClipWidget::visibleEnd() const
{
    if (d->loop)
        return d->document ? d->document->graphicalDuration() : Time();
    return d->clip ? d->clip->visibleEnd() : Time();
}

bool SimpleTimelineClipWidget::isLoop() const
{
    return d->loop;
}

QWidget *SimpleTimelineClipWidget::cropButton() const
{
    return d->cropButton;
}

QWidget *SimpleTimelineClipWidget::motionButton() const
{
    return d->motionButton;
}

QWidget *SimpleTimelineClipWidget::filterButton() const
{
    return d->filterButton;
}

QWidget *SimpleTimelineClipWidget::durationButton() const
{
    return d->durationButton;
}

QWidget *SimpleTimelineClipWidget::transitionButton() const
{
    return d->transitionButton;
}

QWidget *SimpleTimelineClipWidget::moveHandle() const
{
    return d->moveHandle;
}

QWidget *SimpleTimelineClipWidget::audioPopup() const
{
    return d->audioPopup;
}

QRect SimpleTimelineClipWidget::durationLabelRect() const
{
    return d->durationLabelRect;
}

bool SimpleTimelineClipWidget::durationLabelFits() const
{
    return d->durationLabelFits;
}

int SimpleTimelineClipWidget::thumbnailState() const
{
    return d->lastThumbState;
}

QRect SimpleTimelineClipWidget::editTextRect() const
{
    return d->editTextRect;
}

QWidget *SimpleTimelineClipWidget::contextMenu() const
{
    return d->contextMenu;
}

// Handed out so that AudioPopup can start it when a key closes the popup; showAudioPopup refuses
// to open while it runs.
QTimer *SimpleTimelineClipWidget::audioPopupReopenTimer() const
{
    return &d->reopenTimer;
}

QTimer *SimpleTimelineClipWidget::audioPopupHoverPollTimer() const
{
    return &d->hoverPollTimer;
}

// Commands of the timeline widget.

void SimpleTimelineClipWidget::onClipPropertyChanged(const QString &name, const QVariant &value)
{
    // This test and the next stand outside the chain below because one name may need several
    // reactions: a crop or duration property can also have its own branch there.
    if (isCropProperty(name))
        updateCropButton();
    if (isDurationProperty(name)) {
        dropDurationLabel();
        update();
    }
    if (name == PropertyKeys::TextEffects) {
        setTextClips(value.toStringList());
    } else if (name == PropertyKeys::MotionEffects) {
        setMotionEffects(value.toStringList());
    } else if (name == PropertyKeys::VideoEffects) {
        setVideoEffects(value.toStringList());
    } else if (name == PropertyKeys::LeftTrimSize) {
        update();
    } else if (name == PropertyKeys::RightTransition) {
        // The new value is not used: updateTransitionButton reads the transition from the clip, so
        // the clip must already hold it when this is called.
        updateTransitionButton();
    } else if (name == PropertyKeys::Loop) {
        d->loop = value.toBool();
        dropDurationLabel();
        // Turning the loop on hides the handle at once. Turning it off changes nothing yet, since
        // the label rectangle was just emptied and updateMoveHandle waits until it has been
        // measured again.
        updateMoveHandle();
        update();
    } else if (name == PropertyKeys::Speed) {
        bool ok = false;
        const double speed = value.toDouble(&ok);
        // The same fallback as in speed(): a value that is no number counts as normal speed. The
        // label drawn for the old speed is dropped with it.
        d->speed = ok ? speed : 1.0;
        d->speedLabel = QPixmap();
        update();
    } else if (name == PropertyKeys::Reverse) {
        update();
    }
}

void SimpleTimelineClipWidget::onDocumentDurationChanged()
{
    // Other clips keep their own length; a looped one takes its visible end from the document, so
    // its label is out of date now.
    if (!d->loop)
        return;
    dropDurationLabel();
    update();
}

// The empty rectangle doubles as the mark "not measured yet" that updateMoveHandle looks for.
// Whether the label fits keeps its last answer until the next measurement.
void SimpleTimelineClipWidget::dropDurationLabel()
{
    d->durationLabel = QPixmap();
    d->durationLabelRect = QRect();
}

// Progress 0 leaves the buttons opaque and 1 makes them vanish; 0.25 gives an opacity of 0.75. The
// opacity is kept even when no button exists, so that setPartsShown can apply it to buttons built
// later. The duration button does not take part.
void SimpleTimelineClipWidget::setButtonsFade(double progress)
{
    const double opacity = 1.0 - progress;
    d->buttonsOpacity = opacity;
    for (CButton *button : {static_cast<CButton *>(d->cropButton.data()),
                            static_cast<CButton *>(d->motionButton.data()), d->filterButton.data()}) {
        if (button) {
            button->setOpacity(opacity);
            button->update();
        }
    }
    if (d->transitionButton)
        d->transitionButton->setFade(opacity);
}

void SimpleTimelineClipWidget::setTransitionButtonShown(bool shown)
{
    // Kept apart from the button because it outlives it: selectionHandles and a later
    // buildPictureParts read it.
    d->transitionShown = shown;
    if (d->transitionButton)
        d->transitionButton->setShown(shown);
}

void SimpleTimelineClipWidget::raiseTransitionButton()
{
    if (d->transitionButton)
        d->transitionButton->raiseWithPreview();
}

bool SimpleTimelineClipWidget::movesByDrag() const
{
    // The row reorders its tiles by drags; a looped sound's one strip has no place to go.
    return d->trackRow && !d->loop;
}

// The answer is a pair of bits: 1 when the tile stands at x 32 or further right, 2 when its
// transition button is to be shown. A tile at x 0 with the transition shown gives 2, the same tile
// at x 200 gives 3.
int SimpleTimelineClipWidget::selectionHandles() const
{
    if (!isPictureTile())
        return 0;
    int handles = 0;
    if (x() >= 32)
        handles |= 1;
    if (d->transitionShown)
        handles |= 2;
    return handles;
}

QRect SimpleTimelineClipWidget::closeButtonRect() const
{
    if (!isAudioTile())
        return AbstractClipWidget::closeButtonRect();
    if (d->silence)
        return QRect();
    // On a strip the close button takes the place of the duration label, so the label has to be
    // measured before its rectangle is used. The cast is needed because measuring updates cached
    // state in a const query.
    const_cast<SimpleTimelineClipWidget *>(this)->updateDurationLabel();
    return d->durationLabelFits ? d->durationLabelRect : QRect();
}

// Theme and texts.

void SimpleTimelineClipWidget::updateStyle()
{
    AbstractClipWidget::updateStyle();
    Cpalette *palette = Cpalette::current();
    if (!palette)
        return;
    d->pictureMargins = palette->margins(1002);
    d->pictureSize = palette->defaultSize(1007);
    d->audioSize = palette->defaultSize(1006);
    d->tileSpacing = palette->metric(1051);
    d->badgeRadius = palette->metric(1001);
    d->badgeBackground = palette->color(1007);
    d->badgeIcon = palette->color(1008);
    if (isPictureTile()) {
        d->buttonMargins = palette->margins(1001);
        d->spacing = palette->metric(1002);
    }
    if (isAudioTile()) {
        d->titleColor = palette->color(1022);
        d->titleFont = QFont(QStringLiteral("Tahoma"));
        d->titleFont.setPixelSize(palette->metric(1064));
        d->titleFont.setWeight(50);
        d->audioTextMargins = palette->margins(1020);
        d->audioGridMargins = palette->margins(1021);
        d->loopGap = palette->metric(1049);
        d->spacing = palette->metric(1002);
        if (d->moveHandle) {
            // One step is the distance between neighbouring picture tiles, so the strip snaps to
            // their edges: a width of 100 and a spacing of 4 give 104. Both values must be read
            // from the theme before this.
            d->moveHandle->setMoveStep(d->pictureSize.width() + d->tileSpacing);
            d->moveHandle->setSnapDistance(palette->metric(1059));
        }
    }
    switch (d->clipType()) {
    case Enums::VideoClip:
        d->background = palette->color(1003);
        break;
    case Enums::AudioClip:
        d->background = palette->color(1005);
        break;
    case Enums::PhotoClip:
        d->background = palette->color(1004);
        break;
    default:
        d->background = palette->color(1002);
        break;
    }
    // Margins and spacing may have changed, so the buttons are placed again, and the cached labels
    // go because they were drawn in the old style.
    layoutPropertyButtons();
    dropDurationLabel();
    d->speedLabel = QPixmap();
    update();
}

void SimpleTimelineClipWidget::retranslate()
{
    AbstractClipWidget::retranslate();
    d->title.clear();
    if (d->clip) {
        // The document's own library is asked first and the host's model for this clip type
        // second. If neither knows the item, the invalid value turns into an empty title.
        QVariant title;
        if (d->document && d->document->libraryModel())
            title = d->document->libraryModel()->dataByUuid(d->clip->libUuid(), kLibraryTitleRole);
        if (!title.isValid() && IDocumentHost::instance())
            title = IDocumentHost::instance()->modelData(d->clip->type(), d->clip->libUuid(), kLibraryTitleRole);
        d->title = title.toString();
    }
    retranslateParts();
    update();
}

// Separate from retranslate so that setPartsShown can give rebuilt buttons their tooltips without
// looking the title up again.
void SimpleTimelineClipWidget::retranslateParts()
{
    if (d->motionButton)
        d->motionButton->setToolTip(QStringLiteral("Изменить анимацию"));
    if (d->filterButton)
        d->filterButton->setToolTip(QStringLiteral("Изменить фильтр"));
    if (d->cropButton)
        d->cropButton->updateToolTip();
    if (d->durationButton)
        d->durationButton->setToolTip(QStringLiteral("Изменить длительность"));
    if (d->transitionButton) {
        d->transitionButton->setToolTip(QStringLiteral("Сменить переход"));
        d->transitionButton->setPreviewToolTip(QStringLiteral("Предпросмотр перехода"));
    }
    if (hasCloseButton())
        setCloseButtonToolTip(QStringLiteral("Удалить с таймлайна"));
}

// Property buttons.

void SimpleTimelineClipWidget::updateCropButton()
{
    // Returning here leaves an existing button as it is. It covers tiles without parts, types that
    // cannot be cropped, missing files and a tile without a document to give the frame's aspect.
    if (!d->partsShown || !d->clip || !isCroppableClipType(d->clip->type()) || d->fileMissing() || !d->document)
        return;
    const double frameAspect = d->document->aspectRatio();
    const CropLogic::CropState state = CropLogic::cropState(d->clip, frameAspect);
    // The button appears when there is something to decide: a custom crop, or a picture shaped
    // unlike the frame. A 4:3 photo (1.333) in a 16:9 project (1.778) gets one, a 16:9 photo with
    // a plain preset does not.
    const bool wanted = state.preset == CropLogic::Custom ||
                        (state.preset != CropLogic::Invalid && differs(state.sourceAspect, frameAspect));
    if (!wanted) {
        if (d->cropButton) {
            d->cropButton->hide();
            // Deleted later, so that a button whose own signal led here can finish emitting. The
            // pointer is cleared by hand because the object lives on for a moment and
            // layoutPropertyButtons would still keep a place for it.
            d->cropButton->deleteLater();
            d->cropButton = nullptr;
            layoutPropertyButtons();
        }
        return;
    }
    if (!d->cropButton) {
        d->cropButton = new CropPopupButton(this);
        d->cropButton->show();
        layoutPropertyButtons();
        connect(d->cropButton, &CButton::clicked, this, [this] {
            if (!isChecked())
                emit clicked();
        });
        connect(d->cropButton, &CropPopupButton::presetClicked, this,
                [this](CropLogic::CropPreset preset) { onCropPresetClicked(preset); });
        // An empty clip uuid makes the document apply the preset to all clips instead of this one.
        connect(d->cropButton, &CropPopupButton::applyToAllClicked, this, [this](CropLogic::CropPreset preset) {
            if (d->document)
                Document::applyCropPreset(d->document, QString(), preset);
        });
    }
    // The second argument tells which is wider: a frame of 1.778 over a source of 1.333 passes 1,
    // a source as wide as the frame or wider passes 2.
    d->cropButton->setCropPreset(state.preset, frameAspect > state.sourceAspect ? 1 : 2);
}

void SimpleTimelineClipWidget::onCropPresetClicked(int preset)
{
    if (!d->document || !d->clip)
        return;
    if (preset != CropLogic::Custom) {
        Document::applyCropPreset(d->document, clipUuid(), CropLogic::CropPreset(preset));
        return;
    }
    // A custom crop needs strategy 1 set before the page is asked for. A missing property reads as
    // 0 and is written too; one that is already 1 is left alone, which spares the document a
    // change.
    const QVariant strategy = d->clip->property(PropertyKeys::FrameScaleStrategy);
    if (strategy.toInt() != 1)
        d->document->setClipProperty(clipUuid(), QString(PropertyKeys::FrameScaleStrategy), 1, Enums::DontMerge);
    requestPage(UiEnums::Prop_Crop);
}

void SimpleTimelineClipWidget::setTextClips(const QStringList &uuids)
{
    // Cleared first, so that an empty list, a missing file or an absent document leaves the tile
    // without a text clip. Of several uuids the first is used.
    d->textClip.reset();
    if (uuids.isEmpty() || d->fileMissing() || !d->document)
        return;
    d->textClip = d->document->clip(uuids.first());
    if (d->textClip)
        return;
    // The text clip may be added to the document right after the clip that names it.
    const QString uuid = uuids.first();
    // One more try, on the next turn of the event loop. With the tile as context object the call
    // is dropped if the tile is destroyed before then; if the clip is still absent, the tile stays
    // without text.
    QTimer::singleShot(0, this, [this, uuid] {
        d->textClip = d->document ? d->document->clip(uuid) : DocClipPtr();
        update();
    });
}

void SimpleTimelineClipWidget::setMotionEffects(const QStringList &uuids)
{
    if (!d->partsShown)
        return; // read from the clip when the tile takes its buttons
    // An empty list removes the button, as does a missing file. The pointer is cleared before the
    // layout runs, so the remaining buttons close the gap at once.
    if (uuids.isEmpty() || d->fileMissing()) {
        if (d->motionButton) {
            d->motionButton->deleteLater();
            d->motionButton = nullptr;
            layoutPropertyButtons();
        }
        return;
    }
    if (!d->motionButton) {
        d->motionButton = new MotionPopupButton(kPropertyButtonStyle, ":/svg/filters-12x20.svg", this);
        d->motionButton->setClip(d->document, d->clip);
        d->motionButton->show();
        d->motionButton->setToolTip(QStringLiteral("Изменить анимацию"));
        layoutPropertyButtons();
        // Opening the button on an unselected tile selects the tile as well, through
        // checkOnButtonToggle.
        connect(d->motionButton, &CButton::toggled, this, &SimpleTimelineClipWidget::checkOnButtonToggle);
        connect(d->motionButton, &MotionPopupButton::changeClipPropertyRequest, this,
                &SimpleTimelineClipWidget::changeClipPropertyRequest);
    }
    // Outside the block above because an existing button is reused when the effect changes, and
    // its icon has to follow.
    d->motionButton->setIcon(MotionPopup::iconPathForEffect(d->motionButton->currentMotionEffect()));
}

void SimpleTimelineClipWidget::setVideoEffects(const QStringList &uuids)
{
    if (!d->partsShown)
        return;
    if (uuids.isEmpty() || d->fileMissing()) {
        if (d->filterButton) {
            d->filterButton->deleteLater();
            d->filterButton = nullptr;
            layoutPropertyButtons();
        }
        return;
    }
    // Nothing to refresh on an existing button: its icon is the same for every filter.
    if (d->filterButton)
        return;
    d->filterButton = new CButton(kPropertyButtonStyle, QStringLiteral(":/svg/filters-12x20.svg"), this);
    d->filterButton->show();
    d->filterButton->setToolTip(QStringLiteral("Изменить фильтр"));
    connect(d->filterButton, &CButton::clicked, this, [this] {
        // The click goes out first, so the tile can be selected before the page for it is
        // requested.
        emit clicked();
        requestPage(UiEnums::Prop_Filters);
    });
    layoutPropertyButtons();
}

void SimpleTimelineClipWidget::updateTransitionButton()
{
    if (!d->clip || !d->transitionButton)
        return;
    const TransitionInfo info = d->clip->property(PropertyKeys::RightTransition).value<TransitionInfo>();
    QString uuid;
    // The transition is itself a clip of the document: libUuid finds that clip, and the clip's own
    // library uuid is what the button shows. A zero duration or a clip that is not found leaves
    // the uuid empty, for no transition.
    if (!info.dur.isZero() && d->document) {
        if (const DocClipPtr transition = d->document->clip(info.libUuid))
            uuid = transition->libUuid();
    }
    d->transitionButton->setTransition(uuid);
}

void SimpleTimelineClipWidget::layoutPropertyButtons()
{
    if (!isPictureTile())
        return;
    // The buttons are laid from the right edge to the left, and a missing one takes no room. In a
    // tile 176 wide with a right margin of 8, spacing 4 and buttons 24 wide, they land at x 144,
    // 116 and 88; without the second, the third moves to 116.
    int right = width() - d->buttonMargins.right();
    const int bottom = height() - d->buttonMargins.bottom();
    for (CButton *button : {static_cast<CButton *>(d->cropButton.data()),
                            static_cast<CButton *>(d->motionButton.data()), d->filterButton.data()}) {
        if (!button)
            continue;
        // The theme gives these buttons a fixed size larger than their icon's hint.
        const QSize size = button->size();
        button->move(right - size.width(), bottom - size.height());
        right -= size.width() + d->spacing;
    }
}

void SimpleTimelineClipWidget::checkOnButtonToggle(bool checked)
{
    // Closing the button changes nothing, and a tile already selected is not clicked again. It is
    // checked before the signal, so receivers find it selected.
    if (checked && !isChecked()) {
        setChecked(true);
        emit clicked();
    }
}

// The common gate for page requests from buttons, menu, double clicks and text: a clip whose file
// is missing opens no page.
void SimpleTimelineClipWidget::requestPage(UiEnums::Page page)
{
    if (d->clip && !d->fileMissing())
        emit showPropertyPageRequest(d->clip, page);
}

// Tooltip and menu.

QString SimpleTimelineClipWidget::toolTipText(const QPoint &pos) const
{
    // The first match wins: the text area under the cursor, then the path of a missing file, then
    // the full title if the tile had to shorten it.
    if (!d->editTextRect.isEmpty() && d->editTextRect.contains(pos))
        return QStringLiteral("Редактировать текст");
    if (d->fileMissing())
        return QStringLiteral("%1:\n%2").arg(missingFileText(), QDir::toNativeSeparators(d->clip->filePath()));
    if (d->titleElided)
        return d->title;
    return QString();
}

// audioContentWidth measures this same text, so the popup's copy makes room for the missing-file
// prefix too.
QString SimpleTimelineClipWidget::titleText() const
{
    if (!d->fileMissing())
        return d->title;
    if (d->title.isEmpty())
        return missingFileText();
    return missingFileText() + QStringLiteral(": ") + d->title;
}

void SimpleTimelineClipWidget::openContextMenu()
{
    if (!d->clip)
        return;
    // The tile is selected before the menu opens, so the actions concern the clip the user sees
    // marked.
    if (!isChecked())
        emit clicked();
    // The tile must be the menu's parent: checkAudioPopupHover recognises a menu opened from the
    // popup's copy by it and keeps the popup open.
    auto *menu = new CWindowMenu(Qt::Vertical, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString uuid = clipUuid();
    if (!d->fileMissing()) {
        if (isAudioTile()) {
            // Taken when the menu opens, so the action does what its label says even if the loop
            // state changes in the meantime.
            const bool loop = d->loop;
            menu->addAction(
                QStringLiteral(":/svg/loop-16.svg"),
                loop ? QStringLiteral("Не зацикливать аудио") : QStringLiteral("Зацикливать аудио"),
                [this, uuid, loop] { emit changeClipPropertyRequest(uuid, QString(PropertyKeys::Loop), !loop); },
                kMenuItemStyle);
        }
        if (d->clip->durationFromTrims()) {
            menu->addAction(
                QStringLiteral(":/svg/trim-16.svg"), QStringLiteral("Обрезать"),
                [this] { requestPage(UiEnums::Prop_Trim); }, kMenuItemStyle);
        }
        // A looped sound already fills the timeline, so no copy is offered.
        if (!d->loop) {
            menu->addAction(
                QStringLiteral(":/svg/duplicate.svg"), QStringLiteral("Создать копию"),
                [this, uuid] { emit changeClipPropertyRequest(uuid, QStringLiteral("DuplicateHelper"), QVariant()); },
                kMenuItemStyle);
        }
    }
    // Outside the test above, so a clip whose file is missing can still be removed.
    menu->addAction(
        QStringLiteral(":/svg/trash.svg"), QStringLiteral("Удалить с таймлайна"), [this] { emit closeClicked(); },
        kMenuItemStyle);
    d->contextMenu = menu;
    menu->showAtCursor();
}

// Mouse and keys.

void SimpleTimelineClipWidget::mousePressEvent(QMouseEvent *event)
{
    AbstractClipWidget::mousePressEvent(event);
    // Accepted in each case, so the press does not travel on to the parent widget.
    event->accept();
    const bool rowEnabled = !d->trackRow || d->trackRow->isEnabled();
    // A drag may start from a plain left press alone: not with a second button held, not in a
    // disabled row, and not from a double click, which QWidget's default handler passes on as a
    // press.
    if (!isEnabled() || !rowEnabled || event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton ||
        event->type() == QEvent::MouseButtonDblClick)
        return;
    // A press on the text opens its page and returns, so it cannot also start a drag.
    if (!d->editTextRect.isEmpty() && d->editTextRect.contains(event->pos())) {
        requestPage(UiEnums::Prop_Text);
        return;
    }
    QWidget *row = d->trackRow;
    QPoint p = row ? mapTo(row, event->pos()) : event->pos();
    if (auto *popup = qobject_cast<AudioPopup *>(window())) {
        // Inside an audio popup, another popup lying above it, such as a menu, is closed before
        // the drag begins.
        QWidget *active = QApplication::activePopupWidget();
        if (active && active != popup)
            active->close();
        if (SimpleTimelineClipWidget *owner = popup->owner()) {
            // The press is handed to the row as if made on the strip itself. Its centre is used
            // because the copy is wider than the strip and a point in it may have no counterpart
            // there.
            row = owner->d->trackRow;
            p = row ? owner->mapTo(row, owner->rect().center()) : owner->rect().center();
        }
    }
    // The row starts a drag of the tile once the mouse has moved far enough.
    if (row)
        QMetaObject::invokeMethod(row, "beginPress", Q_ARG(QPoint, p));
}

void SimpleTimelineClipWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of the double click has already told the row of a possible drag, so that is
    // called off before the base class acts. The method is called by name, as the row is known
    // here as a plain QWidget; renaming it there would break this without a compile error.
    if (d->trackRow)
        QMetaObject::invokeMethod(d->trackRow, "cancelDrag");
    AbstractClipWidget::mouseDoubleClickEvent(event);
}

void SimpleTimelineClipWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The cursor is changed only when the mouse crosses the border of the text, not on each move.
    // Unsetting it gives the tile back the cursor of its parent.
    const bool overText = !d->editTextRect.isEmpty() && d->editTextRect.contains(event->pos());
    if (overText && (!testAttribute(Qt::WA_SetCursor) || cursor().shape() != Qt::PointingHandCursor))
        setCursor(Qt::PointingHandCursor);
    else if (!overText && testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    AbstractClipWidget::mouseMoveEvent(event);
}

void SimpleTimelineClipWidget::keyPressEvent(QKeyEvent *event)
{
    // The handle is asked first. Escape is taken only while a drag runs; at other times it falls
    // through to QWidget, which leaves it for the parent.
    if (d->moveHandle) {
        if (d->moveHandle->forwardModifierKey(event)) {
            event->accept();
            return;
        }
        if (d->moveHandle->isDragging() && event->matches(QKeySequence::Cancel)) {
            d->moveHandle->endDrag();
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Delete)) {
        emit closeClicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SimpleTimelineClipWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (d->moveHandle && d->moveHandle->forwardModifierKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Geometry.

QSize SimpleTimelineClipWidget::sizeHint() const
{
    if (isPictureTile())
        return d->pictureSize;
    if (isAudioTile())
        return d->audioSize;
    return QWidget::minimumSizeHint();
}

QSize SimpleTimelineClipWidget::minimumSizeHint() const
{
    // A picture tile keeps its width but may shrink to a quarter of its height, 100 to 25 for
    // example.
    if (isPictureTile())
        return QSize(d->pictureSize.width(), d->pictureSize.height() / 4);
    // A strip is as wide as its sound is long, so the layout may take it down to one pixel.
    if (isAudioTile())
        return QSize(1, d->audioSize.height());
    return QWidget::minimumSizeHint();
}

void SimpleTimelineClipWidget::showEvent(QShowEvent *event)
{
    d->durationLabelRect = QRect();
    AbstractClipWidget::showEvent(event);
}

void SimpleTimelineClipWidget::resizeEvent(QResizeEvent *event)
{
    // Where the label goes, and whether it fits, depends on the size. The drawn label is kept, as
    // its text does not change.
    d->durationLabelRect = QRect();
    AbstractClipWidget::resizeEvent(event);
    if (isPictureTile())
        layoutPropertyButtons();
}

void SimpleTimelineClipWidget::moveEvent(QMoveEvent *event)
{
    AbstractClipWidget::moveEvent(event);
    // The popup is a window and does not follow the tile by itself. It is shifted by the same
    // horizontal distance: a tile going from x 100 to 130 takes a popup at 500 to 530.
    if (d->audioPopup && d->audioPopup->isVisible())
        d->audioPopup->move(d->audioPopup->x() + event->pos().x() - event->oldPos().x(), d->audioPopup->y());
}

// The move handle and the audio popup.

void SimpleTimelineClipWidget::updateMoveHandle()
{
    // A pressed handle is left alone, since hiding it would end the drag in progress.
    if (!d->moveHandle || d->moveHandle->isPressed())
        return;
    if (!d->loop && !d->silence && !d->fileMissing()) {
        // Not measured since the last change, so it is unknown whether the label fits; the handle
        // stays as it is until a later call.
        if (d->durationLabelRect.isEmpty())
            return;
        if (d->durationLabelFits) {
            d->moveHandle->show();
            d->moveHandle->move(0, (contentsRect().height() - d->moveHandle->sizeHint().height()) / 2);
            return;
        }
    }
    // Reached by looped, silent and missing sounds, and by strips too narrow for their label,
    // whose handle is offered in the popup instead.
    d->moveHandle->hide();
}

QSize SimpleTimelineClipWidget::audioContentWidth() const
{
    if (isPictureTile())
        return d->pictureSize;
    if (!isAudioTile())
        return QSize();
    int width = d->audioSize.width();
    const QString text = titleText();
    if (!text.isEmpty()) {
        // The width is a sum of parts: text margins of 8 and 8, a handle of 12, a title of 120, a
        // label of 40 and tile margins of 2 and 2 make 192. An unmeasured label adds nothing.
        width = d->audioTextMargins.left() + d->audioTextMargins.right();
        if (d->moveHandle && !d->fileMissing())
            width += d->moveHandle->sizeHint().width();
        else if (d->loop)
            width +=
                CIconRepo::instance().icon(QStringLiteral(":/svg/loop-20.svg"))->defaultSize().width() + d->loopGap;
        width += QFontMetrics(d->titleFont).horizontalAdvance(text);
        width += d->durationLabelRect.width();
        // The gaps the paint leaves before and after the label (tile margins), so that the copy shows
        // the whole title.
        width += margins().left() + margins().right();
    }
    return QSize(width, d->audioSize.height());
}

void SimpleTimelineClipWidget::showAudioPopup()
{
    // Opens only when the label does not fit, no button is held, the reopen pause is over and this
    // strip has no popup yet. Another strip's audio popup may be open, but a menu or other popup
    // blocks it.
    QWidget *active = QApplication::activePopupWidget();
    if (!isEnabled() || d->durationLabelFits || d->audioPopup || d->audioPopupCopy || d->reopenTimer.isActive() ||
        (active && !qobject_cast<AudioPopup *>(active)) || QApplication::mouseButtons() != Qt::NoButton)
        return;

    // The copy is given the row as parent so that its constructor records it as a tile of that
    // row; the layout below then moves it into the popup.
    auto *copy = new SimpleTimelineClipWidget(d->document, d->clip, d->trackRow);
    d->audioPopupCopy = copy;
    copy->setFixedSize(audioContentWidth());
    // The copy's signals are passed on as the strip's own, so whoever listens to the strip need
    // not know of the copy.
    connect(copy, &AbstractClipWidget::clicked, this, &AbstractClipWidget::clicked);
    connect(copy, &AbstractClipWidget::closeClicked, this, &AbstractClipWidget::closeClicked);
    connect(copy, &SimpleTimelineClipWidget::changeClipPropertyRequest, this,
            &SimpleTimelineClipWidget::changeClipPropertyRequest);
    connect(copy, &SimpleTimelineClipWidget::showPropertyPageRequest, this,
            &SimpleTimelineClipWidget::showPropertyPageRequest);

    auto *popup = new AudioPopup(this);
    popup->addPassThroughWidget(this);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    d->audioPopup = popup;
    popup->installEventFilter(this);
    auto *layout = new QHBoxLayout(popup->contentWidget());
    layout->addWidget(copy);
    // The popup's background depends on whether the strip is selected (see eventFilter), so it is
    // repainted when that may have changed.
    connect(this, &AbstractClipWidget::checkedChanged, popup, [popup] { popup->update(); });
    connect(this, &AbstractClipWidget::clicked, popup, [popup] { popup->update(); });
    popup->showNextTo(globalRect(this), 1, 1, true, QPoint(-(height() / 2), -layout->contentsMargins().left()));
    auto *mouse = new CEventMouse(popup);
    // Queued because the check may delete the popup, and with it this child object, which must not
    // happen while it is still emitting the signal.
    connect(mouse, &CEventMouse::mouseMoved, this, &SimpleTimelineClipWidget::checkAudioPopupHover,
            Qt::QueuedConnection);
    connect(popup, &QObject::destroyed, &d->hoverPollTimer, &QTimer::stop);
    d->hoverPollTimer.start();
}

void SimpleTimelineClipWidget::checkAudioPopupHover()
{
    if (!d->audioPopup) {
        d->hoverPollTimer.stop();
        return;
    }
    // During a drag the cursor may leave both widgets, and closing the popup would take the
    // dragged handle away with it.
    if (!d->audioPopupCopy || d->audioPopup->isDragging())
        return;
    const QPoint cursor = QCursor::pos();
    QWidget *active = QApplication::activePopupWidget();
    // With no other popup on top, the cursor decides: the popup stays while it is over the popup
    // or over the strip.
    if (!active || active == d->audioPopup) {
        if (!d->audioPopup->geometry().contains(cursor) && !globalRect(this).contains(cursor))
            closeAudioPopup();
        return;
    }
    // Another popup is on top. If it belongs to the strip or its copy, such as the context menu,
    // the cursor is expected to be elsewhere and the audio popup stays; otherwise it closes.
    QWidget *owner = active->parentWidget();
    if (owner != this && owner != d->audioPopupCopy)
        closeAudioPopup();
}

void SimpleTimelineClipWidget::closeAudioPopup()
{
    // Deleted at once rather than hidden, so the next hover builds a fresh copy. The drag is
    // tested here as well, so a caller need not do it.
    if (d->audioPopup && !d->audioPopup->isDragging())
        delete d->audioPopup;
}

bool SimpleTimelineClipWidget::eventFilter(QObject *watched, QEvent *event)
{
    // For a selected strip the popup's own painting is replaced by a plain fill, and returning
    // true keeps the event from reaching it. The copy inside is a widget of its own and still
    // paints itself.
    if (watched == d->audioPopup && event->type() == QEvent::Paint && isChecked()) {
        QPainter painter(d->audioPopup);
        painter.fillRect(d->audioPopup->rect(), Cpalette::current()->color(0));
        return true;
    }
    return AbstractClipWidget::eventFilter(watched, event);
}
