/*
 * A checkable button that opens the shared silence popup and tells it how long the silence before
 * its clip is. The duration is not stored here: it is looked up in the document on each call, from
 * the clip that precedes this one on its track.
 */
#include "properties/audiosilencepopupbutton.h"

#include "document/document.h"
#include "foundation/enums.h"
#include "library/mediaitemsuuids.h"
#include "properties/audiosilencepopup.h"

AudioSilencePopupButton::AudioSilencePopupButton(int styleType, const QString &iconPath, QWidget *parent)
    : CButton(styleType, iconPath, parent)
{
    // The popup opens on checking, so the button toggles whatever its style says.
    setCheckable(true);
    // Unchecking is ignored; the popup does that itself when it hides.
    connect(this, &CButton::toggled, this, [this](bool checked) {
        if (checked)
            AudioSilencePopup::instance()->showFor(this);
    });
}

AudioSilencePopupButton::~AudioSilencePopupButton() = default;

void AudioSilencePopupButton::setClip(Document *document, const DocClipPtr &clip)
{
    m_document = document;
    m_clip = clip;
}

Time AudioSilencePopupButton::currentSilenceDuration() const
{
    if (!m_document || !m_clip || m_clip->type() != Enums::AudioClip)
        return Time::fromMsecs(0);
    const QStringList order = m_document->clipsOfTrackByPos(m_document->trackOfClip(m_clip->uuid()));
    const int index = order.indexOf(m_clip->uuid());
    // Index 0 is the first clip on the track and -1 a clip not found; neither has a predecessor to
    // measure.
    if (index <= 0)
        return Time::fromMsecs(0);
    const DocClipPtr previous = m_document->clip(order.at(index - 1));
    // Any other kind of neighbour counts as no silence.
    if (!previous || previous->libUuid() != MediaItemsUuids::SilenceItem)
        return Time::fromMsecs(0);
    return previous->clipDuration();
}
