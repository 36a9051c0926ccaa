#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

class CButton;

// Makes its buttons behave like radio buttons and gives each a piece of user data, so callers
// select and read the selection by data rather than by button. The group tracks, never owns.
class CButtonGroup : public QObject
{
    Q_OBJECT

public:
    explicit CButtonGroup(int buttonStyleType, QObject *parent = nullptr);
    ~CButtonGroup() override;

    CButton *addButton(CButton *button, const QVariant &userData);
    CButton *addButton(const QVariant &userData, const QString &iconName);
    CButton *button(const QVariant &userData) const;
    CButton *checkedButton() const;
    QVariant checkedData() const;
    bool setCheckedData(const QVariant &userData);
    bool setCheckedDataSilently(const QVariant &userData);
    void buttonToggled(CButton *button, bool checked, bool signalsBlocked);

    static QVariant userData(const CButton *button);

signals:
    void toggled(CButton *button, QVariant userData);

private:
    void dropDestroyedMembers();

    QList<QPointer<CButton>> m_members;
    int m_buttonStyleType;
    bool m_updating = false;
};
