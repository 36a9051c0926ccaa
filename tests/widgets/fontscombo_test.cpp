// The font family chooser and its shared menu against the fonts installed here, with fontconfig's
// own listing (the fc-list program) as the reference: the same families, bold and italic only where
// a real face has them. The search and the preview budget run on a test clock; the search timer is
// delivered by hand.
#include "widgets/fontscombo.h"
#include "widgets/globalfamiliesmenu.h"

#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/anim/canimationshow.h"
#include "uilib/edits/clinedit.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/popup/cwindowpopup.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"

#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QTimerEvent>
#include <QVariantAnimation>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ReferenceFamily
{
    bool hasBold = false;
    bool hasItalic = false;
};

// The families fc-list reports, each face under its English name (else its first), with bold for a
// face heavier than fontconfig's regular weight (80, OpenType 400) and italic for a slanted face.
QMap<QString, ReferenceFamily> familiesByFcList()
{
    constexpr int MaxNames = 8;
    QString format;
    for (int k = 0; k < MaxNames; ++k)
        format += QStringLiteral("%{family[%1]}\x1f%{familylang[%1]}\x1f").arg(k);
    format += QStringLiteral("%{weight}\x1f%{slant}\\n");
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral("--format"), format});
    EXPECT_TRUE(fcList.waitForFinished(30000));
    QMap<QString, ReferenceFamily> families;
    for (const QByteArray &line : fcList.readAllStandardOutput().split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QChar(0x1f));
        if (fields.size() < 2 * MaxNames + 2)
            continue;
        QString name = fields.at(0);
        for (int k = 0; k < MaxNames; ++k) {
            const QString language = fields.at(2 * k + 1);
            if (!fields.at(2 * k).isEmpty() && (language == "en" || language.startsWith("en-"))) {
                name = fields.at(2 * k);
                break;
            }
        }
        if (name.isEmpty())
            continue;
        ReferenceFamily &family = families[name];
        bool number = false;
        // A variable font's master has a range ("[100 900]"), described by its named instances.
        const double weight = fields.at(2 * MaxNames).toDouble(&number);
        family.hasBold |= number && weight > 80;
        family.hasItalic |= fields.at(2 * MaxNames + 1).toInt() != 0;
    }
    return families;
}

// Each case builds the application's menu afresh under its own theme and clock, and removes it.
class FontChooser : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        GlobalFamiliesMenu::setClock([this] { return clockMs(); });
        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 480, 300);
    }

    void TearDown() override
    {
        delete GlobalFamiliesMenu::instance();
        window.reset();
        GlobalFamiliesMenu::setClock({});
        ThemeTest::TearDown();
    }

    virtual qint64 clockMs() { return nowMs; }

    GlobalFamiliesMenu *makeMenu()
    {
        GlobalFamiliesMenu::create(window.get(), 5, 19, 1066);
        return GlobalFamiliesMenu::instance();
    }

    FontsCombo *shownChooser()
    {
        auto *chooser = new FontsCombo(18, window.get());
        chooser->setGeometry(20, 20, 240, 30);
        window->show();
        QApplication::setActiveWindow(window.get());
        QApplication::processEvents();
        return chooser;
    }

    // The filter timer fires as the event loop would deliver it.
    static void fireFilterTimer(GlobalFamiliesMenu *menu)
    {
        QTimer *timer = menu->filterTimer();
        ASSERT_TRUE(timer->isActive());
        QTimerEvent fired(timer->timerId());
        QCoreApplication::sendEvent(timer, &fired);
    }

    static QStringList listedFamilies(GlobalFamiliesMenu *menu)
    {
        QStringList shown;
        for (const QString &name : menu->familyNames()) {
            if (!menu->entry(name)->isHidden())
                shown.append(name);
        }
        return shown;
    }

    // The menu's fade out, run to its end.
    static void finishFade(GlobalFamiliesMenu *menu)
    {
        for (CAnimationShow *fade : menu->findChildren<CAnimationShow *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (fade->isRunning())
                fade->animation()->setCurrentTime(fade->animation()->duration());
        }
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    qint64 nowMs = 1000;
};

} // namespace

