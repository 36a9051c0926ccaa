/*
 * Hands the running CApplicaiton a settings store in a temporary directory and detaches it in
 * TearDown(), before the members are destroyed, so that the application keeps no pointer to a dead
 * store.
 */
#pragma once

#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Gives the application a settings file of its own for the case, and takes it away afterwards.
class WindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_dir.isValid());
        m_settings =
            std::make_unique<CSettingsStorage>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        m_app->setSettings(m_settings.get());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown() even after a fatal failure in SetUp(), so m_app may be null.
        if (m_app)
            m_app->setSettings(nullptr);
    }

    CSettingsStorage *settings() const { return m_settings.get(); }

private:
    CApplicaiton *m_app = nullptr;
    QTemporaryDir m_dir;
    std::unique_ptr<CSettingsStorage> m_settings;
};
