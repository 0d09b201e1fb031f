// The database window's settings keys and resize arithmetic.
#include "KvdMainLayout.h"
#include "StdToolsSettings.h"
#include "TStringList.h"

#include <gtest/gtest.h>

TEST(MainLayout, CfgClampsAndDefaults)
{
    // Each case names only the keys it changes; the other columns then hold the defaults, so a
    // clamp that spills over into a neighbouring setting shows up too.
    struct Case { const char* what; QStringList cfg; int tree, header, sorted, alignT, alignV; bool lineNos, wrap; };
    // The half-window limit is 400, from the height of 800 passed below, so 9999 becomes 400. An
    // unreadable number does not fall back to the default: "abc" reads as 0 and is raised to the
    // minimum of 200, not to 280.
    const Case cases[] = {
        {"missing list gives the defaults", {}, 250, 280, 0, 1, 1, false, true},
        {"header below 200", {"HEADERHEIGHT=150"}, 250, 200, 0, 1, 1, false, true},
        {"header above half the window", {"HEADERHEIGHT=9999"}, 250, 400, 0, 1, 1, false, true},
        {"tree below 120", {"OBJTREEWIDTH=50"}, 120, 280, 0, 1, 1, false, true},
        {"tree kept", {"OBJTREEWIDTH=333"}, 333, 280, 0, 1, 1, false, true},
        {"sort order above 2", {"TABLEDESIGNSORTED=7"}, 250, 280, 2, 1, 1, false, true},
        {"alignments clamp", {"RESULTSALIGNTEXT=-3", "RESULTSALIGNVALS=9"}, 250, 280, 0, 0, 2, false, true},
        {"unreadable number reads 0, then clamps", {"HEADERHEIGHT=abc", "OBJTREEWIDTH=x"}, 120, 200, 0, 1, 1, false, true},
        {"booleans", {"SHOWLINENOS=1", "SHOWQUERYWWRAP=0"}, 250, 280, 0, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        TStringList l = TStringList::FromQStringList(c.cfg);
        // 250 is the tree width used when the list has none; the header's default of 280 comes
        // from the reader itself.
        const TKvdMainCfg v = ReadMainCfg(l, 250, 800);
        EXPECT_EQ(v.ObjTreeWidth, c.tree) << c.what;
        EXPECT_EQ(v.HeaderHeight, c.header) << c.what;
        EXPECT_EQ(v.TableDesignSorted, c.sorted) << c.what;
        EXPECT_EQ(v.ResultsAlignText, c.alignT) << c.what;
        EXPECT_EQ(v.ResultsAlignVals, c.alignV) << c.what;
        EXPECT_EQ(v.ShowLineNos, c.lineNos) << c.what;
        EXPECT_EQ(v.ShowQueryWWrap, c.wrap) << c.what;
    }
}

TEST(MainLayout, CfgRoundTripsThroughTheStore)
{
    // The numbers lie inside their ranges, so the clamps of ReadMainCfg leave them alone. The
    // texts hold spaces, commas, semicolons and "=", which the name=value lines of the list must
    // carry unharmed.
    TKvdMainCfg v;
    v.FormSpec = "HEIGHT=700; LEFT=10";
    v.LastAttachedDB = "/d/a b.db";
    v.LastCompare = "T1,T2";
    v.ObjTreeWidth = 301;
    v.HeaderHeight = 333;
    v.ShowLineNos = true;
    v.ShowStretched = false;
    v.ShowHighlights = false;
    v.ShowQueryGutter = true;
    v.ShowQueryWWrap = false;
    v.CustHiLite1 = "x";
    // A value with its own "=" comes back whole only if the line is split at the first one.
    v.CustHiLite3 = "z=1";
    v.TableDesignSorted = 1;
    v.ResultsAlignText = 2;
    v.ResultsAlignVals = 0;
    TStringList l;
    WriteMainCfg(l, v);
    ASSERT_TRUE(SaveDataSet(l, "CFG_roundtrip"));
    TStringList back;
    ASSERT_TRUE(LoadDataSet(back, "CFG_roundtrip"));
    // The default width given here is 200, so a result of 301 can only have come from the store.
    const TKvdMainCfg r = ReadMainCfg(back, 200, 800);
    EXPECT_EQ(r.FormSpec, v.FormSpec);
    EXPECT_EQ(r.LastAttachedDB, v.LastAttachedDB);
    EXPECT_EQ(r.LastCompare, v.LastCompare);
    EXPECT_EQ(r.ObjTreeWidth, 301);
    EXPECT_EQ(r.HeaderHeight, 333);
    EXPECT_EQ(std::tuple(r.ShowLineNos, r.ShowStretched, r.ShowHighlights, r.ShowQueryGutter, r.ShowQueryWWrap),
              std::tuple(true, false, false, true, false));
    EXPECT_EQ(r.CustHiLite1, "x");
    EXPECT_EQ(r.CustHiLite2, "");
    EXPECT_EQ(r.CustHiLite3, "z=1");
    EXPECT_EQ(std::tuple(r.TableDesignSorted, r.ResultsAlignText, r.ResultsAlignVals), std::tuple(1, 2, 0));
    // A key must be written even when its value is empty, as for CUSTHILITE2, which the struct
    // leaves unset.
    for (const char* key : {"FORMSPEC", "LASTATTACHEDDB", "HEADERHEIGHT", "LASTCOMPARE", "OBJTREEWIDTH", "SHOWLINENOS",
                            "SHOWSTRETCHED", "SHOWHIGHLIGHTS", "SHOWQUERYGUTTER", "SHOWQUERYWWRAP", "CUSTHILITE1",
                            "CUSTHILITE2", "CUSTHILITE3", "TABLEDESIGNSORTED", "RESULTSALIGNTEXT", "RESULTSALIGNVALS"})
        EXPECT_GE(back.IndexOfName(key), 0) << key;
}

TEST(MainLayout, ResizeArithmetic)
{
    struct Case { const char* what; int client, tree, W, A, S, Q; };
    // With 408 and 6 taken off, the first row would leave 1184 - 408 - 280 - 6 = 490, below the
    // least A of 510, so W gives up 20 and becomes 260. At 900 W stops at 120 and A stays 510
    // although only 366 are left. The last two columns fit Q = A - 180 - 2 * S - 12: 800 - 180 -
    // 320 - 12 = 288.
    const Case cases[] = {
        {"design width, tree 280", 1184, 280, 260, 510, 127, 64},
        {"A = 800", 800 + 408 + 280 + 6, 280, 280, 800, 160, 288},
        {"tree above 900", 2400, 1000, 900, 2400 - 408 - 900 - 6, 160, 2400 - 408 - 900 - 6 - 180 - 320 - 12},
        {"narrow client keeps the query pane and a 120 tree", 900, 280, 120, 510, 127, 64},
        {"tree below 120", 1600, 60, 120, 1600 - 408 - 120 - 6, 160, 1600 - 408 - 120 - 6 - 512},
    };
    for (const Case& c : cases) {
        const TMainResize r = MainResizeLayout(c.client, 721, c.tree, 408, 280);
        EXPECT_EQ(r.W, c.W) << c.what;
        EXPECT_EQ(r.A, c.A) << c.what;
        EXPECT_EQ(r.S, c.S) << c.what;
        EXPECT_EQ(r.Q, c.Q) << c.what;
    }
    // a run caption that needs 90 pixels takes them from the smaller buttons, down to their own need
    int S = 0, Q = 0;
    // 510 - 180 - 12 - 90 leaves 228, which makes 114 for each of the two S. When S needs 120 it
    // wins, and Q drops to 78 although 90 was asked for. At 800 there is room and neither need
    // changes anything.
    MainRunButtonWidths(510, S, Q, 90, 100);
    EXPECT_EQ(S, 114);
    EXPECT_EQ(Q, 90);
    MainRunButtonWidths(510, S, Q, 90, 120);
    EXPECT_EQ(S, 120);
    EXPECT_EQ(Q, 78);
    MainRunButtonWidths(800, S, Q, 90, 120);
    EXPECT_EQ(S, 160);
    EXPECT_EQ(Q, 288);
    struct HCase { int client, header, expected; };
    // The limit is the client height less 304: 721 allows 417 and 500 allows 196.
    const HCase hc[] = {{721, 280, 280}, {721, 417, 417}, {721, 418, 417}, {500, 280, 196}};
    for (const HCase& c : hc)
        EXPECT_EQ(MainResizeLayout(1184, c.client, 280, 408, c.header).H, c.expected) << c.client << "/" << c.header;
    // the grid keeps 80 px; a pane cut by an earlier, smaller panel gets its height back up to
    // the wanted one, and keeps at least 40 px while the panel has them
    struct ECase { int client, script, wanted, expected; };
    // A height is kept while more than 80 px remain beside it; otherwise it becomes the client
    // height less 84. So 340 fits in 421 and stays, but in 420 it falls to 336. The floor of 40
    // applies at 100, where the rule would give 16, and at 30 the panel has only 26 to give. A
    // pane already taller than wanted, 200 against 160, is not shrunk.
    const ECase ec[] = {{400, 340, 340, 316}, {500, 340, 340, 340}, {420, 340, 340, 336}, {421, 340, 340, 340},
                        {370, 0, 160, 160},   {200, 0, 160, 116},   {370, 116, 160, 160}, {100, 0, 160, 40},
                        {30, 0, 160, 26},     {2, 0, 160, 0},       {370, 200, 160, 200}};
    for (const ECase& c : ec)
        EXPECT_EQ(MainEditScriptHeight(c.client, c.script, c.wanted), c.expected) << c.client << "/" << c.script;
}
