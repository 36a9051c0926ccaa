/*
 * Drives a playercore from a toolbar with a time slider and shows its frames in a render
 * container. The core's position is the reference: setCurrentPosition seeks it, a timer polls it
 * during playback, and updateTimeLabels carries it back to the slider and labels. Changes of clip,
 * page or document end in updateTimeRange, which works out the slider's range, trims and value
 * together. Edits that alter the picture start a zero-interval timer, which leads to one
 * refreshFrame. In trim mode the slider's trims reach the clip through commitTrim, which has to
 * run before the clip or the mode is replaced.
 */
#include "pages/player.h"

#include "document/document.h"
#include "document/settingsprovider.h"
#include "engine/playercore.h"
#include "foundation/enums.h"
#include "foundation/propertykeys.h"
#include "foundation/timeformat.h"
#include "foundation/timepair.h"
#include "pages/fullscreencontainer.h"
#include "pages/rendercontainer.h"
#include "pages/videorender.h"
#include "pages/volumebutton.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/progressdialog.h"
#include "widgets/timeslider.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace PK = PropertyKeys;

namespace {

constexpr int SubscriptionMask = 59;
// About 30 ticks a second; the reduced interval below gives about 15.
constexpr int NormalPlayTimerMs = 33;
constexpr int ReducedPlayTimerMs = 66;
// How far, in timeline time, the slider must be dragged from where it was pressed before scrubbing
// starts.
constexpr qint64 ScrubbingThresholdMs = 120;
// A trim closer than this to the end of the media counts as no trim on that side.
constexpr qint64 TrimSnapMs = 10;
constexpr int MinimumTrimDistanceMs = 500;

// Theme ids of the player's look.
constexpr int RenderMargins = 1013;
constexpr int ToolbarHeightMetric = 1032;
constexpr int ToolbarMargins = 1015;
constexpr int ToolbarSpacingMetric = 1044;
constexpr int PageStepMetric = 1033;
constexpr int SingleStepMetric = 1034;
constexpr int TrimPageStepMetric = 1035;
constexpr int TrimSingleStepMetric = 1036;
constexpr int PlayButtonStyle = 1046;
constexpr int TimeLabelStyle = 1020;
constexpr int SliderStyle = 1047;
constexpr int FullscreenButtonStyle = 1044;
constexpr int FinishTrimButtonStyle = 1000;

int themeMetric(int id, int fallback)
{
    const Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

QMargins themeMargins(int id, const QMargins &fallback)
{
    const Cpalette *palette = Cpalette::current();
    return palette ? palette->margins(id) : fallback;
}

// Keys whose change alters what the preview shows or plays.
bool isPictureProperty(const QString &key)
{
    // A new property that alters the picture has to be listed here, otherwise
    // onClipPropertyChanged starts no refresh for it.
    static const QStringList keys = {QStringLiteral("Contrast"),
                                     QStringLiteral("Brightness"),
                                     QStringLiteral("Hue"),
                                     QStringLiteral("Saturation"),
                                     QStringLiteral("LeftTransition"),
                                     QStringLiteral("VideoEffects"),
                                     QStringLiteral("TextEffects"),
                                     QStringLiteral("MotionEffects"),
                                     QStringLiteral("LinkedClips"),
                                     QStringLiteral("Reverse"),
                                     QStringLiteral("Autolevels"),
                                     QStringLiteral("PiPGeometry"),
                                     QStringLiteral("Html"),
                                     QStringLiteral("TextPreset"),
                                     QStringLiteral("TextPosition"),
                                     QStringLiteral("TextSize"),
                                     QStringLiteral("TextAnimationSpeed"),
                                     QStringLiteral("TextColor"),
                                     QStringLiteral("BackColor"),
                                     QStringLiteral("FontFamily"),
                                     QStringLiteral("CropRect"),
                                     QStringLiteral("FrameScaleStrategy"),
                                     QStringLiteral("BlurBackground"),
                                     QStringLiteral("RotateFlip"),
                                     QStringLiteral("FreeRotate")};
    return keys.contains(key);
}

bool isDurationKey(const QString &key)
{
    return key == QLatin1String("LeftTrimSize") || key == QLatin1String("RightTrimSize") ||
           key == QLatin1String("ClipDuration") || key == QLatin1String("Speed");
}

bool isAudioLayoutProperty(const QString &key)
{
    return key == QLatin1String("DetachedAudio") || key == QLatin1String("SmartAudioFade");
}

// Showing a single clip needs no mode of its own in the core: it runs in normal mode, and the
// slider's range limits it to the clip.
ZEPCore::Mode engineMode(int clipMode)
{
    switch (clipMode) {
    case Player::TrimClip:
        return ZEPCore::ModeTrim;
    case Player::CropClip:
        return ZEPCore::ModeCrop;
    default:
        return ZEPCore::ModeNormal;
    }
}

// Gives low when the bounds are crossed, a case std::clamp leaves undefined: with value 4, low 5
// and high 3 the result is 5.
Time clamped(const Time &value, const Time &low, const Time &high)
{
    return std::max(low, std::min(value, high));
}

// Lets a splash screen paint between the construction stages.
void letOthersPaint()
{
    // User input is held back, so no click or key reaches a player that is only half built; timers
    // and queued events do run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

Player::Player(QWidget *parent)
    : Player(parent, CorePreparation())
{
}

Player::Player(QWidget *parent, const CorePreparation &prepareCore)
    : QWidget(parent)
    // The stages below turn the event loop: a current document is bound once the player is whole.
    , IDocumentDependent(this, SubscriptionMask, FirstBind::AfterConstruction)
{
    // Queued connections copy their arguments through the meta-object system, which has to know
    // these types.
    qRegisterMetaType<Player::State>();
    qRegisterMetaType<Time>();
    // Starting the timer again while it is pending only restarts it, so five property changes made
    // in one go lead to a single refreshFrame when control returns to the event loop.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    m_playTimer.setInterval(NormalPlayTimerMs);
    // A coarse timer may fire up to 5 % late, and each tick is when a due frame reaches the screen.
    m_playTimer.setTimerType(Qt::PreciseTimer);
    buildLayout();
    letOthersPaint();
    buildToolbar();
    letOthersPaint();
    m_currentTimeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_slider->setMinimumTrimDistance(Time::fromMsecs(MinimumTrimDistanceMs));
    m_slider->setHandleHost(this);
    letOthersPaint();
    m_volumeButton->installWheelFilter(m_renderContainer);
    m_core = QSharedPointer<playercore>(new playercore);
    m_renderContainer->videoRender()->setPlayerCore(m_core);
    // The caller's hook sees the core after it is made but before init().
    if (prepareCore)
        prepareCore(m_core.data());
    m_core->init();
    connectParts();
    letOthersPaint();
    // Comes last because the first document brings calls of the hooks below, and these use the
    // core, the slider and the toolbar.
    finishConstruction();
}

Player::~Player()
{
    // The timers stop first, so that no tick can reach a core that is being let go.
    m_playTimer.stop();
    m_refreshTimer.stop();
    m_clipToUse.reset();
    m_clipInUse.reset();
    // The render lets go of the core before the player does, so it is not left drawing with one
    // the player has dropped.
    m_renderContainer->videoRender()->setPlayerCore({});
    m_core.reset();
}

void Player::buildLayout()
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // 16:9 is only the start value; onAspectRatioChanged replaces it.
    m_renderContainer = new RenderContainer(this, 16.0 / 9.0);
    m_renderContainer->setContentsMargins(themeMargins(RenderMargins, QMargins(16, 16, 16, 8)));
    m_toolbar = new CPanel(this);
    m_toolbar->setFixedHeight(themeMetric(ToolbarHeightMetric, 48));
    m_layout->addWidget(m_renderContainer);
    m_layout->addWidget(m_toolbar);
}

void Player::buildToolbar()
{
    auto *row = new QHBoxLayout(m_toolbar);
    row->setContentsMargins(themeMargins(ToolbarMargins, QMargins(0, 0, 12, 8)));
    row->setSpacing(themeMetric(ToolbarSpacingMetric, 13));
    m_playButton = new CButton(PlayButtonStyle, QStringLiteral(":/svg/player-start.svg"), m_toolbar);
    m_playButton->setCheckable(true);
    m_currentTimeLabel = new CWidgetText(TimeLabelStyle, m_toolbar);
    m_slider = new TimeSlider(SliderStyle, m_toolbar);
    m_totalTimeLabel = new CWidgetText(TimeLabelStyle, m_toolbar);
    m_volumeButton = new VolumeButton(m_toolbar);
    m_fullscreenButton = new CButton(FullscreenButtonStyle, QStringLiteral(":/svg/fullscreen.svg"), m_toolbar);
    m_finishTrimButton = new CButton(FinishTrimButtonStyle, m_toolbar);
    // Shares its place with the fullscreen button: applyClipToUse shows one and hides the other.
    m_finishTrimButton->hide();
    row->addWidget(m_playButton);
    row->addWidget(m_currentTimeLabel);
    row->addSpacing(9);
    // The only item with a stretch factor, so the slider takes the width the others leave.
    row->addWidget(m_slider, 1);
    row->addSpacing(11);
    row->addWidget(m_totalTimeLabel);
    row->addSpacing(6);
    row->addWidget(m_volumeButton);
    row->addWidget(m_fullscreenButton);
    row->addSpacing(14);
    row->addWidget(m_finishTrimButton);
}

void Player::connectParts()
{
    connect(m_core.data(), &playercore::hasNewFrame, m_renderContainer, &RenderContainer::updateRender);
    m_volumeButton->setVolumeManager(m_core->volumeManager());
    // Queued, so the handler runs from the player's event loop and not inside the core's call; it
    // stops playback and works on a dialog.
    connect(m_core.data(), &playercore::longtermOperationEvent, this, &Player::onLongtermOperation,
            Qt::QueuedConnection);
    if (SettingsProvider *settings = settingsProvider())
        connect(settings, &SettingsProvider::previewQualityChanged, this, &Player::onPreviewQualityChanged);
    connect(&m_refreshTimer, &QTimer::timeout, this, &Player::refreshFrame);
    connect(m_renderContainer, &RenderContainer::playerClicked, this, &Player::onPlayerClicked);
    connect(m_playButton, &CButton::toggled, this, &Player::onPlayButtonToggled);
    // Focus given to the player goes on to the slider.
    setFocusProxy(m_slider);
    // Done before the slider's signals are connected, so this first fill cannot come back as a
    // seek.
    updateTimeLabels();
    connect(m_slider, &TimeSlider::timeSliderPressed, this, &Player::onTimelineSliderPressed);
    connect(m_slider, &TimeSlider::timeSliderReleased, this, &Player::onTimelineSliderReleased);
    connect(m_slider, &TimeSlider::timeSliderMoved, this, &Player::onTimelineSliderMoved);
    connect(m_slider, &TimeSlider::timeValueChanged, this, &Player::setCurrentPosition);
    connect(m_slider, &TimeSlider::timeLowerTrimChanged, this, &Player::onLowerTrimChanged);
    connect(m_slider, &TimeSlider::timeUpperTrimChanged, this, &Player::onUpperTrimChanged);
    connect(m_fullscreenButton, &CButton::clicked, this, &Player::toggleFullscreen);
    connect(m_finishTrimButton, &CButton::clicked, this, &Player::finishTrimClicked);
    connect(&m_playTimer, &QTimer::timeout, this, &Player::onPlayTimer);
    retranslate();
}

// ---------------------------------------------------------------------------------------- playback

void Player::stopPlayback()
{
    // Any stop forgets the end set by playInterval; the next play() runs to the slider's maximum
    // again.
    m_playUntil = Time::invalid();
    m_playTimer.stop();
    m_core->onPause();
    m_state = Paused;
    emit stateChanged(Paused);
    updateTimeLabels();
    // The state is already Paused here. If unchecking the button emits toggled,
    // onPlayButtonToggled calls this method once more, and that second run ends because the button
    // no longer changes.
    m_playButton->setChecked(false);
    updatePlayTooltip();
    repaintPicture();
}

// Does nothing when already paused, so no second stateChanged goes out; a scrubbing player is
// stopped as well.
void Player::pause()
{
    if (m_state != Paused)
        stopPlayback();
}

void Player::play()
{
    // An empty range cannot be played. The button is unchecked because the user's click may have
    // checked it before this call.
    if (!document() || m_slider->mappedMinimum() >= m_slider->mappedMaximum()) {
        m_playButton->setChecked(false);
        updatePlayTooltip();
        return;
    }
    // Playback asked for at the end starts again from the lower bound, which is the lower trim
    // when trims are on.
    if (m_slider->value() >= m_slider->mappedMaximum())
        setCurrentPosition(m_slider->mappedMinimum());
    m_playTimer.start();
    m_core->onPlay();
    m_state = Playing;
    emit stateChanged(Playing);
    m_playButton->setChecked(true);
    updatePlayTooltip();
    // updateTimeRange hides the handle while it stands on the lower trim; once playback moves it,
    // it has to be seen.
    m_slider->handle()->setVisible(true);
}

// Has no effect during scrubbing, which ends with the release of the slider.
void Player::togglePlayback()
{
    if (m_state == Playing)
        stopPlayback();
    else if (m_state == Paused)
        play();
}

// A request for Scrubbing is ignored: that state is entered only by dragging the slider.
void Player::setState(State state)
{
    if (state == m_state)
        return;
    if (state == Playing)
        play();
    else if (state == Paused)
        stopPlayback();
}

void Player::onPlayButtonToggled(bool checked)
{
    if (checked)
        play();
    else
        stopPlayback();
}

// A click on the picture pauses but does not start playback.
void Player::onPlayerClicked()
{
    if (m_state == Playing)
        stopPlayback();
}

// The seek used by the slider and by the player's own code. It leaves the state alone, so playback
// goes on from the new place, but it cancels the end set by playInterval.
void Player::setCurrentPosition(const Time &time)
{
    if (!document())
        return;
    m_refreshTimer.stop();
    m_playUntil = Time::invalid();
    m_core->setCurrentPosition(time.ticks());
    updateTimeLabels();
    repaintPicture();
}

// The core may run past the range between two ticks, or still stand outside it after a change of
// clip; the result is held within the slider's mapped bounds.
Time Player::currentPosition() const
{
    const Time position = document() ? Time(m_core->position()) : Time(0);
    return clamped(position, m_slider->mappedMinimum(), m_slider->mappedMaximum());
}

// The seek comes first because it clears m_playUntil. For 2 s to 5 s the player seeks to 2 s and
// stops at the first tick that finds the core at 5 s or later. Equal ends only seek, and a player
// already playing just gets the new end.
void Player::playInterval(const Time &start, const Time &end)
{
    setCurrentPosition(start);
    if (end == start)
        return;
    m_playUntil = end;
    if (m_state != Playing)
        play();
}

void Player::onPlayTimer()
{
    // Read before stopPlayback clears m_playUntil; afterwards the end of an interval could not be
    // told from the end of the range.
    const bool toMaximum = !m_playUntil.isValid();
    const Time end = toMaximum ? m_slider->mappedMaximum() : m_playUntil;
    if (Time(m_core->position()) >= end) {
        // During scrubbing the user holds the playhead, so reaching the end neither stops the
        // player nor emits anything.
        if (m_state != Scrubbing) {
            stopPlayback();
            emit stoppedAtDocEnd();
        }
        // A tick comes late by nature: with an end at 10000 ms the core may already be at 10020
        // ms, and is put back to 10000. An interval's end is not corrected this way and goes on to
        // the plain repaint below.
        if (toMaximum && document()) {
            m_refreshTimer.stop();
            m_playUntil = Time::invalid();
            m_core->setCurrentPosition(end.ticks());
            updateTimeLabels();
            repaintPicture();
            return;
        }
    }
    repaintPicture();
    updateTimeLabels();
}

void Player::onPreviewQualityChanged(UiEnums::PreviewQuality quality)
{
    m_playTimer.setInterval(quality == UiEnums::Normal ? NormalPlayTimerMs : ReducedPlayTimerMs);
}

// Carries the core's position to the slider and labels, and tells listeners about it. It runs on
// every timer tick and after each seek, so it must not cause a seek itself.
void Player::updateTimeLabels()
{
    const Time position = currentPosition();
    // While the user holds the handle, the slider leads and is not overwritten.
    if (!m_slider->handle()->isPressed()) {
        const bool animated = m_slider->isHandleAnimated();
        // The handle may glide only when paused; during playback a new value follows every 33 or
        // 66 ms. The slider's own setting is put back right after.
        m_slider->setHandleAnimated(animated && m_state == Paused);
        m_slider->setValueSilently(position);
        m_slider->setHandleAnimated(animated);
    }
    // Counted from the start of the range: at 7 s in a clip that starts at 5 s the label shows 2
    // s.
    m_currentTimeLabel->setText(formatTimeRichText(position - m_slider->minimum(), false));
    m_totalTimeLabel->setText(formatRoundedTime(m_slider->maximum() - m_slider->minimum()));
    // As wide as the total time at least, so the row does not shift while the digits change.
    m_currentTimeLabel->setMinimumWidth(m_totalTimeLabel->sizeHint().width());
    // Many calls find the position unchanged; listeners hear only of real moves.
    if (position != m_lastEmittedPosition) {
        m_lastEmittedPosition = position;
        emit sliderPosChanged(position);
    }
}

void Player::updatePlayTooltip()
{
    m_playButton->setToolTip(m_playButton->isChecked() ? QStringLiteral("Пауза") : QStringLiteral("Воспроизвести"));
}

void Player::repaintPicture()
{
    m_renderContainer->updateRender();
}

// --------------------------------------------------------------------------------------- scrubbing

void Player::onTimelineSliderPressed(const Time &time)
{
    m_sliderPressed = true;
    // Where the drag began. The value -1 means that no press is waiting to become a scrub.
    m_pressPositionMs = time.toMsecs();
}

void Player::onTimelineSliderMoved(const Time &time)
{
    setCurrentPosition(time);
    // Pressed at 5000 ms, a move to 5120 only seeks, while 5121 starts scrubbing. The press
    // position is then cleared, so scrubbing begins once per press.
    if (m_pressPositionMs != -1 && std::llabs(m_pressPositionMs - time.toMsecs()) > ScrubbingThresholdMs) {
        m_pressPositionMs = -1;
        if (document()) {
            // Kept for the release, which returns to playing or paused, whichever it was.
            m_previousState = m_state;
            m_state = Scrubbing;
            emit stateChanged(Scrubbing);
            m_core->beginScrubbing();
        }
    }
}

void Player::onTimelineSliderReleased(const Time &time)
{
    m_sliderPressed = false;
    m_pressPositionMs = -1;
    // A press that stayed within the threshold never changed the state, so there is nothing to
    // end.
    if (m_state == Scrubbing && document()) {
        m_core->endScrubbing(time.ticks());
        m_state = State(m_previousState);
        emit stateChanged(m_state);
    }
}

// -------------------------------------------------------------------------------------- clip modes

void Player::setClipToUse(const DocClipPtr &clip)
{
    if (clip == m_clipToUse)
        return;
    // Must come before the clip is replaced: the slider still holds the old clip's trims, and
    // applyClipToUse overwrites them.
    commitTrim();
    m_clipToUse = clip;
    applyClipToUse();
}

void Player::onPageChanged(UiEnums::Page page)
{
    // Trim and crop have modes of their own. Any other non-zero page whose bits all lie within
    // Prop_Mask shows one clip; the rest, zero included, show the whole document.
    int mode = WholeDocument;
    if (page == UiEnums::Prop_Trim)
        mode = TrimClip;
    else if (page == UiEnums::Prop_Crop)
        mode = CropClip;
    else if (page != 0 && (int(page) & ~int(UiEnums::Prop_Mask)) == 0)
        mode = OneClip;
    if (mode == m_clipMode)
        return;
    commitTrim();
    m_clipMode = mode;
    applyClipToUse();
}

// Brings the core, the toolbar and the slider in line with the mode and the chosen clip. In
// whole-document mode the chosen clip is only remembered and comes into use when a clip page
// opens.
void Player::applyClipToUse()
{
    const DocClipPtr candidate = m_clipMode != WholeDocument ? m_clipToUse : DocClipPtr();
    const DocClipPtr previous = m_clipInUse;
    // The reason tells updateTimeRange where to put the playhead. It stays KeepClamped when the
    // clip is the same, as on going from trim to crop, or when there is none before and after.
    int reason = KeepClamped;
    if (!previous && candidate)
        reason = ApplyClip;
    else if (previous && !candidate)
        reason = ClipClosed;
    else if (previous && candidate && previous != candidate)
        reason = ToStart;
    m_clipInUse = candidate;
    // Without a clip the core goes back to normal mode with no clip id, whatever page is open.
    m_core->setMode(candidate ? engineMode(m_clipMode) : ZEPCore::ModeNormal,
                    candidate ? candidate->uuid() : QString());
    const bool trimUi = m_clipMode == TrimClip && candidate;
    m_finishTrimButton->setVisible(trimUi);
    m_fullscreenButton->setVisible(!trimUi);
    // Trimming gets its own step sizes; without a palette a page step is 1 s instead of 5 s.
    if (trimUi) {
        m_slider->setSingleStep(Time::fromMsecs(themeMetric(TrimSingleStepMetric, 100)));
        m_slider->setPageStep(Time::fromMsecs(themeMetric(TrimPageStepMetric, 1000)));
    } else {
        m_slider->setSingleStep(Time::fromMsecs(themeMetric(SingleStepMetric, 100)));
        m_slider->setPageStep(Time::fromMsecs(themeMetric(PageStepMetric, 5000)));
    }
    if (candidate && candidate->type() == Enums::AudioClip)
        m_renderContainer->showAudioCover(candidate->filePath());
    else
        m_renderContainer->showVideo();
    updateTimeRange(reason);
}

// A speed that is missing, not a number, zero or negative counts as 1, so the result can be
// divided by.
double Player::speedOf(const DocClip &clip)
{
    bool ok = false;
    const double speed = clip.property(PK::Speed).toDouble(&ok);
    return ok && speed > 0 ? speed : 1.0;
}

// The trim at the end that plays first. A reversed clip starts from the end of its media, so there
// it is the right trim. The result is in media time, not yet divided by the speed.
Time Player::leadingTrimOf(const DocClip &clip)
{
    const QVariant trim = clip.property(clip.isReversed() ? PK::RightTrimSize : PK::LeftTrimSize);
    return trim.canConvert<Time>() ? trim.value<Time>() : Time(0);
}

void Player::updateTimeRange(int reason)
{
    // Set while commitTrim sends its request: the changes it causes must not rewrite the slider
    // halfway. setClipToUse and onPageChanged update the range right after.
    if (m_busy)
        return;
    const TimeSlider::State old = m_slider->state();
    TimeSlider::State next;
    const bool trimming = m_clipInUse && m_clipMode == TrimClip;
    // Trimming shows the whole media so that cut parts can be brought back; otherwise a clip shows
    // only its own range, and without a clip the document runs from 0 to its duration.
    if (trimming) {
        next.minimum = m_clipInUse->mediaStartPos();
        next.maximum = m_clipInUse->mediaEndPos();
    } else if (m_clipInUse) {
        next.minimum = m_clipInUse->visibleStart();
        next.maximum = m_clipInUse->clipEnd();
    } else if (document()) {
        next.minimum = Time(0);
        next.maximum = document()->graphicalDuration();
    }
    if (trimming) {
        // The trims are in media time and the slider in timeline time. With a minimum of 10 s, a
        // leading trim of 4 s and speed 2, the lower trim lies at 12 s; a clip lasting 3 s puts
        // the upper one at 15 s.
        next.lowerTrim = next.minimum + leadingTrimOf(*m_clipInUse) / speedOf(*m_clipInUse);
        next.upperTrim = next.lowerTrim + m_clipInUse->clipDuration();
        next.trimEnabled = true;
    }
    // The bounds in which the playhead may stand. When they meet there is nothing to play, and the
    // picture and toolbar are disabled.
    const Time a = next.trimEnabled ? next.lowerTrim : next.minimum;
    const Time b = next.trimEnabled ? next.upperTrim : next.maximum;
    m_renderContainer->setEnabled(a != b);
    m_toolbar->setEnabled(a != b);

    Time current = old.value;
    // Left by commitTrim and used once: with a shift of 1 s a playhead at 12 s goes to 11 s before
    // it is placed.
    if (m_pendingPositionShift.isValid()) {
        current -= m_pendingPositionShift;
        m_pendingPositionShift = Time::invalid();
    }
    switch (reason) {
    case KeepClamped:
        next.value = clamped(current, a, b);
        break;
    case ToStart:
        next.value = a;
        break;
    case ApplyClip:
        // A playhead already inside the clip stays. The end itself is outside, as nothing is left
        // to play there.
        next.value = current < a || current >= b ? a : current;
        break;
    case ClipClosed: {
        Time low = a;
        Time high = b;
        if (m_clipToUse) {
            low = m_clipToUse->visibleStart();
            // Stops 1 ms short so that the picture is still this clip's and not the next one's:
            // for a clip seen from 4 s to 9 s, a playhead at 9 s goes to 8.999 s.
            high = m_clipToUse->visibleEnd() - Time::fromMsecs(1);
        }
        next.value = clamped(current, low, high);
        break;
    }
    default:
        next.value = Time(0);
        break;
    }
    // Nothing changed, so there is no seek and the slider is left as it is.
    if (next == old)
        return;
    // In trim mode the handle is hidden while it stands on the lower trim; play() shows it again.
    m_slider->handle()->setVisible(!(m_clipMode == TrimClip && next.value == a));
    const bool animated = m_slider->isHandleAnimated();
    // No gliding when trims are switched on or off, as the values before and after belong to
    // different ranges.
    m_slider->setHandleAnimated(animated && next.trimEnabled == m_slider->isTrimEnabled());
    m_slider->setState(next);
    m_slider->setHandleAnimated(animated);
    // With the same value the slider has no change of value to report, yet the range around it is
    // new, so the seek is made here.
    if (next.value == old.value && (next.minimum != old.minimum || next.maximum != old.maximum))
        setCurrentPosition(next.value);
}

// Sends the slider's trims as the clip's left and right trims in media time; the position shift keeps
// the playhead on the same picture once the clip's range moves.
void Player::commitTrim()
{
    // Cleared first, so a shift from an earlier commit cannot be applied after one that changes
    // nothing.
    m_pendingPositionShift = Time::invalid();
    if (m_clipMode != TrimClip || !m_clipInUse || !m_slider->isTrimEnabled())
        return;
    const Time clipStart = m_clipInUse->clipPos();
    const Time clipEnd = m_clipInUse->clipEnd();
    QPair<Time, Time> range = m_slider->trimRange();
    Time low = range.first;
    Time high = range.second;
    const Time minimum = m_slider->minimum();
    const Time maximum = m_slider->maximum();
    // A trim at 10.004 s with the minimum at 10 s is 4 ms off and becomes exactly 10 s; the upper
    // end below works alike.
    if (std::llabs((low - minimum).ticks()) < TrimSnapMs * Time::TicksPerMsec)
        low = minimum;
    if (std::llabs((maximum - high).ticks()) < TrimSnapMs * Time::TicksPerMsec)
        high = maximum;
    // The handles still stand on the clip's own edges, so no request is sent.
    if (low == clipStart && high == clipEnd)
        return;
    Time left = low - minimum;
    Time right = maximum - high;
    // A lower trim before the start of the media is moved to it, and the excess comes off the
    // right trim so the chosen length stays: left -1 s and right 3 s become 0 and 2 s.
    if (left < Time(0)) {
        right += left;
        left = Time(0);
    }
    if (right < Time(0))
        right = Time(0);
    const double speed = speedOf(*m_clipInUse);
    // Taken before the lines below scale and swap the trims, because the shift is in timeline
    // time: a new left trim of 3 s against an old one of 2 s gives 1 s.
    m_pendingPositionShift = left - leadingTrimOf(*m_clipInUse) / speed;
    // From timeline to media time: 1.5 s on the slider at speed 2 covers 3 s of media.
    left = left * speed;
    right = right * speed;
    // On a reversed clip the slider's left edge is the end of the media.
    if (m_clipInUse->isReversed())
        std::swap(left, right);
    // Listeners may change the clip during the emit, and the duration change then calls
    // updateTimeRange; the flag makes it return at once.
    m_busy = true;
    emit changeClipPropertyRequest(m_clipInUse->uuid(), PK::LeftRightTrimSize,
                                   QVariant::fromValue(TimePair{left, right}));
    m_busy = false;
}

// Only reversed clips store a point here. Their lower handle lies at the end of the media, hence
// the right-hand key for the lower trim and the left-hand one for the upper.
void Player::onLowerTrimChanged(const Time &time)
{
    storeTempTrimPoint(time, "tempRightTrimPoint");
}

void Player::onUpperTrimChanged(const Time &time)
{
    storeTempTrimPoint(time, "tempLeftTrimPoint");
}

// A reversed clip plays its media backwards: a trim handle's place is a point counted from the end.
void Player::storeTempTrimPoint(const Time &time, const char *key)
{
    if (m_clipMode != TrimClip || !m_clipInUse || !m_clipInUse->isReversed())
        return;
    // With 20 s of media at speed 2, a handle 3 s from the minimum lies 6 s from the end, at 14 s.
    const Time media = m_clipInUse->mediaDuration() - (time - m_slider->minimum()) * speedOf(*m_clipInUse);
    m_clipInUse->setTempProperty(QString::fromLatin1(key), QVariant::fromValue(media));
}

// -------------------------------------------------------------------------------- document hooks

void Player::onDocumentChanged(Document *document)
{
    if (m_state != Paused)
        stopPlayback();
    // The core gets the document before the range is computed, as updateTimeRange may seek in it.
    m_core->onDocumentChanged(document);
    m_clipMode = WholeDocument;
    m_clipToUse.reset();
    updateTimeRange(ToStart);
}

void Player::onGraphicalDurationChanged(Time)
{
    // The playhead stays where it is unless the document became shorter than that.
    updateTimeRange(KeepClamped);
}

void Player::onAspectRatioChanged(double aspectRatio)
{
    m_renderContainer->setAspect(aspectRatio);
    m_core->onAspectChanged(aspectRatio);
    // Called directly and not through the timer, so the frame is made again at once in the new
    // shape.
    refreshFrame();
}

void Player::onTrackPropertyChanged(const QString &, const QString &key, const QVariant &)
{
    if (key == PK::Muted)
        m_refreshTimer.start();
}

void Player::onClipAdded(const QString &, const QString &)
{
    m_refreshTimer.start();
}

void Player::onClipDeleted(const QString &, const QString &)
{
    m_refreshTimer.start();
}

void Player::onClipPropertyChanged(const QString &, const QString &key, const QVariant &)
{
    // Position, length, picture and sound layout call for a new frame; changes of other keys leave
    // the present one.
    if (key == PK::ClipPos || isDurationKey(key) || isPictureProperty(key) || isAudioLayoutProperty(key))
        m_refreshTimer.start();
}

// Makes the frame again without moving: the core drops what it has, then seeks to the position it
// already holds. Like any seek, this cancels the end set by playInterval.
void Player::refreshFrame()
{
    m_core->invalidate();
    const qint64 position = m_core->position();
    if (!document())
        return;
    m_refreshTimer.stop();
    m_playUntil = Time::invalid();
    m_core->setCurrentPosition(position);
    updateTimeLabels();
    repaintPicture();
}

// ---------------------------------------------------------------------------------- long operation

void Player::onLongtermOperation(ZEPCore::LongtermOperationType type, int arg)
{
    ProgressDialog *progress = ProgressDialog::instance();
    switch (type) {
    case ZEPCore::ReverseBegin:
        // Playback stops before the progress dialog starts.
        stopPlayback();
        progress->reset();
        progress->setRange(0, 100);
        progress->setCancelButtonEnabled(true);
        progress->setPauseButtonVisible(false);
        progress->threadSafeSetWindowTitle(QStringLiteral("Применение обратного воспроизведения…"));
        // The dialog is shared, so the connection is kept and cut at ReverseEnd; otherwise a later
        // cancel for something else would still reach the core.
        m_progressCancel =
            connect(progress, &ProgressDialog::cancelClicked, m_core.data(), &playercore::cancelLongtermOperation);
        progress->startProgress();
        break;
    case ZEPCore::ReverseProgress:
        progress->setValue(arg);
        break;
    case ZEPCore::ReverseEnd:
        disconnect(m_progressCancel);
        progress->finishProgress();
        // A cancelled operation leaves the player paused. After a finished one it seeks to the
        // present position, held within the slider's range, and plays.
        if (!progress->wasCanceled()) {
            setCurrentPosition(currentPosition());
            play();
        }
        break;
    }
}

// ------------------------------------------------------------------------------------ the rest

void Player::showGrid()
{
    if (m_core)
        m_core->setGridVisible(true);
    update();
    repaintPicture();
}

void Player::hideGrid()
{
    if (m_core)
        m_core->setGridVisible(false);
    update();
    repaintPicture();
}

void Player::toggleFullscreen()
{
    // Made on first use, together with its connection, so that later toggles do not connect the
    // slot again.
    if (!m_fullscreen) {
        m_fullscreen = new FullscreenContainer(this);
        connect(this, &Player::fullscreenToggled, this, &Player::onFullscreenToggled);
    }
    m_fullscreen->toggle();
}

void Player::onFullscreenToggled(bool on)
{
    m_fullscreenButton->setIcon(on ? QStringLiteral(":/svg/fullscreen-off.svg")
                                   : QStringLiteral(":/svg/fullscreen.svg"));
    // The handle's host follows the switch: the fullscreen container while it is on, the player
    // otherwise.
    m_slider->setHandleHost(on ? static_cast<QWidget *>(m_fullscreen) : this);
}

bool Player::isFullscreenShortcut(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // The modifiers are compared exactly, so Ctrl+Shift+Enter does not count; the platform's own
    // fullscreen keys are accepted besides.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier))
        return true;
    return event->matches(QKeySequence::FullScreen);
}

bool Player::isPlayPauseShortcut(QKeyEvent *event)
{
    return event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier;
}

bool Player::isTrimInactive() const
{
    return !m_slider->isTrimEnabled();
}

void Player::retranslate()
{
    // This text depends on whether the button is checked, so it goes through the shared method.
    // connectParts calls retranslate as well, which gives the widgets their first texts.
    updatePlayTooltip();
    m_currentTimeLabel->setToolTip(QStringLiteral("Текущее время"));
    m_totalTimeLabel->setToolTip(QStringLiteral("Общая длительность"));
    m_fullscreenButton->setToolTip(QStringLiteral("Полноэкранный режим"));
    m_volumeButton->retranslate();
    m_finishTrimButton->setText(QStringLiteral("Готово"));
}
