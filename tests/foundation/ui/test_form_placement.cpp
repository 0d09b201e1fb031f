/*
 * Saves one window's geometry into a string list and restores it to a second window, then checks
 * that asking for an unknown name leaves that geometry untouched.
 */
#include <gtest/gtest.h>
#include <QWidget>
#include "StdTools.h"

TEST(SettingsStore, PlacementOfARealWindow)
{
    // a real window on the offscreen screen
    QWidget w;
    w.setGeometry(QRect(40, 50, 320, 240));
    TStringList cfg;
    SaveFormPlacement(cfg, "Win", &w);
    QWidget w2;
    w2.setGeometry(QRect(0, 0, 100, 100));
    RestoreFormPlacement(cfg, "Win", &w2, false);
    EXPECT_EQ(w2.geometry(), QRect(40, 50, 320, 240)) << cfg.Text().toStdString();
    RestoreFormPlacement(cfg, "NotStored", &w2, false);
    EXPECT_EQ(w2.geometry(), QRect(40, 50, 320, 240));
}