TEST_F(FontChooser, ListsFontconfigsFamiliesWithBoldAndItalicFromRealFaces)
{
    const QMap<QString, ReferenceFamily> reference = familiesByFcList();
    ASSERT_FALSE(reference.isEmpty());
    GlobalFamiliesMenu *menu = makeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->familyNames(), reference.keys());
    int withoutBold = 0;
    int withoutItalic = 0;
    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
        bool found = false;
        const GlobalFamiliesMenu::FamilyInfo info = menu->familyInfo(it.key(), &found);
        EXPECT_TRUE(found) << it.key().toStdString();
        EXPECT_EQ(info.hasBold, it->hasBold) << it.key().toStdString();
        EXPECT_EQ(info.hasItalic, it->hasItalic) << it.key().toStdString();
        withoutBold += it->hasBold ? 0 : 1;
        withoutItalic += it->hasItalic ? 0 : 1;
    }
    // Both kinds are among the installed fonts (regular-only Noto families, DejaVu Sans).
    EXPECT_GT(withoutBold, 0);
    EXPECT_GT(withoutItalic, 0);
    EXPECT_LT(withoutBold, reference.size());
    // The application's own fonts (the interface's Tahoma) are not system fonts.
    bool tahomaInstalled = reference.contains(QStringLiteral("Tahoma"));
    EXPECT_EQ(menu->familyNames().contains(QStringLiteral("Tahoma")), tahomaInstalled);

    // Within the budget an entry shows its family in the family's own font.
    const QString first = menu->familyNames().first();
    EXPECT_EQ(menu->entry(first)->font().family(), first);
    EXPECT_EQ(menu->entry(first)->text(), first);
}

TEST_F(FontChooser, TellsWhetherTheChosenFamilyHasBoldAndItalic)
{
    const QMap<QString, ReferenceFamily> reference = familiesByFcList();
    makeMenu();
    QString full;
    QString plain;
    for (auto it = reference.cbegin(); it != reference.cend(); ++it) {
        if (it->hasBold && it->hasItalic && full.isEmpty())
            full = it.key();
        if (!it->hasBold && !it->hasItalic && plain.isEmpty())
            plain = it.key();
    }
    ASSERT_FALSE(full.isEmpty());
    ASSERT_FALSE(plain.isEmpty());
    FontsCombo chooser(18);
    QSignalSpy family(&chooser, &FontsCombo::familyChanged);
    QSignalSpy bold(&chooser, &FontsCombo::hasBoldChanged);
    QSignalSpy italic(&chooser, &FontsCombo::hasItalicChanged);

    chooser.setFamily(full);
    EXPECT_EQ(chooser.text(), full);
    EXPECT_EQ(family.count(), 1);
    ASSERT_EQ(bold.count(), 1);
    EXPECT_TRUE(bold.first().first().toBool());
    ASSERT_EQ(italic.count(), 1);
    EXPECT_TRUE(chooser.hasItalic());

    chooser.setFamily(full);
    EXPECT_EQ(family.count() + bold.count() + italic.count(), 3) << "the same family again emits nothing";

    // A family whose only face is regular: a bold or italic would be simulated, so none is offered.
    chooser.setFamily(plain);
    EXPECT_EQ(family.count(), 2);
    ASSERT_EQ(bold.count(), 2);
    EXPECT_FALSE(bold.last().first().toBool());
    EXPECT_FALSE(chooser.hasBold());
    EXPECT_FALSE(chooser.hasItalic());

    chooser.setFamily(QStringLiteral("Kv No Such Family"));
    EXPECT_EQ(bold.count(), 2) << "unknown families report neither, as the plain one did";
}

TEST_F(FontChooser, SearchAppliesOnce150MsAfterTheLastKeyInAnyLetterCase)
{
    GlobalFamiliesMenu *menu = makeMenu();
    const QStringList all = menu->familyNames();
    CLinEdit *search = menu->searchEdit();
    QTest::keyClicks(search, QStringLiteral("s"));
    nowMs += 100;
    QTest::keyClicks(search, QStringLiteral("A"));
    nowMs += 100;
    QTest::keyClicks(search, QStringLiteral("N"));
    ASSERT_EQ(search->text(), QStringLiteral("sAN"));
    EXPECT_EQ(menu->filterTimer()->interval(), 150);

    nowMs += 149; // the timer came early: one millisecond is left
    fireFilterTimer(menu);
    EXPECT_TRUE(menu->appliedFilter().isEmpty());
    EXPECT_EQ(listedFamilies(menu), all);
    EXPECT_TRUE(menu->filterTimer()->isActive()) << "it waits for the rest";

    nowMs += 1;
    fireFilterTimer(menu);
    EXPECT_EQ(menu->appliedFilter(), QStringLiteral("sAN"));
    QStringList expected;
    for (const QString &name : all) {
        if (name.toLower().contains(QLatin1String("san")))
            expected.append(name);
    }
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(listedFamilies(menu), expected);
    EXPECT_FALSE(menu->filterTimer()->isActive());

    search->clear();
    nowMs += 150;
    fireFilterTimer(menu);
    EXPECT_EQ(listedFamilies(menu), all) << "an empty search shows every family again";
}

