#include "widgets/globalfamiliesmenu.h"

#include "platform/desktop/systemfontcollection.h"
#include "uilib/edits/clinedit.h"
#include "uilib/helpers/uihelpers.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cbuttongroup.h"
#include "widgets/fontscombo.h"

#include <QApplication>
#include <QBoxLayout>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace {

constexpr int MenuShadowType = 0;
constexpr int ScrollAreaStyleType = 39;
constexpr int MaxSearchLength = 255;
constexpr int MinBoldWeight = 401;
// Fonts are made one per family: Qt's caches are emptied this often while the menu is built.
constexpr int EntriesPerCacheRelease = 10;
constexpr int PopupBelow = 8;

QPointer<GlobalFamiliesMenu> &theMenu()
{
    static QPointer<GlobalFamiliesMenu> menu;
    return menu;
}

// What create() was given, kept until the menu is first asked for.
struct PendingMenu
{
    bool requested = false;
    bool hasParent = false;
    QPointer<QWidget> parent;
    int menuStyleType = 0;
    int entryStyleType = 0;
    int searchStyleType = 0;
};

PendingMenu &thePending()
{
    static PendingMenu pending;
    return pending;
}

QString &thePlaceholder()
{
    static QString placeholder;
    return placeholder;
}

qint64 steadyNowMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

GlobalFamiliesMenu::Clock &theClock()
{
    static GlobalFamiliesMenu::Clock clock = steadyNowMs;
    return clock;
}

