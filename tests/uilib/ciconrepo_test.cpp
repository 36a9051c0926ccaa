/*
 * Checks that the system tools singleton forgets a destroyed main window and that showing a
 * missing or empty path reports failure.
 */
#include "uilib/csystemtools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CSystemTools, MainWindowIsGuardedAndMissingPathsAreNotShown)
{
    EXPECT_EQ(CSystemTools::instance().mainWindow(), nullptr);
    {
        // The block ends the window's life while the singleton still refers to it.
        QWidget window;
        CSystemTools::instance().setMainWindow(&window);
        EXPECT_EQ(CSystemTools::instance().mainWindow(), &window);
    }
    EXPECT_EQ(CSystemTools::instance().mainWindow(), nullptr);

    QTemporaryDir dir;
    EXPECT_FALSE(CSystemTools::instance().showInExplorer(dir.path() + QStringLiteral("/missing")));
    EXPECT_FALSE(CSystemTools::instance().showInExplorer(QString()));
}
