/*
 * Stands a checkable button on the right edge of a tile and keeps a second, sliding preview button
 * in step with it. A CEventGeom watching the tile reports its geometry and visibility, which
 * placeBy and updateVisibility turn into the button's own. A choice enters through announceChoice:
 * setTransition changes the icon and allows the preview to slide, then the signal, heard by the
 * constructor's own connection too, shows the preview for a while. Checking and unchecking open
 * and close a shared popup.
 */
#include "timeline/simpletimelinetransitionbutton.h"

#include "timeline/transitionpopup.h"
#include "uilib/events/ceventgeom.h"
#include "uilib/style/cpalette.h"
#include "widgets/slidebutton.h"

#include <QTimer>

namespace {

constexpr int kButtonStyle = 1060;
constexpr int kPreviewStyle = 1061;
constexpr int kPreviewAnimation = 1013;
constexpr int kPreviewOffset = 1011;
constexpr int kHideDelayMetric = 1061;
constexpr int kAfterChoiceMetric = 1062;
const QString kAddIcon = QStringLiteral(":/svg/transition-icon-add.svg");

// The fallback stands in for a missing palette, not for an unknown id.
int themeMetric(int id, int fallback)
{
    Cpalette *palette = Cpalette::current();
    return palette ? palette->metric(id) : fallback;
}

} // namespace

const QString SimpleTimelineTransitionButton::NoneUuid = QStringLiteral("{70bf0ef1-45c0-400d-a8d8-e9a6f69cd34b}");
const QString SimpleTimelineTransitionButton::RandomUuid = QStringLiteral("{12376f4e-d17e-4626-b074-02953fb16341}");

SimpleTimelineTransitionButton::SimpleTimelineTransitionButton(QWidget *tile, QWidget *parent)
    : CButton(kButtonStyle, QString(), nullptr)
{
    m_iconPath = kAddIcon;
    setIcon(kAddIcon);

    // The preview slides out from under the button: it joins the parent first and the button after
    // it, so the button lies above it without a raise (each raise looks its widget up among all the
    // page's buttons).
    m_preview = new SlideButton(parent, this);
    // Changing the parent hides a widget; updateVisibility at the end of the constructor sets the
    // right state.
    setParent(parent);
    m_preview->setStyleType(kPreviewStyle);
    m_preview->setIcon(QStringLiteral(":/svg/play-8.svg"));
    if (Cpalette *palette = Cpalette::current()) {
        m_preview->setAnimation(palette->animationParams(kPreviewAnimation));
        m_preview->setSlideSize(palette->defaultSize(kPreviewOffset));
    }
    m_preview->setSlideAllowed(false);
    m_preview->setHideDelay(themeMetric(kHideDelayMetric, 750));
    m_preview->hide();
    connect(m_preview, &CButton::clicked, this, &SimpleTimelineTransitionButton::previewClicked);
    // Hiding ends the longer delay that a choice sets below.
    connect(m_preview, &CWidgetBase::hided, this,
            [this] { m_preview->setHideDelay(themeMetric(kHideDelayMetric, 750)); });

    if (tile) {
        // The preview may be deleted before the tile, so the lambda holds a pointer that clears
        // itself.
        QPointer<SlideButton> preview = m_preview;
        connect(tile, &QObject::destroyed, this, [this, preview] {
            if (preview)
                preview->deleteLater();
            deleteLater();
        });
        m_tileGeometry = new CEventGeom(tile, CEventGeom::InParent);
        connect(m_tileGeometry, &CEventGeom::visibilityChanged, this, [this](bool visible) {
            m_tileVisible = visible;
            updateVisibility();
        });
        connect(m_tileGeometry, &CEventGeom::geometryChanged, this, &SimpleTimelineTransitionButton::placeBy);
        // A button made for a tile already laid out (the storyboard gives a tile its buttons as it
        // comes near the view) hears of no move until the tile moves again.
        if (tile->testAttribute(Qt::WA_LaidOut) || tile->testAttribute(Qt::WA_Moved))
            placeBy(tile->geometry());
    }

    connect(this, &SimpleTimelineTransitionButton::transitionClicked, this, [this] {
        // hasTransition already sees the new choice here, as announceChoice sets it before the
        // emit.
        if (!hasTransition() || !m_preview)
            return;
        m_preview->setVisible(true, true);
        m_preview->setHideDelay(themeMetric(kAfterChoiceMetric, 2000));
        m_preview->startHideTimer();
    });
    connect(this, &CButton::toggled, this, [this](bool checked) {
        // The popup may already serve another button; unchecking this one must not close it there.
        TransitionPopup *popup = TransitionPopup::instance();
        if (checked)
            popup->showFor(this);
        else if (popup->button() == this)
            popup->hide();
    });
    updateVisibility();
}

