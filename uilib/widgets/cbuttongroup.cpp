/*
 * Keeps at most one member checked once a change has settled, and maps between buttons and the
 * data stored on them as a dynamic property. A button reports its change through buttonToggled(),
 * which unchecks the others and emits the group's toggled. Since a notifying change reports on the
 * next turn of the event loop, the previously checked member stays checked until then.
 */
#include "uilib/widgets/cbuttongroup.h"

#include "uilib/widgets/cbutton.h"

namespace {
const char *const kUserDataProperty = "__tav_button_group_btn_user_data";
} // namespace

CButtonGroup::CButtonGroup(int buttonStyleType, QObject *parent)
    : QObject(parent)
    , m_buttonStyleType(buttonStyleType)
{
}

CButtonGroup::~CButtonGroup() = default;

CButton *CButtonGroup::addButton(CButton *button, const QVariant &userData)
{
    if (!button)
        return nullptr;
    for (const QPointer<CButton> &member : qAsConst(m_members)) {
        // Adding a member again changes nothing: it keeps its earlier user data.
        if (member == button)
            return button;
    }
    button->setCheckable(true);
    button->setButtonGroup(this);
    // Exclusive makes the button refuse a click that would uncheck it, so a user's click can move
    // the selection but not clear it.
    button->setExclusive(true);
    button->setProperty(kUserDataProperty, userData);
    m_members.append(button);
    connect(button, &QObject::destroyed, this, &CButtonGroup::dropDestroyedMembers);
    return button;
}

CButton *CButtonGroup::addButton(const QVariant &userData, const QString &iconName)
{
    // The button is made without a parent and the group does not own it, so the caller has to give
    // it one.
    return addButton(new CButton(m_buttonStyleType, iconName, nullptr, false), userData);
}

QVariant CButtonGroup::userData(const CButton *button)
{
    return button ? button->property(kUserDataProperty) : QVariant();
}

void CButtonGroup::dropDestroyedMembers()
{
    // QPointer reads null only after QObject's destructor ran, so also drop the one being destroyed.
    QObject *dying = sender();
    m_members.erase(std::remove_if(m_members.begin(), m_members.end(),
                                   [dying](const QPointer<CButton> &member) {
                                       return member.isNull() || static_cast<QObject *>(member.data()) == dying;
                                   }),
                    m_members.end());
}

CButton *CButtonGroup::button(const QVariant &userData) const
{
    for (const QPointer<CButton> &member : m_members) {
        // With equal data on several members, the one added first is found.
        if (member && member->property(kUserDataProperty) == userData)
            return member;
    }
    return nullptr;
}

CButton *CButtonGroup::checkedButton() const
{
    for (const QPointer<CButton> &member : m_members) {
        if (member && member->isChecked())
            return member;
    }
    return nullptr;
}

QVariant CButtonGroup::checkedData() const
{
    return userData(checkedButton());
}

bool CButtonGroup::setCheckedData(const QVariant &userData)
{
    CButton *found = button(userData);
    if (!found)
        return false;
    // With signals blocked the members are changed at once and nothing is posted. Otherwise only
    // the found button changes now, and the rest follow when it reports. The result is true even
    // if that button was already checked.
    if (signalsBlocked()) {
        const QList<QPointer<CButton>> snapshot = m_members;
        for (const QPointer<CButton> &member : snapshot) {
            if (member)
                member->setChecked(member == found);
        }
    } else {
        found->setCheckedNotify(true);
    }
    return true;
}

bool CButtonGroup::setCheckedDataSilently(const QVariant &userData)
{
    const bool wasBlocked = blockSignals(true);
    const bool result = setCheckedData(userData);
    // Restoring the earlier state, not plain false, keeps a caller's own block in force.
    blockSignals(wasBlocked);
    return result;
}

void CButtonGroup::buttonToggled(CButton *button, bool checked, bool signalsBlocked)
{
    // Each setChecked() below reports back here, and the flag ends that recursion. If A is checked
    // and B gets clicked, A's unchecking returns at this line, B's setChecked(true) changes
    // nothing, and one toggled for B is emitted.
    if (m_updating)
        return;
    if (checked) {
        m_updating = true;
        const QList<QPointer<CButton>> snapshot = m_members;
        for (const QPointer<CButton> &member : snapshot) {
            if (member)
                member->setChecked(member == button);
        }
        m_updating = false;
        if (!this->signalsBlocked() && !signalsBlocked)
            emit toggled(button, userData(button));
    } else if (!this->signalsBlocked() && !signalsBlocked) {
        // A null button with an invalid QVariant says that the selection was cleared.
        emit toggled(nullptr, QVariant());
    }
}
