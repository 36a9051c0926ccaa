#pragma once

#include "uilib/popup/cwindowmenu.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

class CButtonGroup;
class CLinEdit;
class FontsCombo;
class QTimer;

// The one searchable menu of the system's font families, built the first time it is asked for (a
// chooser opened, a family set) and borrowed by every FontsCombo while it is open: listing each
// family in its own font takes a good part of a second, which the editor's start need not pay. Each
// entry shows its family in its own font while that stays cheap (2 s of building at most); symbol
// fonts and fonts with a sample text of their own show a short sample in their font beside the name.
// The search applies 150 ms after the last key. GUI thread only.
class GlobalFamiliesMenu : public CWindowMenu
{
    Q_OBJECT

public:
    struct FamilyInfo
    {
        // Some real face of the family is a symbol font.
        bool isSymbol = false;
        // The sample text of the family's last real face; empty when it has none.
        QString sampleText;
        // Some real face is heavier than regular (OpenType weight 401 or more).
        bool hasBold = false;
        // Some real face is italic or oblique.
        bool hasItalic = false;
    };

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr int FilterDelayMs = 150;
    static constexpr int PreviewBudgetMs = 2000;
    static constexpr int MaxContentHeight = 600;
    static constexpr int SampleGraphemes = 8;

    // Names the menu's parent and styles once; nothing while a menu exists or is to be made for a
    // parent that still exists. The main window passes 5, 19 and 1066.
    static void create(QWidget *parent, int menuStyleType, int entryStyleType, int searchStyleType);
    // The menu, made now if create asked for it and this is the first use; null before create and
    // after the menu or its parent was destroyed.
    static GlobalFamiliesMenu *instance();
    static void setSearchPlaceholder(const QString &text);
    // The system's families by name, from their real faces.
    static QMap<QString, FamilyInfo> enumerateFamilies();
    // Replaces the time source of the preview budget and of the search delay (tests drive it by
    // hand); an empty clock restores the steady one. Set it before create for the budget.
    static void setClock(Clock clock);

    ~GlobalFamiliesMenu() override;

    // Opens the menu below the chooser, its family checked and in view.
    void popupFor(FontsCombo *chooser);

    // The family's flags; found false (and all flags false) for a family the menu does not list.
    FamilyInfo familyInfo(const QString &family, bool *found = nullptr) const;
    QStringList familyNames() const { return m_familyNames; }
    CButtonGroup *buttonGroup() const { return m_buttonGroup; }
    CButton *entry(const QString &family) const;
    CLinEdit *searchEdit() const { return m_searchEdit; }
    QTimer *filterTimer() const { return m_filterTimer; }
    QString appliedFilter() const { return m_appliedFilter; }
    FontsCombo *owner() const;

private:
    GlobalFamiliesMenu(QWidget *parent, int menuStyleType);
    void populate(int entryStyleType, int searchStyleType);
    CButton *addEntry(const QString &name);
    void onSearchTextChanged(const QString &text);
    void onFilterTimer();
    void applyFilter();
    void onEntryToggled(CButton *button, const QVariant &data);
    void onShown();
    void onHidden();

    QPointer<FontsCombo> m_owner;
    CButtonGroup *m_buttonGroup = nullptr;
    QMap<QString, FamilyInfo> m_families;
    QStringList m_familyNames;
    QPointer<QWidget> m_previousFocus;
    CLinEdit *m_searchEdit = nullptr;
    QTimer *m_filterTimer = nullptr;
    QString m_appliedFilter;
    QString m_pendingFilter;
    // When the pending filter is due, by the clock.
    qint64 m_filterDueMs = 0;
};
