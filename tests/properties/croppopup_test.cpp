// The crop preset button of a picture tile and its popup, as a user reads and clicks them: the icon
// and tooltip of each preset, the items the popup checks and names, what the button reports, and the
// default preset for new clips written to a real settings file. Offscreen, under the editor's theme.
#include "properties/croppopup.h"
#include "properties/croppopupbutton.h"

#include "tests/properties/popuptesting.h"
#include "uilib/cicon.h"

namespace {

using namespace poptest;

// The icon a button shows, by its resource path; empty when it shows none or the file is unreadable.
QString shownIcon(const CButton *button)
{
    // The null check has to come first, because isValid() is called through the pointer. The null
    // QString returned for a missing icon compares equal to an empty one, and the Invalid row
    // below relies on that when it expects "".
    return button->icon() && button->icon()->isValid() ? button->icon()->name() : QString();
}

// Fixture for one crop button and the three signals it can set off: a chosen preset, apply to all,
// and a changed default in the settings. The popup is a shared instance that the fixture does not
// own, so the helpers look its items up again on each call instead of keeping pointers.
class CropPopupTest : public PopupTest
{
protected:
    void SetUp() override
    {
        // The base runs first: gtest does not chain SetUp by itself, and the last spy needs the
        // settings object to exist when it attaches.
        PopupTest::SetUp();
        button = place(new CropPopupButton);
        presetSpy = std::make_unique<QSignalSpy>(button, &CropPopupButton::presetClicked);
        applySpy = std::make_unique<QSignalSpy>(button, &CropPopupButton::applyToAllClicked);
        defaultSpy = std::make_unique<QSignalSpy>(settings.get(), &SettingsProvider::defCropPresetChanged);
    }

    // Sets the clip's preset on the button and clicks it, so the popup has to take its state from
    // the button. The fatal assertion returns from this helper, not from the calling case.
    void open(CropLogic::CropPreset preset, int orientation = 1)
    {
        button->setCropPreset(preset, orientation);
        click(button);
        ASSERT_TRUE(CropPopup::instance()->isVisible());
    }

    // The items top to bottom: the four presets, then apply to all.
    QList<CButton *> items() const { return menuButtons(CropPopup::instance()); }
    // Uses the enum's number as the position in the list, so the order of the popup's items and
    // the order of the enum must stay the same. An index past the end gives nullptr rather than a
    // crash in the lookup.
    CButton *item(CropLogic::CropPreset preset) const { return items().value(int(preset)); }
    CButton *applyToAllItem() const { return items().value(4); }

    // Keeps the order of the signals and their repeats: the same preset chosen twice gives two
    // equal entries.
    QList<CropLogic::CropPreset> presetsSent() const
    {
        QList<CropLogic::CropPreset> sent;
        for (const QList<QVariant> &arguments : *presetSpy)
            sent.append(arguments.at(0).value<CropLogic::CropPreset>());
        return sent;
    }

    // The default preset the settings file holds, Invalid when it holds none.
    CropLogic::CropPreset storedDefault()
    {
        // The validity check matters: value() on an absent key would give enum number 0, which is
        // also the index of the first preset item, and a missing default would then read as a
        // stored one.
        const QVariant stored = storedValue("defCropPreset");
        return stored.isValid() ? stored.value<CropLogic::CropPreset>() : CropLogic::Invalid;
    }