SimpleTimelineTransitionButton::~SimpleTimelineTransitionButton()
{
    // The tile lives on when it only lets its buttons go: its watch for this button goes too.
    delete m_tileGeometry;
    // The preview is a child of the parent widget, not of this button, so it has to be deleted
    // here; if already gone, the pointer is null.
    delete m_preview;
}

// Centres the button on the edge: for a tile at (100, 0) of 180 by 100, right() is 279 and the
// middle 49, so a button of 24 by 24 goes to (267, 37).
void SimpleTimelineTransitionButton::placeBy(const QRect &tileGeometry)
{
    // The tile's parent and this button's parent share a frame (the timeline's content).
    move(QPoint(tileGeometry.right(), tileGeometry.center().y()) - QPoint(width() / 2, height() / 2));
    if (m_preview)
        m_preview->updateSlide();
}

// An empty id and NoneUuid, in either letter case, both mean no transition.
bool SimpleTimelineTransitionButton::hasTransition() const
{
    return !m_transition.isEmpty() && m_transition.compare(NoneUuid, Qt::CaseInsensitive) != 0;
}

void SimpleTimelineTransitionButton::setTransition(const QString &uuid)
{
    if (uuid == m_transition)
        return;
    m_transition = uuid;
    const bool has = hasTransition();
    m_iconPath = has ? TransitionPopup::instance()->iconPathFor(uuid) : kAddIcon;
    setIcon(m_iconPath);
    if (m_preview)
        m_preview->setSlideAllowed(has);
    updateVisibility();
}

void SimpleTimelineTransitionButton::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    updateVisibility();
}

// The owner's wish and the tile's visibility must both hold; isShown() reports the wish alone.
void SimpleTimelineTransitionButton::updateVisibility()
{
    setVisible(m_shown && m_tileVisible);
    if (m_preview)
        m_preview->updateSlide();
}

void SimpleTimelineTransitionButton::setFade(double opacity)
{
    // An opacity other than 1.0 counts as faded: at 0.5 clicks pass through both buttons.
    const bool transparent = !qFuzzyCompare(opacity, 1.0);
    setOpacity(opacity);
    setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
    update();
    if (m_preview) {
        m_preview->setOpacity(opacity);
        m_preview->setAttribute(Qt::WA_TransparentForMouseEvents, transparent);
        m_preview->update();
    }
}

void SimpleTimelineTransitionButton::setPreviewToolTip(const QString &text)
{
    if (m_preview)
        m_preview->setToolTip(text);
}

void SimpleTimelineTransitionButton::raiseWithPreview()
{
    // The preview goes up first, so that the button ends above it.
    if (m_preview)
        m_preview->raise();
    raise();
}

SlideButton *SimpleTimelineTransitionButton::previewButton() const
{
    return m_preview;
}

void SimpleTimelineTransitionButton::announceChoice(const QString &uuid)
{
    // Repeating the same choice changes nothing in setTransition, but the signal is still sent, so
    // the preview can show again.
    setTransition(uuid);
    emit transitionClicked(uuid);
}

void SimpleTimelineTransitionButton::announceApplyToAll(const QString &uuid)
{
    emit applyToAllClicked(uuid);
}
