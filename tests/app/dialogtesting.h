// Shared by the tests of the shell's small dialogs: the editor's theme and settings of the case's
// own, the items of a combo's menu, and a click that waits for a modal dialog's loop. Header only.
#pragma once

#include "app/application.h"
#include "document/settingsprovider.h"
#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

namespace dialogtest {

// The item buttons of a combo's menu, top to bottom.
inline QList<CButton *> comboMenuButtons(CComboBase &combo)
{
    QList<CButton *> buttons;
    QBoxLayout *layout = combo.menu()->itemLayout();
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *button = qobject_cast<CButton *>(layout->itemAt(i)->widget()))
            buttons.append(button);
    }
    return buttons;
}

inline QStringList comboMenuTexts(CComboBase &combo)
{
    QStringList texts;
    for (CButton *button : comboMenuButtons(combo))
        texts.append(button->text());
    return texts;
}

// Opens the combo's menu and clicks the item showing the text, as a user does; false when no item
// shows it.
inline bool pickComboItem(CComboBase &combo, const QString &text)
{
    kvtest::userClick(&combo);
    QApplication::processEvents();
    for (CButton *button : comboMenuButtons(combo)) {
        if (button->text() == text) {
            kvtest::userClick(button);
            QApplication::processEvents();
            return true;
        }
    }
    return false;
}

// Runs the step once the next modal loop turns (a dialog's exec), so a test can act as the user of a
// dialog that a function under test opens and waits for.
inline void whenShown(const std::function<void()> &step)
{
    QTimer::singleShot(0, qApp, step);
}

// Each case under the editor's theme with settings in a file of its own.
class DialogTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsProvider>(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        Application::instance()->setSettings(m_settings.get());
    }

    void TearDown() override
    {
        Application::instance()->setSettings(nullptr);
        m_settings.reset();
        ThemeTest::TearDown();
    }

    SettingsProvider &settings() { return *m_settings; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsProvider> m_settings;
};

} // namespace dialogtest
