/*
 * Checks that tests run on Qt's offscreen platform, with an existing home folder and the generic
 * config location inside the run folder.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QStandardPaths>
#include "testmain.h"

TEST(TestEnvironment, OffscreenAndPrivateHome)
{
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    EXPECT_TRUE(home.startsWith(TestRunFolder()));
    EXPECT_TRUE(QDir(home).exists());
    EXPECT_TRUE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).startsWith(home));
}
