#include <QCoreApplication>
#include <gtest/gtest.h>
TEST(Smoke, ApplicationNameIsSet) { EXPECT_EQ(QCoreApplication::applicationName(), "Kelvaron Video Editor"); }
