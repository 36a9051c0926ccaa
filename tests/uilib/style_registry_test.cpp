/*
 * Checks how a style switch travels from the registry to everything that depends on it: the stored
 * id, the application font, the animation parameters and the registered drawables. A palette that
 * differs from the default in one metric and one animation preset makes the switch measurable, and
 * drawables that log their applyStyle calls show how often and in which order they are restyled.
 * The registry, font and settings belong to the whole application, so the switching test puts the
 * font and the settings back when it is done.
 */
#include "uilib/anim/animationtheme.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/style/cdrawable.h"
#include "uilib/style/cpalette.h"
#include "uilib/style/cstyle.h"
#include "uilib/style/cuifont.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class LargeTextPalette : public Cpalette
{
public:
    QString styleId() const override { return QStringLiteral("LargeText"); }
    // Role 35 is the metric that ends up as the pixel size of the application font; the other
    // roles keep the default palette's values.
    int metric(int role) const override { return role == 35 ? 20 : Cpalette::metric(role); }
    AnimationParams animationParams(int preset) const override
    {
        return preset == 1 ? AnimationParams(QEasingCurve::Linear, 40, QEasingCurve::Linear, 40, 0.0, 1.0)
                           : Cpalette::animationParams(preset);
    }
};

class RecordingDrawable : public CDrawable
{
public:
    RecordingDrawable(int styleType, std::vector<RecordingDrawable *> *log)
        : CDrawable(styleType)
        , m_log(log)
    {
    }
    // Logging the object itself gives both the number of calls and their order. The log is held by
    // pointer and has to outlive the drawable, so the tests declare it first.
    void applyStyle() override { m_log->push_back(this); }

private:
    std::vector<RecordingDrawable *> *m_log;
};

} // namespace

TEST(StyleRegistry, DefaultPaletteIsMadeOnceBeforeAnyStyleIsCurrent)
{
    CStyle::instance(); // the application's registry exists first; this one is a private one
    CStyle registry;
    // The first request creates the palette and later ones return the same object. The registry is
    // its parent and deletes it.
    Cpalette *first = registry.currentPalette();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->styleId(), QStringLiteral("Cpalette"));
    EXPECT_EQ(registry.currentPalette(), first);
    EXPECT_EQ(first->parent(), &registry);
    // An unknown id is refused and leaves the current palette in place.
    EXPECT_FALSE(registry.setCurrentStyle(QStringLiteral("Unknown")));
    EXPECT_EQ(registry.currentPalette(), first);
    EXPECT_EQ(Cpalette::current(), CStyle::instance()->currentPalette());
}

TEST(StyleRegistry, SwitchingWritesTheIdOnceSetsTheFontAndRestylesOldestFirst)
{
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QTemporaryDir dir;
    CSettingsStorage settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app->setSettings(&settings);
    QSignalSpy changed(&settings, &CSettingsStorage::lastStyleIdChanged);

    std::vector<RecordingDrawable *> log;
    RecordingDrawable older(3, &log);
    // A drawable without a style type, marked by -1, is restyled like any other.
    RecordingDrawable newer(-1, &log);
    LargeTextPalette palette;
    CStyle *registry = CStyle::instance();
    registry->registerStyle(&palette);
    const QFont applicationFont = QApplication::font();

    ASSERT_TRUE(registry->setCurrentStyle(QStringLiteral("LargeText")));
    EXPECT_EQ(registry->currentPalette(), &palette);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("lastStyleId")).toString(), QStringLiteral("LargeText"));
    EXPECT_EQ(QApplication::font().pixelSize(), 20);
    EXPECT_EQ(QApplication::font().family(), CUiFont::family());
    // The state animations take their curves from the new theme.
    EXPECT_EQ(animationtheme::params(1).forwardDuration, 40);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], &older);
    EXPECT_EQ(log[1], &newer);

    // The current style again: nothing happens.
    QFont other;
    // Size 11 is a marker: had the second call applied the style again, the font would be back at
    // 20. The call still returns true, since the wanted style is the current one.
    other.setPixelSize(11);
    QApplication::setFont(other);
    EXPECT_TRUE(registry->setCurrentStyle(QStringLiteral("LargeText")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(QApplication::font().pixelSize(), 11);

    app->setSettings(nullptr);
    QApplication::setFont(applicationFont);
}

TEST(StyleRegistry, StyleTypeChangesApplyOnceAndDeadDrawablesLeave)
{
    std::vector<RecordingDrawable *> log;
    // The application's registry may hold other drawables already, so the test compares with the
    // count at its start.
    const int before = CStyle::instance()->drawables().size();
    {
        RecordingDrawable drawable(-1, &log);
        EXPECT_FALSE(drawable.hasStyleType());
        // Setting the type it already has restyles nothing; the change to 12 does, once.
        drawable.setStyleType(-1);
        EXPECT_TRUE(log.empty());
        drawable.setStyleType(12);
        EXPECT_EQ(log.size(), 1u);
        EXPECT_TRUE(drawable.hasStyleType());
        EXPECT_EQ(CStyle::instance()->drawables().size(), before + 1);
    }
    // The drawable's destructor has taken it off the list, so a later style switch can't reach a
    // dead object.
    EXPECT_EQ(CStyle::instance()->drawables().size(), before);
}

TEST(StyleRegistry, TheUiFontIsTahomaMetricCompatible)
{
    const QFont font = CUiFont::font(14, QFont::Bold);
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(font.pixelSize(), 14);
    EXPECT_EQ(font.weight(), QFont::Bold);
    // With the Wine Tahoma installed the font database resolves the family exactly.
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
        // QFont::family returns the family that was asked for; QFontInfo tells which font was
        // really found, so a substitute would show here.
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
    }
}
