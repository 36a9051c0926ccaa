/*
 * Keeps the list of themes and the list of styled objects, and pushes a theme change out to those
 * objects. The first registry constructed is remembered in a function-local guarded pointer, which
 * instance() fills on demand and existingInstance() only reads. Its constructor also connects the
 * state animations to the current palette and lays the proxy over the application style. A switch
 * runs in a fixed order: the id is stored, the current palette replaced, the application font set,
 * and then the objects re-styled.
 */
#include "uilib/style/cstyle.h"

#include "uilib/anim/animationtheme.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/style/cdrawable.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cproxystyle.h"
#include "uilib/style/cuifont.h"

#include <QApplication>
#include <QScrollerProperties>

namespace {

QPointer<CStyle> &registry()
{
    // The guarded pointer goes null when the registry is destroyed, so existingInstance() then
    // returns null and instance() makes a new one.
    static QPointer<CStyle> instance;
    return instance;
}

// The library paints its own frames and panels; the proxy keeps the application style from painting
// them underneath. Installed once: a later registry finds it in place.
void installProxyStyle()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // CProxyStyle declares no Q_OBJECT, so qobject_cast could not tell it from another proxy
    // style.
    if (dynamic_cast<CProxyStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new CProxyStyle(QApplication::style()));
}

void setScrollingDefaults()
{
    // Kinetic scrolling never overshoots; the policy travels in a QVariant, so its type is registered.
    qRegisterMetaType<QScrollerProperties::OvershootPolicy>("QScrollerProperties::OvershootPolicy");
    QScrollerProperties properties;
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    QScrollerProperties::setDefaultScrollerProperties(properties);
}

// The state animations read their curves and the disabled fade from whatever theme is current.
void followCurrentPaletteInAnimations()
{
    // Both functions look the registry up at each call instead of capturing it, so they fall back
    // to the library's values once it is gone.
    animationtheme::setSources(
        [](int preset) {
            CStyle *style = CStyle::existingInstance();
            return style ? style->currentPalette()->animationParams(preset) : animationtheme::libraryParams(preset);
        },
        [](int role) {
            CStyle *style = CStyle::existingInstance();
            return style ? style->currentPalette()->opacity(role) : animationtheme::libraryOpacity(role);
        });
}

} // namespace

CStyle::CStyle(QObject *parent)
    : QObject(parent)
{
    if (!registry()) {
        registry() = this;
        followCurrentPaletteInAnimations();
    }
    installProxyStyle();
    QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_FadeTooltip, true);
    setScrollingDefaults();
}

CStyle::~CStyle() = default;

CStyle *CStyle::instance()
{
    // The result of new is not kept because the constructor enters itself in registry().
    if (!registry())
        new CStyle(QCoreApplication::instance());
    return registry();
}

CStyle *CStyle::existingInstance()
{
    return registry();
}

void CStyle::registerStyle(Cpalette *palette)
{
    m_styles.append(palette);
}

bool CStyle::setCurrentStyle(const QString &id)
{
    Cpalette *found = nullptr;
    const QList<QPointer<Cpalette>> styles = m_styles;
    // Entries whose palette was destroyed read null and are skipped. With duplicate ids the
    // palette registered first wins.
    for (const QPointer<Cpalette> &style : styles) {
        if (style && style->styleId() == id) {
            found = style;
            break;
        }
    }
    if (!found)
        return false;
    if (m_current == found)
        return true;
    storeStyleId(id);
    // This must come before the loop: an object's applyStyle() asks for the current palette and
    // would otherwise take its look from the old theme.
    m_current = found;
    QApplication::setFont(CUiFont::font(found->metric(35), QFont::Normal));
    // Iterating over a copy keeps the loop valid when applyStyle() registers further objects;
    // those are not visited in this pass.
    const QList<CDrawable *> drawables = m_drawables;
    for (CDrawable *drawable : drawables)
        drawable->applyStyle();
    return true;
}

void CStyle::storeStyleId(const QString &id)
{
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QSettings *settings = app ? app->settings() : nullptr;
    if (!settings)
        return;
    if (auto *storage = qobject_cast<CSettingsStorage *>(settings)) {
        storage->setLastStyleId(id); // writes and signals only when the stored id differs
        return;
    }
    // A missing key reads as an empty string, so the first real id is written, while an unchanged
    // one causes no write.
    if (settings->value(QStringLiteral("lastStyleId")).toString() == id)
        return;
    settings->beginGroup(QString());
    settings->setValue(QStringLiteral("lastStyleId"), id);
    settings->endGroup();
}

Cpalette *CStyle::currentPalette()
{
    // Also reached when the current palette was destroyed. The replacement is a child of the
    // registry but is not added to m_styles, so setCurrentStyle() cannot find it by id.
    if (!m_current)
        m_current = new Cpalette(this);
    return m_current;
}

void CStyle::registerDrawable(CDrawable *drawable)
{
    m_drawables.append(drawable);
}

void CStyle::unregisterDrawable(CDrawable *drawable)
{
    m_drawables.removeOne(drawable);
}
