/*
 * Opens the shared motion popup when checked and tells it which motion the bound scene has.
 */
#include "properties/motionpopupbutton.h"

#include "document/document.h"
#include "foundation/propertykeys.h"
#include "properties/motionpopup.h"

MotionPopupButton::MotionPopupButton(int styleType, const char *iconName, QWidget *parent)
    : CButton(styleType, QString(), parent)
{
    setCheckable(true);
    setIconByName(iconName);
    connect(this, &CButton::toggled, this, [this](bool checked) {
        if (checked)
            MotionPopup::instance()->showFor(this);
    });
}

MotionPopupButton::~MotionPopupButton() = default;

void MotionPopupButton::setClip(Document *document, const DocClipPtr &clip)
{
    m_document = document;
    if (clip != m_clip)
        m_clip = clip;
}

QString MotionPopupButton::currentMotionEffect() const
{
    if (!m_clip || !m_document)
        return QString();
    const QVariant value = m_clip->property(PropertyKeys::MotionEffects);
    if (!value.isValid() || !value.canConvert<QStringList>())
        return QString();
    const QStringList effects = value.toStringList();
    if (effects.isEmpty())
        return QString();
    const QString first = effects.first();
    if (first.isEmpty() || first == MotionPopup::NoEffectUuid)
        return MotionPopup::NoEffectUuid;
    // The scene stores the uuid of an effect clip, while the popup's entries are keyed by library
    // uuid, so the document translates. For a list holding clip c1 made from library item L, the
    // answer is L. Only the first uuid of the list counts.
    const DocClipPtr effectClip = m_document->clip(first);
    return effectClip ? effectClip->libUuid() : MotionPopup::NoEffectUuid;
}