    // The case that deletes the button sets this to nullptr. The spies stay usable after that,
    // since a QSignalSpy keeps what it recorded when its sender is destroyed.
    CropPopupButton *button = nullptr;
    std::unique_ptr<QSignalSpy> presetSpy;
    std::unique_ptr<QSignalSpy> applySpy;
    std::unique_ptr<QSignalSpy> defaultSpy;
};

TEST_F(CropPopupTest, TheButtonShowsEachPresetByIconAndTooltip)
{
    // A button that was given no preset yet already presents itself as Custom.
    EXPECT_EQ(shownIcon(button), QStringLiteral(":/svg/crop-preset-custom.svg"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Текущий размер: Произвольное кадрирование"));

    struct Case
    {
        CropLogic::CropPreset preset;
        int orientation;
        const char *icon;
        const char *name;
    };
    // Orientation 1 or 2 selects the horz or vert icon for the two bars presets, while
    // RemoveBlackBars keeps one icon for 1 and 0. Invalid clears the icon and leaves the tooltip's
    // prefix with nothing after it. Each row differs from the one before in preset or orientation,
    // so none is skipped as a repeat.
    const Case cases[] = {
        {CropLogic::BlackBars, 1, ":/svg/crop-preset-blackbars-horz.svg", "Чёрные поля"},
        {CropLogic::BlackBars, 2, ":/svg/crop-preset-blackbars-vert.svg", "Чёрные поля"},
        {CropLogic::BlurredBars, 1, ":/svg/crop-preset-blurredbars-horz.svg", "Размытые поля"},
        {CropLogic::BlurredBars, 2, ":/svg/crop-preset-blurredbars-vert.svg", "Размытые поля"},
        {CropLogic::RemoveBlackBars, 1, ":/svg/crop-preset-removebars.svg", "Обрезать чёрные поля"},
        {CropLogic::RemoveBlackBars, 0, ":/svg/crop-preset-removebars.svg", "Обрезать чёрные поля"},
        {CropLogic::Custom, 2, ":/svg/crop-preset-custom.svg", "Произвольное кадрирование"},
        {CropLogic::Invalid, 1, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.preset << " " << c.orientation);
        button->setCropPreset(c.preset, c.orientation);
        EXPECT_EQ(shownIcon(button), QString::fromUtf8(c.icon));
        EXPECT_EQ(button->toolTip(), QStringLiteral("Текущий размер: %1").arg(QString::fromUtf8(c.name)));
    }

    // The same preset and orientation again leave the button as it is, even after a tooltip of
    // someone else's.
    button->setCropPreset(CropLogic::BlurredBars, 2);
    // The foreign tooltip is a marker: had the repeated call refreshed the button, the text would
    // be back to the preset's name.
    button->setToolTip(QStringLiteral("x"));
    button->setCropPreset(CropLogic::BlurredBars, 2);
    EXPECT_EQ(button->toolTip(), QStringLiteral("x"));
    EXPECT_EQ(shownIcon(button), QStringLiteral(":/svg/crop-preset-blurredbars-vert.svg"));
}

TEST_F(CropPopupTest, OpensWithTheClipsPresetCheckedAndNamedInApplyToAll)
{
    open(CropLogic::BlackBars);
    // Fatal, because the loop below indexes the list directly.
    ASSERT_EQ(items().size(), 5);
    const QStringList names = {QStringLiteral("Чёрные поля"), QStringLiteral("Размытые поля"),
                               QStringLiteral("Обрезать чёрные поля"), QStringLiteral("Произвольное кадрирование")};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(items()[i]->text(), names[i]);
        // Comparing the index with the enum value also confirms the numbering that item() depends
        // on.
        EXPECT_EQ(items()[i]->isChecked(), i == CropLogic::BlackBars) << i;
    }
    EXPECT_TRUE(applyToAllItem()->isVisible());
    EXPECT_EQ(applyToAllItem()->text(), QStringLiteral("Применить «Чёрные поля» ко всем"));
    // Shown below the button, from its left edge plus the theme's offset.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // QRect::bottom() is top + height - 1: a button at y 100 with height 30 has its bottom at 129,
    // so a popup that starts right under it, at 130, passes.
    EXPECT_GE(CropPopup::instance()->geometry().top(), anchor.bottom());

    // Closed first, so that the visibility check in the next open() proves the popup was shown
    // again.
    CropPopup::instance()->hide();
    open(CropLogic::Custom);
    EXPECT_TRUE(item(CropLogic::Custom)->isChecked());
    EXPECT_FALSE(item(CropLogic::BlackBars)->isChecked());
    // Custom framing belongs to one clip, so the item is hidden, yet it stays in the list and
    // index 4 still finds it.
    EXPECT_FALSE(applyToAllItem()->isVisible());
    EXPECT_EQ(presetSpy->count() + applySpy->count(), 0);
}

TEST_F(CropPopupTest, ABarsOrientationReIconsTheItems)
{
    open(CropLogic::BlackBars, 2);
    EXPECT_EQ(shownIcon(item(CropLogic::BlackBars)), QStringLiteral(":/svg/crop-preset-blackbars-vert.svg"));
    EXPECT_EQ(shownIcon(item(CropLogic::BlurredBars)), QStringLiteral(":/svg/crop-preset-blurredbars-vert.svg"));
    EXPECT_EQ(shownIcon(item(CropLogic::RemoveBlackBars)), QStringLiteral(":/svg/crop-preset-removebars.svg"));
    EXPECT_EQ(shownIcon(applyToAllItem()), QStringLiteral(":/svg/crop-preset-applytoall.svg"));
    CropPopup::instance()->hide();
    // Reopening the same popup instance with orientation 1 checks that the vertical icons do not
    // stick.
    open(CropLogic::BlackBars, 1);
    EXPECT_EQ(shownIcon(item(CropLogic::BlackBars)), QStringLiteral(":/svg/crop-preset-blackbars-horz.svg"));
}

TEST_F(CropPopupTest, ChoosingAPresetReportsItAndStoresItAsTheDefaultOnlyWhenItChanges)
{
    open(CropLogic::BlackBars);
    click(item(CropLogic::RemoveBlackBars));
    EXPECT_FALSE(CropPopup::instance()->isVisible());
    EXPECT_EQ(presetsSent(), QList<CropLogic::CropPreset>({CropLogic::RemoveBlackBars}));
    EXPECT_EQ(storedDefault(), CropLogic::RemoveBlackBars);
    ASSERT_EQ(defaultSpy->count(), 1);
    EXPECT_EQ(defaultSpy->at(0).at(0).value<CropLogic::CropPreset>(), CropLogic::RemoveBlackBars);

    // Another clip, the same choice: reported again, the default already holds it.
    open(CropLogic::BlurredBars);
    click(item(CropLogic::RemoveBlackBars));
    EXPECT_EQ(presetsSent(), QList<CropLogic::CropPreset>({CropLogic::RemoveBlackBars, CropLogic::RemoveBlackBars}));
    // The count stays at 1 although two presets were reported: storing an equal default raises no
    // change signal.
    EXPECT_EQ(defaultSpy->count(), 1);
    EXPECT_EQ(storedDefault(), CropLogic::RemoveBlackBars);
}

// Custom can be chosen again while it is checked, unlike the other presets, and choosing it writes
// no default.
TEST_F(CropPopupTest, TheCheckedCustomItemReportsItselfAndLeavesTheDefault)
{
    open(CropLogic::Custom);
    click(item(CropLogic::Custom));
    EXPECT_FALSE(CropPopup::instance()->isVisible());
    EXPECT_EQ(presetsSent(), QList<CropLogic::CropPreset>({CropLogic::Custom}));
    EXPECT_EQ(storedDefault(), CropLogic::Invalid);
    EXPECT_EQ(defaultSpy->count(), 0);
}

TEST_F(CropPopupTest, TheCheckedExclusiveItemDoesNothing)
{
    open(CropLogic::BlackBars);
    click(item(CropLogic::BlackBars));
    // A click on the preset already in force is no choice, so the popup stays open and nothing is
    // reported or stored.
    EXPECT_TRUE(CropPopup::instance()->isVisible());
    EXPECT_TRUE(item(CropLogic::BlackBars)->isChecked());
    EXPECT_EQ(presetSpy->count(), 0);
    EXPECT_EQ(storedDefault(), CropLogic::Invalid);
}

TEST_F(CropPopupTest, ApplyToAllReportsTheClipsPresetAndStoresIt)
{
    open(CropLogic::BlurredBars);
    click(applyToAllItem());
    EXPECT_FALSE(CropPopup::instance()->isVisible());
    ASSERT_EQ(applySpy->count(), 1);
    EXPECT_EQ(applySpy->at(0).at(0).value<CropLogic::CropPreset>(), CropLogic::BlurredBars);
    // Apply to all has its own signal; the single-clip signal must stay silent, or the choice
    // would be handled twice.
    EXPECT_EQ(presetSpy->count(), 0);
    EXPECT_EQ(storedDefault(), CropLogic::BlurredBars);
    EXPECT_EQ(defaultSpy->count(), 1);
}

TEST_F(CropPopupTest, ATileThatWentAwayReportsAndStoresNothing)
{
    open(CropLogic::BlackBars);
    // Fetched before the button is deleted: the popup and its items outlive the tile, and the late
    // click must still close the popup.
    CButton *blurred = item(CropLogic::BlurredBars);
    delete button;
    button = nullptr;
    click(blurred);
    EXPECT_FALSE(CropPopup::instance()->isVisible());
    EXPECT_EQ(presetSpy->count(), 0);
    EXPECT_EQ(storedDefault(), CropLogic::Invalid);
    EXPECT_EQ(defaultSpy->count(), 0);
}

} // namespace