TEST_F(FontChooser, OpensBelowTheChooserAndAClickOnAnEntryChoosesIt)
{
    GlobalFamiliesMenu *menu = makeMenu();
    FontsCombo *chooser = shownChooser();
    const QStringList names = menu->familyNames();
    ASSERT_GE(names.size(), 2);
    chooser->setFamily(names.at(0));
    QSignalSpy family(chooser, &FontsCombo::familyChanged);

    kvtest::userClick(chooser);
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->owner(), chooser);
    EXPECT_TRUE(chooser->isChecked());
    EXPECT_TRUE(menu->entry(names.at(0))->isChecked());
    const QRect anchor = globalRect(chooser);
    EXPECT_EQ(menu->contentWidget()->width(), anchor.width() - chooser->margins().left() - chooser->margins().right());
    // Below the chooser where the screen has room, left-aligned with it.
    EXPECT_EQ(menu->geometry().left(), anchor.left());
    EXPECT_LE(menu->contentWidget()->height(), GlobalFamiliesMenu::MaxContentHeight);
    // Long names in wide preview fonts are elided: the list never runs sideways out of the menu.
    QScrollArea *area = menu->scrollArea();
    EXPECT_LE(area->widget()->width(), area->viewport()->width());
    EXPECT_EQ(area->horizontalScrollBar()->value(), 0);
    EXPECT_TRUE(menu->searchEdit()->hasFocus());

    kvtest::userClick(menu->entry(names.at(1)));
    QApplication::processEvents();
    ASSERT_EQ(family.count(), 1);
    EXPECT_EQ(family.first().first().toString(), names.at(1));
    finishFade(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(chooser->isChecked());
    EXPECT_EQ(chooser->family(), names.at(1));
    EXPECT_EQ(family.count(), 1);
    EXPECT_EQ(menu->owner(), nullptr);
}

TEST_F(FontChooser, ClosingTheMenuElsewhereKeepsTheFamilyAndReleasesTheChooser)
{
    GlobalFamiliesMenu *menu = makeMenu();
    FontsCombo *chooser = shownChooser();
    auto *editor = new QLineEdit(window.get());
    editor->setGeometry(20, 200, 200, 24);
    editor->show();
    editor->setFocus();
    const QString chosen = menu->familyNames().last();
    chooser->setFamily(chosen);
    QSignalSpy family(chooser, &FontsCombo::familyChanged);
    kvtest::userClick(chooser);
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    QTest::keyClicks(menu->searchEdit(), QStringLiteral("x"));

    closeAllPopups();
    finishFade(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(chooser->isChecked());
    EXPECT_EQ(chooser->family(), chosen);
    EXPECT_EQ(family.count(), 0);
    EXPECT_TRUE(menu->searchEdit()->text().isEmpty()) << "the next opening starts with an empty search";
    EXPECT_TRUE(editor->hasFocus()) << "the focus goes back where it was";

    // A second click on the chooser closes the menu the same way.
    kvtest::userClick(chooser);
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    kvtest::userClick(chooser);
    QApplication::processEvents();
    finishFade(menu);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(chooser->isChecked());
    EXPECT_EQ(family.count(), 0);

    // A chooser whose family the menu does not list leaves it so when the menu closes.
    chooser->setFamily(QStringLiteral("Kv No Such Family"));
    kvtest::userClick(chooser);
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->buttonGroup()->checkedButton(), nullptr);
    closeAllPopups();
    finishFade(menu);
    EXPECT_EQ(chooser->family(), QStringLiteral("Kv No Such Family"));
}

// A clock that moves 700 ms each time it is read: the preview budget runs out while the third entry
// is made.
class FontChooserOverBudget : public FontChooser
{
protected:
    qint64 clockMs() override { return reads++ * 700; }
    int reads = 0;
};

TEST_F(FontChooserOverBudget, EntriesFallBackToTheMenusFontOnceTheBudgetIsSpent)
{
    GlobalFamiliesMenu *menu = makeMenu();
    const QStringList names = menu->familyNames();
    ASSERT_GE(names.size(), 4);
    const QFont menuFont = menu->entry(names.last())->font();
    EXPECT_NE(menuFont.family(), names.last());
    // The three entries made within the budget lose the size their preview font gave them: every row
    // is as high as the theme makes it.
    const QSize rowMinimum = menu->entry(names.last())->minimumSize();
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        CButton *entry = menu->entry(name);
        EXPECT_EQ(entry->font().family(), menuFont.family());
        EXPECT_EQ(entry->minimumSize(), rowMinimum);
    }
}
