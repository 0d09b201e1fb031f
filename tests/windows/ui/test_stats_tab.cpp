// The Stats tab: the picture after a query and the two range boxes of the Settings page.
#include "DbWindowFixture.h"
#include "StdTools.h"

#include <QSpinBox>
#include <QTabWidget>

TEST(StatsTab, DrawnAfterAQueryAndRangesStoredWhenTyped)
{
    DbWindow k("statstab", "CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);");
    TfrmKvdMain& w = *k.w;
    w.pgcQRight->setCurrentWidget(w.tsDBStats);
    k.run("UPDATE t SET a = a + 1");
    ASSERT_EQ(k.status(), "Query Success.");
    const TStatsPicture& p = w.StatsPicture();
    bool updated = false;
    for (const TStatsText& t : p.Texts) updated = updated || t.Text == "Updated Records: ";
    EXPECT_TRUE(updated);
    bool three = false;
    for (const TStatsText& t : p.Texts) three = three || (t.Text == "3" && t.Align == 2);
    EXPECT_TRUE(three);
    ASSERT_FALSE(p.Ticks.isEmpty());
    EXPECT_EQ(w.StatsImage().size(), w.imgStats->size());
    EXPECT_FALSE(w.imgStats->size().isEmpty());
    EXPECT_EQ(w.StatsImage().pixelColor(p.Ticks[0].X1, p.Ticks[0].Y1), QColor(0, 255, 0));

    // set by the window: nothing stored
    const int drawn = w.StatsDrawn();
    w.seCfgMemScaleDB->setValue(7);
    TStringList cfg = w.CfgList();
    EXPECT_EQ(GetListValue(cfg, "dbs_seCfgMemScaleDB", "none"), "none");
    EXPECT_EQ(w.StatsDrawn(), drawn);
    // typed by the user
    w.PageControl1->setCurrentWidget(w.tsSettings);
    w.activateWindow();
    QTRY_VERIFY(QApplication::activeWindow() == &w);
    w.seCfgMemScaleDB->setFocus();
    QTRY_VERIFY(w.seCfgMemScaleDB->hasFocus());
    QTest::keyClick(w.seCfgMemScaleDB, Qt::Key_Up);
    cfg = w.CfgList();
    EXPECT_EQ(GetListValue(cfg, "dbs_seCfgMemScaleDB", "none").toDouble(), 8);
    EXPECT_EQ(w.StatsDrawn(), drawn + 1);
}