// The first `count` user-perceived characters.
QString firstGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int end = 0;
    for (int i = 0; i < count; ++i) {
        const int next = finder.toNextBoundary();
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

int pixelSizeOf(const QFont &font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

} // namespace

void GlobalFamiliesMenu::create(QWidget *parent, int menuStyleType, int entryStyleType, int searchStyleType)
{
    PendingMenu &pending = thePending();
    const bool pendingParentGone = pending.requested && pending.hasParent && !pending.parent;
    if (theMenu() || (pending.requested && !pendingParentGone))
        return;
    pending.requested = true;
    pending.hasParent = parent != nullptr;
    pending.parent = parent;
    pending.menuStyleType = menuStyleType;
    pending.entryStyleType = entryStyleType;
    pending.searchStyleType = searchStyleType;
}

GlobalFamiliesMenu *GlobalFamiliesMenu::instance()
{
    if (theMenu())
        return theMenu().data();
    PendingMenu &pending = thePending();
    if (!pending.requested)
        return nullptr;
    const PendingMenu made = pending;
    pending = PendingMenu();
    // The window it was to belong to has gone: so has the menu, as if it had been built with it.
    if (made.hasParent && !made.parent)
        return nullptr;
    auto *menu = new GlobalFamiliesMenu(made.parent.data(), made.menuStyleType);
    theMenu() = menu;
    menu->populate(made.entryStyleType, made.searchStyleType);
    return menu;
}

void GlobalFamiliesMenu::setSearchPlaceholder(const QString &text)
{
    thePlaceholder() = text;
    if (GlobalFamiliesMenu *menu = theMenu().data())
        menu->m_searchEdit->setPlaceholderText(text);
}

void GlobalFamiliesMenu::setClock(Clock clock)
{
    theClock() = clock ? std::move(clock) : Clock(steadyNowMs);
}

QMap<QString, GlobalFamiliesMenu::FamilyInfo> GlobalFamiliesMenu::enumerateFamilies()
{
    QMap<QString, FamilyInfo> families;
    // fontconfig keeps a face per pattern; the faces of one family are gathered under its name.
    const QVector<SystemFontFace> faces = SystemFontCollection::faces();
    for (const SystemFontFace &face : faces) {
        FamilyInfo &info = families[face.family];
        info.isSymbol |= face.symbol;
        info.hasItalic |= face.italic;
        info.hasBold |= face.weight >= MinBoldWeight;
        info.sampleText = face.sampleText;
    }
    return families;
}

GlobalFamiliesMenu::GlobalFamiliesMenu(QWidget *parent, int menuStyleType)
    : CWindowMenu(menuStyleType, Qt::Vertical, parent, MenuShadowType)
    , m_filterTimer(new QTimer(this))
{
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(FilterDelayMs);
    connect(m_filterTimer, &QTimer::timeout, this, &GlobalFamiliesMenu::onFilterTimer);
    connect(this, &CWidgetBase::showed, this, &GlobalFamiliesMenu::onShown);
    connect(this, &CWidgetBase::hided, this, &GlobalFamiliesMenu::onHidden);
}

GlobalFamiliesMenu::~GlobalFamiliesMenu() = default;

CButton *GlobalFamiliesMenu::addEntry(const QString &name)
{
    CButton *entry = m_buttonGroup->addButton(name, QString());
    entry->setText(name);
    entry->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    addWidget(entry);
    return entry;
}

void GlobalFamiliesMenu::populate(int entryStyleType, int searchStyleType)
{
    setCloseOnItemClick(false);
    enableScrolling(ScrollVertical, ScrollAreaStyleType);
    contentWidget()->setMaximumHeight(MaxContentHeight);
    m_buttonGroup = new CButtonGroup(entryStyleType, this);
    connect(m_buttonGroup, &CButtonGroup::toggled, this, &GlobalFamiliesMenu::onEntryToggled);

    m_families = enumerateFamilies();
    m_familyNames = m_families.keys();

    const Clock clock = theClock();
    const qint64 startMs = clock();
    bool budgetOver = false;
    QFont menuFont;
    // The row height the theme gives an entry in the menu's font.
    int entryMinimumHeight = 0;
    QList<CButton *> entries;
    entries.reserve(m_familyNames.size());
    for (int g = 0; g < m_familyNames.size(); ++g) {
        if (g % EntriesPerCacheRelease == 0)
            QFont::cleanup();
        const QString &name = m_familyNames.at(g);
        CButton *entry = addEntry(name);
        if (entries.isEmpty()) {
            menuFont = entry->font();
            entryMinimumHeight = entry->minimumHeight();
        }
        entries.append(entry);
        QFont familyFont(name);
        familyFont.setPixelSize(pixelSizeOf(menuFont));
        const FamilyInfo &info = m_families[name];
        if (info.isSymbol || !info.sampleText.isEmpty()) {
            // The name stays readable in the menu's font; the sample shows the font.
            entry->setSecondText(firstGraphemes(info.sampleText.isEmpty() ? name : info.sampleText, SampleGraphemes));
            entry->setSecondFont(familyFont);
        } else if (!budgetOver) {
            entry->setFont(familyFont);
            // A tall font gets a taller row. The width stays the menu's: a long name is elided rather
            // than widening the list beyond the chooser.
            entry->setMinimumHeight(qMax(entry->sizeHint().height(), entry->minimumHeight()));
        }
        if (!budgetOver && clock() - startMs > PreviewBudgetMs) {
            budgetOver = true;
            // Back to the menu's font and the theme's row height, as the later entries have them.
            for (CButton *made : qAsConst(entries)) {
                made->setMinimumSize(0, entryMinimumHeight);
                made->setFont(menuFont);
            }
        }
    }
    itemLayout()->addStretch();
    adjustSize();

    m_searchEdit = new CLinEdit(searchStyleType, contentWidget());
    m_searchEdit->setMaxLength(MaxSearchLength);
    auto *column = qobject_cast<QBoxLayout *>(contentWidget()->layout());
    if (!column) {
        column = new QVBoxLayout(contentWidget());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
    }
    column->insertWidget(0, m_searchEdit);
    m_searchEdit->setPlaceholderText(thePlaceholder());
    connect(m_searchEdit, &QLineEdit::textChanged, this, &GlobalFamiliesMenu::onSearchTextChanged);
}

GlobalFamiliesMenu::FamilyInfo GlobalFamiliesMenu::familyInfo(const QString &family, bool *found) const
{
    const auto it = m_families.constFind(family);
    if (found)
        *found = it != m_families.constEnd();
    return it != m_families.constEnd() ? it.value() : FamilyInfo();
}

CButton *GlobalFamiliesMenu::entry(const QString &family) const
{
    return m_buttonGroup->button(family);
}

void GlobalFamiliesMenu::onSearchTextChanged(const QString &text)
{
    if (text == m_pendingFilter)
        return;
    m_pendingFilter = text;
    m_filterDueMs = theClock()() + FilterDelayMs;
    m_filterTimer->start(FilterDelayMs);
}

void GlobalFamiliesMenu::onFilterTimer()
{
    // The timer may come early by the clock (a test's clock, a coarse timer): it waits for the rest.
    const qint64 leftMs = m_filterDueMs - theClock()();
    if (leftMs > 0) {
        m_filterTimer->start(int(leftMs));
        return;
    }
    applyFilter();
}

void GlobalFamiliesMenu::applyFilter()
{
    if (m_pendingFilter == m_appliedFilter)
        return;
    m_appliedFilter = m_pendingFilter;
    // Hidden while thousands of entries change, the list is laid out once, when it shows again.
    QWidget *list = scrollArea() ? scrollArea()->widget() : contentWidget();
    list->hide();
    for (const QString &name : qAsConst(m_familyNames)) {
        if (CButton *button = entry(name))
            button->setVisible(m_appliedFilter.isEmpty() || name.contains(m_appliedFilter, Qt::CaseInsensitive));
    }
    list->show();
}

void GlobalFamiliesMenu::popupFor(FontsCombo *chooser)
{
    if (!chooser)
        return;
    m_owner = chooser;
    if (!m_buttonGroup->setCheckedDataSilently(chooser->family())) {
        // A family the menu does not list (a font removed since): nothing is checked, so closing the
        // menu cannot hand the chooser another family.
        if (CButton *checked = m_buttonGroup->checkedButton())
            checked->setChecked(false);
    }
    const QRect anchor = globalRect(chooser);
    const QMargins margins = chooser->margins();
    contentWidget()->setFixedWidth(anchor.width() - margins.left() - margins.right());
    ensureItemVisible(m_buttonGroup->checkedButton());
    showNextTo(anchor, PopupBelow, Qt::AlignLeft, true);
    addPassThroughWidget(chooser);
}

void GlobalFamiliesMenu::onShown()
{
    if (!isActiveWindow()) {
        m_previousFocus = QApplication::focusWidget();
        activateWindow();
    }
    m_searchEdit->setFocus();
}

void GlobalFamiliesMenu::onEntryToggled(CButton *button, const QVariant &data)
{
    if (!button)
        return;
    if (FontsCombo *chooser = m_owner)
        chooser->setFamily(data.toString());
    hideAnimated();
}

void GlobalFamiliesMenu::onHidden()
{
    if (QWidget *previous = m_previousFocus)
        previous->setFocus();
    m_previousFocus = nullptr;
    m_searchEdit->clear();
    QFont::cleanup();
    FontsCombo *chooser = m_owner;
    if (!chooser)
        return;
    removePassThroughWidget(chooser);
    chooser->setChecked(false);
    if (CButton *checked = m_buttonGroup->checkedButton())
        chooser->setFamily(CButtonGroup::userData(checked).toString());
    m_owner = nullptr;
}

FontsCombo *GlobalFamiliesMenu::owner() const
{
    return m_owner.data();
}
